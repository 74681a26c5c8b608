# Decides which JUCE this build uses, says which, and makes JUCE's CMake API
# (juce_add_plugin, juce::juce_* modules, ...) available:
#   - NOTEFOLD_JUCE_DIR set: that JUCE source tree (a checkout, a submodule, a
#     release archive), added the way JUCE documents, with add_subdirectory;
#     JUCE then builds its own juceaide.
#   - not set: Debian's juce-modules-source(-data) packages, which
#     cmake/setup-machine.sh unpacks into .cache/juce/ (JuceFromDebian.cmake).
# A build folder stays with the JUCE it was first configured with: objects
# and cached settings of one JUCE must never be mixed with another's.
# Sets NOTEFOLD_JUCE_VERSION, for what has to differ between JUCE versions.

set(NOTEFOLD_JUCE_DIR "" CACHE PATH
    "A JUCE source tree, version 8 or later, to build with instead of Debian's JUCE packages")

if(NOTEFOLD_JUCE_DIR)
    get_filename_component(juce_source "${NOTEFOLD_JUCE_DIR}" REALPATH)
    set(juce_tree_message
        "expected a JUCE source tree, version 8 or later (a JUCE checkout or release archive: "
        "its top-level CMakeLists.txt, modules/ and extras/Build/)")

    if(NOT EXISTS "${juce_source}/CMakeLists.txt"
       OR NOT IS_DIRECTORY "${juce_source}/modules"
       OR NOT IS_DIRECTORY "${juce_source}/extras/Build")
        message(FATAL_ERROR "NOTEFOLD_JUCE_DIR is '${NOTEFOLD_JUCE_DIR}', which is not a JUCE source tree: "
                            ${juce_tree_message})
    endif()

    file(STRINGS "${juce_source}/CMakeLists.txt" juce_project REGEX "^project\\(JUCE VERSION [0-9]+\\.[0-9]+\\.[0-9]+")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" NOTEFOLD_JUCE_VERSION "${juce_project}")

    if(NOT NOTEFOLD_JUCE_VERSION)
        message(FATAL_ERROR "NOTEFOLD_JUCE_DIR is '${NOTEFOLD_JUCE_DIR}', whose CMakeLists.txt declares no JUCE project: "
                            ${juce_tree_message})
    endif()
    if(NOTEFOLD_JUCE_VERSION VERSION_LESS 8)
        message(FATAL_ERROR "NOTEFOLD_JUCE_DIR is '${NOTEFOLD_JUCE_DIR}', which holds JUCE ${NOTEFOLD_JUCE_VERSION}: "
                            ${juce_tree_message})
    endif()

    set(juce_origin "${juce_source}")
else()
    set(NOTEFOLD_JUCE_ROOT "${PROJECT_SOURCE_DIR}/.cache/juce/current" CACHE PATH
        "Unpacked juce-modules-source(-data) packages (see cmake/setup-machine.sh)")
    get_filename_component(juce_source "${NOTEFOLD_JUCE_ROOT}" REALPATH)

    file(GLOB juce_cmake_dir LIST_DIRECTORIES true "${juce_source}/usr/lib/*/cmake/JUCE-*")
    list(LENGTH juce_cmake_dir juce_cmake_dir_count)
    if(NOT juce_cmake_dir_count EQUAL 1 OR NOT IS_DIRECTORY "${juce_source}/usr/share/juce/modules")
        message(FATAL_ERROR "No unpacked JUCE under ${NOTEFOLD_JUCE_ROOT}: run cmake/setup-machine.sh first, "
                            "or set NOTEFOLD_JUCE_DIR to a JUCE source tree")
    endif()

    string(REGEX REPLACE ".*/JUCE-" "" NOTEFOLD_JUCE_VERSION "${juce_cmake_dir}")
    get_filename_component(juce_package_version "${juce_source}" NAME)
    set(juce_origin "Debian's juce-modules-source ${juce_package_version} (${juce_source})")
endif()

set(juce_in_use "JUCE ${NOTEFOLD_JUCE_VERSION} in ${juce_source}")
if(DEFINED NOTEFOLD_JUCE_IN_USE AND NOT NOTEFOLD_JUCE_IN_USE STREQUAL juce_in_use)
    message(FATAL_ERROR
        "This build folder (${CMAKE_BINARY_DIR}) was configured with ${NOTEFOLD_JUCE_IN_USE}, "
        "and cannot switch to ${juce_in_use}. Configure another build folder for it, "
        "or delete this one first.")
endif()
set(NOTEFOLD_JUCE_IN_USE "${juce_in_use}" CACHE INTERNAL "The JUCE this build folder is configured with")

message(STATUS "Notefold builds with JUCE ${NOTEFOLD_JUCE_VERSION} from ${juce_origin}")

if(NOTEFOLD_JUCE_DIR)
    # EXCLUDE_FROM_ALL: JUCE's own targets are built only as far as the
    # plug-in needs them, and installing Notefold installs no JUCE files.
    add_subdirectory("${juce_source}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    set(NOTEFOLD_JUCE_SYSTEM_LIBRARIES "")
else()
    include("${CMAKE_CURRENT_LIST_DIR}/JuceFromDebian.cmake")
endif()
