# The decoder's throughput on a typical discovery reply (target: 10 million a second on one
# core) and on the address replies:
#   build/<dir>/bench/zelk_bench_protocol
add_executable(zelk_bench_protocol ${CMAKE_CURRENT_LIST_DIR}/protocol_decode_bench.cpp)
target_link_libraries(zelk_bench_protocol PRIVATE zelk_protocol benchmark::benchmark)
