# The simulator's request handling (no sockets) under libFuzzer.
#
# Its libraries are instrumented too: without coverage instrumentation libFuzzer would be
# blind inside them, and without the sanitizers a fault there would go unseen. Whoever
# links them in this build then needs the sanitizer runtimes. The property keeps this to
# once per library when another file here asks for the same.
foreach(lib zelk_devsim_core zelk_protocol)
    get_target_property(instrumented ${lib} ZELK_FUZZ_INSTRUMENTED)
    if(NOT instrumented)
        target_compile_options(${lib} PRIVATE
            -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
        target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
        set_target_properties(${lib} PROPERTIES ZELK_FUZZ_INSTRUMENTED ON)
    endif()
endforeach()

zelk_add_fuzz_target(fuzz_devsim_request fuzz_devsim_request.cpp)
target_link_libraries(fuzz_devsim_request PRIVATE zelk_devsim_core)
