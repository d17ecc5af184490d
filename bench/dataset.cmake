add_executable(bench_dataset ${CMAKE_CURRENT_LIST_DIR}/bench_dataset.cpp)
target_link_libraries(bench_dataset PRIVATE orvik_core benchmark::benchmark)
target_compile_definitions(bench_dataset PRIVATE ORVIK_TEMPLATE_DB="${ORVIK_TEMPLATE_DB}")
add_dependencies(bench_dataset orvik_template)
