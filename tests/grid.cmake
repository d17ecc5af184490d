orvik_add_test(tst_format SOURCES tst_format.cpp LIBS orvik_core)
orvik_add_test(tst_tools SOURCES tst_tools.cpp LIBS orvik_core)
orvik_add_test(tst_progressform SOURCES tst_progressform.cpp LIBS orvik_gui)
orvik_add_test(tst_ovcdbtable SOURCES tst_ovcdbtable.cpp LIBS orvik_gui)
