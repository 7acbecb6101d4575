# The main window's figures on the offscreen platform (scripts/bench runs them):
#   - a real discovery pass that stores 50,000 simulated devices: how long after the pass
#     ends the window handles a user's input posted then (target: 200 ms), how many rebuilds
#     the pass costs (one), and the longest time the UI thread goes without handling events;
#   - a real 6-second pass (replies 900 ms apart): the longest UI-thread stall (100 ms);
#   - one rebuild of 10,000 and of 50,000 rows (15 ms, 60 ms), with the device actions
#     told of the listed devices as in the program, and sorting 50,000 rows by a heading
#     (100 ms).
# The passes need the simulator and a private network namespace:
#   QT_QPA_PLATFORM=offscreen scripts/netns-run -- build/bench/bench/zelk_bench_ui
if(ZELK_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(zelk_bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui_main_window_bench.cpp)
    target_link_libraries(zelk_bench_ui PRIVATE zelk_ui zelk_test_support benchmark::benchmark)
endif()

# Many devices in the window, on the offscreen platform, no network (bench/ui_lists_bench.cpp):
# one keystroke in the filter field over 10,000 rows (target 30 ms) and Save list of 10,000
# rows as CSV and JSON (100 ms):
#   build/bench/bench/zelk_bench_ui_lists
if(ZELK_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    add_executable(zelk_bench_ui_lists ${CMAKE_CURRENT_LIST_DIR}/ui_lists_bench.cpp)
    target_link_libraries(zelk_bench_ui_lists PRIVATE zelk_ui Qt6::Test benchmark::benchmark)
endif()

# The live view and the device book (bench/live_view_bench.cpp), offscreen, no network: a
# search of 10,000 devices compared with the one before, its rows marked and rebuilt
# (target 20 ms), beside the model's rebuild alone; a book of 100,000 devices loaded
# (200 ms), beside reading and parsing its bytes alone:
#   build/bench/bench/zelk_bench_live_view
if(ZELK_BUILD_GUI)
    find_package(nlohmann_json REQUIRED)
    add_executable(zelk_bench_live_view ${CMAKE_CURRENT_LIST_DIR}/live_view_bench.cpp)
    target_link_libraries(zelk_bench_live_view PRIVATE zelk_ui zelk_book nlohmann_json::nlohmann_json
                          benchmark::benchmark)
endif()
