#!/usr/bin/env bash
# The README's two commands on fresh minimal Debian 12 systems, as a new contributor meets them: for each
# of the two orders (demo then test; test then demo) a system made by mmdebstrap (--variant=apt: no
# compiler, no cmake, empty package lists) with this machine's apt sources, proc, sys, dev and dev/pts
# bound in, and a clean clone of HEAD alone: the project needs nothing outside its own tree. The demo runs in an 80x25 pseudo-terminal until
# the menu shows and the sample exit password ends it (tools/drive_demo.py); the test command runs as CI
# runs it, with no standard input. Prints each command's time and status; fails when one fails.
#
# Usage (as root; takes a while and about 3 GB per system): tools/fresh_machine_check.sh [WORK_DIR]
# The two systems are made and tried at the same time, each with its logs in WORK_DIR/ORDER/; they are
# removed at the end unless QUA_KEEP_SYSTEMS=1. What is not committed is not in the clone.
set -euo pipefail

if [ "$(id -u)" != 0 ]; then
  echo "$0 needs root: it makes Debian systems with mmdebstrap and runs commands in them with chroot." >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
top=$(git -C "$here" rev-parse --show-toplevel)
work=$(realpath -m "${1:-/var/tmp/qua-fresh-machine}")
mkdir -p "$work"
source "$top/tools/debian_packages.sh"
ensure_debian_packages "$work/host-packages.log" mmdebstrap

host_apt_sources

head_commit=$(git -C "$top" rev-parse --short HEAD)
echo "Trying commit $head_commit on two fresh Debian 12 systems in $work (logs there)"

# Whatever is mounted under the work folder, deepest first; the systems mount theirs in subshells.
unmount_all() {
  local mount_point
  while read -r mount_point; do umount -l "$mount_point" 2>/dev/null || true; done \
    < <(awk -v w="$work/" 'index($2, w) == 1 { print $2 }' /proc/mounts | sort -r)
}
trap unmount_all EXIT

# One system: try ORDER's commands in turn, each line of its report in WORK/ORDER/report.
try_order() {
  local order=$1 dir=$work/$1 root=$work/$1/root command start status
  rm -rf "$dir"
  mkdir -p "$dir"
  start=$SECONDS
  if ! mmdebstrap --variant=apt "${apt_options[@]}" bookworm "$root" "${sources[@]}" >"$dir/mmdebstrap.log" 2>&1; then
    echo "$order: mmdebstrap failed (log: $dir/mmdebstrap.log)" >>"$dir/report"
    return 1
  fi
  echo "$order: fresh system made in $((SECONDS - start)) s" >>"$dir/report"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  for fs in sys dev dev/pts; do mount --bind "/$fs" "$root/$fs"; done
  mkdir -p "$root/work"
  git clone --quiet "$top" "$root/work/project"

  local env=(env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
  for command in ${order//-/ }; do
    start=$SECONDS
    status=0
    case $command in
      demo)
        python3 "$here/drive_demo.py" "$dir/demo-terminal.log" 1800 \
          chroot "$root" "${env[@]}" bash -c 'cd /work/project && ./demo.sh' 2>"$dir/demo.log" || status=$?
        ;;
      test)
        chroot "$root" "${env[@]}" CI=true bash -c 'cd /work/project && ./test.sh' </dev/null \
          >"$dir/test.log" 2>&1 || status=$?
        ;;
    esac
    echo "$order: ./$command.sh ended with status $status after $((SECONDS - start)) s" >>"$dir/report"
    ((status == 0)) || return 1
  done
  echo "$order: disk used by the system: $(du -shx "$root" | cut -f1)" \
    >>"$dir/report"
}

orders=(demo-test test-demo)
pids=()
for order in "${orders[@]}"; do
  try_order "$order" &
  pids+=($!)
done
failed=0
for i in "${!orders[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/${orders[$i]}/report"
  # The test command's own lines: its stages, their times and counts.
  [ -f "$work/${orders[$i]}/test.log" ] && sed 's/^/    test.sh: /' "$work/${orders[$i]}/test.log"
  # The demo's own lines, before the menu takes the screen, and what drove it.
  if [ -f "$work/${orders[$i]}/demo-terminal.log" ]; then
    tr -d '\r' <"$work/${orders[$i]}/demo-terminal.log" | LC_ALL=C grep -a -v $'\e' | sed 's/^/    demo.sh: /'
    sed 's/^/    /' "$work/${orders[$i]}/demo.log"
  fi
done
unmount_all
if [ "${QUA_KEEP_SYSTEMS:-0}" != 1 ]; then
  for order in "${orders[@]}"; do rm -rf --one-file-system "$work/$order/root"; done
fi
if ((failed)); then
  echo "FAILED: a command did not work on a fresh system"
  exit 1
fi
echo "Both orders worked on fresh systems"
