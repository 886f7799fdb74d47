#!/usr/bin/env bash
# Builds both programs and starts the menu in a demo folder with a sample launch file.
# The build folder is the demo's own: the test command and the README's install recipe use others.
set -euo pipefail
cd "$(dirname "$0")"
build=build-demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quastart quafinal -j "$(nproc)" >/dev/null

demo="$build/demo"
mkdir -p "$demo"
ln -sf "$PWD/$build/endscreen/quafinal" "$demo/quafinal"
# The launch file: game command line, exit password, end command line; lines end with CR LF.
printf '%s\r\n' \
  "clear; echo 'Hier liefe das Spiel QUARTON.'; echo; printf 'Weiter mit Enter: '; read -r weiter" \
  "kiosk" \
  "./quafinal" > "$demo/quamenu.dat"

cd "$demo"
exec "$OLDPWD/$build/menu/quastart"
