#!/usr/bin/env bash
# Sets the machine up if needed and builds the plug-in bundle Notefold.vst3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

"$root/cmake/setup-machine.sh"

build="$root/build"
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Notefold_VST3

echo "Notefold.vst3 is at $build/Notefold_artefacts/Release/VST3/Notefold.vst3"
