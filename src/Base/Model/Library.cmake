# Libraries and home rows.
