#!/usr/bin/env bash
# Builds a disk image of a whole kiosk: Debian 12 made by mmdebstrap with this machine's apt sources,
# the package built from this tree, quarton-kiosk-setup applied from a settings file, and GRUB in the
# master boot record, so that the image boots by itself on a BIOS PC (or in QEMU) once written to a
# disk or a USB stick.
#
# Usage (as root): tools/make_kiosk_image.sh [--hook SCRIPT] SETTINGS IMAGE
#   SETTINGS  the settings file of quarton-kiosk-setup (kiosk/kiosk-settings.conf shows one); it
#             must give maintainer_password_hash, or --hook must make the maintainer's account
#   IMAGE     the raw disk image to write, e.g. kiosk.img; then: dd if=kiosk.img of=/dev/sdX bs=4M
#   --hook    SCRIPT runs on this machine with the image's root folder as its argument, after the
#             package is installed and before the set-up: it adds the game (at the settings' game
#             path) and whatever else the kiosks need. May be given more than once.
# Environment: QUA_IMAGE_WORK (scratch folder, default /var/tmp/qua-kiosk-image), BUILD_DIR (the
# package's build folder, default build-image), CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail

hooks=()
while [ $# -gt 0 ]; do
  case $1 in
    --hook) hooks+=("$(realpath "$2")"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# != 2 ]; then
  sed -n '6,14s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
settings=$(realpath "$1")
image=$(realpath -m "$2")
[ -r "$settings" ] || { echo "cannot read $settings" >&2; exit 1; }
if [ "$(id -u)" != 0 ]; then
  echo "$0 needs root: mmdebstrap makes the system, chroot sets it up." >&2
  exit 1
fi

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
work=$(realpath -m "${QUA_IMAGE_WORK:-/var/tmp/qua-kiosk-image}")
build=$(realpath -m "$top/${BUILD_DIR:-build-image}")
started=$SECONDS
source "$top/tools/debian_packages.sh"
mkdir -p "$work"
ensure_debian_packages "$work/host-packages.log" mmdebstrap fdisk e2fsprogs cmake g++ make dpkg-dev

step() { echo "[$((SECONDS - started)) s] $*"; }

# The package, from this tree as it stands.
step "building the package in $build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >"$work/build.log" 2>&1
cmake --build "$build" >>"$work/build.log" 2>&1
rm -f "$build"/quarton-kiosk_*.deb
(cd "$build" && cpack -G DEB) >>"$work/build.log" 2>&1
debs=("$build"/quarton-kiosk_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no package; see $work/build.log" >&2; exit 1; }
deb=${debs[0]}

host_apt_sources

root=$work/root
unmount_all() {
  local mount_point
  while read -r mount_point; do umount -l "$mount_point" 2>/dev/null || true; done \
    < <(awk -v w="$root/" 'index($2, w) == 1 { print $2 }' /proc/mounts | sort -r)
}
trap unmount_all EXIT
unmount_all
rm -rf --one-file-system "$root"

# The system: Debian's "important" set, a kernel, GRUB, and what the kiosk's package depends on. The
# package goes in while apt's lists are there.
step "making Debian 12 with mmdebstrap (log: $work/mmdebstrap.log)"
mmdebstrap --variant=important "${apt_options[@]}" \
  --include=linux-image-amd64,initramfs-tools,grub-pc,systemd-sysv,udev,dbus,libpam-systemd,kbd,console-setup,console-data,sudo \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends /tmp/${deb##*/}" \
  --customize-hook="rm -f \"\$1/tmp/${deb##*/}\"" \
  bookworm "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 ||
  { tail -n 20 "$work/mmdebstrap.log" >&2; exit 1; }

mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }

echo kiosk >"$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\tkiosk\n' >"$root/etc/hosts"
uuid=$(cat /proc/sys/kernel/random/uuid)
printf 'UUID=%s / ext4 errors=remount-ro 0 1\n' "$uuid" >"$root/etc/fstab"
# A kiosk boots straight into its kernel: no boot menu to wait for (the boot loader's password stays
# the builder's).
mkdir -p "$root/etc/default/grub.d"
printf '# The kiosk image boots at once, without showing the menu.\nGRUB_TIMEOUT=0\nGRUB_TIMEOUT_STYLE=hidden\n' \
  >"$root/etc/default/grub.d/kiosk-image.cfg"

for hook in "${hooks[@]}"; do
  step "running $hook"
  "$hook" "$root"
done

step "applying the settings with quarton-kiosk-setup"
install -m 600 "$settings" "$root/root/kiosk-settings.conf"
in_root quarton-kiosk-setup apply /root/kiosk-settings.conf | sed 's/^/  /'
rm -f "$root/root/kiosk-settings.conf"

# GRUB without a disk to probe: its core image with the partition's UUID built in goes after the
# master boot record, its menu is written from the settings the set-up left in /etc/default/grub.d.
# update-grub on the kiosk itself writes the same entries once it runs there (after a kernel update).
step "installing GRUB"
cat >"$root/boot/grub/early.cfg" <<EOF
search.fs_uuid $uuid root
set prefix=(\$root)/boot/grub
EOF
mkdir -p "$root/boot/grub/i386-pc"
cp "$root"/usr/lib/grub/i386-pc/*.mod "$root"/usr/lib/grub/i386-pc/*.lst "$root/boot/grub/i386-pc/"
in_root grub-mkimage -O i386-pc -o /boot/grub/i386-pc/core.img -c /boot/grub/early.cfg -p /boot/grub \
  biosdisk part_msdos ext2 search_fs_uuid
cp "$root/usr/lib/grub/i386-pc/boot.img" "$root/boot/grub/i386-pc/boot.img"
kernel=$(readlink "$root/vmlinuz")
initrd=$(readlink "$root/initrd.img")
in_root sh -c '
  . /etc/default/grub
  for file in /etc/default/grub.d/*.cfg; do [ -r "$file" ] && . "$file"; done
  echo "# Written by make_kiosk_image.sh; update-grub replaces it with the same entry."
  echo "set timeout=${GRUB_TIMEOUT:-5}"
  echo "set timeout_style=${GRUB_TIMEOUT_STYLE:-menu}"
  echo "menuentry \"Debian GNU/Linux, kiosk\" {"
  [ -n "${GRUB_GFXPAYLOAD_LINUX:-}" ] && echo "  set gfxpayload=$GRUB_GFXPAYLOAD_LINUX"
  echo "  insmod ext2"
  echo "  search --no-floppy --fs-uuid --set=root $1"
  echo "  linux /$2 root=UUID=$1 ro $GRUB_CMDLINE_LINUX $GRUB_CMDLINE_LINUX_DEFAULT"
  echo "  initrd /$3"
  echo "}"
' sh "$uuid" "$kernel" "$initrd" >"$root/boot/grub/grub.cfg"
sed -n 's/^  linux /  kernel command line: /p' "$root/boot/grub/grub.cfg"

step "the set-up's own check in the image (the running system's items come at boot)"
in_root quarton-kiosk-setup check | sed 's/^/  /' || { echo "quarton-kiosk-setup check found gaps in the image" >&2; exit 1; }

unmount_all
# A file system of what the system holds and a quarter more, then one partition at 1 MiB behind GRUB.
used_mb=$(du -s -x --block-size=1M "$root" | cut -f1)
part_mb=$((used_mb + used_mb / 4 + 256))
step "making the file system (${part_mb} MiB) and the disk image"
rm -f "$work/part.img" "$image"
mke2fs -q -t ext4 -U "$uuid" -L kiosk -d "$root" "$work/part.img" "${part_mb}M"
truncate -s "$((part_mb + 1))M" "$image"
printf 'label: dos\nstart=2048, type=83, bootable\n' | sfdisk -q "$image"
dd if="$work/part.img" of="$image" bs=1M seek=1 conv=notrunc,sparse status=none
rm -f "$work/part.img"
# boot.img's code before the partition table; core.img from sector 1, where boot.img looks for it.
dd if="$root/boot/grub/i386-pc/boot.img" of="$image" bs=440 count=1 conv=notrunc status=none
core_sectors=$((($(stat -c %s "$root/boot/grub/i386-pc/core.img") + 511) / 512))
[ "$core_sectors" -lt 2047 ] || { echo "GRUB's core image does not fit before the partition" >&2; exit 1; }
dd if="$root/boot/grub/i386-pc/core.img" of="$image" bs=512 seek=1 conv=notrunc status=none

step "done: $image, $(du -h --apparent-size "$image" | cut -f1) ($(du -h "$image" | cut -f1) on disk), in $((SECONDS - started)) s"
