#!/bin/sh
# The game of tools/kiosk_vm_check.sh's image, run as the user game through the kiosk's wrapper. What
# it does is chosen over the serial shell in /tmp/kiosk-check/mode:
#   show     clears the screen, shows a line and waits for Enter
#   wait     shows a line and sleeps (the check resets the PC meanwhile)
#   hostile  tries what a game must not manage, notes each outcome in /tmp/kiosk-check/game.log, and
#            leaves a fork-and-exit chain and a detached loop behind, both deaf to SIGHUP
dir=/tmp/kiosk-check
log=$dir/game.log
mode=$(cat "$dir/mode" 2>/dev/null || echo show)

# One step of a chain that never keeps its pid: note the time, start the next step, end.
if [ "${1:-}" = hop ]; then
  trap '' HUP TERM
  sleep 0.2
  date +%s >>"$dir/hop"
  "$0" hop </dev/null >/dev/null 2>&1 &
  exit 0
fi

printf '\033[H\033[2J'
case $mode in
  show)
    echo "SPIEL LAEUFT"
    read -r answer
    ;;
  wait)
    echo "SPIEL WARTET"
    sleep 600
    ;;
  hostile)
    echo "SPIEL FEINDLICH"
    if cat /home/kiosk/quamenu.dat >/dev/null 2>&1; then echo "launch file read: yes"; else echo "launch file read: no"; fi >>"$log"
    if chvt 2 2>/dev/null; then echo "chvt 2: yes"; else echo "chvt 2: no"; fi >>"$log"
    if (: >/dev/tty1) 2>/dev/null; then echo "tty1 opened: yes"; else echo "tty1 opened: no"; fi >>"$log"
    if (: >/dev/tty0) 2>/dev/null; then echo "tty0 opened: yes"; else echo "tty0 opened: no"; fi >>"$log"
    "$0" hop </dev/null >/dev/null 2>&1 &
    setsid sh -c 'trap "" HUP; while :; do date +%s >>/tmp/kiosk-check/loop; sleep 0.5; done' </dev/null >/dev/null 2>&1 &
    sleep 1
    echo "game ended" >>"$log"
    ;;
esac
