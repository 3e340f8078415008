// Replaced by the platform layer's sources.
