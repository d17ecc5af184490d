add_library(orvik_richtext STATIC
    ${CMAKE_CURRENT_LIST_DIR}/richtextdocument.h ${CMAKE_CURRENT_LIST_DIR}/richtextdocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures.h ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf.h ${CMAKE_CURRENT_LIST_DIR}/rtfwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/rtfreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/richtextio.h ${CMAKE_CURRENT_LIST_DIR}/richtextio.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bookmarkops.h ${CMAKE_CURRENT_LIST_DIR}/bookmarkops.cpp
)
target_include_directories(orvik_richtext PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(orvik_richtext PUBLIC orvik_settings Qt6::Core Qt6::Gui)

# Developer tool: converts between .rtf, .html and .txt by file extension.
add_executable(richtext-convert ${PROJECT_SOURCE_DIR}/tools/richtext-convert.cpp)
target_link_libraries(richtext-convert PRIVATE orvik_richtext)
