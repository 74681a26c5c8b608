// Sanitizer run-time defaults, linked into every executable of a
// NOTEFOLD_SANITIZE build (see Sanitizers.cmake). The runtimes call these
// hooks at start-up; options given in the environment still take precedence.
//
// Every report ends the process with exit status 86, which no program of the
// project uses for itself: a test that expects a program to fail with status 1
// still fails when the failure was a sanitizer's.
//
// LeakSanitizer runs at every exit. JUCE, as the project's programs use it,
// leaves nothing behind, but for one leak of JUCE 8's (see below).

extern "C"
{
    const char* __asan_default_options();
    const char* __ubsan_default_options();
}

extern "C" __attribute__ ((visibility ("default"), used))
const char* __asan_default_options()
{
    return "exitcode=86"
           ":detect_leaks=1"
           ":detect_stack_use_after_return=1"
           ":check_initialization_order=1"
           ":strict_init_order=1"
           ":strict_string_checks=1";
}

extern "C" __attribute__ ((visibility ("default"), used))
const char* __ubsan_default_options()
{
    return "exitcode=86"
           ":halt_on_error=1"
           ":print_stacktrace=1"
           ":report_error_type=1";
}

#if NOTEFOLD_JUCE_8_SCAN_LEAK
// JUCE 8's VST3PluginFormatHeadless::findAllTypesForFile takes one reference
// too many to the host context it creates when a bundle has no module
// information, so that context is never freed. Letting it pass says nothing
// on standard error, where the self-check program's output is compared.
extern "C"
{
    const char* __lsan_default_suppressions();
    const char* __lsan_default_options();
}

extern "C" __attribute__ ((visibility ("default"), used))
const char* __lsan_default_suppressions()
{
    return "leak:juce::VST3PluginFormatHeadless::findAllTypesForFile\n";
}

extern "C" __attribute__ ((visibility ("default"), used))
const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
