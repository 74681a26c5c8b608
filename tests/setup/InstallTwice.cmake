# Installs the built bundle into a scratch VST3 folder twice, the way the
# README says (cmake --install <build> --prefix <folder>), with a file left
# inside the first copy and another plug-in beside it: the second install must
# leave exactly the built bundle, and the other plug-in untouched.
#   cmake -DBUILD=<build folder> -DBUNDLE=<built Notefold.vst3> -DWORK=<scratch> -P InstallTwice.cmake

file(REMOVE_RECURSE "${WORK}")
get_filename_component(name "${BUNDLE}" NAME)
set(installed "${WORK}/${name}")

function(install_into_work)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install failed:\n${output}")
    endif()
endfunction()

install_into_work()
file(WRITE "${installed}/Contents/x86_64-linux/left-over.so" "from an older build")
file(WRITE "${WORK}/Other.vst3/Contents/Resources/moduleinfo.json" "another plug-in")
install_into_work()

file(GLOB_RECURSE expected RELATIVE "${BUNDLE}" LIST_DIRECTORIES true "${BUNDLE}/*")
file(GLOB_RECURSE actual RELATIVE "${installed}" LIST_DIRECTORIES true "${installed}/*")
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "The installed bundle holds\n  ${actual}\nbut the built one\n  ${expected}")
endif()
foreach(file IN LISTS expected)
    if(NOT IS_DIRECTORY "${BUNDLE}/${file}")
        file(SHA256 "${BUNDLE}/${file}" builtHash)
        file(SHA256 "${installed}/${file}" installedHash)
        if(NOT builtHash STREQUAL installedHash)
            message(FATAL_ERROR "The installed ${file} differs from the built one")
        endif()
    endif()
endforeach()
if(NOT EXISTS "${WORK}/Other.vst3/Contents/Resources/moduleinfo.json")
    message(FATAL_ERROR "Installing removed another plug-in from the VST3 folder")
endif()
file(REMOVE_RECURSE "${WORK}")
