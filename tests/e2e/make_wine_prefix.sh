#!/bin/sh
# make_wine_prefix.sh WINE: makes the prefix $WINEPREFIX ready once, before a test's time-out starts;
# tests started together wait on the lock for the one that makes it.
set -eu
mkdir -p "$WINEPREFIX"
exec 9>>"$WINEPREFIX/.lock"
flock 9
[ -e "$WINEPREFIX/.made" ] && exit 0
"$1" cmd /c exit 0 </dev/null >/dev/null 2>&1
touch "$WINEPREFIX/.made"
