# API client.
