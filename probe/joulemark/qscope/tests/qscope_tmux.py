"""The user's road of the console tool qscope, at a terminal: python3 drives
the program in a tmux pane, typing as a user types and reading the pane as a
user reads it, then reads the measurement's CSV file back with its csv
module (energy_readback.py).

    qscope_tmux.py <qscope> <boards folder> <energy_readback.py>

The pane runs in a folder of its own, with a HOME and a PYLL_SIM_CONFIG of
its own, on a tmux server of a private socket that is killed at the end.
Every wait is bounded. Exits 1 at the first step that fails, telling it and
the pane's text on standard error.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROMPT = "qscope> "
SESSION = "road"
SUPPLY_MV = 3300
LOAD_NA = 1000000
PRODUCT_TESTS = "[LDO]\nvalue=3.3\naccuracy=5\n[VBUS]\nvalue=5\naccuracy=10\n" \
                "[XTAL]\nvalue=12000000\naccuracy=0.1\n[HDR]\nvalue=165\n"
PASSED = ["LDO test PASSED. LDO voltage is 3.3V",
          "VBUS test PASSED. VBUS voltage is 5V",
          "Crystal test PASSED. Frequency is 12000000 Hz",
          "HDR Test PASSED. HDR config is 0x1a5",
          "Product test stopped"]
SUMMARY = "secs: Avg Current: 1.000000 mA"


class Failure(Exception):
    pass


class Pane:
    """The program in a pane of a tmux server of its own."""

    def __init__(self, socket, environment):
        self.socket = socket
        self.environment = environment

    def tmux(self, *arguments):
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(arguments),
                                env=self.environment, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def start(self, folder, program):
        # The pane stays after the program ends, however soon, so that its
        # exit status can be read: the options are set before the session
        # exists, on a server that does not end while it has none.
        self.tmux("start-server", ";", "set-option", "-s", "exit-empty", "off", ";",
                  "set-option", "-wg", "remain-on-exit", "on", ";",
                  "new-session", "-d", "-s", SESSION, "-x", "200", "-y", "50", "-c", folder, program)

    def text(self):
        return self.tmux("capture-pane", "-p", "-J", "-t", SESSION, "-S", "-")

    def type(self, line):
        self.tmux("send-keys", "-t", SESSION, "-l", line)
        self.tmux("send-keys", "-t", SESSION, "Enter")

    def interrupt(self):
        self.tmux("send-keys", "-t", SESSION, "C-c")

    def status(self):
        """Whether the program has ended, and how: its exit status or "signal
        N", empty until tmux has reaped it."""
        fields = self.tmux("display-message", "-p", "-t", SESSION,
                           "#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}")
        dead, status, killed_by = fields.strip().split("|")
        return dead == "1", status or ("signal " + killed_by if killed_by else "")

    def wait_for_exit_status(self, seconds=30):
        """tmux marks the pane dead when the program's terminal closes and
        knows its exit status once it has reaped it. Under load tmux 3.3 now
        and then misses the SIGCHLD of a pane's program and leaves it a
        zombie; another SIGCHLD makes it reap what has ended."""
        server = int(self.tmux("display-message", "-p", "#{pid}").strip())
        deadline = time.monotonic() + seconds
        while not self.status()[1]:
            if time.monotonic() > deadline:
                raise Failure("no exit status within %d s" % seconds)
            time.sleep(0.5)
            if not self.status()[1]:
                os.kill(server, signal.SIGCHLD)

    def wait(self, what, condition, seconds=60):
        deadline = time.monotonic() + seconds
        while True:
            text = self.text()
            if condition(text):
                return text
            if time.monotonic() > deadline:
                raise Failure("no %s within %d s; the pane:\n%s" % (what, seconds, text))
            time.sleep(0.05)

    def wait_for_prompt(self, prompts_before, seconds=60):
        """The pane's text once a prompt more than before stands at its end."""
        return self.wait("prompt", lambda text: text.count(PROMPT) > prompts_before and
                         text.rstrip().endswith(PROMPT.rstrip()), seconds)

    def command(self, line, seconds=60):
        """Types the line and waits for the next prompt: what the line wrote."""
        before = self.text()
        self.type(line)
        text = self.wait_for_prompt(before.count(PROMPT), seconds)
        # The terminal may echo a Ctrl+C typed at the prompt ("^C") before
        # the line.
        start = text.rfind(line, 0, text.rfind(PROMPT))
        expect(start >= 0, "the line typed is not in the pane", text)
        return text[start + len(line):text.rfind(PROMPT)]


def expect(condition, what, text=""):
    if not condition:
        raise Failure(what + ("; the output:\n" + text if text else ""))


def read_back(readback, csv_file):
    result = subprocess.run([sys.executable, readback, csv_file, str(SUPPLY_MV), str(LOAD_NA)],
                            capture_output=True, text=True, timeout=120)
    expect(result.returncode == 0, "%s does not read back: %s" % (csv_file, result.stderr.strip()))
    rows = [line for line in result.stdout.splitlines() if line.startswith("rows ")]
    expect(len(rows) == 1, "no row count for %s" % csv_file, result.stdout)
    return int(rows[0].split()[1])


def road(program, boards, readback, folder):
    home = os.path.join(folder, "home")
    os.makedirs(home)
    board = os.path.join(folder, "board.dat")
    shutil.copyfile(os.path.join(boards, "pyll_fernhi.dat"), board)
    with open(os.path.join(folder, "probe.cfg"), "w") as settings:
        settings.write("[sim]\nhardware = 40\n")
    with open(os.path.join(folder, "tests.txt"), "w") as tests:
        tests.write(PRODUCT_TESTS)
    environment = dict(os.environ)
    environment.pop("TMUX", None)
    environment.update({"HOME": home, "PYLL_SIM_CONFIG": os.path.join(folder, "probe.cfg")})
    pane = Pane(os.path.join(folder, "tmux.socket"), environment)
    try:
        pane.start(folder, program)
        text = pane.wait_for_prompt(0, 30)
        expect("Welcome to qscope interactive tool (v1.0.0.1)" in text, "no banner", text)

        output = pane.command("connect -d fernhi --config %s pyl" % board)
        expect(output.strip() == "", "connect wrote something", output)

        output = pane.command("joulemark -o energy.csv -D 2000 jm")
        lines = [line for line in output.splitlines() if line.strip()]
        expect(len(lines) == 2 and lines[0] == "Stopping joulemark after 2000ms" and SUMMARY in lines[1],
               "the timed measurement's stop and summary", output)

        before = pane.text()
        pane.type("joulemark -o long.csv jm")
        time.sleep(1.0)
        pane.interrupt()
        text = pane.wait_for_prompt(before.count(PROMPT))
        output = text[len(before.rstrip("\n")):]
        expect("Stopping" not in output and SUMMARY in output, "the measurement stopped by Ctrl+C", output)

        before = pane.text()
        pane.interrupt()
        time.sleep(0.5)
        after = pane.text()
        expect(after.count(PROMPT) == before.count(PROMPT) and not pane.status()[0],
               "Ctrl+C at the prompt changed something", after)

        output = pane.command("prodtest -i tests.txt")
        expect([line for line in output.splitlines() if line.strip()] == PASSED, "the production tests", output)

        output = pane.command("disconnect")
        expect(output.strip() == "", "disconnect wrote something", output)
        output = pane.command("joulemark -o x.csv jm")
        expect(output.strip() == "Session must be connected before running use case", "a use case after disconnect",
               output)

        pane.type("quit")
        pane.wait("the program's end", lambda text: pane.status()[0], 30)
        pane.wait_for_exit_status()
        status = pane.status()[1]
        expect(status == "0", "qscope ended with status %s" % status, pane.text())
    finally:
        try:
            pane.tmux("kill-server")
        except (Failure, subprocess.SubprocessError):
            pass

    rows = read_back(readback, os.path.join(folder, "energy.csv"))
    expect(rows >= 1500, "energy.csv has %d rows, not 2 s of them" % rows)
    print("energy.csv: %d rows" % rows)
    rows = read_back(readback, os.path.join(folder, "long.csv"))
    expect(rows > 0, "long.csv has no rows")
    print("long.csv: %d rows" % rows)
    expect(not os.path.exists(os.path.join(folder, "x.csv")), "x.csv was written")


def main(program, boards, readback):
    folder = tempfile.mkdtemp(prefix="qscope_tmux_")
    try:
        road(program, boards, readback, folder)
    except Failure as failure:
        print("qscope_tmux: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("qscope_tmux: the road passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
