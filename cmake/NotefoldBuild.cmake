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

# The finishing touches of the VST3 bundle target: its library exports the
# three VST3 entry points and nothing else, and a bundle whose module
# information came out incomplete fails the build.
function(notefold_finish_vst3_bundle target)
    set(exports "${PROJECT_SOURCE_DIR}/plugin/exports.map")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${exports}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            "-DMODULEINFO=$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/Resources/moduleinfo.json"
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckModuleInfo.cmake"
        VERBATIM)
endfunction()
