# Makes JUCE's CMake API available from Debian's juce-modules-source(-data)
# packages that cmake/setup-machine.sh unpacked into ${juce_source}, whose
# JUCE-<version> CMake folder Juce.cmake found as ${juce_cmake_dir}. The
# packages' JUCEConfig.cmake hard-codes /usr, so its two helpers are included
# directly.

set(JUCE_MODULES_DIR "${juce_source}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")

# The packaged juceaide needs a newer C library than Debian 12 has. A Linux
# plug-in without a generated JuceHeader or binary data never calls it.
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES
        IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/juceaide-stand-in.sh")
endif()

include("${juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${juce_cmake_dir}/JUCEUtils.cmake")

foreach(module IN ITEMS
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_processors_headless juce_audio_processors juce_audio_plugin_client
        juce_audio_devices juce_audio_formats juce_audio_utils)
    juce_add_module("${JUCE_MODULES_DIR}/${module}" ALIAS_NAMESPACE juce)
endforeach()

# Debian's JUCE links the system's image and audio codec libraries instead of
# the copies JUCE bundles. juce_add_plugin adds them to the plug-in; targets of
# our own that compile JUCE's modules link them from here.
set(NOTEFOLD_JUCE_SYSTEM_LIBRARIES
    juce::pkgconfig_JUCE_DEBIAN_graphics_DEPS
    juce::pkgconfig_JUCE_DEBIAN_opus_DEPS
    juce::pkgconfig_JUCE_DEBIAN_oggvorbis_DEPS
    juce::pkgconfig_JUCE_DEBIAN_flac_DEPS)
