// Replaced by the application core's sources.
