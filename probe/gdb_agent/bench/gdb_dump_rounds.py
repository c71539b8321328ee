#!/usr/bin/env python3
"""gdb-multiarch dumps 16 MiB through gdb_agent_host and through gdbserver.

Usage: gdb_dump_rounds.py <gdb_agent_host> <probe package folder> <board file>
                          <gdb_bench_target> [rounds]

Each round (3 unless given) dumps the simulated Cortex-M core's SRAM, made
16 MiB by the target's scenario, through the agent, and the 16 MiB block of
gdb_bench_target under "gdbserver --attach", the order turning every round.
Each "dump binary memory" is timed inside gdb around the command, and its file
checked against what the memory holds. Prints a line a dump, the medians, and
last "agent_seconds <s> gdbserver_seconds <s>". Everything is on 127.0.0.1.
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from gdb_harness import GDB, Host, free_port_pair, run_gdb

SIZE = 16 << 20
MIB = 1 << 20
SRAM = 0x20000000
TARGET_SCENARIO = "option sram-size 0x%x\n" % SIZE
GOAL = 1.5  # the agent's time over gdbserver's, at most
GDBSERVER = "gdbserver"


def timed_dump(path, start):
    """gdb commands that dump SIZE bytes from start into path, printing the
    seconds the dump took, measured inside gdb, then detach."""
    return [
        "python import time",
        "python started = time.perf_counter()",
        "dump binary memory %s 0x%x 0x%x" % (path, start, start + SIZE),
        "python print('dump seconds %.6f' % (time.perf_counter() - started))",
        "detach",
    ]


def dump_seconds(name, output, path, expected):
    """The dump's seconds, once its file holds the expected bytes."""
    found = re.search(r"^dump seconds ([0-9.]+)$", output, re.MULTILINE)
    if found is None:
        raise RuntimeError("%s: no dump time; gdb said:\n%s" % (name, output))
    with open(path, "rb") as dumped:
        if dumped.read() != expected:
            raise RuntimeError("%s: the dump does not hold the memory's bytes; gdb said:\n%s" % (name, output))
    os.remove(path)
    return float(found.group(1))


class BenchTarget:
    """gdb_bench_target, holding its block until stop()."""

    def __init__(self, program):
        self.process = subprocess.Popen([program, str(SIZE)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 4 or line[0] != "gdb_bench_target:" or int(line[3]) != SIZE:
            self.stop()
            raise RuntimeError("gdb_bench_target said %r" % " ".join(line))
        self.pid = int(line[1])
        self.address = int(line[2], 16)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Gdbserver:
    """gdbserver attached to a process, listening on a free port; it ends
    when gdb detaches."""

    def __init__(self, pid, folder):
        self.output_path = os.path.join(folder, "gdbserver.out")
        for _ in range(5):
            self.port = free_port_pair()
            with open(self.output_path, "w") as out:
                self.process = subprocess.Popen([GDBSERVER, "--attach", "127.0.0.1:%d" % self.port, str(pid)],
                                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            end = time.monotonic() + 10
            while time.monotonic() < end and self.process.poll() is None:
                if "Listening on port" in self.output():
                    return
                time.sleep(0.05)
            self.stop()
        raise RuntimeError("gdbserver never listened:\n" + self.output())

    def output(self):
        with open(self.output_path) as out:
            return out.read()

    def stop(self):
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__)
        return 2
    program, package, board, target_program = (os.path.abspath(argument) for argument in sys.argv[1:5])
    rounds = int(sys.argv[5]) if len(sys.argv) == 6 else 3
    for needed in (GDB, GDBSERVER):
        if shutil.which(needed) is None:
            print("FAIL: %s is not installed (scripts/debian-packages.txt lists it)" % needed)
            return 1
    folder = tempfile.mkdtemp(prefix="gdb_dump_rounds.")
    host = None
    target = None
    times = {"agent": [], "gdbserver": []}
    try:
        host = Host(program, package, board, folder, TARGET_SCENARIO)
        target = BenchTarget(target_program)
        # The SRAM is zeros at power-on; the block holds every byte value in turn.
        expected = {"agent": bytes(SIZE), "gdbserver": bytes(range(256)) * (SIZE // 256)}
        path = os.path.join(folder, "dump.bin")

        def through_agent():
            output, _ = run_gdb(host.port, timed_dump(path, SRAM), timeout=10)
            return dump_seconds("agent", output, path, expected["agent"])

        def through_gdbserver():
            server = Gdbserver(target.pid, folder)
            output, _ = run_gdb(server.port, timed_dump(path, target.address), timeout=10, architecture=None)
            server.stop()
            return dump_seconds("gdbserver", output, path, expected["gdbserver"])

        sides = [("agent", through_agent), ("gdbserver", through_gdbserver)]
        for round_number in range(1, rounds + 1):
            for name, dump in sides if round_number % 2 else reversed(sides):
                seconds = dump()
                times[name].append(seconds)
                print("round %d %-9s %7.3f s %8.2f MiB/s" % (round_number, name, seconds, SIZE / MIB / seconds),
                      flush=True)
    except RuntimeError as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        if target is not None:
            target.stop()
        if host is not None:
            host.stop()
        shutil.rmtree(folder, ignore_errors=True)
    agent = statistics.median(times["agent"])
    gdbserver = statistics.median(times["gdbserver"])
    for name, seconds in (("agent", agent), ("gdbserver", gdbserver)):
        print("median    %-9s %7.3f s %8.2f MiB/s" % (name, seconds, SIZE / MIB / seconds))
    print("ratio %.3f (the agent's time over gdbserver's; goal: at most %.1f)" % (agent / gdbserver, GOAL))
    print("agent_seconds %.6f gdbserver_seconds %.6f" % (agent, gdbserver))
    return 0


if __name__ == "__main__":
    sys.exit(main())
