#!/usr/bin/env bash
# Builds both programs and starts the menu in a demo folder with a sample launch file. As root it first
# installs what the build needs (cmake, g++, make); otherwise it names what is missing and stops.
# The build folder is the demo's own: the test command and the README's install recipe use others.
set -euo pipefail
cd "$(dirname "$0")"
build=build-demo
source tools/debian_packages.sh
ensure_debian_packages "$build/logs/packages.log" cmake g++ make

echo "Building quastart (the menu) and quafinal (the end screen) in $build/"
echo "(log: $build/logs/build.log)"
mkdir -p "$build/logs"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&
  cmake --build "$build" --target quastart quafinal -j "$(nproc)"; } >"$build/logs/build.log" 2>&1; then
  tail -n 20 "$build/logs/build.log" >&2
  echo "The build failed; its whole log: $build/logs/build.log" >&2
  exit 1
fi

demo="$build/demo"
mkdir -p "$demo"
ln -sf "$PWD/$build/endscreen/quafinal" "$demo/quafinal"
# The launch file: game command line, exit password, end command line; lines end with CR LF.
printf '%s\r\n' \
  "clear; echo 'Hier liefe das Spiel QUARTON.'; echo; printf 'Weiter mit Enter: '; read -r weiter" \
  "kiosk" \
  "./quafinal" > "$demo/quamenu.dat"

menu=$PWD/$build/menu/quastart
# The menu paints over the whole terminal at once, so how to leave it is said before it starts and
# waits for a key here, and said again once it has ended; in lines that fit an 80-column terminal.
cat <<EOT
The menu starts in $demo/ and takes this whole terminal
until its exit password is typed: choose PASSWORD with the Down arrow key,
press Enter, type  kiosk  and press Enter.
Every other key is ignored on purpose, Esc, q and Ctrl+C too. The third entry
starts the end screen, which no key ends: close the terminal, or run
pkill -x quafinal  in another one to get the menu back.
EOT
if [ -t 0 ]; then
  printf 'Press Enter to start the menu. '
  read -r _
fi
status=0
(cd "$demo" && exec "$menu") || status=$?
echo "The menu has ended (exit status $status)."
echo "Its exit password is kiosk; ./demo.sh starts it again."
exit "$status"
