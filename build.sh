#!/usr/bin/env bash
# Sets the machine up if needed and builds the plug-in bundle Notefold.vst3.
#   NOTEFOLD_JUCE_DIR    a JUCE source tree to build with (default: Debian's JUCE packages)
#   NOTEFOLD_BUILD_DIR   the build folder (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath -m "${NOTEFOLD_BUILD_DIR:-$root/build}")"
# Relative paths are the caller's, not the project's.
[[ -z "${NOTEFOLD_JUCE_DIR:-}" ]] || export NOTEFOLD_JUCE_DIR="$(realpath -m "$NOTEFOLD_JUCE_DIR")"

"$root/cmake/setup-machine.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DNOTEFOLD_JUCE_DIR:PATH=${NOTEFOLD_JUCE_DIR:-}"
cmake --build "$build" --target Notefold_VST3

echo "Notefold.vst3 is at $build/Notefold_artefacts/Release/VST3/Notefold.vst3"
