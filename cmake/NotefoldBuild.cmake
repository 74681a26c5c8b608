# Build helpers shared by the plug-in, the self-check program, the tests and
# the benchmarks.

# JUCE's own warning set, as errors, on the project's own source files only:
# JUCE's module sources are compiled inside the same targets and are not ours
# to keep warning-clean.
function(notefold_strict_warnings)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
        "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>"
        "-Werror")
endfunction()
