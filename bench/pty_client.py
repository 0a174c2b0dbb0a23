#!/usr/bin/env python3
"""Runs a program (a terminal's client, such as `tmux attach`) on a pty of
its own of COLUMNS x ROWS, as a terminal would, and writes a line for each
read of what it sends: the wall-clock time of the read in microseconds
(the clock of bash's EPOCHREALTIME) and the bytes read, flushed at once.
Answers nothing; ends when the program does or on SIGTERM.
  bench/pty_client.py LOG COLUMNS ROWS PROGRAM [ARG...]"""

import fcntl
import os
import signal
import struct
import sys
import termios
import time


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    log_name, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fd, terminal = os.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.close(fd)
        os.setsid()
        fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
        for standard in (0, 1, 2):
            os.dup2(terminal, standard)
        os.execvp(sys.argv[4], sys.argv[4:])
    os.close(terminal)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(log_name, "w") as log:
        try:
            while True:
                data = os.read(fd, 1 << 16)
                now = time.time_ns() // 1000
                if not data:
                    break
                log.write(f"{now} {len(data)}\n")
                log.flush()
        except OSError:
            pass  # the program has ended and the pty with it
        finally:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


if __name__ == "__main__":
    main()
