// Replaced by the rich-text layer.
