# Rich-text editors, text finder, template documents and printing.
orvik_add_test(tst_textfinder SOURCES tst_textfinder.cpp LIBS orvik_richtext_print orvik_core)
orvik_add_test(tst_pagerenderer SOURCES tst_pagerenderer.cpp pdftext.h LIBS orvik_richtext_print orvik_core)
orvik_add_test(tst_templatedocument SOURCES tst_templatedocument.cpp LIBS orvik_richtext_print orvik_core)
orvik_add_test(tst_printpreview SOURCES tst_printpreview.cpp pdftext.h LIBS orvik_richtext_ui orvik_core)
orvik_add_test(tst_richtexteditor SOURCES tst_richtexteditor.cpp LIBS orvik_richtext_ui orvik_core)
orvik_add_test(tst_editoperations SOURCES tst_editoperations.cpp LIBS orvik_richtext_print orvik_core)
orvik_add_test(tst_richtexttoolbar SOURCES tst_richtexttoolbar.cpp LIBS orvik_richtext_ui orvik_core)
