# The dialog framework's figures: a full rebuild of a 10,000-row report list view the way
# the main window rebuilds its rows (redraw off, every row inserted, its texts and item
# data set, sorted, the selection restored), with and without the paint that follows, on
# the offscreen platform (target: well under 100 ms):
#   build/<dir>/bench/zelk_bench_platform
if(ZELK_BUILD_GUI)
    add_executable(zelk_bench_platform ${CMAKE_CURRENT_LIST_DIR}/platform_list_view_bench.cpp)
    target_link_libraries(zelk_bench_platform PRIVATE zelk_platform benchmark::benchmark)
endif()
