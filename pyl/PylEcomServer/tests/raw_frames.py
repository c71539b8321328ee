#!/usr/bin/env python3
"""The gateway's link seen by a client that shares no code with it.

Starts the gateway program (the first argument) on a free loopback port and
talks to it in frames written out by hand after the public GDB remote-protocol
rules: a packet is "$", the payload, "#" and two checksum characters, and
inside a payload the bytes "#", "$", "*" and "}" travel as "}" and the byte
XOR 0x20. Every wait is bounded; the exit status tells the result.
"""
import socket
import struct
import subprocess
import sys
import time

WAIT_SECONDS = 5.0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connect(port):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def reply(connection):
    """The next reply, raw, through its '#' and two checksum characters."""
    data = b""
    while True:
        end = data.find(b"#")
        if end >= 0 and len(data) >= end + 3:
            return data[: end + 3]
        chunk = connection.recv(4096)
        if not chunk:
            raise RuntimeError("connection closed after %r" % data)
        data += chunk


def main():
    program = sys.argv[1]
    port = free_port()
    gateway = subprocess.Popen([program, "1", str(port)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    failures = []
    checks = []

    def check(name, got, expected):
        checks.append(name)
        if got != expected:
            failures.append("%s: got %r, expected %r" % (name, got, expected))

    try:
        connection = connect(port)
        connection.sendall(b"$v#00")
        check("version", reply(connection), b"$OK\x01\x00\x00\x00#00")

        # Write the register (access 1, address 0x7d2a2423) with the value
        # 0x7d2a2423: the bytes 23 24 2a 7d of each word escaped by hand.
        escaped_word = b"}\x03}\x04}\x0a}\x5d"
        connection.sendall(b"$M" + struct.pack("<II", 1, 1) + escaped_word + escaped_word + b"#00")
        check("write", reply(connection), b"$OK#00")
        connection.sendall(b"$m" + struct.pack("<II", 1, 1) + escaped_word + struct.pack("<I", 0) + b"#00")
        check("read back, escaped", reply(connection),
              b"$OK" + struct.pack("<I", 1) + escaped_word + escaped_word + b"#00")

        connection.sendall(b"$D#00")
        check("detach", reply(connection), b"$OK#00")
        connection.close()
        output, errors = gateway.communicate(timeout=30)
        check("exit status", gateway.returncode, 0)
        check("output", output, b"Waiting for client\nClient connected\nClient disconnected\n")
        check("errors", errors, b"")
    finally:
        if gateway.poll() is None:
            gateway.kill()
            gateway.wait()

    for failure in failures:
        print(failure)
    print("%d passed, %d failed" % (len(checks) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
