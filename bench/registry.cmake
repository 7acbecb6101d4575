# The device list's adds from an empty list (target: 10,000 distinct devices in at most
# 20 ms) and replacements in place:
#   build/<dir>/bench/zelk_bench_registry
add_executable(zelk_bench_registry ${CMAKE_CURRENT_LIST_DIR}/registry_add_bench.cpp)
target_link_libraries(zelk_bench_registry PRIVATE zelk_registry benchmark::benchmark)
