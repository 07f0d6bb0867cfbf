#!/usr/bin/env bash
# Whole-process comparison: `wexo_airports_query search` against the sqlite3
# command line on the equivalent database, each printing the same rows with
# their six cells and the entry, at the sample's size and at 1,000,000
# airports, for every kind of question the search answers: a name prefix,
# an ID prefix, a region, a country, a state, a city, a country with a name
# prefix, every airport, every airport by ID, every airport descending; and
# questions about facts (the sample's scenery library copied into the
# prefix: a grown directory's copies keep their originals' scenery files,
# so they lie where those lie): airports within a radius of KSEA with a
# runway of some length, hard with an ILS (nearest first, with distance and
# bearing), and hard with an ILS anywhere.
# SQLite answers those from tables of the facts, the runways of airports
# with several, and an R*Tree over the positions.
# The query tool is timed twice: answering from its search cache (written
# by its first run, as a user's first search writes it) and with
# --no-cache, reading and validating the simulator's files every time.
#
#   bench/compare_cli.sh [BUILD_DIR] [SIZES...]
#
# BUILD_DIR defaults to ./build, SIZES to "43703 1000000"; RUNS (default 15)
# sets the number of rounds. Before timing, each question's rows are
# compared byte for byte between the query tool (both ways) and sqlite3; a
# difference is reported and the question is still timed. The rounds are
# interleaved: each round runs the three commands of a question once each,
# in turn, so that a change in the machine's load falls on all three alike.
# The medians of wall time and of CPU time (user + system) are printed,
# with the query tool's ratio to sqlite3. The prefixes, databases and the
# cache are written into a temporary folder removed at the end; every
# command runs directly, with WINEPREFIX and XDG_CACHE_HOME in the
# environment (no wrapper process is timed).
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(43703 1000000)
runs=${RUNS:-15}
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
# equal names in table order; by ID, equal identifiers in name order). The
# order follows the database's keys `nkey` and `ikey`, the texts' Windows-1252
# bytes with ASCII letters folded, as BLOBs (see bench_data_set.h): ID
# prefixes are ranges of them, X'6B' being "k". A name is matched by case and
# accent, as the program matches it: SQLite gets the names folded the same way
# (the column `folded`, indexed) and takes the slice of the folded prefix.
questions=(
  "name_san|search --name san|$cells WHERE folded >= 'san' AND folded < 'sao' ORDER BY nkey, pos"
  "name_zurich|search --name zurich|$cells WHERE folded >= 'zurich' AND folded < 'zurici' ORDER BY nkey, pos"
  "name_sao|search --name são|$cells WHERE folded >= 'sao' AND folded < 'sap' ORDER BY nkey, pos"
  "id_K|search --id K|$cells WHERE ikey >= X'6B' AND ikey < X'6C' ORDER BY nkey, pos"
  "region_Europe|search --region Europe|$cells WHERE region = 'Europe' ORDER BY nkey, pos"
  "country_France|search --country France|$cells WHERE country = 'France' ORDER BY nkey, pos"
  "state_Washington|search --state Washington|$cells WHERE state = 'Washington' ORDER BY nkey, pos"
  "city_Seattle|search --city Seattle|$cells WHERE city = 'Seattle' ORDER BY nkey, pos"
  "France_name_sa|search --country France --name sa|$cells WHERE country = 'France' AND folded >= 'sa' AND folded < 'sb' ORDER BY nkey, pos"
  "everything|search|$cells ORDER BY nkey, pos"
  "all_by_id|search --sort id|$cells ORDER BY ikey, nkey, pos"
  "all_descending|search --descending|$cells ORDER BY nkey DESC, pos"
)

# The SQL twin of a facts question about the airports within $2 nm of the
# airport $1 (the first in table order with that identifier, letter case
# ignored), kept by the runway conditions $3 (on the summary `f`, and on one
# runway `r` of an airport with several), nearest first; each row ends with
# the distance (nm, one decimal) and bearing, computed as the program
# computes them (haversine, the same libm functions in the same order).
near_sql() {
  local ident=$1 nm=$2 summary=$3 runway=$4
  cat <<SQL
WITH c AS (SELECT f.lat AS lat, f.lon AS lon, radians(f.lat) AS latr, cos(radians(f.lat)) AS cosc
           FROM airports a JOIN facts f ON f.pos = a.pos WHERE a.ikey = CAST('${ident,,}' AS BLOB) ORDER BY a.pos LIMIT 1),
band AS (SELECT lat - ($nm / (3440.065 * radians(1)) + 1e-4) AS lo, lat + ($nm / (3440.065 * radians(1)) + 1e-4) AS hi,
                lat, lon, latr, cosc FROM c),
box AS (SELECT lo, hi, lon - (hi - lat) / cos(radians(max(abs(lo), abs(hi)))) AS west,
               lon + (hi - lat) / cos(radians(max(abs(lo), abs(hi)))) AS east, lat, lon, latr, cosc FROM band),
h AS (SELECT f.pos AS pos, f.lat AS flat, f.lon AS flon, box.lon AS clon, box.latr AS clatr,
             min(1, sin((radians(f.lat) - box.latr) / 2) * sin((radians(f.lat) - box.latr) / 2)
                    + box.cosc * cos(radians(f.lat)) * sin(radians(f.lon - box.lon) / 2) * sin(radians(f.lon - box.lon) / 2)) AS hv
      FROM facts f, box
      WHERE f.pos IN (SELECT pos FROM facts_box, box WHERE min_lat >= box.lo AND max_lat <= box.hi
                                                     AND min_lon >= box.west AND max_lon <= box.east)
        AND $summary
        AND (f.several = 0 OR EXISTS (SELECT 1 FROM runways r WHERE r.pos = f.pos AND $runway))),
d AS (SELECT pos, hv, 2 * 3440.065 * asin(sqrt(hv)) AS nm,
             sin(radians(flon - clon)) * cos(radians(flat)) AS y,
             cos(clatr) * sin(radians(flat)) - sin(clatr) * cos(radians(flat)) * cos(radians(flon - clon)) AS x
      FROM h)
SELECT a.name, a.ident, a.city, a.state, a.country, a.region, a.entry, printf('%.1f', d.nm),
       CASE WHEN d.y = 0 AND d.x = 0 THEN 0
            ELSE ((CAST(round(atan2(d.y, d.x) / radians(1)) AS INTEGER) % 360) + 360) % 360 END
FROM d JOIN airports a ON a.pos = d.pos
WHERE d.nm <= $nm
ORDER BY d.hv, a.nkey, a.pos
SQL
}

facts_questions=(
  "near_KSEA_8000|search --near KSEA --radius 50 --min-runway 8000|$(near_sql KSEA 50 "f.longest >= 8000" "r.length >= 8000")"
  "near_KSEA_hard_ils|search --near KSEA --radius 60 --min-runway 6000 --surface hard --ils|$(near_sql KSEA 60 \
    "f.longest >= 6000 AND (f.surfaces & 1) != 0 AND f.ils > 0" "r.length >= 6000 AND (r.class & 1) != 0 AND r.ils = 1")"
  "hard_ils|search --surface hard --ils|SELECT a.name, a.ident, a.city, a.state, a.country, a.region, a.entry
    FROM airports a JOIN facts f ON f.pos = a.pos WHERE (f.surfaces & 1) != 0 AND f.ils > 0 AND (f.several = 0 OR EXISTS
    (SELECT 1 FROM runways r WHERE r.pos = f.pos AND (r.class & 1) != 0 AND r.ils = 1)) ORDER BY a.nkey, a.pos"
)

# Appends "wall cpu" (seconds, to the millisecond) of one run of the
# command to the file $1: bash's own timing of the child it starts.
time_once() {
  local out=$1
  shift
  local TIMEFORMAT='%3R %3U %3S'
  # An empty answer exits 3; it is timed all the same.
  { time "$@" >/dev/null 2>&1 || true; } 2>"$work/t"
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$work/t" >>"$out"
}

# The median of column $2 of file $1.
median() {
  sort -n -k"$2","$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

ms() { awk -v s="$1" 'BEGIN {printf "%.1f", s * 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (b > 0 ? "%.2f" : "-"), a / b}'; }

peak_kb() {  # the command's peak resident memory in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

export XDG_CACHE_HOME=$work/cache
for n in "${sizes[@]}"; do
  prefix=$work/prefix-$n db=$work/airports-$n.sqlite
  echo "== $n airports"
  asked=("${questions[@]}" "${facts_questions[@]}")
  "$data" --scenery --airports "$n" --prefix "$prefix" --sqlite "$db"
  export WINEPREFIX=$prefix
  # No cache is written for a pair changed within 2 seconds of it: without
  # this wait the first search would write none, and the first question's
  # rounds would run without one.
  sleep 3
  # The first search of a pair writes its cache after printing its rows.
  rm -rf "$XDG_CACHE_HOME"
  /usr/bin/time -f '%e %U %S' -o "$work/first" "$tool" search --name san >/dev/null 2>&1
  /usr/bin/time -f '%e %U %S' -o "$work/nocache" "$tool" search --name san --no-cache >/dev/null 2>&1
  echo "first search (writes the cache): $(awk '{print $1 " s wall, " $2 + $3 " s CPU"}' "$work/first");" \
    "the same with --no-cache: $(awk '{print $1 " s wall, " $2 + $3 " s CPU"}' "$work/nocache");" \
    "the cache: $(cat "$XDG_CACHE_HOME"/quorvent/wexo_airports/search-????????????????.cache | wc -c | awk -v n="$n" '{printf "%d bytes, %.1f an airport", $1, $1 / n}')"
  printf '%-18s %9s %9s %9s %9s %9s %9s %7s %7s  %s\n' question "cache" "cpu" "no-cache" "cpu" "sqlite3" "cpu" \
    "wall x" "cpu x" "rows"
  for q in "${asked[@]}"; do
    IFS='|' read -r label args sql <<<"${q//$'\n'/ }"
    read -r -a words <<<"$args"
    core=("$tool" "${words[@]}")
    files=("$tool" "${words[@]}" --no-cache)
    lite=(sqlite3 -readonly -tabs "$db" "$sql")
    # Byte for byte: the query tool's rows (its heading line left out)
    # against sqlite3's.
    # A question that finds nothing exits 3: its (empty) rows are compared too.
    { "${core[@]}" 2>/dev/null || true; } | tail -n +2 >"$work/rows-core"
    { "${files[@]}" 2>/dev/null || true; } | tail -n +2 >"$work/rows-files"
    "${lite[@]}" >"$work/rows-lite"
    same="same rows"
    cmp -s "$work/rows-core" "$work/rows-lite" || same="DIFFERENT ROWS (cache)"
    cmp -s "$work/rows-files" "$work/rows-lite" || same="$same, DIFFERENT ROWS (--no-cache)"
    rm -f "$work/time-core" "$work/time-files" "$work/time-lite"
    for _ in $(seq "$runs"); do
      time_once "$work/time-core" "${core[@]}"
      time_once "$work/time-files" "${files[@]}"
      time_once "$work/time-lite" "${lite[@]}"
    done
    cw=$(median "$work/time-core" 1) cc=$(median "$work/time-core" 2)
    fw=$(median "$work/time-files" 1) fc=$(median "$work/time-files" 2)
    lw=$(median "$work/time-lite" 1) lc=$(median "$work/time-lite" 2)
    printf '%-18s %9s %9s %9s %9s %9s %9s %7s %7s  %s\n' "$label" "$(ms "$cw")" "$(ms "$cc")" "$(ms "$fw")" \
      "$(ms "$fc")" "$(ms "$lw")" "$(ms "$lc")" "$(ratio "$cw" "$lw")" "$(ratio "$cc" "$lc")" \
      "$(wc -l <"$work/rows-lite") $same"
  done
  echo "(ms, medians of $runs interleaved rounds; x: the query tool from its cache over sqlite3)"
  for f in "$XDG_CACHE_HOME"/quorvent/wexo_airports/*-facts.cache; do
    [ -e "$f" ] && echo "the facts file beside the cache: $(wc -c <"$f" | awk -v n="$n" '{printf "%d bytes, %.1f an airport", $1, $1 / n}')"
  done
  echo "peak RSS, every airport: query tool $(peak_kb "$tool" search) KiB," \
    "--no-cache $(peak_kb "$tool" search --no-cache) KiB," \
    "sqlite3 $(peak_kb sqlite3 -readonly -tabs "$db" "$cells ORDER BY nkey, pos") KiB"
done
