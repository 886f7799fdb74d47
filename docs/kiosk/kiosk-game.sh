#!/bin/sh
# kiosk-game: line 1 of the launch file; runs the game as the user game, then ends every process of that user.

# The game; the sudoers rule names exactly this path.
game=/usr/games/quarton

# As a user of its own the game can read neither the launch file nor the exit password in it.
sudo -n -u game "$game"

# The menu may not end another user's processes, so whatever the game left behind is ended here:
# kill -1 sent as the user game reaches all of its processes at once (none can fork away meanwhile)
# and spares only the kill itself.
sudo -n -u game /usr/bin/kill -KILL -1
