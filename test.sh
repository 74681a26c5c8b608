#!/usr/bin/env bash
# Sets the machine up if needed, builds everything and runs every test twice:
# in the release build, and in a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer (which also gives the fuzz target a short run).
#   ./test.sh [release] [sanitize]   only the suites named (default: both)
#   NOTEFOLD_JUCE_DIR    a JUCE source tree to build with (default: Debian's JUCE packages)
#   NOTEFOLD_BUILD_DIR   the release build folder (default: build); the
#                        sanitizer build goes beside it, with "-sanitize" added
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath -m "${NOTEFOLD_BUILD_DIR:-$root/build}")"
# Relative paths are the caller's, not the project's.
[[ -z "${NOTEFOLD_JUCE_DIR:-}" ]] || export NOTEFOLD_JUCE_DIR="$(realpath -m "$NOTEFOLD_JUCE_DIR")"
suites=("$@")
[[ ${#suites[@]} -gt 0 ]] || suites=(release sanitize)

for suite in "${suites[@]}"; do
    [[ "$suite" == release || "$suite" == sanitize ]] || { echo "usage: $0 [release] [sanitize]" >&2; exit 2; }
done

"$root/cmake/setup-machine.sh"

run_suite() {
    local folder="$1"; shift
    cmake -S "$root" -B "$folder" -G Ninja "-DNOTEFOLD_JUCE_DIR:PATH=${NOTEFOLD_JUCE_DIR:-}" "$@"
    cmake --build "$folder"
    ctest --test-dir "$folder" --output-on-failure -j "$(nproc)"
}

for suite in "${suites[@]}"; do
    case "$suite" in
        release)  run_suite "$build" -DCMAKE_BUILD_TYPE=Release ;;
        sanitize) run_suite "$build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                      -DNOTEFOLD_SANITIZE=ON -DNOTEFOLD_BENCHMARKS=OFF ;;
    esac
done
