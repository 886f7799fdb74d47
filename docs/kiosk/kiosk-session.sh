#!/bin/sh
# kiosk-session: the kiosk user's login shell; runs the menu, and after the exit password asks for a maintainer.

# The account whose password opens a shell once the menu has ended normally; name your administrator here.
maintainer=root

# From the first line on, no break key may end this script or stop it at a prompt.
trap '' INT QUIT TSTP

# The arguments are ignored on purpose: "ssh kiosk@host CMD" and "su -c CMD kiosk" run this
# script with "-c CMD", and they must get the menu, never a command.
cd "$HOME" || exit 1
quastart
status=$?

# 0 is the exit password, or an error that the menu reported and had confirmed with a key. Any
# other status ends the session here, and the automatic login starts the menu again.
[ "$status" -eq 0 ] || exit "$status"

# Before the maintainer's password is typed: no other process of the kiosk user may be left (a
# game's leftover could read the password from the terminal), and kill -1 from this shell ends all of
# them at once and spares this one. What was typed ahead is thrown away, so that no stray key reaches
# su (the Enter after a nine-key exit password would be an empty password): read without echo until
# the terminal has been quiet for half a second.
kill -KILL -1 2>/dev/null
if saved=$(stty -g 2>/dev/null); then
  stty -icanon -echo min 0 time 5
  cat >/dev/null
  stty "$saved"
fi

# Only someone who knows the maintainer's password gets further; a wrong one, or Enter alone, ends
# the session, and the menu comes back.
trap - INT QUIT TSTP
printf '\nWartung: Anmeldung als %s (Enter allein: zurück zum Menü)\n' "$maintainer"
exec su --login "$maintainer"
