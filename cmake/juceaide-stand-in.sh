#!/bin/sh
# Stands in for JUCE's juceaide, whose Debian build needs a newer C library
# than this machine has. A Linux plug-in without a generated JuceHeader or
# binary data never calls it; if something ever does, stop the build loudly.
echo "juceaide stand-in: JUCE's build asked for 'juceaide $*', which this project does not provide" >&2
exit 1
