# The chunk pass at every view distance in a real window (run under a virtual X server).
add_executable(bench_chunkpass ${CMAKE_CURRENT_SOURCE_DIR}/chunkpass_bench.cpp)
target_link_libraries(bench_chunkpass PRIVATE tov_worldrender tov_gameplay tov_world tov_render tov_core tov_app
                      tov_test_gl)
set_target_properties(bench_chunkpass PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
