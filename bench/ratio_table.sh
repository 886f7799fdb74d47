#!/usr/bin/env bash
# The ratio tables: the menu's paint bytes against the floor on each terminal family, the menu side by
# side with dialog, whiptail and its floor, and the end screen against its floor and cmatrix.
# Usage: bench/ratio_table.sh [--rounds R] [--seconds N] [--cpus LIST] [--before QUAFINAL] [build-dir]
#   --rounds   rounds of each side-by-side run (default 5)
#   --seconds  the end screen's measured window per round (default 20)
#   --cpus     pin the runs to these processors with taskset (default 13,14)
#   --before   an earlier quafinal to run beside the end screen (bench/endscreen_floor.sh --before)
# Needs dialog, whiptail and cmatrix (Debian: apt-get install dialog whiptail cmatrix). About 8 minutes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=5
seconds=20
cpus=13,14
before=()
build=""
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --before) before=(--before "$2"); shift ;;
    -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(realpath -m "${build:-$repo/build}")
for program in dialog whiptail cmatrix; do
  command -v "$program" >/dev/null || { echo "$program is not installed (Debian: apt-get install $program)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 2 --target quastart paint_floor_table menu_floor menu_race >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; pinned to $cpus."
echo
echo "The menu's first paint, set-up included, in bytes (the floor checked on libvterm: mismatches 0);"
echo "the program's column: the real menu in a terminal that answers nothing, its questions included:"
"$build/bench/paint_floor" --program "$build/menu/quastart" | column -t -s $'\t'
echo
echo "The menu side by side (xterm-256color, libvterm answering; medians of $rounds rounds, 20 keys each):"
"$build/bench/paint_floor" --write "$work" xterm-256color
taskset -c "$cpus" "$build/bench/menu_race" "$build/menu/quastart" "$build/bench/menu_floor" "$work" "$rounds" 20 |
  column -t -s $'\t'
echo
echo "The end screen side by side (medians of $rounds rounds of $seconds s):"
"$repo/bench/endscreen_floor.sh" --seconds "$seconds" --rounds "$rounds" --cpus "$cpus" "${before[@]}" "$build" | column -t -s $'\t'
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)."
