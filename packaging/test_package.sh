#!/usr/bin/env bash
# The Debian package, checked with Debian's own tools: cpack builds it from
# the build folder, dpkg -x unpacks it into a temporary root (no container,
# nothing installed on the machine), then the control fields, the tree, the
# menu entry (desktop-file-validate), the AppStream file (appstreamcli), the
# manual pages (man --warnings), the shell completion, the programs'
# --version, an install and purge by dpkg in a throw-away root and lintian
# are checked. Every failure is reported, then the
# test fails.
#
#   test_package.sh BUILD_DIR SOURCE_DIR APP_ID VERSION
set -uo pipefail
build=$1 source=$2 id=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- Build ------------------------------------------------------------------
arch=$(dpkg --print-architecture)
deb=$work/out/wexo-airports_${version}_${arch}.deb
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
  exit 1
fi
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no $(basename "$deb")"; exit 1; }
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# ---- Control fields -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wexo-airports ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Description | head -1)" == "find airports in flight simulator scenery under Wine" ]] ||
  fail "Description: $(field Description | head -1)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "Description has no long text"
# The dependencies dpkg-shlibdeps found in the two programs, with versions.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 zlib1g libxxhash0; do
  [[ ", $depends," == *", $lib (>= "* ]] || fail "Depends lacks a versioned $lib: $depends"
done

# ---- The tree ----------------------------------------------------------------
root=$work/root
dpkg -x "$deb" "$root" || { fail "dpkg -x"; exit 1; }
usr=$root/usr
expected=(
  bin/wexo_airports
  bin/wexo_airports_query
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/wexo_airports.1.gz
  share/man/man1/wexo_airports_query.1.gz
  share/bash-completion/completions/wexo_airports_query
  share/wexo-airports/airports.txt.gz
  share/wexo-airports/countries.txt
  share/wexo-airports/regions.txt
  share/wexo-airports/world-map.bin
  share/wexo-airports/README.md
  share/wexo-airports/LICENSES/ourairports-sqlite-LICENSE.txt
  share/wexo-airports/LICENSES/flightgear-COPYRIGHT.txt
  share/wexo-airports/LICENSES/world-atlas-LICENSE.txt
  share/doc/wexo-airports/copyright
  share/doc/wexo-airports/changelog.gz
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -f "$usr/$f" ] || fail "missing /usr/$f"; done
# Nothing besides them, and nothing outside /usr.
mapfile -t shipped < <(cd "$root" && find . -type f | sed 's|^\./usr/||' | sort)
mapfile -t wanted < <(printf '%s\n' "${expected[@]}" | sort)
extra=$(comm -23 <(printf '%s\n' "${shipped[@]}") <(printf '%s\n' "${wanted[@]}"))
[ -z "$extra" ] || fail "files the package should not hold: $extra"
for f in bin/wexo_airports bin/wexo_airports_query; do [ -x "$usr/$f" ] || fail "/usr/$f not executable"; done

# The dataset is the one the repository holds.
for f in airports.txt.gz countries.txt regions.txt world-map.bin LICENSES/ourairports-sqlite-LICENSE.txt \
  LICENSES/flightgear-COPYRIGHT.txt LICENSES/world-atlas-LICENSE.txt; do
  cmp -s "$source/data/$f" "$usr/share/wexo-airports/$f" || fail "share/wexo-airports/$f differs from data/$f"
done

# Each icon is a PNG of its folder's size (IHDR width and height).
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  w=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3)) h=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$w x $h" = "$size x $size" ] || fail "${size}x${size} icon is $w x $h"
done

# The copyright file names the dataset's licences and holds their texts.
copyright=$usr/share/doc/wexo-airports/copyright
for licence in "License: ODbL-1.0" "License: GPL-2+" "License: ISC" "ODbL-1.0 and GPL-2+"; do
  grep -q "^$licence" "$copyright" || grep -q "License: .*$licence" "$copyright" || fail "copyright lacks '$licence'"
done
grep -q "^ Open Data Commons Open Database License (ODbL) v1.0$" "$copyright" || fail "copyright lacks the ODbL text"
[ "$(zcat "$usr/share/doc/wexo-airports/changelog.gz" | head -1)" = "wexo-airports ($version) bookworm; urgency=medium" ] ||
  fail "changelog.gz does not start with this version"

# ---- Menu entry and AppStream --------------------------------------------------
desktop=$usr/share/applications/$id.desktop
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then :; else fail "desktop-file-validate: $out"; fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$usr/bin/$(entry Exec | cut -d' ' -f1)" ] || fail "Exec=$(entry Exec) names no installed program"
[ "$(entry Icon)" = "$id" ] || fail "Icon=$(entry Icon), not the entry's id"
for key in Name GenericName Comment Categories Keywords; do [ -n "$(entry $key)" ] || fail "the entry has no $key"; done
[[ ";$(entry Categories)" == *";Game;"* && ";$(entry Categories)" == *";Simulation;"* ]] || fail "Categories=$(entry Categories)"

metainfo=$usr/share/metainfo/$id.metainfo.xml
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
echo "$out" | grep -qE '^[EW]:' && fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launches no $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

# ---- Manual pages ---------------------------------------------------------------
for page in wexo_airports wexo_airports_query; do
  file=$usr/share/man/man1/$page.1.gz
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$work/man.err")
  [ -s "$work/man.err" ] && fail "man -l $page.1: $(cat "$work/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "SEE ALSO"; do
    grep -q "^$heading" <<<"$text" || fail "$page(1) has no $heading"
  done
  grep -q -- "--version" <<<"$text" || fail "$page(1) does not tell of --version"
  grep -q "Wexo Airports $version" <<<"$text" || fail "$page(1) does not carry version $version"
done

# ---- The programs from the unpacked tree ----------------------------------------------------
for program in wexo_airports_query wexo_airports; do
  # No display: the window's program answers before it needs one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$usr/bin/$program" --version 2>&1)
  [ "$out" = "Wexo Airports $version" ] || fail "$program --version: $out"
done
# The stripped query tool still runs: no simulator in an empty prefix.
mkdir -p "$work/empty-prefix"
for command in sims start-sim; do
  out=$(WINEPREFIX=$work/empty-prefix XDG_CONFIG_HOME=$work/config "$usr/bin/wexo_airports_query" "$command" 2>&1)
  [ $? -eq 3 ] || fail "wexo_airports_query $command without a simulator: $out"
done

# ---- Shell completion ----------------------------------------------------------
completion=$(bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion || exit 1
  source "$1" || exit 1
  complete -p wexo_airports_query >/dev/null || exit 1
  shift
  for line in "$@"; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
    _wexo_airports_query wexo_airports_query "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s|%s\n" "$line" "${COMPREPLY[*]}"
  done' bash "$usr/share/bash-completion/completions/wexo_airports_query" \
  "wexo_airports_query " \
  "wexo_airports_query se" \
  "wexo_airports_query --" \
  "wexo_airports_query --sim F" \
  "wexo_airports_query --sim 4 rep" \
  "wexo_airports_query search --f" \
  "wexo_airports_query search --format " \
  "wexo_airports_query places --format " \
  "wexo_airports_query search --sort " \
  "wexo_airports_query search --m" \
  "wexo_airports_query search --surface " \
  "wexo_airports_query st" \
  "wexo_airports_query start-sim --" \
  "wexo_airports_query report --" \
  "wexo_airports_query --sim CFS2 properties --name x --" \
  "wexo_airports_query search --name ")
expected_completion="wexo_airports_query |prefixes sims start-sim search places report properties
wexo_airports_query se|search
wexo_airports_query --|--prefix --sim --help --version
wexo_airports_query --sim F|FS22 FS24
wexo_airports_query --sim 4 rep|report
wexo_airports_query search --f|--format
wexo_airports_query search --format |tsv csv json geojson
wexo_airports_query places --format |tsv csv json
wexo_airports_query search --sort |name id distance
wexo_airports_query search --m|--min-radius --min-runway
wexo_airports_query search --surface |hard soft water
wexo_airports_query st|start-sim
wexo_airports_query start-sim --|--prefix --help
wexo_airports_query report --|--prefix --sim --id --entry --crlf --help
wexo_airports_query --sim CFS2 properties --name x --|--prefix --sim --id --entry --help
wexo_airports_query search --name |"
[ "$completion" = "$expected_completion" ] ||
  fail "completion:"$'\n'"$(diff <(echo "$expected_completion") <(echo "$completion"))"

# ---- dpkg -i and dpkg -P in a throw-away root --------------------------------------
# The root holds no other package, so the dependencies are waived: this checks
# that dpkg unpacks, configures and purges the package, leaving no file behind.
droot=$work/dpkg-root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates" && touch "$droot/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$droot" --force-depends --force-script-chrootless --log=/dev/null "$@" >"$work/dpkg.log" 2>&1; }
if dpkg_root -i "$deb" && [ "$(dpkg-query --admindir="$droot/var/lib/dpkg" -W -f='${db:Status-Abbrev}' wexo-airports)" = "ii " ]; then
  [ -x "$droot/usr/bin/wexo_airports" ] || fail "dpkg -i installed no /usr/bin/wexo_airports"
  dpkg_root -P wexo-airports || fail "dpkg -P: $(cat "$work/dpkg.log")"
  left=$(cd "$droot" && find . -path ./var/lib/dpkg -prune -o -type f -print)
  [ -z "$left" ] || fail "files left after dpkg -P: $left"
else
  fail "dpkg -i: $(cat "$work/dpkg.log")"
fi

# ---- lintian --------------------------------------------------------------------
if command -v lintian >/dev/null; then
  out=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1)
  status=$?
  [ -n "$out" ] && echo "lintian:"$'\n'"$out"
  [ $status -eq 0 ] || fail "lintian reports errors"
else
  fail "lintian is not installed (tools/setup-deps.sh installs it)"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
