#!/usr/bin/env bash
# Brings a Debian 12 x86-64 machine up to what the build needs, and does
# nothing on a machine that already has it:
#   - the toolchain and -dev packages, from Debian 12's own archive by name;
#   - JUCE, from Debian's juce-modules-source(-data) packages of the unstable
#     or testing suite, downloaded with a private, throw-away apt
#     configuration (never added to the system's sources) from the mirror the
#     system's sources name (cmake/debian-mirror.sh), and unpacked into
#     .cache/juce/. Afterwards .cache/juce/current points at the unpacked tree.
# With NOTEFOLD_JUCE_DIR (one's own JUCE source tree) no JUCE is downloaded.
# Where apt and dpkg are missing it only says which packages the build needs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juce_wanted="9.0.4+ds-1"          # the JUCE the project is built and tested with
juce_series="9.0."                # accepted when the wanted one is gone
juce_suites=(unstable testing)    # testing keeps a version a while after unstable moves on
juce_packages=(juce-modules-source juce-modules-source-data)
juce_cache="$root/.cache/juce"
debian_keyring="/usr/share/keyrings/debian-archive-keyring.gpg"

# What the build needs with any JUCE.
common_packages=(
    g++ cmake ninja-build pkg-config git
    libasound2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libx11-dev libxext-dev libxi-dev libxcursor-dev libxinerama-dev libxrandr-dev libxss-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev binutils
)
# Debian's JUCE links these libraries from the system; JUCE's own source tree
# bundles them.
debian_juce_packages=(
    libpng-dev libjpeg-dev libwebp-dev zlib1g-dev
    libflac-dev libogg-dev libvorbis-dev libopus-dev libopusfile-dev libopusenc-dev
)

# A mirror that stops answering fails each file it was asked for within
# seconds instead of hanging.
apt_net_opts=(-o "Acquire::http::Timeout=10" -o "Acquire::https::Timeout=10")

say() { printf 'setup: %s\n' "$*" >&2; }
die() { printf 'setup: error: %s\n' "$*" >&2; exit 1; }

[[ "$(uname -m)" == x86_64 ]] || die "this project builds for x86-64 Linux only (this is $(uname -m))"

own_juce="${NOTEFOLD_JUCE_DIR:-}"
[[ -z "$own_juce" || -d "$own_juce" ]] || die "NOTEFOLD_JUCE_DIR=$own_juce is not a folder"
system_packages=("${common_packages[@]}")
[[ -n "$own_juce" ]] || system_packages+=("${debian_juce_packages[@]}")

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null || ! command -v dpkg-deb >/dev/null; then
    say "apt and dpkg are missing here, so the packages cannot be checked or installed."
    say "the build needs these packages (Debian/Ubuntu names; install your system's equivalents):"
    say "  ${common_packages[*]}"
    if [[ -z "$own_juce" ]]; then
        die "without apt, JUCE cannot be fetched here: give a JUCE source tree's folder as NOTEFOLD_JUCE_DIR"
    fi
    say "carrying on with NOTEFOLD_JUCE_DIR=$own_juce; CMake will tell what is still missing"
    exit 0
fi

install_system_packages() {
    local missing=() p
    for p in "${system_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    say "installing from Debian 12: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    # A source of the system's that fails is the system's affair: the install
    # below says which package it could not find.
    $sudo timeout 300 apt-get "${apt_net_opts[@]}" -o "Acquire::Retries=0" -qq update || say "warning: apt-get update failed"
    # No time limit here: dpkg stopped half-way would leave the system broken.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_net_opts[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

fetch_juce() {
    if [[ -f "$juce_cache/current/.complete" ]]; then
        return 0
    fi

    local mirror apt_opts version suite suites="${juce_suites[*]}"
    suites="${suites// / and }"
    mirror="$("$root/cmake/debian-mirror.sh")" || exit 1
    # Global, so that the trap still sees it when die ends the script.
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/parts" "$work/state/lists/partial" "$work/cache/archives/partial" "$work/debs"
    touch "$work/state/status"
    for suite in "${juce_suites[@]}"; do
        echo "deb [signed-by=$debian_keyring] $mirror $suite main"
    done > "$work/sources.list"
    # Every path apt uses is private, so the system's sources, lists and
    # package state stay untouched; apt still checks the signed index.
    apt_opts=(
        "${apt_net_opts[@]}"
        -o "Acquire::Retries=0"
        -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State=$work/state"
        -o "Dir::State::status=$work/state/status"
        -o "Dir::Cache=$work/cache"
        -o "APT::Architecture=amd64"
        -o "APT::Architectures=amd64"
        -o "Acquire::Languages=none"
        -o "APT::Sandbox::User=root"
        -o "Debug::NoLocking=1"
    )

    say "reading the package indexes of Debian $suites from $mirror for JUCE"
    # apt-get update exits 0 when an index fails to download, unless told so.
    timeout 300 apt-get "${apt_opts[@]}" -o "APT::Update::Error-Mode=any" -qq update \
        || die "could not read the package indexes of Debian $suites from $mirror (set NOTEFOLD_DEBIAN_MIRROR to another mirror, or NOTEFOLD_JUCE_DIR to a JUCE source tree)"

    local served=() v
    mapfile -t served < <(apt-cache "${apt_opts[@]}" madison juce-modules-source | awk -F'|' '{gsub(/ /,"",$2); print $2}' | sort -uV)
    version=""
    for v in "${served[@]}"; do [[ "$v" == "$juce_wanted" ]] && version="$v"; done
    if [[ -z "$version" ]]; then
        version="$(printf '%s\n' "${served[@]}" | grep "^${juce_series//./\\.}" | tail -n 1 || true)"
        [[ -n "$version" ]] || die "Debian $suites serve neither juce-modules-source $juce_wanted nor any ${juce_series}x (found: ${served[*]:-nothing}); to build with your own JUCE source tree, give its folder as NOTEFOLD_JUCE_DIR"
        say "warning: juce-modules-source $juce_wanted is no longer served; using $version instead"
    fi

    say "downloading ${juce_packages[*]} $version"
    (cd "$work/debs" && timeout 600 apt-get "${apt_opts[@]}" -qq download "${juce_packages[@]/%/=$version}") \
        || die "could not download ${juce_packages[*]} $version from $mirror"

    local dest="$juce_cache/$version"
    rm -rf "$dest" && mkdir -p "$dest"
    for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$dest"; done
    [[ -d "$dest/usr/share/juce/modules/juce_audio_plugin_client" ]] || die "the JUCE packages unpacked without their modules"
    echo "$version" > "$dest/.complete"
    ln -sfn "$version" "$juce_cache/current"
    say "JUCE $version unpacked into $dest"
}

install_system_packages
[[ -n "$own_juce" ]] || fetch_juce
