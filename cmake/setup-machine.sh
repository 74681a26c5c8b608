#!/usr/bin/env bash
# Brings a Debian 12 x86-64 machine up to what the build needs, and does
# nothing on a machine that already has it:
#   - the toolchain and -dev packages, from Debian 12's own archive by name;
#   - JUCE, from Debian's juce-modules-source(-data) packages of the unstable
#     suite, downloaded with a private, throw-away apt configuration (never
#     added to the system's sources) and unpacked into .cache/juce/.
# Afterwards .cache/juce/current points at the unpacked tree.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juce_wanted="9.0.4+ds-1"          # the JUCE the project is built and tested with
juce_series="9.0."                # accepted when the wanted one is gone
juce_packages=(juce-modules-source juce-modules-source-data)
juce_cache="$root/.cache/juce"
debian_mirror="http://deb.debian.org/debian"
debian_keyring="/usr/share/keyrings/debian-archive-keyring.gpg"

system_packages=(
    g++ cmake ninja-build pkg-config git
    libasound2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libx11-dev libxext-dev libxi-dev libxcursor-dev libxinerama-dev libxrandr-dev libxss-dev
    libpng-dev libjpeg-dev libwebp-dev zlib1g-dev
    libflac-dev libogg-dev libvorbis-dev libopus-dev libopusfile-dev libopusenc-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev binutils
)

say() { printf 'setup: %s\n' "$*" >&2; }
die() { printf 'setup: error: %s\n' "$*" >&2; exit 1; }

[[ "$(uname -m)" == x86_64 ]] || die "this project builds for x86-64 Linux only (this is $(uname -m))"

install_system_packages() {
    local missing=() p
    for p in "${system_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    say "installing from Debian 12: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

fetch_juce() {
    if [[ -f "$juce_cache/current/.complete" ]]; then
        return 0
    fi

    local work apt_opts version
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/parts" "$work/state/lists/partial" "$work/cache/archives/partial" "$work/debs"
    touch "$work/state/status"
    echo "deb [signed-by=$debian_keyring] $debian_mirror unstable main" > "$work/sources.list"
    # Every path apt uses is private, so the system's sources, lists and
    # package state stay untouched; apt still checks the signed index.
    apt_opts=(
        -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State=$work/state"
        -o "Dir::State::status=$work/state/status"
        -o "Dir::Cache=$work/cache"
        -o "APT::Architecture=amd64"
        -o "APT::Sandbox::User=root"
        -o "Debug::NoLocking=1"
    )

    say "reading Debian unstable's package index for JUCE"
    apt-get "${apt_opts[@]}" -qq update || die "could not read Debian unstable's index from $debian_mirror"

    local served=() v
    mapfile -t served < <(apt-cache "${apt_opts[@]}" madison juce-modules-source | awk -F'|' '{gsub(/ /,"",$2); print $2}')
    version=""
    for v in "${served[@]}"; do [[ "$v" == "$juce_wanted" ]] && version="$v"; done
    if [[ -z "$version" ]]; then
        version="$(printf '%s\n' "${served[@]}" | grep "^${juce_series//./\\.}" | sort -V | tail -n 1 || true)"
        [[ -n "$version" ]] || die "Debian unstable serves neither juce-modules-source $juce_wanted nor any ${juce_series}x (found: ${served[*]:-nothing})"
        say "warning: juce-modules-source $juce_wanted is no longer served; using $version instead"
    fi

    say "downloading ${juce_packages[*]} $version"
    (cd "$work/debs" && apt-get "${apt_opts[@]}" -qq download "${juce_packages[@]/%/=$version}") \
        || die "could not download ${juce_packages[*]} $version"

    local dest="$juce_cache/$version"
    rm -rf "$dest" && mkdir -p "$dest"
    for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$dest"; done
    [[ -d "$dest/usr/share/juce/modules/juce_audio_plugin_client" ]] || die "the JUCE packages unpacked without their modules"
    echo "$version" > "$dest/.complete"
    ln -sfn "$version" "$juce_cache/current"
    say "JUCE $version unpacked into $dest"
}

install_system_packages
fetch_juce
