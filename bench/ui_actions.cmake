# The device actions' waits on the offscreen platform: the longest time the UI thread goes
# without handling events during an unanswered assignment and during a probe of a device
# that serves no page (target: under 100 ms). Needs the simulator and a private namespace:
#   QT_QPA_PLATFORM=offscreen scripts/netns-run -- build/bench/bench/zelk_bench_ui_actions
if(ZELK_BUILD_GUI)
    # The library's translations are resource objects that need Qt's targets in this scope.
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(zelk_bench_ui_actions ${CMAKE_CURRENT_LIST_DIR}/ui_actions_bench.cpp)
    target_link_libraries(zelk_bench_ui_actions PRIVATE zelk_ui_actions zelk_test_support)
endif()

# What a wake-up after the probe's pause costs on this machine, beside the same work back to
# back (no Qt; see wake_cost_bench.cpp):
#   taskset -c 14 scripts/netns-run -- build/bench/bench/zelk_bench_wake_cost --awake
add_executable(zelk_bench_wake_cost ${CMAKE_CURRENT_LIST_DIR}/wake_cost_bench.cpp)
