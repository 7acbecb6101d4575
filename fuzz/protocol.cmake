# The reply decoder under libFuzzer. The library is instrumented like the target (coverage
# for the fuzzer, address and undefined behaviour checks) unless the whole tree already
# carries sanitizers of its own.
if(NOT ZELK_SANITIZE)
    target_compile_options(zelk_protocol PRIVATE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
endif()

zelk_add_fuzz_target(fuzz_reply_decoder ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_reply_decoder.cpp)
target_link_libraries(fuzz_reply_decoder PRIVATE zelk_protocol)
