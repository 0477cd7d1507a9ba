#!/usr/bin/env python3
"""The terminal tutor's key-to-screen times, for the web page's benchmark to compare with.

Usage: web_term_latency.py TUTOR CONTENT_DIR. Runs TUTOR in an 80 x 25
pseudo-terminal (TERM=xterm-256color) in CONTENT_DIR, brings it to page 1 of
topic 1, and prints a JSON object: for each change, the milliseconds from the
key written to the last byte of the change read, once the tutor waits for a
key again (blocked in poll with no time-out).
"""
import fcntl
import json
import os
import pty
import select
import struct
import sys
import termios
import time

SYS_POLL = 7  # x86-64


def waiting_for_key(pid):
    with open(f"/proc/{pid}/syscall") as f:
        fields = f.read().split()
    return len(fields) > 3 and fields[0] == str(SYS_POLL) and fields[3] in ("0xffffffff", "0xffffffffffffffff")


def main():
    tutor, content = os.path.abspath(sys.argv[1]), sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(content)
        os.environ["TERM"] = "xterm-256color"
        os.environ.pop("NO_COLOR", None)
        os.execv(tutor, [tutor])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    screen = bytearray()

    def settle(timeout=20.0):
        """Reads until the tutor waits for a key and nothing more is to be read; the last read's time."""
        last = time.monotonic()
        deadline = last + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.001)
            if ready:
                screen.extend(os.read(fd, 65536))
                last = time.monotonic()
                continue
            if waiting_for_key(pid):
                ready, _, _ = select.select([fd], [], [], 0)
                if not ready:
                    return last
        raise SystemExit("the tutor did not come to wait for a key")

    def key(k):
        start = time.monotonic()
        os.write(fd, k)
        return (settle() - start) * 1000

    settle()
    key(b"c ")  # colour; Space ends the logo's wait
    key(b"1")
    times = {"page_turn": [], "scroll": []}
    for i in range(20):
        times["page_turn"].append(key(b" " if i % 2 == 0 else b"b"))
    key(b"g")
    key(b"3\r")
    for _ in range(35):
        times["scroll"].append(key(b"d"))
    key(b"r")
    os.write(fd, b"q")
    os.waitpid(pid, 0)
    print(json.dumps(times))


main()
