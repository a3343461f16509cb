# Server records.
