#!/usr/bin/env bash
# Runs cmake/debian-mirror.sh against small apt configurations made here
# (APT_CONFIG points at one whose Dir::Etc is a temporary folder), with no
# network. Usage: debian-mirror-test.sh path/to/debian-mirror.sh
set -uo pipefail

script="${1:?usage: $0 path/to/debian-mirror.sh}"
command -v apt-config >/dev/null || { echo "apt-config is missing: skipped"; exit 77; }
cn="$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d "\"'")"
[[ -n "$cn" ]] || { echo "/etc/os-release names no release codename: skipped"; exit 77; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
unset NOTEFOLD_DEBIAN_MIRROR

# Fixture entries. The main archive's entries come after the ones that must
# be passed over, so taking the first deb line or stanza is caught.
one_line="# the security archive and a third-party repository first
deb http://security.example/debian-security $cn-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/apt cloud-sdk-$cn main
deb-src http://src.example/debian $cn main
deb http://contrib.example/debian $cn contrib
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian/ $cn main contrib # trailing note
"
deb822="# Debian's archives
Types: deb
URIs: https://vendor.example/node
Suites: nodistro
Components: main

Types: deb
# turned off for now
URIs: http://old.example/debian
Suites: $cn
Components: main
Enabled: no

Types: deb
URIs: http://security.example/debian-security
Suites: $cn-security
Components: main

Types: deb deb-src
URIs: http://mirror822.example/debian
Suites:
 $cn-updates
 $cn
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"
only_others="deb http://security.example/debian-security $cn-security main
deb https://vendor.example/apt nodistro main
"

# name | sources.list | sources.list.d/debian.sources | NOTEFOLD_DEBIAN_MIRROR | expected output ("" = must fail)
cases=(
    "one-line form|$one_line|||http://mirror.example/debian"
    "deb822 form|$only_others|$deb822||http://mirror822.example/debian"
    "override wins over both|$one_line|$deb822|http://override.example/debian|http://override.example/debian"
    "no entry for the main archive|$only_others|||"
)

passed=0 failed=0 i=0
for c in "${cases[@]}"; do
    IFS='|' read -r -d '' name list sources override expected < <(printf '%s' "$c")
    etc="$tmp/$((i += 1))/etc"
    mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d"
    printf '%s' "$list" > "$etc/sources.list"
    [[ -n "$sources" ]] && printf '%s' "$sources" > "$etc/sources.list.d/debian.sources"
    printf 'Dir::Etc "%s";\nDir::Etc::sourcelist "sources.list";\nDir::Etc::sourceparts "sources.list.d";\n' "$etc" > "$etc/apt.conf"

    out="$(APT_CONFIG="$etc/apt.conf" NOTEFOLD_DEBIAN_MIRROR="$override" bash "$script" 2>"$tmp/err")"
    rc=$?
    if [[ -n "$expected" ]]; then
        ok=$([[ $rc -eq 0 && "$out" == "$expected" ]] && echo 1)
    else
        ok=$([[ $rc -ne 0 && -z "$out" ]] && grep -q NOTEFOLD_DEBIAN_MIRROR "$tmp/err" && echo 1)
    fi
    if [[ -n "$ok" ]]; then
        echo "ok:   $name"; passed=$((passed + 1))
    else
        echo "FAIL: $name: exit $rc, printed '$out', wanted '${expected:-an error naming NOTEFOLD_DEBIAN_MIRROR}'"
        sed 's/^/      /' "$tmp/err"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
