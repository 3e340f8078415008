// Replaced by the document engines' sources.
