# World rendering benchmarks: meshing a whole world, with and without light entities.
add_executable(bench_worldrender ${CMAKE_CURRENT_SOURCE_DIR}/worldrender_bench.cpp)
target_link_libraries(bench_worldrender PRIVATE tov_worldrender tov_gameplay tov_world tov_render tov_core
                      benchmark::benchmark)
set_target_properties(bench_worldrender PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
