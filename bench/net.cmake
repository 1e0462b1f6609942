# LAN benchmarks: the world transfer over loopback beside a raw socket copy of the same bytes.
add_executable(bench_net ${CMAKE_CURRENT_SOURCE_DIR}/net_bench.cpp)
target_link_libraries(bench_net PRIVATE tov_net tov_world tov_core Poco::Net Poco::Foundation benchmark::benchmark)
set_target_properties(bench_net PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
