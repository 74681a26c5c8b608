# Configures the project in a scratch folder with NOTEFOLD_JUCE_DIR set to
# each of JUCE_DIRS in turn (a "|"-separated list, so that the folder can first
# be given one JUCE and then another), and passes when the last configure step
# stops with a message that holds EXPECTED.
#   cmake -DSOURCE=<project> -DWORK=<scratch folder> -DJUCE_DIRS=<dir>[|<dir>]
#         -DEXPECTED=<text> -P ConfigureFails.cmake

file(REMOVE_RECURSE "${WORK}")
string(REPLACE "|" ";" juceDirs "${JUCE_DIRS}")

foreach(juceDir IN LISTS juceDirs)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G Ninja "-DNOTEFOLD_JUCE_DIR=${juceDir}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
endforeach()

# CMake wraps its messages at 80 columns.
string(REGEX REPLACE "[ \n]+" " " message "${output}")
if(status EQUAL 0)
    message(FATAL_ERROR "The configure step with NOTEFOLD_JUCE_DIR=${juceDir} went through:\n${output}")
endif()
string(FIND "${message}" "${EXPECTED}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "The configure step stopped without saying \"${EXPECTED}\":\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
