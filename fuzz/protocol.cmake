# The reply decoder under libFuzzer.
#
# zelk_protocol is instrumented like the target: coverage so that libFuzzer sees inside the
# decoder, and the sanitizers so that a fault there shows. Whoever links it in this build
# then needs the sanitizer runtimes. The property keeps this to once per library when
# another file here asks for the same.
get_target_property(instrumented zelk_protocol ZELK_FUZZ_INSTRUMENTED)
if(NOT instrumented)
    target_compile_options(zelk_protocol PRIVATE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    target_link_options(zelk_protocol INTERFACE -fsanitize=address,undefined)
    set_target_properties(zelk_protocol PROPERTIES ZELK_FUZZ_INSTRUMENTED ON)
endif()

zelk_add_fuzz_target(fuzz_reply_decoder ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_reply_decoder.cpp)
target_link_libraries(fuzz_reply_decoder PRIVATE zelk_protocol)
