#!/bin/sh
# kiosk-game: line 1 of the launch file. Runs the game as its own user, which cannot read the launch
# file, then ends every process that user still has.
game=/usr/games/quarton
sudo -n -u game "$game"
sudo -n -u game /usr/bin/kill -KILL -1 2>/dev/null
exit 0
