# World model benchmarks: terrain sources, saving and loading beside plain zlib, meshing queries.
add_executable(bench_world ${CMAKE_CURRENT_SOURCE_DIR}/world_bench.cpp)
target_link_libraries(bench_world PRIVATE tov_world benchmark::benchmark ZLIB::ZLIB)
set_target_properties(bench_world PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
