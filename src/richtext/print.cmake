# Widget-free printing support: text finder, template documents, page layout.
add_library(orvik_richtext_print STATIC
    ${CMAKE_CURRENT_LIST_DIR}/textfinder.h ${CMAKE_CURRENT_LIST_DIR}/textfinder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pagerenderer.h ${CMAKE_CURRENT_LIST_DIR}/pagerenderer.cpp
)
target_link_libraries(orvik_richtext_print PUBLIC orvik_richtext Qt6::Gui)
