#!/usr/bin/env bash
# Remakes the README's pictures docs/menu.png and docs/endscreen.png from the real programs.
# Usage: tools/make_pictures.sh [BUILD_DIR]
# Without BUILD_DIR it configures and builds in build-pictures/ (with the tests, for the terminal harness);
# a given BUILD_DIR must be configured with BUILD_TESTING=ON and is only brought up to date.
# Needs python3 and Debian's console-data package (the code page 437 font default8x16).
set -euo pipefail
# Leaves no __pycache__ in tools/.
export PYTHONDONTWRITEBYTECODE=1
cd "$(dirname "$0")/.."

font=/usr/share/consolefonts/default8x16.psf.gz
if [ ! -r "$font" ]; then
  echo "make_pictures.sh: the console font $font is missing." >&2
  echo "It comes with Debian's console-data package: sudo apt-get install console-data" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "make_pictures.sh: python3 is missing" >&2; exit 1; }

if [ $# -ge 1 ]; then
  build=$1
else
  build=build-pictures
  cmake -S . -B "$build" -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" --target quastart quafinal screen_capture -j "$(nproc)" >/dev/null

dumps=$(mktemp -d)
trap 'rm -rf "$dumps"' EXIT
"$build/tools/screen_capture" menu "$build/menu/quastart" "$dumps/menu.txt"
"$build/tools/screen_capture" endscreen "$build/endscreen/quafinal" "$dumps/endscreen.txt"
python3 tools/render_screen.py "$dumps/menu.txt" docs/menu.png "$font"
python3 tools/render_screen.py "$dumps/endscreen.txt" docs/endscreen.png "$font"
echo "wrote docs/menu.png and docs/endscreen.png"
