// Replaced by the rich-text editor widgets.
