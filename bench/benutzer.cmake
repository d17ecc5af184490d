add_executable(bench_benutzer ${CMAKE_CURRENT_LIST_DIR}/bench_benutzer.cpp)
target_link_libraries(bench_benutzer PRIVATE orvik_gui benchmark::benchmark)
target_compile_definitions(bench_benutzer PRIVATE ORVIK_TEMPLATE_DB="${ORVIK_TEMPLATE_DB}")
add_dependencies(bench_benutzer orvik_template)
