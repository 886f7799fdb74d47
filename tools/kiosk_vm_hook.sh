#!/usr/bin/env bash
# The addition to the kiosk's image for tools/kiosk_vm_check.sh only (make_kiosk_image.sh --hook), run
# with the image's root folder: the check's game, the maintainer with a known password, and a root
# shell on the serial port. An image with it is never a kiosk.
set -euo pipefail
root=$1
here=$(cd "$(dirname "$0")" && pwd)
install -D -m 755 "$here/kiosk_vm_game.sh" "$root/usr/local/games/kiosk-check-game"
chroot "$root" useradd --create-home --shell /bin/bash wartung
echo 'wartung:Wartung7' | chroot "$root" chpasswd
mkdir -p "$root/etc/systemd/system/serial-getty@ttyS0.service.d" "$root/etc/systemd/system/getty.target.wants"
cat >"$root/etc/systemd/system/serial-getty@ttyS0.service.d/check-root-shell.conf" <<'UNIT'
# Only in the image of tools/kiosk_vm_check.sh: a root shell on the serial port for the check.
[Service]
ExecStart=
ExecStart=-/sbin/agetty -o '-p -f -- \\u' --autologin root --keep-baud 115200,57600,38400,9600 %I $TERM
UNIT
ln -sf /lib/systemd/system/serial-getty@.service "$root/etc/systemd/system/getty.target.wants/serial-getty@ttyS0.service"
echo "This is the image of tools/kiosk_vm_check.sh, with a root shell on the serial port: never a kiosk." >"$root/etc/motd"
