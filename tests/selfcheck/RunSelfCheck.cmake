# Runs NotefoldTests on one bundle case and compares its exact standard
# output, exact standard error and exit status with what that case must give.
#
#   cmake -DPROGRAM=<NotefoldTests> -DBUNDLE=<built Notefold.vst3>
#         -DCASE=<case> -DWORK=<this case's own scratch folder> -P RunSelfCheck.cmake
#
# Broken bundles are made here, at test time, from the freshly built bundle,
# each in the case's own folder so that cases can run in parallel. The folder
# is removed again when the case passes and kept for inspection when it fails.

cmake_minimum_required(VERSION 3.22)

foreach(required IN ITEMS PROGRAM BUNDLE CASE WORK)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "RunSelfCheck.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "No built bundle at '${BUNDLE}'")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(passLine "Notefold tests passed\n")
set(copyDir "${WORK}/Notefold.vst3")
set(moduleInfo "${copyDir}/Contents/Resources/moduleinfo.json")

# A complete copy of the built bundle at <destination>/Notefold.vst3.
function(copy_bundle destination)
    file(COPY "${BUNDLE}/" DESTINATION "${destination}/Notefold.vst3")
endfunction()

# Rewrites the copy's module information; fails the case when the edit
# finds nothing to change, so that a changed manifest cannot turn the case
# into a silent copy of the good bundle.
function(edit_module_info from to)
    file(READ "${moduleInfo}" text)
    string(REPLACE "${from}" "${to}" edited "${text}")
    if(edited STREQUAL text)
        message(FATAL_ERROR "'${from}' not found in ${moduleInfo}")
    endif()
    file(WRITE "${moduleInfo}" "${edited}")
endfunction()

# Unless a case says otherwise: a failure, reported on standard error only.
set(expectedStdout "")
set(expectedStderr "")
set(expectedStatus 1)

if(CASE STREQUAL "built_bundle")
    set(arguments "${BUNDLE}")
    set(expectedStdout "${passLine}")
    set(expectedStatus 0)

elseif(CASE STREQUAL "no_argument")
    set(arguments "")
    set(expectedStderr "FAIL: VST3 bundle path provided\n")

elseif(CASE STREQUAL "two_arguments")
    # Both name the good bundle: only the count is wrong.
    set(arguments "${BUNDLE}" "${BUNDLE}")
    set(expectedStderr "FAIL: VST3 bundle path provided\n")

elseif(CASE STREQUAL "missing_path")
    set(arguments "${WORK}/Missing.vst3")
    set(expectedStderr "FAIL: VST3 bundle discovered\n")

elseif(CASE STREQUAL "folder_not_named_vst3")
    # A working bundle in every respect but its folder name.
    copy_bundle("${WORK}")
    file(RENAME "${copyDir}" "${WORK}/Notefold.bundle")
    set(arguments "${WORK}/Notefold.bundle")
    set(expectedStderr "FAIL: VST3 bundle discovered\n")

elseif(CASE STREQUAL "two_audio_classes")
    # Two processing classes give two plug-in types; the program must not
    # just take the first.
    copy_bundle("${WORK}")
    edit_module_info("\"Component Controller Class\"" "\"Audio Module Class\"")
    set(arguments "${copyDir}")
    set(expectedStderr "FAIL: VST3 bundle discovered\n")

elseif(CASE STREQUAL "library_missing")
    # Found through its module information, but nothing to load.
    copy_bundle("${WORK}")
    file(REMOVE "${copyDir}/Contents/x86_64-linux/Notefold.so")
    set(arguments "${copyDir}")
    set(expectedStderr "VST3 load error: Unable to load VST-3 plug-in file\nFAIL: VST3 instance created\n")

elseif(CASE STREQUAL "module_info_other_class_id")
    # Module information left over from another build: the library has no
    # class with the identifier that discovery reported.
    copy_bundle("${WORK}")
    file(READ "${moduleInfo}" text)
    if(NOT text MATCHES "\"CID\": \"([0-9A-F]+)\",[ \n]*\"Category\": \"Audio Module Class\"")
        message(FATAL_ERROR "No Audio Module Class identifier in ${moduleInfo}")
    endif()
    set(classId "${CMAKE_MATCH_1}")
    string(REGEX REPLACE ".$" "" otherClassId "${classId}")
    if(classId MATCHES "0$")
        string(APPEND otherClassId "1")
    else()
        string(APPEND otherClassId "0")
    endif()
    edit_module_info("\"${classId}\"" "\"${otherClassId}\"")
    set(arguments "${copyDir}")
    set(expectedStderr "VST3 load error: Unable to load VST-3 plug-in file\nFAIL: VST3 instance created\n")

elseif(CASE STREQUAL "module_info_in_contents")
    # The older place for the module information, still read by hosts.
    copy_bundle("${WORK}")
    file(RENAME "${moduleInfo}" "${copyDir}/Contents/moduleinfo.json")
    file(REMOVE_RECURSE "${copyDir}/Contents/Resources")
    set(arguments "${copyDir}")
    set(expectedStdout "${passLine}")
    set(expectedStatus 0)

elseif(CASE STREQUAL "no_module_info")
    # Found by loading the library and asking its factory.
    copy_bundle("${WORK}")
    file(REMOVE_RECURSE "${copyDir}/Contents/Resources")
    set(arguments "${copyDir}")
    set(expectedStdout "${passLine}")
    set(expectedStatus 0)

elseif(CASE STREQUAL "non_ascii_path")
    # An ordinary Linux path in UTF-8, with characters outside ASCII.
    copy_bundle("${WORK}/Klänge für Schlagzeug")
    set(arguments "${WORK}/Klänge für Schlagzeug/Notefold.vst3")
    set(expectedStdout "${passLine}")
    set(expectedStatus 0)

elseif(CASE STREQUAL "trailing_slash")
    # What a shell's completion gives for a folder.
    set(arguments "${BUNDLE}/")
    set(expectedStdout "${passLine}")
    set(expectedStatus 0)

else()
    message(FATAL_ERROR "Unknown case '${CASE}'")
endif()

execute_process(
    COMMAND "${PROGRAM}" ${arguments}
    WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE actualStdout
    ERROR_VARIABLE actualStderr
    RESULT_VARIABLE actualStatus)

# A text on one line, its line feeds shown as \n, so that a missing or extra
# line end is visible in the report.
function(shown text result)
    string(REPLACE "\n" "\\n" text "${text}")
    set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(problems "")
if(NOT actualStatus STREQUAL "${expectedStatus}")
    string(APPEND problems "exit status: expected ${expectedStatus}, got ${actualStatus}\n")
endif()
foreach(stream IN ITEMS Stdout Stderr)
    if(NOT actual${stream} STREQUAL expected${stream})
        shown("${expected${stream}}" want)
        shown("${actual${stream}}" got)
        string(APPEND problems "${stream}: expected ${want}, got ${got}\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "NotefoldTests ${arguments}\n${problems}(fixture kept in ${WORK})")
endif()

file(REMOVE_RECURSE "${WORK}")
