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

# Only someone who knows the maintainer's password gets further; a wrong one, or Enter alone, ends
# the session, and the menu comes back.
trap - INT QUIT TSTP
printf '\nWartung: Anmeldung als %s (Enter allein: zurück zum Menü)\n' "$maintainer"
exec su --login "$maintainer"
