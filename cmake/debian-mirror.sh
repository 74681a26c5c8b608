#!/usr/bin/env bash
# Prints the URL of Debian's main archive as this machine's apt sources name
# it: the first enabled "deb" entry that has the release's own codename among
# its suites and "main" among its components. That leaves out the security
# archive (<codename>-security) and third-party repositories, which serve
# neither the release's suite nor Debian's other suites.
# NOTEFOLD_DEBIAN_MIRROR, when set, is printed instead.
#
# The files are found through apt-config, so APT_CONFIG can point it at
# another Dir::Etc.
set -euo pipefail

die() { printf 'debian-mirror: error: %s\n' "$*" >&2; exit 1; }

if [[ -n "${NOTEFOLD_DEBIAN_MIRROR:-}" ]]; then
    printf '%s\n' "${NOTEFOLD_DEBIAN_MIRROR%/}"
    exit 0
fi

hint="set NOTEFOLD_DEBIAN_MIRROR to a Debian mirror's URL (the folder that holds dists/ and pool/)"
command -v apt-config >/dev/null || die "apt-config is missing, so apt's sources cannot be read; $hint"

codename="$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d "\"'")"
[[ -n "$codename" ]] || die "/etc/os-release names no VERSION_CODENAME; $hint"

sourcelist="" sourceparts=""
eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"

# One-line form: deb [options] URI suite components...
one_line() {
    awk -v cn="$codename" '
        /^[ \t]*deb[ \t]/ {
            line = $0
            sub(/[ \t]#.*/, "", line)
            sub(/^[ \t]*deb[ \t]+/, "", line)
            sub(/^\[[^]]*\][ \t]*/, "", line)
            n = split(line, f)
            if (f[2] != cn) next
            for (i = 3; i <= n; i++) if (f[i] == "main") { sub(/\/+$/, "", f[1]); print f[1]; exit }
        }' "$1"
}

# deb822 form: stanzas of "Field: value" lines separated by blank lines;
# a line starting with white space continues the field before it.
deb822() {
    awk -v cn="$codename" '
        function has(list, word,    w, n, i) {
            n = split(list, w)
            for (i = 1; i <= n; i++) if (w[i] == word) return 1
            return 0
        }
        function stanza(    u) {
            if (!done && has(v["types"], "deb") && tolower(v["enabled"]) !~ /^(no|false|off|0)$/ \
                && has(v["suites"], cn) && has(v["components"], "main")) {
                split(v["uris"], u); sub(/\/+$/, "", u[1]); print u[1]; done = 1
            }
            delete v; key = ""
        }
        /^#/          { next }
        /^[ \t]*$/    { stanza(); next }
        /^[ \t]/      { if (key != "") v[key] = v[key] " " $0; next }
        index($0, ":") {
            key = tolower(substr($0, 1, index($0, ":") - 1))
            v[key] = substr($0, index($0, ":") + 1)
            gsub(/^[ \t]+|[ \t]+$/, "", v[key])
        }
        END { stanza() }' "$1"
}

files=()
[[ -f "$sourcelist" ]] && files+=("$sourcelist")
for f in "$sourceparts"*; do   # in the order apt reads them
    [[ -f "$f" && ( "$f" == *.list || "$f" == *.sources ) ]] && files+=("$f")
done

for f in "${files[@]}"; do
    case "$f" in
        *.sources) uri="$(deb822 "$f")" ;;
        *)         uri="$(one_line "$f")" ;;
    esac
    if [[ -n "$uri" ]]; then
        printf '%s\n' "$uri"
        exit 0
    fi
done
die "no apt source serves Debian's main archive for $codename (a deb entry with suite $codename and component main); $hint"
