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
# three VST3 entry points and nothing else, a bundle whose module information
# came out incomplete fails the build, and `cmake --install` puts the bundle
# where VST3 hosts look. Sets NOTEFOLD_BUNDLE to the built bundle's folder,
# for the tests and the benchmark that load it the way a host does.
function(notefold_finish_vst3_bundle target)
    set(bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>")
    set(NOTEFOLD_BUNDLE "${bundle}" PARENT_SCOPE)
    set(exports "${PROJECT_SOURCE_DIR}/plugin/exports.map")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${exports}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            "-DMODULEINFO=${bundle}/Contents/Resources/moduleinfo.json"
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckModuleInfo.cmake"
        VERBATIM)

    # The install prefix is the VST3 folder itself: the user's own by default,
    # another with --prefix (/usr/local/lib/vst3 for all users). The bundle is
    # replaced whole, so that no file of an older build stays inside it.
    if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
        set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.vst3" CACHE PATH "The VST3 folder that cmake --install puts the bundle in" FORCE)
    endif()
    install(CODE "
        get_filename_component(bundleName \"${bundle}\" NAME)
        if(bundleName MATCHES [[\\.vst3$]])
            file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${bundleName}\")
        endif()")
    install(DIRECTORY "${bundle}" DESTINATION .)
endfunction()
