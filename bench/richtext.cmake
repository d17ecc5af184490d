# Reading and writing a long report: our RTF beside Qt's HTML.
add_executable(bench_richtext ${CMAKE_CURRENT_LIST_DIR}/bench_richtext.cpp)
target_link_libraries(bench_richtext PRIVATE orvik_richtext benchmark::benchmark)
