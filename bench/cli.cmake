# zelkctl's figure: `zelkctl list --format json` against 10,000 simulated devices, the
# program itself run as a user runs it. Run it inside scripts/netns-run (as root there: it
# watches the replies on lo with a packet socket):
#   scripts/netns-run -- build/bench/bench/zelkctl_list_bench
# and over four adapters with 10,000 devices behind each:
#   scripts/netns-run --adapters 4 -- build/bench/bench/zelkctl_list_bench --adapters 4
find_package(nlohmann_json REQUIRED)
add_executable(zelkctl_list_bench ${CMAKE_CURRENT_LIST_DIR}/zelkctl_list_bench.cpp)
target_link_libraries(zelkctl_list_bench PRIVATE zelk_protocol zelk_bench_support
                      nlohmann_json::nlohmann_json
                      Threads::Threads)
target_compile_definitions(zelkctl_list_bench PRIVATE ZELK_DEVSIM_PATH="$<TARGET_FILE:zelk-devsim>"
                           ZELKCTL_PATH="$<TARGET_FILE:zelkctl>")
add_dependencies(zelkctl_list_bench zelk-devsim zelkctl)

# zelkctl's JSON and CSV writers alone, over 50,000 records and a book that knows them all:
#   build/<dir>/bench/zelk_bench_cli_output
add_executable(zelk_bench_cli_output ${CMAKE_CURRENT_LIST_DIR}/cli_output_bench.cpp)
target_link_libraries(zelk_bench_cli_output PRIVATE zelk_cli benchmark::benchmark)
