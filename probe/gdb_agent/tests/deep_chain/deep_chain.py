#!/usr/bin/env python3
"""gdb-multiarch debugs the simulated part at the far end of the deep chain.

Usage: deep_chain.py <gdb_agent_host> <build bin folder> <shim driver>

gdb-multiarch -> gdb_agent_host -> the shim driver (as the agent's Cortex-M
driver) -> razorodi_emu.dvr -> TetherLib -> the D2XX wire -> the part mcu0:
registers, SRAM, a software breakpoint in SRAM run to, and a detach. The
package root is a folder of links made here.
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gdb_harness  # noqa: E402

ROOT_LINKS = {
    "common/scanlib/pyl_scanfast.so": "pyl_scanfast.so",
    "common/bin/qx_targetdb_reader.so": "qx_targetdb_reader.so",
    "common/bin/qx_logsink.so": "qx_logsink.so",
    "probe/drivers/tgtaccess.so": "tgtaccess.so",
    "probe/drivers/razorodi_emu.dvr": "razorodi_emu.dvr",
    "DbgCore/drivers/TetherLib.so": "TetherLib.so",
}
BOARD = "[context]\nscanlib.ecom_drvr = pylhv2u_ecom.dll\n[device Armv7m3_0]\ntype = cortex_mxx\n"


def make_root(folder, binaries, shim):
    root = os.path.join(folder, "package")
    links = dict((name, os.path.join(binaries, target)) for name, target in ROOT_LINKS.items())
    links["probe/drivers/pylh_drivercortexm.dvr"] = shim
    for name, target in links.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target, path)
    return root


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, binaries, shim = (os.path.abspath(argument) for argument in sys.argv[1:4])
    if shutil.which(gdb_harness.GDB) is None:
        print("FAIL: %s is not installed (scripts/debian-packages.txt lists it)" % gdb_harness.GDB)
        return 1
    folder = tempfile.mkdtemp(prefix="gdb_deep_chain.")
    try:
        root = make_root(folder, binaries, shim)
        board = os.path.join(folder, "deep.dat")
        with open(board, "w") as out:
            out.write(BOARD)
        host = gdb_harness.Host(program, root, os.path.relpath(board), folder, device="Armv7m3_0")
        commands = [
            "info registers",
            "x/16xw 0x20000000",
            "set $pc = 0x20000100",
            "break *0x20000140",
            "continue",
            "p/x $pc",
            "detach",
        ]
        expected = [
            "r0 ", "sp ", "pc ", "cpsr",
            "0x20000000:\t0x00000000\t0x00000000\t0x00000000\t0x00000000",
            "0x20000030:\t0x00000000\t0x00000000\t0x00000000\t0x00000000",
            "Breakpoint 1, 0x20000140",
            "= 0x20000140",
            "detached",
        ]
        output, _ = gdb_harness.run_gdb(host.port, commands, timeout=20)
        missing = [text for text in expected if text not in output]
        status = host.stop()
        if missing or status != 0:
            print("FAIL: missing %r, host ended with %s\n--- gdb said:\n%s\n--- the host said:\n%s"
                  % (missing, status, output, host.output()))
            return 1
        print("ok the deep chain: registers, SRAM, a breakpoint run to, a detach")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
