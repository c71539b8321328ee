#!/usr/bin/env python3
"""gdb-multiarch debugs the simulated Cortex-M core through gdb_agent_host.

Usage: gdb_sessions.py <gdb_agent_host> <probe package folder> <board file>

Sessions on 127.0.0.1: A registers, memory, a breakpoint, a step, the
monitor commands and a detach; B a second client on the same port; C an
interrupt of a running target; E a hardware breakpoint through lumen; F a
watchpoint the agent refuses; G flash of the Fernhi part programmed from a
file and read back; D the agent's exit; then a second host without lumen,
whose hardware breakpoint goes through the driver. A failing session runs
again with the remote protocol's debug output, which is printed as the log.
"""
import os
import shutil
import socket
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from gdb_harness import GDB, Host, debug_log, run_gdb  # noqa: E402

# The program in flash: the vector table (SP, reset at 0x100 in Thumb), a
# run of "movs r0, r0" from 0x100 to 0x17f and "b ." at 0x180.
TARGET_SCENARIO = (
    "poke 0x0 00 10 00 20 01 01 00 00\n"
    "poke 0x100 " + "00" * 0x80 + "\n"
    "poke 0x180 fe e7\n"
)
DRIVER_SCENARIO = "Armv7m3_0 unreadable-register 0x203\n"


def raw_reply(client, body):
    """The agent's answer to one packet of that body, sent on an open
    connection: its "+" and the reply packet, as text."""
    checksum = sum(body.encode("latin-1")) % 256
    client.sendall(b"+$%s#%02x" % (body.encode("latin-1"), checksum))
    received = b""
    while b"#" not in received or len(received) < received.index(b"#") + 3:
        chunk = client.recv(256)
        if not chunk:
            break
        received += chunk
    return received.decode("latin-1")


def raw_halt_reason(port):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as client:
        return raw_reply(client, "?")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, package = (os.path.abspath(argument) for argument in sys.argv[1:3])
    # Relative to where the host starts: it makes the path absolute itself.
    board = os.path.relpath(sys.argv[3])
    if shutil.which(GDB) is None:
        print("FAIL: %s is not installed (scripts/debian-packages.txt lists it)" % GDB)
        return 1
    folder = tempfile.mkdtemp(prefix="gdb_sessions.")
    failures = []
    passed = 0
    try:
        blob = os.path.join(folder, "blob.bin")
        copy = os.path.join(folder, "copy.bin")
        with open(blob, "wb") as out:
            out.write(bytes(range(256)) * 16)
        image = os.path.join(folder, "flash.bin")
        image_copy = os.path.join(folder, "flash_copy.bin")
        with open(image, "wb") as out:
            out.write(os.urandom(4096))
        host = Host(program, package, board, folder, TARGET_SCENARIO, DRIVER_SCENARIO)
        port = host.port

        def check(name, commands, expected, timeout=5, port=port, **kwargs):
            nonlocal passed
            output, running = run_gdb(port, commands, timeout, **kwargs)
            missing = [text for text in expected if text not in output]
            if running is False:
                missing.append("(gdb still running before the interrupt)")
            if missing:
                failures.append(name)
                print("FAIL %s: missing %r\n--- gdb said:\n%s" % (name, missing, output))
                if kwargs.get("interrupt_after") is None and name != "D":
                    print("--- again with the remote debug output:\n" + debug_log(port, commands, timeout))
            else:
                passed += 1
                print("ok %s" % name)

        check("A", [
            "info registers",
            "set $r1 = 0xa", "p/x $r1",
            "x/4xw 0x20000000",
            "set {int}0x20000100 = 0x12345678", "x/xw 0x20000100",
            "restore %s binary 0x20000200" % blob,
            "dump binary memory %s 0x20000200 0x20001200" % copy,
            "shell cmp %s %s && echo same-bytes" % (blob, copy),
            "x/x 0x90000000",
            "set $pc = 0x100", "break *0x140", "continue",
            "stepi", "p/x $pc",
            "monitor reset", "monitor halt",
            "detach",
        ], [
            "r0 ", "r12", "sp ", "lr ", "pc ", "cpsr", "<unavailable>",
            "$1 = 0xa",
            "0x20000000:\t0x00000000\t0x00000000\t0x00000000\t0x00000000",
            "0x20000100:\t0x12345678",
            "same-bytes",
            "Cannot access memory at address 0x90000000",
            "Breakpoint 1, 0x00000140",
            "$2 = 0x144",
            "CPU has been reset",
            "CPU has been halted",
        ])
        check("B", ["info registers pc"], ["pc "])
        check("C", ["set $pc = 0x100", "continue", "p/x $pc"],
              ["Program received signal SIGTRAP", "= 0x180"], interrupt_after=1.0)
        check("E", ["set $pc = 0x100", "hbreak *0x120", "continue"], ["Breakpoint 1, 0x00000120"])
        check("F", ["set $pc = 0x100", "watch *(int*)0x20000000", "continue"],
              ["Could not insert hardware watchpoint"])
        check("G", [
            "restore %s binary 0x8000" % image,
            "dump binary memory %s 0x8000 0x9000" % image_copy,
            "shell cmp %s %s && echo same-flash" % (image, image_copy),
        ], ["same-flash"], timeout=20)

        def host_said(name, target, text):
            nonlocal passed
            if text in target.output():
                passed += 1
                print("ok %s" % name)
            else:
                failures.append(name)
                print("FAIL %s: the host never said %r:\n%s" % (name, text, target.output()))

        host_said("lumen in use", host, "Using lumen hardware breakpoint support.")
        with open(os.path.join(folder, "host.flash.log")) as log:
            calls = log.read().splitlines()
        phases = [calls.count(call) for call in ("Prepare", "SetPhase 1", "SetPhase 2")]
        if phases == [1, 1, 1] and any(call.startswith("Program 0x8000") for call in calls):
            passed += 1
            print("ok the restore is one flash write phase")
        else:
            failures.append("flash phase")
            print("FAIL the flash log holds %r of Prepare, SetPhase 1, SetPhase 2:\n%s" % (phases, "\n".join(calls)))

        check("D", ["monitor exit"], ["GDB agent has exited"], timeout=1)

        # After the exit: the base port refuses, the DSP's port still serves.
        refused = False
        if host.wait_for("Armv7m3_0", 1):
            time.sleep(0.3)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=2).close()
        except OSError:
            refused = True
        if refused:
            passed += 1
            print("ok the base port refuses after the exit")
        else:
            failures.append("refused")
            print("FAIL the base port still accepts after the exit")
        reply = raw_halt_reason(port + 1)
        if reply.startswith("+$T05"):
            passed += 1
            print("ok Q5x_0 answers %s" % reply)
        else:
            failures.append("Q5x_0")
            print("FAIL Q5x_0 answered %r" % reply)

        status = host.stop()
        if status == 0:
            passed += 1
            print("ok the host ends with 0 on SIGINT")
        else:
            failures.append("host exit")
            print("FAIL the host ended with %s:\n%s" % (status, host.output()))

        # Without lumen the driver's comparators serve.
        driver_host = Host(program, package, board, folder, TARGET_SCENARIO, DRIVER_SCENARIO, "driver_host",
                           {"QX_TEST_UNLOADABLE_LIBRARIES": "lumen"})
        check("H", ["set $pc = 0x100", "hbreak *0x120", "continue"], ["Breakpoint 1, 0x00000120"],
              port=driver_host.port)
        host_said("driver breakpoints in use", driver_host, "Using driver hardware breakpoint support.")

        # The host ends cleanly while a client is connected and holds a
        # hardware breakpoint of the driver's.
        with socket.create_connection(("127.0.0.1", driver_host.port), timeout=5) as client:
            reply = raw_reply(client, "Z1,120,2")
            status = driver_host.stop()
        if reply.startswith("+$OK") and status == 0:
            passed += 1
            print("ok the host ends with 0 holding a client and its hardware breakpoint")
        else:
            failures.append("exit holding a breakpoint")
            print("FAIL Z1 answered %r, the host ended with %s:\n%s" % (reply, status, driver_host.output()))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
