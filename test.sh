#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets for a bounded time, then the format and clang-tidy
# checks. As root it first installs the Debian packages it needs; otherwise it names the missing ones
# and stops.
# Environment: QUA_FUZZ_SECONDS (default 30 per target; 0 skips fuzzing), QUA_SKIP_SANITIZE=1,
# BUILD_DIR (default build-test), CMAKE_BUILD_PARALLEL_LEVEL (jobs; default all processors).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ make pkg-config                        # the build
  libgtest-dev libgmock-dev libbenchmark-dev       # unit tests and benchmarks
  libvterm-dev faketime                            # end-to-end tests: the terminal emulator, a frozen clock
  clang-14 libfuzzer-14-dev                        # fuzz targets
  groff-base man-db dpkg-dev lintian               # manual pages and the Debian package
  systemd kbd console-data                         # checks of the kiosk guide's unit files and keymap
  clang-format-14 clang-tidy-14                    # the format and static checks
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${missing[@]}" </dev/null ||
      { apt-get update </dev/null && apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; }
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The test command's own folders: never the demo's or the install recipe's, whose settings differ.
build=${BUILD_DIR:-build-test}
# Every setting that decides what is built is given on each run, so that a folder configured
# otherwise before cannot make the run test less. Warnings are errors here and nowhere else.
settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUA_WERROR=ON)
# ctest must fail when it finds no test instead of passing on nothing.
run_ctest() { ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs" "${@:2}"; }

echo "== build and test"
cmake -S . -B "$build" "${settings[@]}" -DQUA_BENCHMARKS=ON -DQUA_SANITIZE=OFF -DQUA_FUZZ=OFF
cmake --build "$build" -j "$jobs"
run_ctest "$build"

if [ "${QUA_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B "$build-sanitize" "${settings[@]}" -DQUA_BENCHMARKS=OFF -DQUA_SANITIZE=ON -DQUA_FUZZ=OFF
  cmake --build "$build-sanitize" -j "$jobs"
  # libfaketime is preloaded before the sanitizer runtime in the end-screen tests; the Debian package
  # of a sanitized build would depend on the sanitizer libraries, so it is checked in the normal build only.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest "$build-sanitize" -E '^install_deb$'
fi

fuzz_seconds=${QUA_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" != 0 ]; then
  echo "== fuzz targets, $fuzz_seconds s each"
  cmake -S . -B "$build-fuzz" "${settings[@]}" -DQUA_BENCHMARKS=OFF -DQUA_SANITIZE=OFF -DQUA_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$build-fuzz" -j "$jobs" --target key_decoder_fuzz launch_file_fuzz text_screen_fuzz
  tests/fuzz/run_fuzzers.sh "$build-fuzz" "$fuzz_seconds"
fi

# The tree's C++ files: what git tracks in a checkout, else every one outside the build folders.
cxx_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cc' '*.h'
  else
    find . -path './build*' -prune -o -path ./.git -prune -o -type f \( -name '*.cc' -o -name '*.h' \) -print0
  fi
}

# Both checks run, so that one run reports every finding; either fails the test command.
static_failed=0
echo "== format: clang-format-14 --dry-run --Werror"
unformatted=$(cxx_files | xargs -0 -n 1 -P "$jobs" sh -c 'clang-format-14 --dry-run --Werror "$0" 2>/dev/null || echo "$0"')
if [ -n "$unformatted" ]; then
  echo "Not formatted (clang-format-14 -i FILE formats one):" >&2
  sort <<<"$unformatted" | sed 's/^/  /' >&2
  static_failed=1
fi

echo "== clang-tidy-14 over the programs' code (.clang-tidy)"
# Each file's findings are printed together; the compile commands are the normal build's.
tidy_file() {
  local out
  out=$(clang-tidy-14 -p "$1" --quiet --warnings-as-errors='*' "$2" 2>&1) && return 0
  printf '%s\n' "$out"
  return 1
}
export -f tidy_file
cxx_files | grep -z -E '^(\./)?(console|menu|endscreen)/.*\.cc$' |
  xargs -0 -n 1 -P "$jobs" bash -c 'tidy_file "$0" "$1"' "$build" || static_failed=1
if [ "$static_failed" != 0 ]; then
  echo "== the format or clang-tidy check failed" >&2
  exit 1
fi
echo "== all tests passed"
