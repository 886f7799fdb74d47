#!/usr/bin/env bash
# Builds the kiosk's disk image (tools/make_kiosk_image.sh) with one addition for this check only, a
# root shell on the serial port, boots it in QEMU and uses it at its own keyboard: it reads tty1 cell
# by cell from /dev/vcsa1 over the serial shell, types through the QEMU monitor's sendkey, and prints
# one line per check, then "N of M checks hold" (tools/kiosk_vm_driver.py holds the checks).
#
# Usage (as root; takes minutes): tools/kiosk_vm_check.sh [auto|tcg|kvm|both] [WORK_DIR]
#   auto  KVM through /dev/kvm where it works, else software emulation (the default): a first boot
#         that does not reach the serial shell in 3 minutes under KVM is tried again with TCG
#   tcg   software emulation, which works everywhere
#   kvm   KVM only (a nested one may hang the kernel's decompressor: that is reported as a failure)
#   both  TCG, then KVM, on the same image
# WORK_DIR (default /var/tmp/qua-kiosk-vm) keeps the image, the logs and the screens; QUA_VM_IMAGE=FILE
# boots an image made before instead of building one. Not part of the test command or CI.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

mode=${1:-auto}
case $mode in auto | tcg | kvm | both) ;; *) sed -n '6,15s/^# \{0,1\}//p' "$0" >&2; exit 2 ;; esac
work=$(realpath -m "${2:-/var/tmp/qua-kiosk-vm}")
if [ "$(id -u)" != 0 ]; then
  echo "$0 needs root: it builds the image with mmdebstrap and chroot." >&2
  exit 1
fi
mkdir -p "$work"
source "$top/tools/debian_packages.sh"
ensure_debian_packages "$work/host-packages.log" qemu-system-x86 python3 cmake g++ make pkg-config libvterm-dev \
  libgtest-dev libgmock-dev

# The menu as the project's own end-to-end harness sees it, the screen the VM's tty1 must show.
build=$top/build-vm-check
echo "building tools/screen_capture in $build"
cmake -S "$top" -B "$build" -DBUILD_TESTING=ON -DQUA_BENCHMARKS=OFF >"$work/capture-build.log" 2>&1 &&
  cmake --build "$build" --target screen_capture quastart >>"$work/capture-build.log" 2>&1 ||
  { tail -n 20 "$work/capture-build.log" >&2; exit 1; }
"$build/tools/screen_capture" menu "$build/menu/quastart" "$work/menu.cells"

image=${QUA_VM_IMAGE:-$work/kiosk-check.img}
if [ -z "${QUA_VM_IMAGE:-}" ]; then
  cat >"$work/settings.conf" <<EOF
game = /usr/local/games/kiosk-check-game
exit_password = Kiosk42
end_command = quafinal
maintainer = wartung
keyboard_layout = de
keyboard_variant = nodeadkeys
font = default8x16
screen = text
EOF
  chmod 600 "$work/settings.conf"
  start=$SECONDS
  QUA_IMAGE_WORK=$work/image "$here/make_kiosk_image.sh" --hook "$here/kiosk_vm_hook.sh" "$work/settings.conf" "$image"
  echo "image built in $((SECONDS - start)) s: $(du -h --apparent-size "$image" | cut -f1), $(du -h "$image" | cut -f1) on disk"
fi

# One boot and its checks: ACCEL [BOOT_LIMIT]; status 3 when the first boot never came up.
check_with() {
  echo "=== booting with $1"
  python3 "$here/kiosk_vm_driver.py" --accel "$1" --boot-limit "${2:-600}" --image "$image" --menu "$work/menu.cells" \
    --work "$work/$1" --exit-password Kiosk42 --maintainer-password Wartung7
}
kvm_usable() { [ -c /dev/kvm ] && [ -r /dev/kvm ] && [ -w /dev/kvm ]; }

status=0
case $mode in
  tcg) check_with tcg || status=$? ;;
  kvm) check_with kvm 180 || status=$? ;;
  both)
    check_with tcg || status=$?
    check_with kvm 180 || status=$?
    ;;
  auto)
    if kvm_usable; then
      check_with kvm 180 || status=$?
      if [ "$status" = 3 ]; then
        echo "KVM did not bring the system up; software emulation instead"
        status=0
        check_with tcg || status=$?
      fi
    else
      echo "no usable /dev/kvm; software emulation"
      check_with tcg || status=$?
    fi
    ;;
esac
exit "$status"
