add_library(orvik_richtext_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/richtextuiplaceholder.cpp
)
target_link_libraries(orvik_richtext_ui PUBLIC orvik_richtext Qt6::Widgets Qt6::PrintSupport)
