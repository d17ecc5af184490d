# The widget-free rich-text layer: RTF codec, formats, bookmark operations.
# testsupport.cpp, which every test gets, needs orvik_core.
orvik_add_test(tst_rtfwriter SOURCES tst_rtfwriter.cpp richtexttests.h LIBS orvik_richtext orvik_core)
orvik_add_test(tst_rtfreader SOURCES tst_rtfreader.cpp richtexttests.h LIBS orvik_richtext orvik_core)
orvik_add_test(tst_richtextio SOURCES tst_richtextio.cpp richtexttests.h LIBS orvik_richtext orvik_core)
orvik_add_test(tst_bookmarkops SOURCES tst_bookmarkops.cpp richtexttests.h LIBS orvik_richtext orvik_core)
