# Shell benchmarks: what a screenshot costs on the worker (flip, PNG encode, write).
add_executable(bench_shell ${CMAKE_CURRENT_SOURCE_DIR}/shell_bench.cpp)
target_link_libraries(bench_shell PRIVATE tov_shell benchmark::benchmark)
set_target_properties(bench_shell PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
