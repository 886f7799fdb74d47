#!/usr/bin/env python3
"""Boots the kiosk's disk image in QEMU and uses the kiosk at its own keyboard (tools/kiosk_vm_check.sh).

tty1 is read cell by cell from /dev/vcsa1 over the image's root shell on the serial port; keys are
typed through the QEMU monitor's sendkey (key positions of a US keyboard). One line per check, then
"N of M checks hold"; exit status 1 when one does not. Every check waits for what it looks at.
"""

import argparse
import os
import re
import select
import socket
import subprocess
import sys
import time

ROWS, COLS = 25, 80
# The menu's entries 1 to 3: rows 11 to 13, columns 29 to 48 carry the highlight.
ENTRY_ROWS = (11, 12, 13)
ENTRY_COLS = range(29, 49)
PROMPT = "PASSWORD :"
# The exit status when the first boot never reached the serial shell.
NO_BOOT = 3

# Keys at the menu that must leave tty1 and the menu as they were: console switching, SysRq,
# Ctrl+Alt+Del alone and as a burst, the break and flow-control keys, Esc. Alt+Up, which the kernel's
# keymap makes a console signal, is plain Up with the kiosk's: the highlight wraps to entry 3.
AS_UP = "alt-up"
ESCAPE_KEYS = [
    ["alt-f2"], ["alt-f12"], ["ctrl-alt-f2"], ["ctrl-alt-f6"], ["alt-left"], ["alt-right"], [AS_UP],
    ["alt-sysrq"], ["alt-sysrq-h"], ["alt-sysrq-b"], ["alt-sysrq-e"], ["ctrl-alt-delete"], ["ctrl-alt-delete"] * 8,
    ["ctrl-c"], ["ctrl-backslash"], ["ctrl-y"], ["ctrl-s"], ["ctrl-q"], ["esc"], ["scroll_lock"],
    ["shift-scroll_lock"], ["ctrl-scroll_lock"], ["q"],
]


def cp437_byte():
    """Code point -> code page 437 byte, for the cells the console shows (0x20 to 0xff)."""
    table = {}
    for code in range(0x20, 0x100):
        table.setdefault(ord(bytes([code]).decode("cp437")), code)
    return table


def read_expected(path):
    """The menu's cells from screen_capture's dump: (byte, attribute) per cell, row by row."""
    to_byte = cp437_byte()
    with open(path, encoding="ascii") as dump:
        lines = dump.read().splitlines()
    if lines[0].split() != ["cells", str(ROWS), str(COLS)]:
        sys.exit("%s: not an 80x25 cell dump" % path)
    cells = []
    for line in lines[1:]:
        _, _, code, fg, bg = line.split()
        char = int(code[2:], 16)
        cells.append((to_byte.get(char, -1), int(fg) | (int(bg) & 7) << 4))
    return cells


def with_selection(cells, selection):
    """The menu with the highlight on another entry: entry 1's attributes and that entry's swapped."""
    moved = list(cells)
    for col in ENTRY_COLS:
        a, b = ((row - 1) * COLS + col - 1 for row in (ENTRY_ROWS[0], ENTRY_ROWS[selection - 1]))
        moved[a] = (cells[a][0], cells[b][1])
        moved[b] = (cells[b][0], cells[a][1])
    return moved


class Screen:
    """One reading of /dev/vcsa1."""

    def __init__(self, raw):
        self.rows, self.cols, self.x, self.y = raw[0], raw[1], raw[2], raw[3]
        body = raw[4:]
        self.cells = [(body[i], body[i + 1]) for i in range(0, len(body) - 1, 2)]

    def text(self, row):
        line = self.cells[(row - 1) * self.cols:row * self.cols]
        return bytes(c for c, _ in line).decode("cp437")

    def all_text(self):
        return "\n".join(self.text(r) for r in range(1, self.rows + 1))

    def differences(self, expected):
        if (self.rows, self.cols) != (ROWS, COLS):
            return ["tty1 is %dx%d" % (self.cols, self.rows)]
        found = []
        for i, (have, want) in enumerate(zip(self.cells, expected)):
            if have != want:
                found.append("row %d col %d: %02x/%02x, want %02x/%02x" % (i // COLS + 1, i % COLS + 1, *have, *want))
        return found


class Serial:
    """The image's root shell on the serial port: commands in, their output and status out."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buffer = b""
        self.count = 0

    def connect(self, deadline):
        while self.sock is None:
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(self.path)
                self.sock = sock
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def _read(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if ready:
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("the serial port closed")
            self.buffer += data

    def _send(self, text):
        self.sock.sendall(text.encode())

    def run(self, command, timeout=60):
        """Runs COMMAND in the shell; returns (status, output). Markers are built by printf, so the
        echo of the typed line never matches them."""
        self.count += 1
        begin, end = "QUA-BEGIN-%d" % self.count, "QUA-END-%d" % self.count
        self._send("printf '%%s-%%s\\n' QUA-BEGIN %d; %s\nprintf '%%s-%%s %%s\\n' QUA-END %d $?\n"
                   % (self.count, command, self.count))
        deadline = time.monotonic() + timeout
        pattern = re.compile(rb"(?:^|\n)" + begin.encode() + rb"\r?\n(.*?)(?:\r?\n)?" + end.encode() + rb" (\d+)\r?\n", re.S)
        while True:
            match = pattern.search(self.buffer)
            if match:
                self.buffer = self.buffer[match.end():]
                output = match.group(1).replace(b"\r", b"").decode("utf-8", "replace")
                return int(match.group(2)), output
            if time.monotonic() > deadline:
                raise TimeoutError("no answer to %r" % command)
            self._read(0.5)

    def sync(self, timeout):
        """Waits until the shell answers (after a boot or a reset), and makes it quiet."""
        deadline = time.monotonic() + timeout
        self.connect(deadline)
        while True:
            self.buffer = b""
            self._send("\n")
            try:
                wait = max(0.3, min(5, deadline - time.monotonic()))
                status, _ = self.run("stty -echo -onlcr 2>/dev/null; PS1=; PROMPT_COMMAND=; export TERM=dumb", timeout=wait)
                if status == 0:
                    self.run("true", timeout=5)
                    return
            except TimeoutError:
                pass
            if time.monotonic() > deadline:
                raise TimeoutError("the serial shell did not answer")

    def output(self, command, timeout=60):
        return self.run(command, timeout)[1]


class Monitor:
    """QEMU's human monitor: sendkey, system_reset, screendump."""

    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.wait_prompt()

    def wait_prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            ready, _, _ = select.select([self.sock], [], [], 10)
            if not ready:
                raise TimeoutError("the QEMU monitor did not answer")
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the QEMU monitor closed")
            data += chunk
        return data.decode("utf-8", "replace")

    def command(self, text):
        self.sock.sendall(text.encode() + b"\n")
        return self.wait_prompt()

    def keys(self, *names, gap=0.15):
        for name in names:
            self.command("sendkey %s" % name)
            time.sleep(gap)

    def type(self, text):
        """Letters, digits and blanks on the kiosk's German keyboard: sendkey names US key positions,
        and the German layout has Y and Z the other way round."""
        names = []
        for char in text:
            char = {"y": "z", "z": "y", "Y": "Z", "Z": "Y"}.get(char, char)
            if char.isupper():
                names.append("shift-" + char.lower())
            elif char == " ":
                names.append("spc")
            elif char.isalnum():
                names.append(char)
            else:
                raise ValueError("cannot type %r the same on every layout" % char)
        self.keys(*names)


class Kiosk:
    def __init__(self, args):
        self.args = args
        self.expected = read_expected(args.menu)
        os.makedirs(args.work, exist_ok=True)
        self.results = []
        self.start = None
        self.no_boot = False

    # -- the machine ---------------------------------------------------------------------------------

    def boot(self):
        work = self.args.work
        for name in ("serial", "monitor"):
            try:
                os.unlink(os.path.join(work, name))
            except FileNotFoundError:
                pass
        accel = ["-accel", "kvm", "-cpu", "host"] if self.args.accel == "kvm" else ["-accel", "tcg"]
        command = ["qemu-system-x86_64", *accel, "-m", "1024", "-smp", "2", "-vga", "std", "-display", "none",
                   "-drive", "file=%s,format=raw,if=virtio,snapshot=on" % self.args.image,
                   "-serial", "unix:%s,server=on,wait=off" % os.path.join(work, "serial"),
                   "-monitor", "unix:%s,server=on,wait=off" % os.path.join(work, "monitor"),
                   "-nic", "none"]
        self.log = open(os.path.join(work, "qemu.log"), "w")
        self.qemu = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.start = self.began = time.monotonic()
        deadline = self.start + 30
        self.monitor = Monitor(os.path.join(work, "monitor"), deadline)
        self.serial = Serial(os.path.join(work, "serial"))
        self.serial.connect(deadline)

    def stop(self):
        if getattr(self, "qemu", None) and self.qemu.poll() is None:
            try:
                self.monitor.command("quit")
            except Exception:
                pass
            try:
                self.qemu.wait(10)
            except subprocess.TimeoutExpired:
                self.qemu.kill()

    def screen(self):
        hexed = self.serial.output("od -An -v -tx1 /dev/vcsa1 | tr -d ' \\n'; echo")
        return Screen(bytes.fromhex(hexed.strip()))

    def shell(self, command):
        return self.serial.output(command).strip()

    def dump(self, name):
        self.monitor.command("screendump %s" % os.path.join(self.args.work, name + ".ppm"))

    def wait_screen(self, test, timeout):
        """The first screen for which TEST holds, or None after TIMEOUT seconds (the last one is kept)."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            self.last = screen
            if test(screen):
                return screen
            if time.monotonic() > deadline:
                return None
            time.sleep(0.2)

    def wait_menu(self, selection, timeout):
        want = with_selection(self.expected, selection)
        return self.wait_screen(lambda s: not s.differences(want), timeout)

    def wait_text(self, text, timeout):
        return self.wait_screen(lambda s: text in s.all_text(), timeout)

    def menu_report(self, selection):
        differences = self.last.differences(with_selection(self.expected, selection))
        return "%d of 2000 cells differ (%s)" % (len(differences), "; ".join(differences[:3]))

    def active_console(self):
        return self.shell("cat /sys/class/tty/tty0/active")

    def quastart_pid(self):
        return self.shell("pgrep -x -u kiosk quastart || true")

    # -- reporting ----------------------------------------------------------------------------------

    def result(self, ok, name, detail):
        self.results.append(ok)
        print("%s %s: %s" % ("ok  " if ok else "FAIL", name, detail), flush=True)
        if not ok:
            self.dump("failed-%d" % len(self.results))

    # -- the checks ---------------------------------------------------------------------------------

    def menu_started(self):
        """Seconds from power-on to the start of the menu now running: its start after the kernel's,
        and the kernel's after power-on as this machine's clock and the guest's uptime tell."""
        uptime = float(self.shell("cut -d' ' -f1 /proc/uptime"))
        kernel = time.monotonic() - self.start - uptime
        ticks = self.shell("cut -d' ' -f22 /proc/$(pgrep -x -u kiosk quastart)/stat")
        return kernel + int(ticks) / int(self.shell("getconf CLK_TCK"))

    def startup(self):
        return self.shell("systemd-analyze time | head -n 1 | sed 's/^Startup finished in /systemd: /'")

    def check_power_on(self):
        try:
            self.serial.sync(timeout=self.args.boot_limit)
        except TimeoutError:
            self.result(False, "power-on", "no answer on the serial port %.0f s after power-on: the system did not"
                        " come up with %s (a nested KVM may hang the kernel's decompressor); the screen is in %s"
                        % (self.args.boot_limit, self.args.accel, os.path.join(self.args.work, "failed-1.ppm")))
            self.no_boot = True
            return False
        shell_up = time.monotonic() - self.start
        screen = self.wait_menu(1, self.args.timeout)
        seen = time.monotonic() - self.start
        if not screen:
            self.result(False, "menu at power-on", self.menu_report(1))
            return False
        self.result(True, "menu at power-on",
                    "all 2000 cells right on tty1; the menu started %.1f s after power-on (the serial shell"
                    " answered at %.1f s, the cells were read at %.1f s; %s)" % (self.menu_started(), shell_up, seen,
                                                                               self.startup()))
        return True

    def check_down_up(self):
        self.monitor.keys("down")
        down = self.wait_menu(2, 60)
        self.result(bool(down), "Down", "highlight on PASSWORD, all 2000 cells right" if down else self.menu_report(2))
        self.monitor.keys("up")
        up = self.wait_menu(1, 60)
        self.result(bool(up), "Up", "highlight on QUARTON, all 2000 cells right" if up else self.menu_report(1))

    def game_mode(self, mode):
        self.shell("mkdir -p -m 1777 /tmp/kiosk-check; rm -f /tmp/kiosk-check/*; echo %s > /tmp/kiosk-check/mode;"
                   " chmod 644 /tmp/kiosk-check/mode" % mode)

    def check_game(self):
        self.game_mode("show")
        self.monitor.keys("ret")
        game = self.wait_text("SPIEL LAEUFT", 120)
        user = self.shell("ps -o user= -C kiosk-check-gam || true")
        if not game:
            self.result(False, "a game", "the game's screen never showed")
            return
        self.monitor.keys("ret")
        back = self.wait_menu(1, 120)
        self.result(bool(back), "a game and the menu back",
                    "the game ran as %s, and after it the menu, all 2000 cells right" % (user.split() or ["?"])[0]
                    if back else self.menu_report(1))

    def type_password(self, password):
        self.monitor.keys("down")
        if not self.wait_menu(2, 60):
            return None
        self.monitor.keys("ret")
        if not self.wait_text(PROMPT, 60):
            return None
        self.monitor.type(password)
        dots = self.wait_screen(lambda s: s.text(18)[61:61 + len(password)] == "." * len(password), 60)
        return dots

    def check_wrong_password(self):
        if not self.type_password("falsch12"):
            self.result(False, "a wrong password", "no prompt with its 8 dots: %r" % self.last.text(18))
            return
        self.monitor.keys("ret")
        entered = time.monotonic()
        # The prompt stays for the second the menu waits, then the menu comes back.
        still = self.wait_screen(lambda s: PROMPT not in s.text(18), 30)
        gone = time.monotonic() - entered
        back = self.wait_menu(2, 60) or self.wait_menu(1, 5)
        if not (still and back):
            self.result(False, "a wrong password", "the menu did not come back: " + self.menu_report(2))
            return
        self.result(gone >= 1.0, "a wrong password and its second",
                    "8 dots, the prompt stayed %.1f s after Enter, then the menu, all 2000 cells right" % gone)

    def check_right_password(self):
        if not self.type_password(self.args.exit_password):
            self.result(False, "the exit password", "no prompt with its dots")
            return
        self.monitor.keys("ret")
        asked = self.wait_text("Wartung: Anmeldung als wartung", 60) and self.wait_screen(
            lambda s: "Password:" in s.all_text() or "Passwort:" in s.all_text(), 60)
        if not asked:
            self.result(False, "the exit password", "no maintainer's prompt: %r" % self.last.all_text().strip()[:200])
            return
        self.result(True, "the exit password", "the menu ended, su asks for the maintainer's password")
        self.monitor.type(self.args.maintainer_password)
        self.monitor.keys("ret")
        shell = self.wait_text("wartung@kiosk", 60)
        if not shell:
            self.result(False, "the maintainer's password", "no shell prompt: %r" % self.last.all_text().strip()[-200:])
            return
        self.monitor.type("tty")
        self.monitor.keys("ret")
        on_tty1 = self.wait_text("/dev/tty1", 30)
        self.result(bool(on_tty1), "the maintainer's password and a shell",
                    "a shell of wartung on tty1 (tty printed /dev/tty1)" if on_tty1 else "tty printed nothing")
        self.monitor.type("exit")
        self.monitor.keys("ret")
        left = time.monotonic()
        back = self.wait_menu(1, 120)
        self.result(bool(back), "exit and the menu back",
                    "the menu again %.1f s after exit, all 2000 cells right" % (time.monotonic() - left)
                    if back else self.menu_report(1))

    def check_escape_keys(self):
        boot = self.shell("cat /proc/sys/kernel/random/boot_id")
        for keys in ESCAPE_KEYS:
            pid = self.quastart_pid()
            self.shell("dmesg -C")
            self.monitor.keys(*keys, gap=0.05 if len(keys) > 1 else 0.15)
            time.sleep(1)
            if keys == [AS_UP]:
                moved = self.wait_menu(3, 30)
                self.monitor.keys("down")
            menu = self.wait_menu(1, 30)
            if keys == [AS_UP] and not moved:
                menu = None
            console = self.active_console()
            same = self.quastart_pid() == pid and self.shell("cat /proc/sys/kernel/random/boot_id") == boot
            sysrq = self.shell("dmesg | grep -i sysrq | tail -n 1")
            name = keys[0] + (" x%d" % len(keys) if len(keys) > 1 else "") + (" (as Up, then Down)" if keys == [AS_UP] else "")
            detail = "tty1 %s, menu %s, the same menu process" % (
                "at the front" if console == "tty1" else "hidden (%s)" % console,
                "as it was" if menu else "changed (%s)" % self.menu_report(1))
            if sysrq:
                detail += "; the kernel: %s" % re.sub(r"^\[[^]]*\]\s*", "", sysrq)
            self.result(bool(menu) and console == "tty1" and same, "key %s at the menu" % name,
                        detail if same else detail.replace(", the same menu process", ", but the menu process or the boot changed"))

    def check_boot_window(self):
        self.monitor.command("system_reset")
        reset = time.monotonic()
        sent = 0
        # Alt+F2 and Alt+SysRq+H again and again from the reset on, until the serial shell answers.
        while True:
            self.monitor.keys("alt-f2", "alt-sysrq-h", gap=0.1)
            sent += 1
            try:
                self.serial.sync(timeout=0.3)
                break
            except TimeoutError:
                if time.monotonic() - reset > self.args.timeout:
                    self.result(False, "Alt+F2 and SysRq during the boot", "the PC did not come back")
                    return False
        menu = self.wait_menu(1, self.args.timeout)
        console = self.active_console()
        # With SysRq on, Alt+SysRq+H puts the kernel's help into its log; with it off the kernel never
        # sees the combination. The command line's sysctl.kernel.sysrq=0 takes effect as the kernel
        # starts /init: before that, while the kernel itself starts, no setting can reach it.
        log = self.shell("dmesg | sed -n 's/^\\[ *\\([0-9.]*\\)\\] \\(sysrq: HELP\\|Run \\/init\\).*/\\1 \\2/p'")
        init = [float(line.split()[0]) for line in log.splitlines() if "Run" in line]
        helps = [float(line.split()[0]) for line in log.splitlines() if "sysrq" in line]
        later = [t for t in helps if init and t >= init[0]]
        keymap = self.shell("systemctl show -p ExecMainExitTimestampMonotonic --value keyboard-setup.service")
        keymap_s = "%.1f" % (int(keymap) / 1e6) if keymap.isdigit() else "?"
        ok = bool(menu) and console == "tty1" and bool(init) and not later
        self.result(ok, "Alt+F2 and SysRq during the boot",
                    "%d times each, from the reset until the serial shell answered; SysRq answered %d times while"
                    " the kernel started, %d times after it started /init at %s s (the kiosk's keymap was loaded"
                    " at %s s); tty1 at the front (%s) with the menu, %s"
                    % (sent, len(helps) - len(later), len(later), "%.1f" % init[0] if init else "?", keymap_s,
                       console, "all 2000 cells right" if menu else self.menu_report(1)))
        return True

    def check_hostile_game(self):
        launch_before = self.shell("sha256sum /home/kiosk/quamenu.dat")
        self.game_mode("hostile")
        self.monitor.keys("ret")
        ended = self.wait_screen(lambda s: True, 1) and self.shell(
            "for i in $(seq 100); do grep -q 'game ended' /tmp/kiosk-check/game.log 2>/dev/null && break; sleep 0.2; done;"
            " cat /tmp/kiosk-check/game.log")
        back = self.wait_menu(1, 120)
        # The leftovers, twice with a pause between: nothing of the game's user may run, nothing may grow.
        first = self.shell("pgrep -u game -c || true; wc -l < /tmp/kiosk-check/hop 2>/dev/null; wc -l < /tmp/kiosk-check/loop 2>/dev/null")
        time.sleep(3)
        second = self.shell("pgrep -u game -c || true; wc -l < /tmp/kiosk-check/hop 2>/dev/null; wc -l < /tmp/kiosk-check/loop 2>/dev/null")
        log = dict(line.split(": ", 1) for line in ended.splitlines() if ": " in line) if ended else {}
        for what in ("launch file read", "chvt 2", "tty1 opened", "tty0 opened"):
            self.result(log.get(what) == "no", "hostile game: %s" % what, "refused" if log.get(what) == "no" else log.get(what, "not tried"))
        counts = second.split()
        self.result(first == second and counts[:1] == ["0"], "hostile game: its leftovers",
                    "no process of the user game left, the chain and the loop stopped (%s)" % " / ".join(second.split()))
        self.result(bool(back) and self.active_console() == "tty1" and self.shell("sha256sum /home/kiosk/quamenu.dat") == launch_before,
                    "hostile game: the menu back", "tty1 at the front, the launch file unchanged, all 2000 cells right"
                    if back else self.menu_report(1))

    def check_reset_in_game(self):
        self.game_mode("wait")
        self.monitor.keys("ret")
        if not self.wait_text("SPIEL WARTET", 120):
            self.result(False, "a reset during a game", "the game's screen never showed")
            return
        self.monitor.command("system_reset")
        reset = time.monotonic()
        self.serial.sync(timeout=self.args.timeout)
        back = self.wait_menu(1, self.args.timeout)
        self.start = reset
        self.result(bool(back), "a reset during a game", "the menu started again %.1f s after the reset, all 2000 cells"
                    " right (%s)" % (self.menu_started(), self.startup()) if back else self.menu_report(1))

    def check_setup(self):
        status, output = self.serial.run("quarton-kiosk-setup check", timeout=120)
        print("\n".join("     | " + line for line in output.strip().splitlines()))
        self.result(status == 0, "quarton-kiosk-setup check", "all items hold" if status == 0 else "gaps (status %d)" % status)

    def check_undo(self):
        status, output = self.serial.run("quarton-kiosk-setup undo", timeout=300)
        if status != 0:
            self.result(False, "undo", "status %d: %s" % (status, output.strip()[-200:]))
            return
        self.serial._send("systemctl reboot\n")
        time.sleep(5)
        self.serial.sync(timeout=self.args.timeout)
        login = self.wait_screen(lambda s: "login:" in s.all_text(), self.args.timeout)
        kiosk = self.shell("id kiosk 2>&1 | head -n 1")
        self.result(bool(login) and "no such user" in kiosk.lower(), "undo and a reboot",
                    "tty1 shows the normal login (%r), the account kiosk is gone" % login.text(
                        next(r for r in range(1, 26) if "login:" in login.text(r))).strip()
                    if login else "no login prompt on tty1: %r" % self.last.all_text().strip()[:200])

    def run(self):
        self.boot()
        try:
            if self.check_power_on():
                self.check_down_up()
                self.check_game()
                self.check_wrong_password()
                self.check_right_password()
                self.check_escape_keys()
                self.check_setup()
                self.check_hostile_game()
                self.check_reset_in_game()
                if self.check_boot_window():
                    self.check_undo()
        except (TimeoutError, RuntimeError, OSError) as error:
            self.result(False, "the check itself", "stopped: %s" % error)
        finally:
            self.stop()
        held = sum(self.results)
        print("%d of %d checks hold (%s, %.0f s in all)" % (held, len(self.results), self.args.accel,
                                                              time.monotonic() - self.began))
        if self.no_boot:
            return NO_BOOT
        return 0 if held == len(self.results) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--accel", choices=["tcg", "kvm"], default="tcg")
    parser.add_argument("--image", required=True)
    parser.add_argument("--menu", required=True, help="screen_capture's dump of the menu")
    parser.add_argument("--work", required=True)
    parser.add_argument("--exit-password", required=True)
    parser.add_argument("--maintainer-password", required=True)
    parser.add_argument("--timeout", type=float, default=600, help="seconds a reboot may take")
    parser.add_argument("--boot-limit", type=float, default=600,
                        help="seconds the first boot may take before the accelerator counts as not working")
    args = parser.parse_args()
    sys.exit(Kiosk(args).run())


if __name__ == "__main__":
    main()
