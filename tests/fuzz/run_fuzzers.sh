#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on a copy of its seed corpus; fails when one finds a crash.
# Usage: run_fuzzers.sh <build-dir> [seconds per target, default 30]
# The build dir is configured with -DQUA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 and built.
set -euo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: $0 <build-dir> [seconds]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
targets=(key_decoder_fuzz launch_file_fuzz text_screen_fuzz)

for target in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/$target" ]; then
    echo "$target is not built in $build: configure with -DQUA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14" \
      "and build the targets ${targets[*]}" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"

# All targets at once: the run takes the time of one, and each keeps its own log.
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp "$here/corpus/$target"/* "$work/$target/corpus/"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    >"$work/$target/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")
  if ((status != 0)); then
    failed=1
    mkdir -p "$artifacts"
    cp "$work/$target/artifacts"/* "$artifacts/" 2>/dev/null || true
    echo "FAIL $target (exit $status) after ${runs:-?} inputs; replay: $build/tests/fuzz/$target $artifacts/<file>" >&2
    grep -E -A 12 'broken:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error' "$work/$target/log" >&2 ||
      tail -n 40 "$work/$target/log" >&2
    grep -E 'Test unit written' "$work/$target/log" >&2 || true
  else
    echo "ok   $target: ${runs:-?} inputs in ${seconds} s"
  fi
done
exit "$failed"
