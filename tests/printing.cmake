# Filling the print templates, on small fixtures and on the real templates.
orvik_add_test(tst_printtemplate SOURCES tst_printtemplate.cpp richtexttests.h LIBS orvik_richtext_print orvik_core)
