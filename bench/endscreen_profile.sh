#!/usr/bin/env bash
# Where the end screen's time goes, in instructions (callgrind counts them the same on every run): quafinal
# under valgrind --tool=callgrind in an 80x25 pseudo-terminal read through libvterm (screen_meter), at a
# given time of day, then the instructions per pass of the loop and of the parts that matter.
# Usage: bench/endscreen_profile.sh [--seconds N] [--at HH:MM] [--keep FILE | --from FILE] [build-dir]
#   --seconds  how long it runs (default 20)
#   --at       the time of day (default 12:00)
#   --keep     also keep callgrind's output there, for callgrind_annotate
#   --from     only show what a kept output says
# Needs valgrind (Debian: apt-get install valgrind).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/time_zone_at.sh"
seconds=20
at=12:00
keep=""
from=""
build=""
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift ;;
    --at) at=$2; shift ;;
    --keep) keep=$2; shift ;;
    --from) from=$(realpath "$2"); shift ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(realpath -m "${build:-$repo/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$from" ]; then
  cp "$from" "$work/callgrind.out"
else
  command -v valgrind >/dev/null || { echo "valgrind is not installed (Debian: apt-get install valgrind)" >&2; exit 1; }
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j 2 --target quafinal screen_meter >/dev/null
  cat >"$work/profiled" <<SCRIPT
#!/bin/sh
exec valgrind --tool=callgrind --callgrind-out-file=$work/callgrind.out $build/endscreen/quafinal 2>/dev/null
SCRIPT
  chmod +x "$work/profiled"
  TZ=$(TimeZoneAt "$at") "$build/bench/screen_meter" --warm-up 0 --seconds "$seconds" "profiled=$work/profiled" >/dev/null
  [ -n "$keep" ] && cp "$work/callgrind.out" "$keep"
fi

callgrind_annotate --threshold=100 --inclusive=yes --tree=calling "$work/callgrind.out" 2>/dev/null >"$work/tree"
# A pass is inline in the loop; the one call it makes of its own, for its character's text, counts it.
passes=$(grep -m1 -oP '>\s+\S*end_screen.cc:endscreen::OneCharacterText\S*\(.*\) \(\K[0-9,]+(?=x\))' "$work/tree" | tr -d ,)
echo "quafinal under callgrind${from:+ ($from)}: $passes passes."
# name shown, then the pattern of the function's own line in callgrind_annotate's inclusive list. The
# passes (the generator's draws, the model's locate, colour and print) and the renderer's cells are
# inline: they count in the loop's and Draw's own.
parts=(
  "the loop (all of it)|endscreen::RunEndScreen"
  "  showing the held passes (TextScreen::Show)|console::TextScreen::Show\(\)"
  "    the renderer (Renderer::Draw)|console::Renderer::Draw"
  "    the write (TerminalSession::Send)|console::TerminalSession::Send\("
  "  the clock read (LocalClock::Now)|endscreen::LocalClock::Now\(\)"
  "  the schedule (ReadingSchedule::ReadingFor)|endscreen::ReadingSchedule::ReadingFor"
  "  the console's events (Service)|ConsoleWaiter::Service\(\)"
  "  the wait (WaitUntil)|ConsoleWaiter::WaitUntil"
)
callgrind_annotate --threshold=100 --inclusive=yes "$work/callgrind.out" 2>/dev/null >"$work/flat"
total=$(awk '/endscreen::RunEndScreen/ { gsub(",", "", $1); print $1; exit }' "$work/flat")
printf '%-48s %14s %10s %8s\n' part instructions "per pass" "share"
declare -A found
for part in "${parts[@]}"; do
  name=${part%%|*} pattern=${part#*|}
  ir=$({ grep -m1 -P "^\s*[0-9,]+ \([ 0-9.]+%\)\s+\S+:.*$pattern" "$work/flat" || true; } | awk '{ gsub(",", "", $1); print $1 }')
  ir=${ir:-0}
  found[$pattern]=$ir
  awk -v n="$name" -v ir="$ir" -v p="$passes" -v t="$total" 'BEGIN {
    printf "%-48s %14d %10.0f %7.1f%%\n", n, ir, ir / p, 100 * ir / t }'
done
# The rest of the loop: the passes themselves.
rest=$((found[endscreen::RunEndScreen] - found['console::TextScreen::Show\(\)']))
for pattern in 'endscreen::LocalClock::Now\(\)' endscreen::ReadingSchedule::ReadingFor 'ConsoleWaiter::Service\(\)' ConsoleWaiter::WaitUntil; do
  rest=$((rest - found[$pattern]))
done
awk -v ir=$rest -v p="$passes" -v t="$total" 'BEGIN {
  printf "%-48s %14d %10.0f %7.1f%%\n", "  the passes: draws and model update (the rest)", ir, ir / p, 100 * ir / t }'
