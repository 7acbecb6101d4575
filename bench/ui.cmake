# The main window's figures on the offscreen platform:
#   - after a real discovery pass that stored 10,000 simulated devices, how long until the
#     window shows every row and handles a user's input posted at the pass's end (target:
#     2 s), and how many rebuilds the pass's 10,000 UpdateDiscovery messages cost;
#   - one RebuildDeviceRows of 10,000 rows, with and without the paint (target: 100 ms).
# The pass needs the simulator and a private network namespace:
#   scripts/netns-run -- build/<dir>/bench/zelk_bench_ui
if(ZELK_BUILD_GUI)
    add_executable(zelk_bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui_main_window_bench.cpp)
    target_link_libraries(zelk_bench_ui PRIVATE zelk_ui zelk_test_support benchmark::benchmark)
endif()
