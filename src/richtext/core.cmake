add_library(orvik_richtext STATIC
    ${CMAKE_CURRENT_LIST_DIR}/richtextdocument.h ${CMAKE_CURRENT_LIST_DIR}/richtextdocument.cpp
)
target_include_directories(orvik_richtext PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(orvik_richtext PUBLIC orvik_settings Qt6::Core Qt6::Gui)
