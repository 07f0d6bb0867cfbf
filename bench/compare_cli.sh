#!/usr/bin/env bash
# Whole-process comparison: `wexo_airports_query search` against the sqlite3
# command line on the equivalent database, each printing the same rows with
# their six cells, at the sample's size and at 1,000,000 airports. The query
# tool is timed twice: answering from its search cache (written by its first
# run, as a user's first search writes it) and with --no-cache, reading and
# validating the simulator's files every time.
#
#   bench/compare_cli.sh [BUILD_DIR] [SIZES...]
#
# BUILD_DIR defaults to ./build, SIZES to "43703 1000000". The prefixes,
# databases and the cache are written into a temporary folder removed at the
# end. Every command runs directly, with WINEPREFIX and XDG_CACHE_HOME in the
# environment (no wrapper process is timed). Timings use hyperfine when it is
# installed, else the best of ten runs under /usr/bin/time. The peak memory
# of each command is printed too.
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(43703 1000000)
tool=$build/cli/wexo_airports_query
data=$build/bench/bench_data
for f in "$tool" "$data"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (tools/setup-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/wexo-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cells="SELECT name, ident, city, state, country, region, entry FROM airports"

# The search and its SQL twin: the same rows in the same order (by name,
# equal names in table order). A name is matched by case and accent, as the
# program matches it: SQLite gets the names folded the same way (the column
# `folded`, indexed), takes the slice of the folded prefix and orders it by
# name.
questions=(
  "name_san|search --name san|$cells WHERE folded >= 'san' AND folded < 'sao' ORDER BY name, pos"
  "name_zurich|search --name zurich|$cells WHERE folded >= 'zurich' AND folded < 'zurici' ORDER BY name, pos"
  "name_sao|search --name são|$cells WHERE folded >= 'sao' AND folded < 'sap' ORDER BY name, pos"
  "id_K|search --id K|$cells WHERE ident >= 'k' AND ident < 'l' ORDER BY name, pos"
  "country_France|search --country France|$cells WHERE country = 'France' ORDER BY name, pos"
  "everything|search|$cells ORDER BY name, pos"
)

best_of_ten() {  # prints the least elapsed seconds of ten runs
  local best=""
  for _ in $(seq 10); do
    local t
    t=$( { /usr/bin/time -f %e "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}

peak_kb() {  # the command's peak resident memory in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

export XDG_CACHE_HOME=$work/cache
for n in "${sizes[@]}"; do
  prefix=$work/prefix-$n db=$work/airports-$n.sqlite
  echo "== $n airports"
  "$data" --airports "$n" --prefix "$prefix" --sqlite "$db"
  export WINEPREFIX=$prefix
  # The first search of a pair writes its cache after printing its rows.
  rm -rf "$XDG_CACHE_HOME"
  /usr/bin/time -f %e -o "$work/first" "$tool" search --name san >/dev/null 2>&1
  echo "first search (writes the cache): $(cat "$work/first") s"
  for q in "${questions[@]}"; do
    IFS='|' read -r label args sql <<<"$q"
    read -r -a words <<<"$args"
    core=("$tool" "${words[@]}")
    files=("$tool" "${words[@]}" --no-cache)
    lite=(sqlite3 -readonly -tabs "$db" "$sql")
    rows_core=$("${core[@]}" 2>/dev/null | tail -n +2 | wc -l)
    rows_lite=$("${lite[@]}" | wc -l)
    echo "-- $label: $rows_core rows (query tool), $rows_lite rows (sqlite3)"
    if command -v hyperfine >/dev/null; then
      hyperfine -N --warmup 2 --min-runs 10 --style basic \
        -n "query tool $label" "$(printf '%q ' "${core[@]}")" \
        -n "query tool --no-cache $label" "$(printf '%q ' "${files[@]}")" \
        -n "sqlite3 $label" "$(printf '%q ' "${lite[@]}")" 2>&1 | grep -v '^ *$'
    else
      echo "query tool: best $(best_of_ten "${core[@]}") s; --no-cache: best $(best_of_ten "${files[@]}") s;" \
        "sqlite3: best $(best_of_ten "${lite[@]}") s"
    fi
    echo "peak RSS: query tool $(peak_kb "${core[@]}") KiB, --no-cache $(peak_kb "${files[@]}") KiB," \
      "sqlite3 $(peak_kb "${lite[@]}") KiB"
  done
done
