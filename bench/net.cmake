# The network engine's figures: a discovery pass against 10,000 simulated devices and the
# processor time of a probe against a refusing port. Run it inside scripts/netns-run:
#   scripts/netns-run -- build/bench/bench/net_bench
add_executable(net_bench ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp)
target_link_libraries(net_bench PRIVATE zelk_net zelk_bench_support)
target_compile_definitions(net_bench PRIVATE ZELK_DEVSIM_PATH="$<TARGET_FILE:zelk-devsim>"
                           ZELK_NETNS_RUN="${PROJECT_SOURCE_DIR}/scripts/netns-run")
add_dependencies(net_bench zelk-devsim)

# Receiving at the kernel's pace: the pass beside a plain recv loop against one burst, the
# drain rate on one core, and a flood of fresh MACs (see docs/engine.md):
#   scripts/netns-run -- build/bench/bench/net_burst_bench
add_executable(net_burst_bench ${CMAKE_CURRENT_LIST_DIR}/net_burst_bench.cpp)
target_link_libraries(net_burst_bench PRIVATE zelk_net zelk_bench_support)
target_compile_definitions(net_burst_bench PRIVATE ZELK_DEVSIM_PATH="$<TARGET_FILE:zelk-devsim>"
                           ZELK_NETNS_RUN="${PROJECT_SOURCE_DIR}/scripts/netns-run")
add_dependencies(net_burst_bench zelk-devsim)
