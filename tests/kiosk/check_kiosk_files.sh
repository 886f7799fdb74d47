#!/usr/bin/env bash
# Checks the kiosk guide's files: what the guide shows, the systemd drop-ins, the session wrapper and the
# maintainer's password after it, the game wrapper, the keymap overlay, sysctl.
# Usage: check_kiosk_files.sh guide|units|session|maintainer|game|keymap|sysctl SOURCE_DIR [SAMPLE_LAUNCH_FILE]
# Exit status 77 means the tool a check needs is not installed (CTest shows the test as skipped).
set -euo pipefail

mode=$1
source_dir=$2
docs=$source_dir/docs
data=/usr/share/quarton-kiosk

source "$(dirname "${BASH_SOURCE[0]}")/../shell_checks.sh"

# The files the guide shows, each as the guide must show it.
shown_files() {
  printf '%s\n' "$docs"/kiosk/* "$docs/kiosk-novt.map"
}

# Every fenced block of the guide into its own file, block.1, block.2, ...
split_blocks() {
  awk -v dir="$work" '
    /^```/ { if (inside) { inside = 0; close(file) } else { inside = 1; n++; file = dir "/block." n; printf "" > file }; next }
    inside { print > file }
  ' "$docs/kiosk.md"
}

shown_in_guide() {
  local file=$1 block
  for block in "$work"/block.*; do
    cmp -s "$file" "$block" && return 0
  done
  return 1
}

check_guide() {
  local sample=$1 file name
  split_blocks
  while read -r file; do
    shown_in_guide "$file" || fail "docs/kiosk.md does not show ${file#"$source_dir"/} as it is"
  done < <(shown_files)
  # The sample is written with CR LF; the guide shows its text.
  tr -d '\r' < "$sample" > "$work/sample"
  shown_in_guide "$work/sample" || fail "docs/kiosk.md does not show the sample launch file as it is"
  [ "$(tr -cd '\r' < "$sample" | wc -c)" -eq 3 ] || fail "the sample launch file has not three CR"
  # Every file the guide names in the package's data folder is one of the shown files.
  while read -r name; do
    [ -e "$docs/kiosk/$name" ] || [ -e "$docs/$name" ] || fail "the guide names $data/$name, which is no file of docs/"
  done < <(grep -o "$data/[A-Za-z0-9._-]*" "$docs/kiosk.md" | sed "s|^$data/||" | sort -u)
}

# A root with the system's unit files, into which the guide's install commands put the drop-ins.
stage_systemd_root() {
  local root=$1 units
  for units in /usr/lib/systemd/system /lib/systemd/system; do
    [ -e "$units/getty@.service" ] && break
  done
  [ -e "$units/getty@.service" ] || { fail "getty@.service not found"; return; }
  mkdir -p "$root/usr/lib/systemd" "$root/etc/systemd"
  cp -a "$units" "$root/usr/lib/systemd/"
  install -D -m 644 "$docs/kiosk/autologin.conf" "$root/etc/systemd/system/getty@tty1.service.d/autologin.conf"
  install -D -m 644 "$docs/kiosk/kiosk-logind.conf" "$root/etc/systemd/logind.conf.d/kiosk.conf"
  install -D -m 644 "$docs/kiosk/kiosk-system.conf" "$root/etc/systemd/system.conf.d/kiosk.conf"
}

# The drop-in's keys must be ones the shipped main file names (Debian lists each as "#Key=default").
check_known_keys() {
  local drop_in=$1 main=$2 key
  [ -e "$main" ] || { fail "$main not found"; return; }
  while read -r key; do
    grep -q "^#\?$key=" "$main" || fail "${drop_in##*/}: $key is no key of $main"
  done < <(grep -E '^[A-Za-z]+=' "$drop_in" | cut -d= -f1)
}

check_units() {
  command -v systemd-analyze >/dev/null || skip "systemd-analyze not installed (Debian package systemd)"
  command -v systemctl >/dev/null || skip "systemctl not installed (Debian package systemd)"
  local root=$work/root output drop_in
  stage_systemd_root "$root"
  drop_in=$root/etc/systemd/system/getty@tty1.service.d/autologin.conf

  if ! output=$(systemd-analyze verify --root="$root" getty@tty1.service 2>&1); then
    fail "systemd-analyze verify failed: $output"
  elif [ -n "$output" ]; then
    fail "systemd-analyze verify complained: $output"
  fi
  # A misspelt key must be reported, or verify never read the drop-in.
  sed -i 's/^RestartSec=/RestartSek=/' "$drop_in"
  output=$(systemd-analyze verify --root="$root" getty@tty1.service 2>&1 || true)
  grep -q "RestartSek" <<<"$output" || fail "a misspelt key in the drop-in went unnoticed: $output"
  install -m 644 "$docs/kiosk/autologin.conf" "$drop_in"
  # verify does not look for the program under --root; the drop-in names Debian's path.
  [ -x /sbin/agetty ] || fail "/sbin/agetty, which the drop-in starts, does not exist"

  systemctl --root="$root" mask ctrl-alt-del.target >/dev/null 2>&1 || fail "systemctl mask ctrl-alt-del.target failed"
  [ "$(readlink "$root/etc/systemd/system/ctrl-alt-del.target")" = /dev/null ] || fail "ctrl-alt-del.target is not masked"

  local name main
  for name in logind system; do
    main=/etc/systemd/$name.conf
    cp "$main" "$root/etc/systemd/" 2>/dev/null || true
    output=$(systemd-analyze --root="$root" cat-config "systemd/$name.conf" 2>&1)
    grep -q "^# $root/etc/systemd/$name.conf.d/kiosk.conf\$" <<<"$output" || fail "cat-config does not read the $name.conf drop-in"
    check_known_keys "$docs/kiosk/kiosk-$name.conf" "$main"
  done
}

# ---------------------------------------------------------------------------------------------
# The session wrapper, with stand-ins for quastart and su on PATH.

write_stubs() {
  local bin=$1
  mkdir -p "$bin"
  cat > "$bin/quastart" <<'EOF'
#!/bin/sh
printf 'quastart %s %s\n' "$#" "$PWD" >> "$STUB_LOG"
if [ "${STUB_SIGNALS:-}" = yes ]; then
  # The break keys as a login shell's process group would get them.
  kill -INT "$PPID"; kill -QUIT "$PPID"; kill -TSTP "$PPID"
  sleep 0.2
fi
exit "$STUB_STATUS"
EOF
  cat > "$bin/su" <<'EOF'
#!/bin/sh
printf 'su %s\n' "$*" >> "$STUB_LOG"
exit 1
EOF
  chmod 755 "$bin/quastart" "$bin/su"
}

# The wrapper's kill -1 must reach only what a check started: each run goes into a pid namespace of its
# own (with a user namespace where the check is not root), as the second process there, so that the
# wrapper is no namespace init, which would ignore the break keys whatever it does.
isolated=()
find_isolation() {
  if unshare --pid --fork --mount-proc true 2>/dev/null; then
    isolated=(unshare --pid --fork --mount-proc)
  elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    isolated=(unshare --user --map-root-user --pid --fork --mount-proc)
  else
    skip "no pid namespace to be had (unshare): the session wrapper's kill -1 would reach every process of this user"
  fi
  isolated+=(/bin/sh -c '"$@"; exit $?' sh)
}

# One run of the wrapper: its status and the stand-ins' log must be as expected.
run_session() {
  local name=$1 home=$2 path=$3 quastart_status=$4 signals=$5 expected_status=$6 expected_log=$7
  local log=$work/$name.log status=0
  : > "$log"
  (cd "$work" && timeout 20 "${isolated[@]}" env -i PATH="$path" HOME="$home" STUB_LOG="$log" \
    STUB_STATUS="$quastart_status" STUB_SIGNALS="$signals" "$work/kiosk-session" -c "touch $work/$name.pwned" \
    </dev/null >/dev/null) || status=$?
  [ "$status" -eq "$expected_status" ] || fail "$name: wrapper status $status, expected $expected_status"
  [ "$(cat "$log")" = "$expected_log" ] || fail "$name: got \"$(cat "$log")\", expected \"$expected_log\""
  [ ! -e "$work/$name.pwned" ] || fail "$name: the -c command ran"
}

check_session() {
  local bin=$work/bin home=$work/home
  find_isolation
  write_stubs "$bin"
  mkdir -p "$home"
  install -m 755 "$docs/kiosk/kiosk-session.sh" "$work/kiosk-session"
  local path=$bin:/usr/bin:/bin
  local menu="quastart 0 $home"
  # name, home, PATH, quastart's status, break keys, wrapper's status, log
  run_session password_exit "$home" "$path" 0 no 1 "$menu"$'\n'"su --login root"
  run_session low_level_failure "$home" "$path" 255 no 255 "$menu"
  run_session terminated "$home" "$path" 143 no 143 "$menu"
  run_session hung_up "$home" "$path" 129 no 129 "$menu"
  run_session break_keys "$home" "$path" 255 yes 255 "$menu"
  run_session break_keys_then_password "$home" "$path" 0 yes 1 "$menu"$'\n'"su --login root"
  run_session home_missing "$work/nowhere" "$path" 0 no 1 ""
  # Only su on PATH: the wrapper itself needs nothing but the shell's built-ins.
  mkdir -p "$work/su_only"
  cp "$bin/su" "$work/su_only/"
  run_session menu_missing "$home" "$work/su_only" 0 no 127 ""
}

# ---------------------------------------------------------------------------------------------
# The maintainer's password after the exit password: the wrapper on a terminal of its own (script(1)),
# with stand-ins for the menu and for su, which reads a line without echo as su does.

write_terminal_stubs() {
  local bin=$1
  mkdir -p "$bin"
  cat > "$bin/quastart" <<'EOF'
#!/bin/sh
case $STUB_MENU in
  leftover)
    # What a game may leave: a process of the kiosk user that reads the terminal, the hang-up ignored,
    # and reads on after an end of input (a read that times out in non-canonical mode).
    setsid sh -c 'trap "" HUP; echo $$ > "$0/left.pid"; while :; do cat "$1" >> "$0/heard"; done' "$STUB_DIR" \
      "$(tty)" </dev/null >/dev/null 2>&1 &
    while [ ! -s "$STUB_DIR/left.pid" ]; do sleep 0.01; done
    ;;
  nine_keys)
    # The prompt ends by itself at the ninth key, whatever is typed after it.
    saved=$(stty -g)
    stty -icanon -echo min 9 time 0
    dd bs=9 count=1 of=/dev/null 2>/dev/null
    stty "$saved"
    ;;
esac
exit 0
EOF
  cat > "$bin/su" <<'EOF'
#!/bin/sh
# Whether the leftover is still there as su starts: gone, or ended with its kill pending.
if [ -s "$STUB_DIR/left.pid" ]; then
  left=$(cat "$STUB_DIR/left.pid") tries=0
  while [ -e "/proc/$left" ] && [ "$(cut -d' ' -f3 "/proc/$left/stat" 2>/dev/null)" != Z ] && [ "$tries" -lt 500 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
  if [ "$tries" -lt 500 ]; then echo "leftover gone" >> "$STUB_LOG"; else echo "leftover alive" >> "$STUB_LOG"; fi
fi
echo "su ready" >> "$STUB_LOG"
stty -echo
IFS= read -r line
stty echo
printf 'su read [%s]\n' "$line" >> "$STUB_LOG"
exit 1
EOF
  chmod 755 "$bin/quastart" "$bin/su"
}

# Waits until the log holds the line; false after 20 s.
await_log_line() {
  local log=$1 line=$2 tries=0
  until grep -qxF "$line" "$log" 2>/dev/null; do
    [ "$tries" -lt 2000 ] || return 1
    sleep 0.01
    tries=$((tries + 1))
  done
}

# One run on a terminal: `typed_ahead` goes in as the menu runs, the maintainer's password once su
# is ready; what su read and what a leftover heard must be as expected.
run_on_terminal() {
  local name=$1 menu=$2 typed_ahead=$3
  local dir=$work/$name
  local log=$dir/log keys=$dir/keys
  mkdir -p "$dir/home"
  : > "$log"
  mkfifo "$keys"
  SHELL=/bin/sh timeout 30 script -qec "${isolated[*]@Q} env -i PATH=$work/terminal_bin:/usr/bin:/bin HOME=$dir/home \
STUB_LOG=$log STUB_DIR=$dir STUB_MENU=$menu $work/kiosk-session" /dev/null < "$keys" > "$dir/screen" 2>&1 &
  local runner=$!
  exec 3> "$keys"
  [ -z "$typed_ahead" ] || printf '%s' "$typed_ahead" >&3
  if await_log_line "$log" "su ready"; then
    printf 'RootSecret1\r' >&3
    await_log_line "$log" "su read [RootSecret1]" ||
      fail "$name: su read $(grep '^su read' "$log" || echo nothing), not the maintainer's password"
  else
    fail "$name: su never started; the log: $(cat "$log")"
  fi
  exec 3>&-
  wait "$runner" || true
  if [ "$menu" = leftover ]; then
    grep -qxF "leftover gone" "$log" || fail "$name: the game's leftover was still there when su started"
    ! grep -q Root "$dir/heard" 2>/dev/null || fail "$name: the game's leftover read the maintainer's password"
  fi
}

check_maintainer() {
  command -v script >/dev/null || skip "script not installed (Debian package bsdutils)"
  find_isolation
  write_terminal_stubs "$work/terminal_bin"
  install -m 755 "$docs/kiosk/kiosk-session.sh" "$work/kiosk-session"
  run_on_terminal leftover_reads_nothing leftover ""
  # The nine keys, and the Enter typed after them as after any password.
  run_on_terminal enter_after_nine_keys nine_keys $'123456789\r'
}

# ---------------------------------------------------------------------------------------------
# The game wrapper, with a stand-in for sudo that runs the command as a user of the check's own.

wait_until_ended() {
  local pid=$1 tries=0
  while [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; do
    [ "$tries" -lt 500 ] || return 1
    sleep 0.01
    tries=$((tries + 1))
  done
}

check_game() {
  [ "$(id -u)" -eq 0 ] || skip "needs root: the stand-in sudo runs the game as a user of its own"
  command -v setpriv >/dev/null || skip "setpriv not installed (Debian package util-linux)"
  local bin=$work/game_bin dir=$work/game game_uid=$((1700000000 + $$)) status=0
  mkdir -p "$bin" "$dir"
  chmod 755 "$work"
  chown "$game_uid:$game_uid" "$dir"
  cat > "$bin/sudo" <<'EOF'
#!/bin/sh
printf 'sudo %s\n' "$*" >> "$STUB_LOG"
[ "$1 $2 $3" = "-n -u game" ] || exit 1
shift 3
# The game the wrapper names, run by its stand-in.
[ "$1" = /usr/games/quarton ] && set -- "$STUB_GAME"
exec setpriv --reuid="$GAME_UID" --regid="$GAME_UID" --clear-groups "$@"
EOF
  cat > "$dir/game" <<'EOF'
#!/bin/sh
echo "game started" >> "$STUB_LOG"
setsid sh -c 'trap "" HUP; echo $$ > "$0/left.pid"; exec sleep 60' "$STUB_DIR" </dev/null >/dev/null 2>&1 &
while [ ! -s "$STUB_DIR/left.pid" ]; do sleep 0.01; done
EOF
  chmod 755 "$bin/sudo" "$dir/game"
  : > "$dir/log"
  chmod 666 "$dir/log"
  timeout 20 env -i PATH="$bin:/usr/bin:/bin" STUB_LOG="$dir/log" STUB_DIR="$dir" STUB_GAME="$dir/game" \
    GAME_UID="$game_uid" sh "$docs/kiosk/kiosk-game.sh" </dev/null >/dev/null 2>&1 || status=$?
  local expected="sudo -n -u game /usr/games/quarton"$'\n'"game started"$'\n'"sudo -n -u game /usr/bin/kill -KILL -1"
  [ "$(cat "$dir/log")" = "$expected" ] || fail "game wrapper: got \"$(cat "$dir/log")\", expected \"$expected\""
  local left
  left=$(cat "$dir/left.pid" 2>/dev/null) || { fail "game wrapper: the game left nothing to end"; return; }
  wait_until_ended "$left" || { fail "game wrapper: the game's leftover outlived it"; kill -KILL "$left" 2>/dev/null; }
  # The sudoers line the guide gives allows exactly the two commands the wrapper runs.
  grep -qxF 'kiosk ALL=(game) NOPASSWD: /usr/games/quarton, /usr/bin/kill -KILL -1' "$docs/kiosk.md" ||
    fail "docs/kiosk.md does not give the sudoers line for the wrapper's two commands"
}

# ---------------------------------------------------------------------------------------------
# The keymap overlay, compiled offline with the keymaps it is loaded after.

# Bindings in loadkeys' table that leave or freeze the console: Console_N (0xf5xx), Show_Registers,
# Show_Memory, Show_State (0xf202-4), Last_Console (0xf206), Scroll_Lock (0xf209),
# Decr_Console, Incr_Console, KeyboardSignal (0xf210-2).
count_escape_bindings() {
  loadkeys -m "$@" | awk '
    /_map\[NR_KEYS\] = \{/ { inside = 1; next }
    inside && /\}/ { inside = 0 }
    inside { for (i = 1; i <= NF; i++) { v = $i; sub(",", "", v); if (v ~ /^0xf5/ || v ~ /^0xf20[23469]$/ || v ~ /^0xf21[012]$/) n++ } }
    END { print n + 0 }'
}

check_keymap() {
  command -v loadkeys >/dev/null || skip "loadkeys not installed (Debian package kbd)"
  local base before after checked=0
  for base in us de-latin1; do
    if ! before=$(count_escape_bindings "$base" 2>/dev/null); then
      echo "keymap $base not found; not checked against it"
      continue
    fi
    after=$(count_escape_bindings "$base" "$docs/kiosk-novt.map") || { fail "loadkeys -m $base kiosk-novt.map failed"; continue; }
    echo "$base: $before console-switching bindings, $after with the overlay"
    [ "$before" -gt 0 ] || fail "$base has no console-switching bindings to remove: the count is wrong"
    [ "$after" -eq 0 ] || fail "$after console-switching bindings left in $base with the overlay"
    checked=$((checked + 1))
  done
  # Alone, the overlay must parse too.
  loadkeys -p "$docs/kiosk-novt.map" >/dev/null || fail "loadkeys -p kiosk-novt.map failed"
  [ "$checked" -gt 0 ] || skip "neither the us nor the de-latin1 keymap is installed (Debian package console-data)"
}

# Each key must be one the running kernel has: a misspelt key is only a warning at boot, and the
# setting stays as it was. A kernel built without magic SysRq has no kernel.sysrq and nothing for it
# to switch off; when no key could be checked at all, the check is skipped rather than passed.
check_sysctl() {
  local file=$docs/kiosk/90-kiosk.conf line key value keys=0 unchecked=0
  [ -r /proc/sys/kernel/osrelease ] || skip "no /proc/sys here to check the keys of 90-kiosk.conf against"
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    if [[ ! $line =~ ^([a-z0-9_.]+)\ =\ ([0-9]+( [0-9]+)*)$ ]]; then
      fail "90-kiosk.conf: \"$line\" is no \"key = numbers\" line"
      continue
    fi
    key=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[2]}
    keys=$((keys + 1))
    if [ -e "/proc/sys/${key//.//}" ]; then
      echo "$key exists (now $(cat "/proc/sys/${key//.//}"), the file sets $value)"
    elif [ "$key" = kernel.sysrq ] && [ ! -e /proc/sysrq-trigger ]; then
      echo "this kernel is built without magic SysRq (no /proc/sysrq-trigger); $key not checked"
      unchecked=$((unchecked + 1))
    else
      fail "90-kiosk.conf sets $key, which this kernel ($(cat /proc/sys/kernel/osrelease)) does not have"
    fi
  done < "$file"
  [ "$keys" -gt 0 ] || fail "90-kiosk.conf sets no key"
  if [ "$failures" -eq 0 ] && [ "$unchecked" -eq "$keys" ]; then
    skip "no key of 90-kiosk.conf could be checked against this kernel"
  fi
}

# The guide's own check, `dumpkeys | grep ...`, run on dumpkeys' text of a keymap with each stepping
# action and of one without any: it must count each, and nothing in the other.
check_keymap_check() {
  local check
  check=$(grep -E "^dumpkeys (-C /dev/tty1 )?\| grep " "$docs/kiosk.md" | head -n 1 || true)
  [ -n "$check" ] || { fail "docs/kiosk.md shows no dumpkeys check"; return; }
  local action count
  for action in Console_1 Console_12 Console_63 Incr_Console Decr_Console Spawn_Console KeyboardSignal Last_Console; do
    count=$(dumpkeys() { printf 'keycode  59 = F1\n\talt\tkeycode  59 = %s\n' "$action"; }; eval "$check")
    [ "$count" = 1 ] || fail "the guide's keymap check misses $action (counts $count)"
  done
  count=$(dumpkeys() { printf 'keycode  59 = F1\nkeycode 105 = Left\nkeycode 106 = Right\n'; }; eval "$check") || true
  [ "$count" = 0 ] || fail "the guide's keymap check counts $count in a keymap without stepping keys"
}

case $mode in
  guide)
    check_guide "$3"
    check_keymap_check
    ;;
  units) check_units ;;
  session) check_session ;;
  maintainer) check_maintainer ;;
  game) check_game ;;
  keymap) check_keymap ;;
  sysctl) check_sysctl ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

finish_checks "kiosk $mode"
