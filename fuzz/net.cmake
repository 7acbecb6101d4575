# The answers to an address request and a pass's replies under libFuzzer (the conflict
# paths of src/net). zelk_net is instrumented like the target, as zelk_protocol is.
get_target_property(instrumented zelk_net ZELK_FUZZ_INSTRUMENTED)
if(NOT instrumented)
    target_compile_options(zelk_net PRIVATE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    target_link_options(zelk_net INTERFACE -fsanitize=address,undefined)
    set_target_properties(zelk_net PROPERTIES ZELK_FUZZ_INSTRUMENTED ON)
endif()

zelk_add_fuzz_target(fuzz_answer_conflicts ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_answer_conflicts.cpp)
target_link_libraries(fuzz_answer_conflicts PRIVATE zelk_net)
