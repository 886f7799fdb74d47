#!/usr/bin/env bash
# quafinal's passes per second, bytes per pass and CPU split against two plain loops, and its peak memory.
# Usage: bench/endscreen_speed.sh [--long] [--seconds N] [build-dir]
#   build-dir  an existing CMake build to use (default: ./build, configured and built as needed)
#   --seconds  how long each speed run lasts (default 3)
#   --long     also take the peak memory after 60 s, not only after 1 s (the run then takes a minute more)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

seconds=3
long=0
build=""
while (($#)); do
  case "$1" in
    --long) long=1 ;;
    --seconds) seconds=$2; shift ;;
    -h | --help) sed -n '3,6p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=${build:-$repo/build}

targets=(quafinal endscreen_pass_counter endscreen_reference_loops measured_run)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

bench=$build/bench
run=$bench/measured_run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per run: label, output, passes/s, bytes/pass, user s, sys s, ns of CPU per pass.
measure() {
  local label=$1 output=$2
  shift 2
  "$run" "$output" -- "$@" >"$work/run" 2>"$work/err"
  awk -v label="$label" -v output="$output" '
    FNR == NR { passes_file[$1] = $2; next }
    { run[$1] = $2 }
    END {
      passes = passes_file["passes"]; secs = passes_file["seconds"]
      if (passes == "" || secs <= 0) { printf "%s: no pass count\n", label > "/dev/stderr"; exit 1 }
      cpu = run["user_s"] + run["sys_s"]
      printf "%s\t%s\t%.0f\t%.4f\t%.2f\t%.2f\t%.1f\n", label, output, passes / secs, run["bytes"] / passes,
             run["user_s"], run["sys_s"], cpu * 1e9 / passes
    }' "$work/err" "$work/run"
}

{
  for output in pty null; do
    measure quafinal "$output" "$bench/endscreen_pass_counter" "$seconds"
    measure write-per-pass "$output" "$bench/endscreen_reference_loops" write "$seconds"
    measure stdio-fflush "$output" "$bench/endscreen_reference_loops" stdio "$seconds"
  done
} >"$work/table"

echo "Passes of the end screen, $seconds s each (pty: output read from a pseudo-terminal as fast as possible;"
echo "null: standard output on /dev/null and no terminal, where quafinal sends nothing at all)"
{
  printf 'program\toutput\tpasses/s\tbytes/pass\tuser s\tsys s\tCPU ns/pass\n'
  cat "$work/table"
} | column -t -s $'\t'

awk -F'\t' '
  $2 == "pty" { rate[$1] = $3; bytes[$1] = $4 }
  END {
    ratio = rate["quafinal"] / rate["write-per-pass"]
    printf "\nquafinal / write-per-pass in the pty: %.1fx (goal at least 4x): %s\n", ratio, (ratio >= 4 ? "met" : "MISSED")
    printf "quafinal bytes per pass in the pty: %.4f (goal at most 0.5): %s\n", bytes["quafinal"],
           (bytes["quafinal"] <= 0.5 ? "met" : "MISSED")
  }' "$work/table"

# Peak resident memory of the real program, which runs until it is stopped.
if ((long)); then
  "$run" pty --hwm-at 1 --hwm-at 60 --stop-after 60.5 -- "$build/endscreen/quafinal" >"$work/hwm"
else
  "$run" pty --hwm-at 1 --stop-after 1.5 -- "$build/endscreen/quafinal" >"$work/hwm"
fi
echo
awk '/^hwm_kb_at_/ { sub("hwm_kb_at_", ""); printf "quafinal peak resident memory after %s s: %d kB\n", $1, $2 }' "$work/hwm"
