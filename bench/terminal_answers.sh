#!/usr/bin/env bash
# What real terminals answer to the console's start-up questions: each one started under a virtual X
# server (tmux detached, without one) running terminal_answers_probe, whose findings are printed.
# Usage: bench/terminal_answers.sh [build-dir]
#   build-dir  an existing CMake build to use (default: ./build, configured and built as needed)
# Terminals that are not installed are left out: xterm, urxvt (also under an xterm name), st, mlterm,
# GNU screen and tmux (both detached, with no X). Needs Xvfb for the others.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 2 --target terminal_answers_probe >/dev/null
probe=$build/bench/terminal_answers_probe

results=$(mktemp -d)
trap 'rm -rf "$results"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
display=:$((90 + RANDOM % 9))
if command -v Xvfb >/dev/null; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi

# name, program, then its arguments up to the command that it runs.
try() {
  local name=$1 program=$2
  shift 2
  command -v "$program" >/dev/null || { echo "$name: not installed"; return; }
  DISPLAY=$display LANG=C.UTF-8 timeout 15 "$program" "$@" "$probe" "$results/$name" >/dev/null 2>&1 || true
  echo "== $name"
  cat "$results/$name" 2>/dev/null || echo "(no result)"
}

try xterm xterm -e
try xterm-256color xterm -tn xterm-256color -e
try urxvt urxvt -e
try urxvt-as-xterm urxvt -tn xterm -e
try urxvt-as-xterm-256color urxvt -tn xterm-256color -e
try st st -e
try st-as-xterm st -e env TERM=xterm
try mlterm mlterm -e
try mlterm-as-xterm mlterm -e env TERM=xterm
if command -v screen >/dev/null; then
  LANG=C.UTF-8 screen -dmS "answers$$" "$probe" "$results/screen"
  for _ in $(seq 50); do [ -s "$results/screen" ] && break; sleep 0.1; done
  screen -S "answers$$" -X quit >/dev/null 2>&1 || true
  echo "== screen"
  cat "$results/screen" 2>/dev/null || echo "(no result)"
fi
if command -v tmux >/dev/null; then
  socket=$results/tmux.socket
  LANG=C.UTF-8 tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 "$probe $results/tmux"
  for _ in $(seq 50); do [ -s "$results/tmux" ] && break; sleep 0.1; done
  tmux -S "$socket" kill-server 2>/dev/null || true
  echo "== tmux"
  cat "$results/tmux" 2>/dev/null || echo "(no result)"
fi
