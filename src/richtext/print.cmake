# Widget-free support for the editors and for printing: text finder, template
# documents, editing commands, page layout.
add_library(orvik_richtext_print STATIC
    ${CMAKE_CURRENT_LIST_DIR}/textfinder.h ${CMAKE_CURRENT_LIST_DIR}/textfinder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pagerenderer.h ${CMAKE_CURRENT_LIST_DIR}/pagerenderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editoperations.h ${CMAKE_CURRENT_LIST_DIR}/editoperations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/templatedocument.h ${CMAKE_CURRENT_LIST_DIR}/templatedocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printtemplate.h ${CMAKE_CURRENT_LIST_DIR}/printtemplate.cpp
)
target_link_libraries(orvik_richtext_print PUBLIC orvik_richtext Qt6::Gui)
