#!/usr/bin/env bash
# What the end screen costs and what it shows, side by side, each in an 80x25 pseudo-terminal read through
# libvterm: quafinal, its body without the wait (quafinal_spinning) and, where installed, cmatrix.
# Usage: bench/endscreen_cost.sh [--seconds N] [--at HH:MM] [build-dir]
#   build-dir  an existing CMake build to use (default: ./build, configured and built as needed)
#   --seconds  how long the measured window lasts (default 60: long enough to see the memory stay flat)
#   --at       run the programs in a time zone where it is HH:MM at the start (the reseed rate depends on
#              the time of day)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

seconds=60
at=""
build=""
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift ;;
    --at) at=$2; shift ;;
    -h | --help) sed -n '2,8p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=${build:-$repo/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 2 --target quafinal quafinal_spinning screen_meter >/dev/null

programs=("quafinal=$build/endscreen/quafinal" "quafinal-spinning=$build/bench/quafinal_spinning")
if cmatrix=$(command -v cmatrix); then
  programs+=("cmatrix=$cmatrix")
else
  echo "cmatrix is not installed (Debian: apt-get install cmatrix), so it is left out."
fi

if [ -n "$at" ]; then
  source "$repo/bench/time_zone_at.sh"
  TZ=$(TimeZoneAt "$at")
  export TZ
fi

# How often the reseed changes depends on the time of day: every hundredth until 04:33:04, then every
# 1/64, 1/32 and from 18:12:16 every 1/16 s. Each change is 64 passes for quafinal.
now=$(date +%T)
IFS=: read -r h m s <<<"$now"
since_midnight=$((10#$h * 3600 + 10#$m * 60 + 10#$s))
if ((since_midnight < 16384)); then reseeds=100; elif ((since_midnight < 32768)); then reseeds=64;
elif ((since_midnight < 65536)); then reseeds=32; else reseeds=16; fi
echo "Started at $now local time: the reseed changes $reseeds times a second, $((reseeds * 64)) passes a second."
echo "Measured over $seconds s after 2 s of warm-up. Wake-ups are the times the program went to sleep; a"
echo "cell change is a cell that comes to look different on the screen, a cell changed per frame one that"
echo "looks different from the last 1/60 s frame, which is what a display can show of them."
echo

table=$(mktemp)
trap 'rm -f "$table"' EXIT
"$build/bench/screen_meter" --seconds "$seconds" "${programs[@]}" >"$table"
column -t -s $'\t' "$table"
echo

awk -F'\t' '
  NR > 1 { cpu[$1] = $2; changes[$1] = $5; start_kb[$1] = $7; end_kb[$1] = $8 }
  END {
    q = "quafinal"; s = "quafinal-spinning"
    goal = 0.5
    printf "quafinal: %.3f %% of a core (goal at most %.1f %%", cpu[q], goal
    if ("cmatrix" in cpu) printf ", cmatrix takes %.3f %%, half of it %.3f %%", cpu["cmatrix"], cpu["cmatrix"] / 2
    printf "): %s\n", (cpu[q] <= goal ? "met" : "MISSED")
    ratio = changes[s] > 0 ? changes[q] / changes[s] : 0
    printf "quafinal: cell changes %.3f times the spinning body'"'"'s (goal within 5 %%): %s\n", ratio,
           (ratio >= 0.95 && ratio <= 1.05 ? "met" : "MISSED")
    growth = end_kb[q] - start_kb[q]
    printf "quafinal: resident memory %d kB, then %d kB (goal flat): %s\n", start_kb[q], end_kb[q],
           (growth <= 0 ? "met" : "MISSED")
  }' "$table"
