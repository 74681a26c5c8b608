# NOTEFOLD_SANITIZE: the whole build (JUCE included) under AddressSanitizer
# and UndefinedBehaviorSanitizer, with clang, so that libFuzzer is available.
#
# Included before any target exists, so the flags below reach every target
# of this build: JUCE's module sources, NotefoldCore, the plug-in bundle, the
# self-check program, the tests. (JUCE's VST3 manifest helper is configured
# as a separate CMake project by JUCE and is not covered; it only runs at
# build time.)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR
        "NOTEFOLD_SANITIZE needs clang (libFuzzer and the sanitizer runtimes come with it), "
        "but this build uses ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}. "
        "Configure a fresh build directory with "
        "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    message(FATAL_ERROR "NOTEFOLD_SANITIZE needs clang 14 or later (found ${CMAKE_CXX_COMPILER_VERSION})")
endif()

# The sanitizer runtime is linked as a shared library: the bundle is a module
# linked with --no-undefined (JUCE sets that), which a static runtime in the
# executables alone cannot satisfy, and one shared runtime is what lets a
# sanitized host load the sanitized bundle. A target that sets the property
# NOTEFOLD_STATIC_SANITIZER_RUNTIME keeps clang's default static runtime:
# libFuzzer binaries need it, as clang 14 puts libstdc++ ahead of the shared
# runtime when it links libFuzzer in, and that runtime must be loaded first.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-runtime-dir
    OUTPUT_VARIABLE notefold_sanitizer_runtime_dir
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${notefold_sanitizer_runtime_dir}/libclang_rt.asan-x86_64.so")
    message(FATAL_ERROR
        "clang's AddressSanitizer runtime is missing from '${notefold_sanitizer_runtime_dir}' "
        "(Debian 12: install libclang-rt-14-dev)")
endif()
if(NOT EXISTS "${notefold_sanitizer_runtime_dir}/libclang_rt.fuzzer-x86_64.a")
    message(FATAL_ERROR "clang's libFuzzer is missing from '${notefold_sanitizer_runtime_dir}'")
endif()

# fuzzer-no-link: coverage instrumentation everywhere, so that the fuzz target
# is guided through JUCE's MIDI code as well as the processor; programs that
# are not fuzzers ignore it.
add_compile_options(
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fsanitize=fuzzer-no-link
    -fno-omit-frame-pointer)
add_link_options(
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:NOTEFOLD_STATIC_SANITIZER_RUNTIME>>>:-shared-libasan;LINKER:-rpath,${notefold_sanitizer_runtime_dir}>")

# Run-time defaults compiled into every executable, so that ctest and a plain
# run of any program behave alike without environment variables.
# (notefold_strict_warnings is defined later, hence the deferred call; its
# argument is read when the call runs, from a variable that is still set.)
set(notefold_sanitizer_defaults_source "${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp")
add_library(NotefoldSanitizerDefaults OBJECT "${notefold_sanitizer_defaults_source}")
link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:NotefoldSanitizerDefaults>")
cmake_language(DEFER CALL notefold_strict_warnings "${notefold_sanitizer_defaults_source}")

# JUCE 8 leaks the host context that its VST3 scan makes for a bundle without
# module information (JUCE 9 no longer does); the self-check program reaches
# that scan with such a bundle. Only with a JUCE 8 build is that one leak, in
# JUCE's own code, let pass.
function(notefold_sanitizer_juce_workarounds)
    if(NOTEFOLD_JUCE_VERSION VERSION_LESS 9)
        target_compile_definitions(NotefoldSanitizerDefaults PRIVATE NOTEFOLD_JUCE_8_SCAN_LEAK=1)
    endif()
endfunction()
cmake_language(DEFER CALL notefold_sanitizer_juce_workarounds)
