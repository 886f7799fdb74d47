#!/usr/bin/env bash
# The end screen against its floor and cmatrix, side by side in 80x25 pseudo-terminals read through
# libvterm (screen_meter), at given times of day: the floor is endscreen_replay playing back the bytes
# quafinal wrote in a recorded run at the same time of day, in the same chunks at the same instants.
# Each round runs the three together, in an order turned by one each round; the medians are printed.
# Usage: bench/endscreen_floor.sh [--seconds N] [--rounds R] [--at 'HH:MM ...'] [--cpus LIST]
#        [--before PROGRAM] [build-dir]
#   --seconds  the measured window of each round (default 20), after 2 s of warm-up
#   --rounds   rounds per time of day (default 5)
#   --at       the times of day (default '12:00 02:00 03:30')
#   --cpus     pin everything to these processors with taskset (default: not pinned)
#   --before   another quafinal (built from an earlier commit) run beside them, against the same floor
# Prints per time of day: % of a core for each (median), the ratios, and the wake-ups a second.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/time_zone_at.sh"

seconds=20
rounds=5
times="12:00 02:00 03:30"
cpus=""
before=""
build=""
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --at) times=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --before) before=$(realpath "$2"); shift ;;
    -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(realpath -m "${build:-$repo/build}")
command -v cmatrix >/dev/null || { echo "cmatrix is not installed (Debian: apt-get install cmatrix)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 2 --target quafinal screen_meter write_recorder endscreen_replay >/dev/null
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# screen_meter starts a program without arguments: small scripts carry them.
cat >"$work/recorded" <<SCRIPT
#!/bin/sh
QUA_WRITE_LOG=$work/writes.log LD_PRELOAD=$build/bench/libwrite_recorder.so exec $build/endscreen/quafinal
SCRIPT
cat >"$work/floor" <<SCRIPT
#!/bin/sh
exec $build/bench/endscreen_replay $work/writes.log
SCRIPT
chmod +x "$work/recorded" "$work/floor"
contenders=("quafinal=$build/endscreen/quafinal" "floor=$work/floor" "cmatrix=$(command -v cmatrix)")
[ -n "$before" ] && contenders+=("before=$before")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf 'time\tquafinal %%\tfloor %%\tcmatrix %%\tquafinal/floor\tquafinal/cmatrix\tfloor/cmatrix\tquafinal wake-ups/s\tfloor wake-ups/s'
[ -n "$before" ] && printf '\tbefore %%\tbefore/floor\tbefore/cmatrix'
printf '\n'
for at in $times; do
  TZ=$(TimeZoneAt "$at")
  export TZ
  # The recording outlasts every round's warm-up and window.
  "${pin[@]}" "$build/bench/screen_meter" --warm-up 0 --seconds $((seconds + 4)) "recorded=$work/recorded" >/dev/null
  : >"$work/rounds"
  for ((round = 0; round < rounds; round++)); do
    order=()
    for ((i = 0; i < ${#contenders[@]}; i++)); do order+=("${contenders[(i + round) % ${#contenders[@]}]}"); done
    "${pin[@]}" "$build/bench/screen_meter" --seconds "$seconds" "${order[@]}" | tail -n +2 >>"$work/rounds"
  done
  cpu() { awk -F'\t' -v l="$1" '$1 == l { print $2 }' "$work/rounds" | median; }
  wake() { awk -F'\t' -v l="$1" '$1 == l { print $3 }' "$work/rounds" | median; }
  q=$(cpu quafinal) f=$(cpu floor) c=$(cpu cmatrix)
  awk -v at="$at" -v q="$q" -v f="$f" -v c="$c" -v qw="$(wake quafinal)" -v fw="$(wake floor)" 'BEGIN {
    printf "%s\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.2f\t%.0f\t%.0f", at, q, f, c, q / f, q / c, f / c, qw, fw }'
  if [ -n "$before" ]; then
    awk -v b="$(cpu before)" -v f="$f" -v c="$c" 'BEGIN { printf "\t%.3f\t%.2f\t%.2f", b, b / f, b / c }'
  fi
  printf '\n'
done
unset TZ
