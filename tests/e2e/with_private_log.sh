#!/bin/sh
# with_private_log.sh SOCKET PROGRAM [ARGUMENT...]: runs PROGRAM with /dev/log being SOCKET, in a mount
# namespace of its own (start it under `unshare -m`), so that a test reads what the program sends to
# the system log and the machine's own log never sees it. /dev is a fresh tmpfs there with every entry
# of the real one bound back in, since /dev/log need not exist to be replaced.
set -eu
socket=$1
shift
# Never the machine's own /dev: nothing is mounted unless this runs in a mount namespace other than
# its parent's, as `unshare -m` gives it.
own=$(readlink /proc/self/ns/mnt) parent=$(readlink "/proc/$PPID/ns/mnt")
if [ -z "$own" ] || [ -z "$parent" ] || [ "$own" = "$parent" ]; then
  echo "$0: not in a mount namespace of its own: start it under unshare -m" >&2
  exit 1
fi
mount --make-rprivate /
real=$socket.dev
mkdir -p "$real"
mount --rbind /dev "$real"
mount -t tmpfs -o mode=0755 tmpfs /dev
for entry in "$real"/* "$real"/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  name=${entry##*/}
  [ "$name" = log ] && continue
  if [ -L "$entry" ]; then
    cp -P "$entry" "/dev/$name"
  elif [ -d "$entry" ]; then
    mkdir "/dev/$name" && mount --rbind "$entry" "/dev/$name"
  else
    : >"/dev/$name" && mount --bind "$entry" "/dev/$name"
  fi
done
ln -s "$socket" /dev/log
exec "$@"
