#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the Windows programs cross-built with
# mingw-w64 and tested under wine, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time, then the format and clang-tidy checks. As root it first installs
# the Debian packages it needs; otherwise it names the missing ones and stops.
# It prints one line per stage with the time it took, ctest's closing line and one line per failing test
# naming the file with its whole output; every stage's whole output is in build-test-logs/ (for the
# default BUILD_DIR), which the last line names.
# Environment: QUA_FUZZ_SECONDS (default 30 per target; 0 skips fuzzing), QUA_SKIP_SANITIZE=1,
# QUA_SKIP_WINDOWS=1, BUILD_DIR (default build-test), CMAKE_BUILD_PARALLEL_LEVEL (jobs; default all
# processors).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ make pkg-config                        # the build
  libgtest-dev libgmock-dev libbenchmark-dev       # unit tests and benchmarks
  libvterm-dev faketime                            # end-to-end tests: the terminal emulator, a frozen clock
  clang-14 libfuzzer-14-dev libclang-rt-14-dev     # fuzz targets: the compiler, libFuzzer, its runtime
  groff-base man-db dpkg-dev lintian devscripts    # manual pages, the Debian package, hardening-check
  systemd kbd console-data passwd                  # the kiosk's files and its set-up: units, keymap, font, accounts
  clang-format-14 clang-tidy-14                    # the format and static checks
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev  # the Windows build: the cross compiler and its headers,
  binutils-mingw-w64-x86-64 googletest             #   its linker and GoogleTest's sources
  wine64 wine                                      # the Windows programs and their tests under wine
)
# The test command's own folders: never the demo's or the install recipe's, whose settings differ.
build=${BUILD_DIR:-build-test}
# Each stage writes its whole output to a log of its own here; the terminal gets one line per stage.
logs=$(realpath -m "$build-logs")
rm -rf "$logs"
mkdir -p "$logs"
source tools/debian_packages.sh
ensure_debian_packages "$logs/packages.log" "${packages[@]}"

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Every setting that decides what is built is given on each run, so that a folder configured
# otherwise before cannot make the run test less. Warnings are errors here and nowhere else.
settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUA_WERROR=ON)
# ctest must fail when it finds no test instead of passing on nothing.
run_ctest() { ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs" "${@:2}"; }

started=$SECONDS
# The time since $1, a reading of SECONDS.
took() {
  local s=$((SECONDS - $1))
  if ((s >= 60)); then echo "$((s / 60)) min $((s % 60)) s"; else echo "$s s"; fi
}

# However the run ends: the tests counted over every ctest run, then where the logs are.
finish() {
  local status=$? passed=0 failed=0 p f
  if [ -f "$logs/counts" ]; then
    while read -r p f; do passed=$((passed + p)) failed=$((failed + f)); done <"$logs/counts"
  fi
  echo "$passed passed, $failed failed"
  if ((status)); then
    echo "FAILED after $(took "$started"); the full logs are in $logs/"
  else
    echo "Every stage passed in $(took "$started"); the full logs are in $logs/"
  fi
}
trap finish EXIT

# stage NAME LOG COMMAND...: runs the command with its whole output in $logs/LOG.log and says how long it
# took; a failure shows the end of the log and ends the run.
stage() {
  local name=$1 log=$logs/$2.log start=$SECONDS
  if "${@:3}" >"$log" 2>&1; then
    echo "$name: $(took "$start")"
    return 0
  fi
  echo "$name FAILED after $(took "$start"); the end of $log:"
  tail -n 15 "$log" | sed 's/^/  /'
  exit 1
}

configure_and_build() { cmake -S . -B "$1" "${@:2}" && cmake --build "$1" -j "$jobs"; }

# The whole output of test NAME, from the last ctest run in DIR.
test_output() {
  awk -v name="$2" '
    /^[0-9]+\/[0-9]+ Testing: / && substr($0, index($0, ": ") + 2) == name { on = 1 }
    on { print }
    on && index($0, "\"" name "\" time elapsed:") == 1 { exit }
  ' "$1/Testing/Temporary/LastTest.log"
}

# test_stage NAME LOG DIR CTEST-ARGS...: one ctest run, its closing line, and each failing test with the
# file that holds its whole output.
test_stage() {
  local name=$1 log=$logs/$2.log dir=$3 start=$SECONDS status=0 summary test file
  run_ctest "$dir" "${@:4}" >"$log" 2>&1 || status=$?
  echo "$name: $(took "$start")"
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1) || true
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    echo "$summary"
    echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}" >>"$logs/counts"
  fi
  ((status)) || return 0
  mkdir -p "$logs/$2"
  while IFS= read -r test; do
    file=$logs/$2/${test//\//_}.log
    test_output "$dir" "$test" >"$file"
    echo "FAILED $test: $file"
  done < <(sed -n '/^The following tests FAILED:/,$s/^\t *[0-9]* - \(.*\) ([^()]*)$/\1/p' "$log")
  [ -n "$summary" ] || { echo "ctest ran no test in $dir; its output: $log"; tail -n 5 "$log" | sed 's/^/  /'; }
  exit 1
}

windows=0
[ "${QUA_SKIP_WINDOWS:-0}" = 1 ] || windows=1
# The end-to-end tests of the Windows programs are native tests that start them under wine; they are
# registered only when the Windows build folder is named, and run with the Windows part below.
windows_build=
((windows)) && windows_build=$(realpath -m "$build-windows")

echo "Building and testing with $jobs jobs; each stage's whole output goes to a log in $logs/"
stage "native build" build configure_and_build "$build" "${settings[@]}" -DQUA_BENCHMARKS=ON -DQUA_SANITIZE=OFF \
  -DQUA_FUZZ=OFF -DQUA_WINDOWS_BUILD_DIR="$windows_build"
test_stage "native tests" tests "$build" -LE '^wine$'

# What cpack's ZIP must hold, in its one folder named as the ZIP, and its launch file's three CR LF lines.
check_windows_zip() {
  local zips=("$1"/quarton-kiosk-*-windows-x86_64.zip)
  [ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || { echo "Not one Windows ZIP in $1: ${zips[*]}" >&2; return 1; }
  local zip=${zips[0]} folder listed unpacked
  folder=$(basename "$zip" .zip)
  listed=$(cmake -E tar tf "$zip" | sort)
  local expected
  expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/quafinal.exe" "$folder/quamenu.dat" "$folder/quastart.exe")
  [ "$listed" = "$expected" ] || { printf 'The ZIP holds\n%s\ninstead of\n%s\n' "$listed" "$expected" >&2; return 1; }
  unpacked=$(mktemp -d)
  (cd "$unpacked" && cmake -E tar xf "$zip")
  local launch_file=$unpacked/$folder/quamenu.dat
  [ "$(tr -cd '\n' <"$launch_file" | wc -c)" = 3 ] && [ "$(grep -c $'\r$' "$launch_file")" = 3 ] &&
    [ "$(sed -n 3p "$launch_file")" = $'quafinal.exe\r' ] ||
    { echo "The ZIP's quamenu.dat is not three CR LF lines ending with quafinal.exe" >&2; return 1; }
  rm -rf "$unpacked"
}

# In a subshell of its own, so that wine's settings stay out of the later steps. A scratch wine prefix,
# quiet (no debug output, no offer to install .NET or the HTML engine) and with a UTF-8 locale, without
# which wine shows every non-ASCII cell as '?'. One persistent server, started outside ctest's pipes,
# keeps each program's start short; it is ended and the prefix removed however the subshell ends.
test_windows() (
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qua-wine.XXXXXX")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1

  # The build runs the unit tests under wine already, to list their cases.
  stage "Windows build (mingw-w64)" windows-build configure_and_build "$windows_build" "${settings[@]}" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
  test_stage "Windows unit tests under wine" windows-tests "$windows_build"
  rm -f "$windows_build"/*.zip
  stage "Windows ZIP" windows-zip make_windows_zip
  test_stage "Windows end-to-end tests under wine" windows-e2e-tests "$build" -L '^wine$'
)
make_windows_zip() { (cd "$windows_build" && cpack -G ZIP) && check_windows_zip "$windows_build"; }

if ((windows)); then
  # wine takes a terminal on standard input for its console and would draw onto it.
  test_windows </dev/null
fi

if [ "${QUA_SKIP_SANITIZE:-0}" != 1 ]; then
  stage "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)" sanitize-build \
    configure_and_build "$build-sanitize" "${settings[@]}" -DQUA_BENCHMARKS=OFF -DQUA_SANITIZE=ON -DQUA_FUZZ=OFF
  # libfaketime is preloaded before the sanitizer runtime in the end-screen tests; the Debian package
  # of a sanitized build would depend on the sanitizer libraries, so it is checked in the normal build only.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    test_stage "sanitizer tests" sanitize-tests "$build-sanitize" -E '^install_deb$'
fi

fuzz_seconds=${QUA_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" != 0 ]; then
  stage "fuzz configure (clang++-14)" fuzz-configure cmake -S . -B "$build-fuzz" "${settings[@]}" \
    -DQUA_BENCHMARKS=OFF -DQUA_SANITIZE=OFF -DQUA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14
  if ! grep -q '^QUA_HAVE_LIBFUZZER:INTERNAL=1$' "$build-fuzz/CMakeCache.txt"; then
    echo "The fuzz targets cannot be built: clang++-14 cannot link a program with -fsanitize=fuzzer, which" \
      "needs the Debian packages clang-14, libfuzzer-14-dev and libclang-rt-14-dev (the failed check:" \
      "$build-fuzz/CMakeFiles/CMakeError.log)."
    exit 1
  fi
  stage "fuzz build" fuzz-build cmake --build "$build-fuzz" -j "$jobs" --target key_decoder_fuzz launch_file_fuzz \
    text_screen_fuzz
  stage "fuzz targets, $fuzz_seconds s each" fuzz tests/fuzz/run_fuzzers.sh "$build-fuzz" "$fuzz_seconds"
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
start=$SECONDS
unformatted=$(cxx_files | xargs -0 -n 1 -P "$jobs" sh -c 'clang-format-14 --dry-run --Werror "$0" 2>/dev/null || echo "$0"')
echo "format check (clang-format-14): $(took "$start")"
if [ -n "$unformatted" ]; then
  echo "Not formatted (clang-format-14 -i FILE formats one):"
  sort <<<"$unformatted" | sed 's/^/  /'
  static_failed=1
fi

start=$SECONDS
tidy_failed=0
: >"$logs/clang-tidy.log"
# Each file's findings are printed together. A file is checked with the compile commands of the normal
# build, or, if only the Windows build compiles it, with the Windows build's for the mingw-w64 target;
# clang does not find that compiler's C++ library by itself, so its folders are named.
tidy_file() {
  local out
  out=$(clang-tidy-14 -p "$1" --quiet --warnings-as-errors='*' "${@:2}" 2>&1) && return 0
  printf '%s\n' "$out"
  return 1
}
export -f tidy_file
compiled_in() { grep -qF "\"file\": \"$PWD/${2#./}\"" "$1/compile_commands.json"; }
native_files=() windows_files=()
while IFS= read -r -d '' file; do
  if compiled_in "$build" "$file"; then
    native_files+=("$file")
  elif ((windows)) && compiled_in "$windows_build" "$file"; then
    windows_files+=("$file")
  elif ((windows)); then
    echo "$file is compiled by neither build" >&2
    static_failed=1
  else
    echo "not checked, compiled only for Windows: $file"
  fi
done < <(cxx_files | grep -z -E '^(\./)?(console|menu|endscreen)/.*\.cc$')
printf '%s\0' "${native_files[@]}" |
  xargs -0 -n 1 -P "$jobs" bash -c 'tidy_file "$@"' _ "$build" >>"$logs/clang-tidy.log" || tidy_failed=1
if ((${#windows_files[@]})); then
  mingw_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
  while read -r folder; do
    mingw_args+=("--extra-arg=-isystem$folder")
  done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/<...> search starts here:/,/End of search list/p' | grep '/c++')
  printf '%s\0' "${windows_files[@]}" |
    xargs -0 -n 1 -P "$jobs" bash -c 'tidy_file "$@"' _ "$windows_build" "${mingw_args[@]}" \
      >>"$logs/clang-tidy.log" || tidy_failed=1
fi
echo "static check (clang-tidy-14): $(took "$start")"
if ((tidy_failed)); then
  echo "clang-tidy-14 findings (all of them in $logs/clang-tidy.log):"
  grep -E ': (warning|error): ' "$logs/clang-tidy.log" | head -n 20 | sed 's/^/  /'
  static_failed=1
fi
((static_failed == 0))
