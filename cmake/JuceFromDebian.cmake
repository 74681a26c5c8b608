# Makes JUCE's CMake API (juce_add_module, juce_add_plugin, ...) available from
# the Debian packages that cmake/setup-machine.sh unpacked. The packages'
# JUCEConfig.cmake hard-codes /usr, so its two helpers are included directly.

set(NOTEFOLD_JUCE_ROOT "${PROJECT_SOURCE_DIR}/.cache/juce/current" CACHE PATH
    "Unpacked juce-modules-source(-data) packages (see cmake/setup-machine.sh)")

file(GLOB juce_cmake_dirs LIST_DIRECTORIES true "${NOTEFOLD_JUCE_ROOT}/usr/lib/*/cmake/JUCE-*")
list(LENGTH juce_cmake_dirs juce_cmake_dir_count)
if(NOT juce_cmake_dir_count EQUAL 1 OR NOT IS_DIRECTORY "${NOTEFOLD_JUCE_ROOT}/usr/share/juce/modules")
    message(FATAL_ERROR "No unpacked JUCE under ${NOTEFOLD_JUCE_ROOT}; run cmake/setup-machine.sh first")
endif()

set(JUCE_MODULES_DIR "${NOTEFOLD_JUCE_ROOT}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES
        IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/juceaide-stand-in.sh")
endif()

include("${juce_cmake_dirs}/JUCEModuleSupport.cmake")
include("${juce_cmake_dirs}/JUCEUtils.cmake")

foreach(module IN ITEMS
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_processors_headless juce_audio_processors juce_audio_plugin_client
        juce_audio_devices juce_audio_formats juce_audio_utils)
    juce_add_module("${JUCE_MODULES_DIR}/${module}" ALIAS_NAMESPACE juce)
endforeach()
