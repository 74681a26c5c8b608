#!/usr/bin/env bash
# Sets the machine up if needed, builds everything and runs every test twice:
# in the release build, and in a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer (which also gives the fuzz target a short run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc)"

"$root/cmake/setup-machine.sh"

build="$root/build"
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

sanitize="$root/build-sanitize"
[[ -f "$sanitize/build.ninja" ]] || cmake -S "$root" -B "$sanitize" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNOTEFOLD_SANITIZE=ON -DNOTEFOLD_BENCHMARKS=OFF
cmake --build "$sanitize"
ctest --test-dir "$sanitize" --output-on-failure -j "$jobs"
