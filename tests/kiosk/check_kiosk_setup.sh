#!/usr/bin/env bash
# Checks quarton-kiosk-setup on a small system tree (--root): apply, apply again, check and its gaps,
# settings it must refuse, undo.
# Usage: check_kiosk_setup.sh apply|gaps|refuse|undo SOURCE_DIR
# Exit status 77: not root (the command sets owners), or a tool the tree needs is missing.
set -euo pipefail

mode=$1
source_dir=$(cd "$2" && pwd)
setup=$source_dir/kiosk/quarton-kiosk-setup

source "$(dirname "${BASH_SOURCE[0]}")/../shell_checks.sh"

[ "$(id -u)" = 0 ] || skip "quarton-kiosk-setup sets owners and accounts: run as root"
for tool in useradd psfgettable; do
  command -v "$tool" >/dev/null || skip "$tool not installed (Debian packages passwd, kbd)"
done
font=/usr/share/consolefonts/default8x16.psf.gz
[ -f "$font" ] || skip "$font not installed (Debian package console-data)"

# The package's data folder, as the package installs it.
share=$work/share
mkdir -p "$share"
cp "$source_dir"/docs/kiosk/* "$source_dir/docs/kiosk-novt.map" "$share/"
export QUA_KIOSK_SHARE=$share

# A Debian-like tree: the accounts of this machine, an old font setting, the two logind packages, the
# programs as stand-ins, a maintainer with a password.
root=$work/root
make_tree() {
  rm -rf "$root"
  mkdir -p "$root"/{etc/default,etc/console-setup,usr/bin,usr/games,usr/share/consolefonts,var/lib/dpkg,home,bin}
  cp /etc/passwd /etc/group /etc/shadow /etc/gshadow /etc/login.defs "$root/etc/"
  printf '/bin/sh\n/bin/bash\n' >"$root/etc/shells"
  printf 'CHARMAP="UTF-8"\nFONTFACE="Fixed"\nFONT="Lat15-Fixed16.psf.gz"\n' >"$root/etc/default/console-setup"
  printf '# an old overlay line of the admin\n' >"$root/etc/console-setup/remap.inc"
  cp "$font" /usr/share/consolefonts/cp850-8x16.psf.gz "$root/usr/share/consolefonts/" 2>/dev/null ||
    cp "$font" "$root/usr/share/consolefonts/"
  printf '#!/bin/sh\n' >"$root/usr/bin/quastart"
  cp "$root/usr/bin/quastart" "$root/usr/games/quarton"
  cp /bin/bash "$root/bin/"
  chmod 755 "$root/usr/bin/quastart" "$root/usr/games/quarton"
  printf 'Package: dbus\nStatus: install ok installed\n\nPackage: libpam-systemd\nStatus: install ok installed\n' \
    >"$root/var/lib/dpkg/status"
  useradd --prefix "$root" --create-home --shell /bin/bash --password '$6$salt$hash' wartung
}

settings=$work/settings
write_settings() {
  cat >"$settings" <<EOF
# a comment
game = /usr/games/quarton
exit_password = Kiosk42
end_command = quafinal
maintainer = wartung
keyboard_layout = de
keyboard_variant = nodeadkeys
font = default8x16
screen = text
EOF
  printf '%s\n' "$@" >>"$settings"
}

setup() { sh "$setup" --root "$root" "$@"; }

# Every path with its type, mode, owner and contents' checksum; shadow's own backup files left out.
snapshot() {
  (cd "$root" && find . -path ./etc/passwd- -prune -o -path ./etc/group- -prune -o -path ./etc/shadow- -prune \
    -o -path ./etc/gshadow- -prune -o -path ./etc/subuid- -prune -o -path ./etc/subgid- -prune -o -print0 |
    sort -z | while IFS= read -r -d '' file; do
      if [ -f "$file" ] && [ ! -L "$file" ]; then sum=$(sha256sum <"$file" | cut -c1-16); else sum=-; fi
      printf '%s %s %s\n' "$(stat -c '%F %a %u %g' "$file")" "$sum" "$file"
    done)
}

# The check's line for ITEM.
check_line() { awk -v item="$1" 'substr($0, 6, length(item) + 1) == item ":"' "$work/check.out"; }

run_check() {
  local expected_status=$1 status=0
  setup check >"$work/check.out" 2>&1 || status=$?
  [ "$status" = "$expected_status" ] || fail "check ended with $status, expected $expected_status:"$'\n'"$(cat "$work/check.out")"
}

check_apply() {
  make_tree
  write_settings
  local output
  output=$(setup apply "$settings" 2>&1) || fail "apply failed: $output"
  grep -q '^changed ' <<<"$output" || fail "the first apply changed nothing: $output"
  run_check 0
  ! grep -q '^GAP' "$work/check.out" || fail "a gap after apply: $(cat "$work/check.out")"
  ! grep -q 'Kiosk42' "$work/check.out" || fail "check shows the exit password"
  ! grep -q 'Kiosk42' <<<"$output" || fail "apply shows the exit password"

  # The launch file, the kiosk's accounts and what the programs need, as the kiosk must have them.
  local launch=$root/home/kiosk/quamenu.dat
  [ "$(stat -c '%a %U' "$launch")" = "640 root" ] || fail "the launch file is $(stat -c '%a %U' "$launch")"
  [ "$(cat -v "$launch")" = $'/usr/local/bin/kiosk-game^M\nKiosk42^M\nquafinal^M' ] ||
    fail "the launch file holds $(cat -v "$launch")"
  grep -q "^kiosk:.*:/home/kiosk:/usr/local/bin/kiosk-session\$" "$root/etc/passwd" || fail "no kiosk account with the session as its shell"
  grep -q "^maintainer='wartung'\$" "$root/usr/local/bin/kiosk-session" || fail "the session does not name the maintainer"
  grep -q "^game='/usr/games/quarton'\$" "$root/usr/local/bin/kiosk-game" || fail "the game wrapper does not name the game"
  grep -q '^ExecStartPre=-/usr/bin/chvt 1$' "$root/etc/systemd/system/getty@tty1.service.d/autologin.conf" ||
    fail "the automatic login does not bring tty1 to the front"
  grep -q 'sysctl.kernel.sysrq=0 nomodeset' "$root/etc/default/grub.d/kiosk.cfg" || fail "the kernel command line lacks SysRq off or text mode"
  grep -q '^FONT="default8x16.psf.gz"$' "$root/etc/default/console-setup" || fail "the font is not set"
  [ "$(grep -c '^FONT=' "$root/etc/default/console-setup")" = 1 ] || fail "the old FONT line is still there"
  grep -q '^# an old overlay line of the admin$' "$root/etc/console-setup/remap.inc" || fail "the admin's remap.inc lines are gone"

  # A second run changes nothing, and says so.
  local before
  before=$(snapshot)
  output=$(setup apply "$settings" 2>&1) || fail "the second apply failed: $output"
  ! grep -q '^changed ' <<<"$output" || fail "the second apply changed: $(grep '^changed ' <<<"$output")"
  grep -q '^Nothing to change' <<<"$output" || fail "the second apply does not say that nothing changed: $output"
  [ "$(snapshot)" = "$before" ] || fail "the second apply changed the tree:"$'\n'"$(diff <(echo "$before") <(snapshot) || true)"

  # A changed setting changes its own file and nothing else.
  write_settings
  sed -i 's/^screen = text$/screen = framebuffer/' "$settings"
  output=$(setup apply "$settings" 2>&1) || fail "apply with a framebuffer failed: $output"
  [ "$(grep -c '^changed ' <<<"$output")" = 1 ] || fail "a new screen setting changed more than one item: $output"
  ! grep -q nomodeset "$root/etc/default/grub.d/kiosk.cfg" || fail "framebuffer still has nomodeset"
}

# name | what breaks the set-up | the check item that must show the gap | whether apply mends it
gap_cases() {
  cat <<'EOF'
launch file readable by all|chmod 644 "$root/home/kiosk/quamenu.dat"|launch file|yes
launch file the kiosk user's|chown "$(awk -F: '$1 == "kiosk" { print $3 }' "$root/etc/passwd")" "$root/home/kiosk/quamenu.dat"|launch file|yes
home folder writable|chmod 770 "$root/home/kiosk"|kiosk home folder|yes
password of nine keys|sed -i '2s/.*/Kiosk4242\r/' "$root/home/kiosk/quamenu.dat"|exit password|yes
empty password|sed -i '2s/.*/\r/' "$root/home/kiosk/quamenu.dat"|exit password|yes
keymap overlay gone|printf 'keycode 59 = F1\n' >"$root/etc/console-setup/remap.inc"|keymap overlay|yes
keymap overlay overridden|printf 'keycode 59 = Console_1\n' >>"$root/etc/console-setup/remap.inc"|keymap overlay|yes
font without code page 437|sed -i 's/^FONT=.*/FONT="cp850-8x16.psf.gz"/' "$root/etc/default/console-setup"|console font|yes
Ctrl+Alt+Del unmasked|rm "$root/etc/systemd/system/ctrl-alt-del.target"|Ctrl+Alt+Del|yes
SysRq on the command line|sed -i 's/ sysctl.kernel.sysrq=0//' "$root/etc/default/grub.d/kiosk.cfg"|SysRq|yes
SysRq in sysctl|sed -i '/^kernel.sysrq/d' "$root/etc/sysctl.d/90-kiosk.conf"|SysRq|yes
kernel messages|sed -i '/^kernel.printk/d' "$root/etc/sysctl.d/90-kiosk.conf"|kernel messages off tty1|yes
automatic login edited|sed -i '/chvt/d' "$root/etc/systemd/system/getty@tty1.service.d/autologin.conf"|automatic login on tty1, tty1 to the front|yes
maintainer locked|usermod --prefix "$root" --lock wartung|maintainer|no
sudoers line gone|rm "$root/etc/sudoers.d/kiosk-game"|game|yes
logind packages|printf 'Package: dbus\nStatus: install ok installed\n' >"$root/var/lib/dpkg/status"|logind's packages|no
kiosk user with a password|usermod --prefix "$root" --password '$6$x$y' kiosk|kiosk account|yes
EOF
}

check_gaps() {
  local name break item mends line
  make_tree
  write_settings
  setup apply "$settings" >/dev/null 2>&1 || fail "apply failed"
  cp -a "$root" "$work/applied"
  while IFS='|' read -r name break item mends; do
    rm -rf "$root"
    cp -a "$work/applied" "$root"
    eval "$break"
    run_check 1
    line=$(check_line "$item")
    [[ $line == GAP* ]] || fail "$name: the check's line for \"$item\" is \"$line\", not a gap"
    [ "$(grep -c '^GAP' "$work/check.out")" = 1 ] || fail "$name: more than one gap:"$'\n'"$(grep '^GAP' "$work/check.out")"
    ! grep -q 'Kiosk42' "$work/check.out" || fail "$name: the check shows the exit password"
    if [ "$mends" = yes ]; then
      setup apply "$settings" >/dev/null 2>&1 || fail "$name: apply failed"
      run_check 0
    elif setup apply "$settings" >/dev/null 2>&1; then
      # A locked maintainer or missing packages are the builder's to mend: apply refuses.
      [ "$name" != "maintainer locked" ] || fail "$name: apply went on"
    fi
  done < <(gap_cases)
}

# name | settings line added | what apply must say
refuse_cases() {
  cat <<'EOF'
password of nine keys|exit_password = Kiosk4242|at most 8
password with a blank|exit_password = Kio sk|printable ASCII
empty password|exit_password =|empty
game with a blank|game = /usr/games/quarton --fast|only letters
game as a command|game = /bin/sh;touch$IFS/tmp/pwned|only letters
game not a path|game = quarton|absolute path
keymap with a quote|keyboard_layout = de";touch /tmp/pwned;"|no keymap name
maintainer odd|maintainer = root;x|no account name
maintainer the kiosk user|maintainer = kiosk|account of its own
maintainer without a password|maintainer = nobody|cannot log in
hash that is a password|maintainer_password_hash = geheim|never the password
unknown key|exit_pasword = x|unknown setting
font missing|font = nosuchfont|not in /usr/share/consolefonts
screen odd|screen = vga|text or framebuffer
EOF
}

check_refuse() {
  local name line says output status before
  make_tree
  before=$(snapshot)
  while IFS='|' read -r name line says; do
    write_settings "$line"
    status=0
    output=$(cd "$work" && setup apply "$settings" 2>&1) || status=$?
    [ "$status" != 0 ] || fail "$name: apply took it"
    grep -q -F -- "$says" <<<"$output" || fail "$name: apply says \"$output\", not \"$says\""
    [ "$(snapshot)" = "$before" ] || fail "$name: apply changed the tree before it refused"
    [ ! -e /tmp/pwned ] && [ ! -e "$work/pwned" ] || fail "$name: a setting ran as a command"
  done < <(refuse_cases)
  # The end command is a command line for the menu to run, and only that: apply writes it, never runs it.
  write_settings "end_command = touch $work/pwned; quafinal"
  setup apply "$settings" >/dev/null 2>&1 || fail "apply refused an end command with two commands"
  [ ! -e "$work/pwned" ] || fail "apply ran the end command"
  [ "$(sed -n 3p "$root/home/kiosk/quamenu.dat")" = "touch $work/pwned; quafinal"$'\r' ] || fail "the end command is not line 3"
}

check_undo() {
  make_tree
  local before
  before=$(snapshot)
  write_settings 'maintainer_password_hash = $6$other$hash'
  setup apply "$settings" >/dev/null 2>&1 || fail "apply failed"
  [ "$(snapshot)" != "$before" ] || fail "apply changed nothing"
  setup undo >"$work/undo.out" 2>&1 || fail "undo failed: $(cat "$work/undo.out")"
  [ "$(snapshot)" = "$before" ] || fail "undo left the tree changed:"$'\n'"$(diff <(echo "$before") <(snapshot) || true)"
  grep -q '^wartung:\$6\$salt\$hash:' "$root/etc/shadow" || fail "undo did not give the maintainer the old password back"
  ! grep -q '^kiosk:' "$root/etc/passwd" || fail "undo left the kiosk account"
  setup undo >"$work/undo.out" 2>&1 || fail "a second undo failed"
  grep -q '^Nothing to undo' "$work/undo.out" || fail "a second undo does not say there is nothing to undo"
}

case $mode in
  apply) check_apply ;;
  gaps) check_gaps ;;
  refuse) check_refuse ;;
  undo) check_undo ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

finish_checks "kiosk setup $mode"
