#!/usr/bin/env python3
"""Runs a command that starts the demo in an 80x25 pseudo-terminal and uses the menu as a user would.

Usage: drive_demo.py TRANSCRIPT TIMEOUT COMMAND...

Answers the demo's offer to start the menu with Enter, waits until the menu shows (its first entry, QUARTON), chooses the second entry (Down, Enter), types the
sample exit password and Enter, and waits for the command to end. Everything the terminal received goes
to TRANSCRIPT. Exits with the command's status, or 1 when a step timed out.
"""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


class Terminal:
    def __init__(self, argv, transcript):
        self.transcript = transcript
        self.output = b""
        self.status = None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.environ["TERM"] = "xterm-256color"
            os.execvp(argv[0], argv)

    def read(self, seconds):
        """Reads what arrives within `seconds`; False once the terminal closed."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            return False
        self.output += data
        self.transcript.write(data)
        self.transcript.flush()
        return True

    def wait_for(self, text, deadline, start=0):
        """True once `text` was received after byte `start`."""
        while time.monotonic() < deadline:
            if text in self.output[start:]:
                return True
            if not self.read(0.2):
                return text in self.output[start:]
        return False

    def until_quiet(self, quiet, deadline):
        """Reads until nothing arrived for `quiet` seconds."""
        while time.monotonic() < deadline:
            seen = len(self.output)
            if not self.read(quiet) or len(self.output) == seen:
                return

    def type(self, keys):
        os.write(self.fd, keys)

    def finish(self, deadline):
        while time.monotonic() < deadline and self.read(0.2):
            pass
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.1)
        return None


def main():
    transcript_path, timeout, argv = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    deadline = time.monotonic() + timeout
    with open(transcript_path, "wb") as transcript:
        terminal = Terminal(argv, transcript)
        # The demo says how to leave the menu and waits for Enter before it starts it.
        if not terminal.wait_for(b"Press Enter to start the menu.", deadline):
            print("drive_demo: the demo did not offer to start the menu", file=sys.stderr)
            return 1
        terminal.type(b"\r")
        # The first entry of the menu, as it is drawn; the demo's own lines come before it.
        if not terminal.wait_for("QUARTON".encode(), deadline):
            print("drive_demo: the menu did not show", file=sys.stderr)
            return 1
        print("drive_demo: the menu shows; choosing PASSWORD and typing the exit password", file=sys.stderr)
        terminal.until_quiet(0.5, deadline)
        # Down moves the bar, which the menu answers with output; a key typed before it reads keys is
        # typed again.
        mark = len(terminal.output)
        while len(terminal.output) == mark:
            if time.monotonic() >= deadline:
                print("drive_demo: Down changed nothing", file=sys.stderr)
                return 1
            terminal.type(b"\x1b[B")
            terminal.read(1.0)
        terminal.until_quiet(0.5, deadline)
        mark = len(terminal.output)
        terminal.type(b"\r")
        if not terminal.wait_for(b"PASSWORD :", deadline, mark):
            print("drive_demo: no password prompt", file=sys.stderr)
            return 1
        terminal.until_quiet(0.3, deadline)
        terminal.type(b"kiosk\r")
        status = terminal.finish(deadline)
        if status is None:
            print("drive_demo: the demo did not end after the exit password", file=sys.stderr)
            return 1
        return status


if __name__ == "__main__":
    sys.exit(main())
