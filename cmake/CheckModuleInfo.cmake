# Run after JUCE's manifest program has written the bundle's moduleinfo.json.
# That program has no failure path of its own, so a run that stopped early
# would leave an empty or cut-short document, which hosts silently ignore.
# Refuse such a bundle instead of shipping it.
#   cmake -DMODULEINFO=<path> -P CheckModuleInfo.cmake
file(READ "${MODULEINFO}" document)
if(NOT document MATCHES "^{\n.*\"Classes\": \\[\n.*\n}\n$")
    file(REMOVE "${MODULEINFO}")
    message(FATAL_ERROR "JUCE's manifest program wrote no complete module information to ${MODULEINFO}")
endif()
