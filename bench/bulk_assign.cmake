# The window's bulk assignment of 100 simulated devices: time per device, beside the engine's
# own assignAddress in the same run. Needs the simulator and a private namespace:
#   QT_QPA_PLATFORM=offscreen scripts/netns-run -- build/bench/bench/zelk_bench_bulk_assign
if(ZELK_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(zelk_bench_bulk_assign ${CMAKE_CURRENT_LIST_DIR}/bulk_assign_bench.cpp)
    target_link_libraries(zelk_bench_bulk_assign PRIVATE zelk_ui_actions zelk_test_support)
endif()
