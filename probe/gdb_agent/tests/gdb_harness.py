"""What the gdb-multiarch sessions and the dump benchmark share: free ports on
127.0.0.1, gdb_agent_host over the simulated drivers, and gdb-multiarch's
command lines and runs.
"""
import os
import signal
import socket
import subprocess
import time

GDB = "gdb-multiarch"
WAITING = "Armv7m3_0" + " " * 12 + "Waiting for client"


def free_port_pair():
    """A kernel-chosen port whose next port is free too."""
    for _ in range(20):
        with socket.socket() as first:
            first.bind(("127.0.0.1", 0))
            base = first.getsockname()[1]
            if base >= 65535:
                continue
            try:
                with socket.socket() as second:
                    second.bind(("127.0.0.1", base + 1))
            except OSError:
                continue
        return base
    raise RuntimeError("no two free ports")


class Host:
    """gdb_agent_host on the board, its servers from a free port pair on,
    until stop(). The scenarios go into files of the folder: the simulated
    target's (SIM_TARGET_SCENARIO) and the drivers' (QX_KTF_SIM_SCENARIO);
    the host's output into <name>.out and the Fernhi flash's calls
    (FLASH_FERNHI_LOG) into <name>.flash.log. env_extra adds to the
    host's environment."""

    def __init__(self, program, package, board, folder, target_scenario="", driver_scenario="", name="host",
                 env_extra=None, device="Fernhi128"):
        self.output_path = os.path.join(folder, name + ".out")
        env = dict(os.environ)
        env["QXDBGBUNDLE_ROOT"] = package.rstrip("/") + "/"
        for variable, file_name, text in (("SIM_TARGET_SCENARIO", "target.scenario", target_scenario),
                                          ("QX_KTF_SIM_SCENARIO", "driver.scenario", driver_scenario)):
            env[variable] = os.path.join(folder, file_name)
            with open(env[variable], "w") as scenario:
                scenario.write(text)
        env["FLASH_FERNHI_LOG"] = os.path.join(folder, name + ".flash.log")
        env.update(env_extra or {})
        for _ in range(5):
            self.port = free_port_pair()
            with open(self.output_path, "w") as out:
                self.process = subprocess.Popen(
                    [program, "--board", board, "--device", device, "--port", str(self.port),
                     "--level", "0"],
                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, env=env)
            if self.wait_for(WAITING, 10):
                return
            self.stop()
        raise RuntimeError("the host never waited for a client:\n" + self.output())

    def output(self):
        with open(self.output_path) as out:
            return out.read()

    def wait_for(self, text, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.output():
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()


def gdb_command(port, commands, timeout=5, debug=False, architecture="arm"):
    """gdb-multiarch in batch mode on 127.0.0.1:<port>, then the commands;
    architecture None leaves it to the target's description."""
    command = [GDB, "-nx", "-batch"]
    if architecture is not None:
        command += ["-ex", "set architecture " + architecture]
    command += ["-ex", "set remotetimeout %d" % timeout]
    if debug:
        command += ["-ex", "set debug remote 1"]
    command += ["-ex", "target remote 127.0.0.1:%d" % port]
    for line in commands:
        command += ["-ex", line]
    return command


def run_gdb(port, commands, timeout=5, interrupt_after=None, architecture="arm"):
    """gdb's output; with interrupt_after, one SIGINT that many seconds in,
    once gdb is seen still running. gdb's standard input is /dev/null and its
    SIGINT at the default, which a background job of a shell would ignore."""
    process = subprocess.Popen(gdb_command(port, commands, timeout, architecture=architecture),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    still_running = None
    if interrupt_after is not None:
        time.sleep(interrupt_after)
        still_running = process.poll() is None
        process.send_signal(signal.SIGINT)
    try:
        output, _ = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        output, _ = process.communicate()
        output += "\n(gdb killed after 60 s)"
    return output, still_running


def debug_log(port, commands, timeout=5):
    """The same session again with the remote protocol's debug output."""
    try:
        return subprocess.run(gdb_command(port, commands, timeout, debug=True),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=60).stdout
    except subprocess.TimeoutExpired as expired:
        said = expired.stdout or ""
        if isinstance(said, bytes):
            said = said.decode("latin-1")
        return said + "\n(gdb killed after 60 s)"
