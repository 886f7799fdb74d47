#!/usr/bin/env bash
# Checks that the programs carry Debian's hardening: hardening-check on the native programs, and the
# address-space and execution flags of the Windows programs.
# Usage: check_hardening.sh elf BUILD_DIR PROGRAM...
#        check_hardening.sh exe EXE...
# Exit status 77 means a needed tool is not installed (CTest shows the test as skipped).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../shell_checks.sh"

# hardening-check proves fortification and stack-clash probes only by calls and frames that need them;
# where every call was proven safe while compiling, or no frame is large enough, it cannot tell. Then
# the compile commands must show the flag.
declare -A unprovable=(
  ["Fortify Source functions: no, only unprotected functions found!"]=-D_FORTIFY_SOURCE=2
  ["Stack clash protection: unknown, no -fstack-clash-protection instructions found"]=-fstack-clash-protection
)

check_elf() {
  local build=$1
  shift
  command -v hardening-check >/dev/null || skip "hardening-check not installed (Debian package devscripts)"
  local commands=$build/compile_commands.json
  [ -f "$commands" ] || fail "no $commands"
  local program line answer flag
  for program in "$@"; do
    # Control-flow protection aside: Debian 12's start files carry no marker, whatever the flags.
    while IFS= read -r line; do
      line=${line# }
      answer=${line#*: }
      # "yes (some protected functions found)": fortified calls beside ones the compiler proved safe.
      [[ $answer == yes || $answer == "yes (some protected functions found)" || $answer == *"(ignored)" ]] && continue
      flag=${unprovable[$line]:-}
      if [ -z "$flag" ]; then
        fail "$(basename "$program"): $line"
      elif grep '"command":' "$commands" | grep -v -q -e "$flag"; then
        fail "$(basename "$program"): $line, and not every compile command has $flag"
      fi
    done < <(hardening-check --nocfprotection "$program" | grep '^ ')
  done
}

# DllCharacteristics: ASLR with high-entropy addresses, and DEP.
check_exe() {
  command -v x86_64-w64-mingw32-objdump >/dev/null || skip "x86_64-w64-mingw32-objdump not installed"
  local exe headers wanted
  for exe in "$@"; do
    [ -f "$exe" ] || { fail "no $exe"; continue; }
    headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    for wanted in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
      grep -qE "^[[:space:]]+$wanted\$" <<<"$headers" || fail "$(basename "$exe") lacks $wanted"
    done
  done
}

case $1 in
  elf) check_elf "${@:2}" ;;
  exe) check_exe "${@:2}" ;;
  *) fail "unknown part $1" ;;
esac
finish_checks "hardening ($1)"
