add_library(orvik_richtext_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/richtexteditor.h ${CMAKE_CURRENT_LIST_DIR}/richtexteditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/richtexttoolbar.h ${CMAKE_CURRENT_LIST_DIR}/richtexttoolbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/findreplacedialog.h ${CMAKE_CURRENT_LIST_DIR}/findreplacedialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printpreview.h ${CMAKE_CURRENT_LIST_DIR}/printpreview.cpp
)
target_link_libraries(orvik_richtext_ui PUBLIC orvik_richtext orvik_richtext_print Qt6::Widgets Qt6::PrintSupport)
