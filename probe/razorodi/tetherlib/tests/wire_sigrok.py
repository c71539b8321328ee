#!/usr/bin/python3
"""The simulated wire as sigrok's own decoders read it.

wire_sigrok.py DEMO SIGROK_CLI swd|jtag FOLDER runs tetherlib_wire_demo with
FTD2XX_SIM_VCD recording the wire into FOLDER, decodes the file with
sigrok-cli (the SWD decoder on swclk and swdio, the JTAG decoder's bit
strings on tdi, tdo, tck and tms) and compares what came out with what the
demo did: its steps (open, initialisation, IDCODE, a word written and read
back, close) as the library carries them, transfer by transfer, with the
values the demo printed and those of the part as it is at power-on.
"""

import os
import re
import subprocess
import sys

# The part at power-on (outside/sim_target/README.md).
AP_IDR = 0x24770011
AP_BASE = 0xE00FF003
ROM_IDENTIFICATION = [(0xE00FFFFC, 0xB1), (0xE00FFFF8, 0x05), (0xE00FFFF4, 0x10), (0xE00FFFF0, 0x0D)]
DID0, DID1, DID0_ALT = 0x00030000, 0x00A10000, 0
DHCSR_AT_POWER_ON = 0x00030003
ROUTER_IDCODE, ROUTER_TYPE = 0x0B5C05A9, 0x00004C30

CTRL_STAT, SELECT, IDCODE, RDBUFF = 0x4, 0x8, 0x0, 0xC
CSW, TAR, DRW = 0x00, 0x04, 0x0C
WORD_ACCESS = 0x23000002
POWERED, READ_OK = 0xF0000000, 0x40


def demo_steps(demo, mode, vcd):
    """Runs the demo; the values it printed."""
    environment = dict(os.environ, FTD2XX_SIM_VCD=vcd)
    run = subprocess.run([demo, mode], env=environment, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        sys.exit("tetherlib_wire_demo %s failed (%d):\n%s%s" % (mode, run.returncode, run.stdout, run.stderr))
    values = {}
    for line in run.stdout.splitlines():
        words = line.split()
        if words[0] in ("idcode", "write", "read"):
            values[words[0]] = [int(word, 16) for word in words[1:]]
    return values


def library_operations(mode, values):
    """What the library does for the demo's steps, as debug-port and
    access-port operations: (operation, register or address, value)."""
    idcode = values["idcode"][0]
    address, word = values["write"]
    operations = []
    if mode == "swd":
        operations.append(("dp_read", IDCODE, idcode))  # the open's read
    else:
        operations.append(("router", 0, 0))
    operations += [("dp_write", CTRL_STAT, 0x50000000), ("dp_read", CTRL_STAT, POWERED), ("idcode", 0, idcode),
                   ("ap_read", 0xFC, AP_IDR), ("ap_read", 0xF8, AP_BASE)]
    operations += [("mem_read", rom, value) for rom, value in ROM_IDENTIFICATION]
    operations += [("mem_read", 0x400FE000, DID0), ("mem_read", 0x400FE800, DID0_ALT),
                   ("mem_read", 0x400FE004, DID1), ("mem_write", 0xE0002000, 3), ("mem_write", 0x400FE140, 8)]
    operations += [("idcode", 0, idcode), ("mem_write", address, word), ("mem_read", address, values["read"][1])]
    # The close: vector catches off, debugging off (the core, halted at
    # power-on, kept its halt request), the power requests withdrawn.
    operations += [("mem_write", 0xE000EDFC, 0x01000000), ("mem_read", 0xE000EDF0, DHCSR_AT_POWER_ON),
                   ("mem_write", 0xE000EDF0, 0xA05F0002), ("dp_read", CTRL_STAT, POWERED | READ_OK),
                   ("dp_write", CTRL_STAT, 0xA0000040)]
    return operations


# SWD: the decoder's names of the requests.
DP_READ_NAMES = {IDCODE: "IDCODE", CTRL_STAT: "R CTRL/STAT", SELECT: "RESEND", RDBUFF: "RDBUFF"}
DP_WRITE_NAMES = {0x0: "W ABORT", CTRL_STAT: "W CTRL/STAT", SELECT: "W SELECT"}


def expected_swd(operations):
    """The switch and the engine's open, then (request, ack, data) for each
    transfer. Access-port reads are posted: each answers the one before; a
    memory read takes its word from RDBUFF."""
    transfers = ["LINERESET", "JTAG->SWD", "LINERESET"] * 2
    posted = [0]

    def dp_read(register, value):
        transfers.append((DP_READ_NAMES[register], "OK", value))

    def dp_write(register, value):
        transfers.append((DP_WRITE_NAMES[register], "OK", value))

    def post(register, value):
        transfers.append(("R AP%x" % (register & 0xC), "OK", posted[0]))
        posted[0] = value

    def ap_read(register, value):
        post(register, value)
        transfers.append(("R AP%x" % (register & 0xC), "OK", value))

    def ap_write(register, value):
        transfers.append(("W AP%x" % (register & 0xC), "OK", value))

    for operation, target, value in operations:
        if operation == "dp_read":
            dp_read(target, value)
        elif operation == "dp_write":
            dp_write(target, value)
        elif operation == "idcode":
            dp_read(IDCODE, value)
        elif operation == "ap_read":
            dp_write(SELECT, target & 0xF0)
            ap_read(target, value)
        elif operation in ("mem_read", "mem_write"):
            dp_write(SELECT, 0)
            ap_write(TAR, target)
            ap_write(CSW, WORD_ACCESS)
            if operation == "mem_read":
                post(DRW, value)
                dp_read(RDBUFF, value)
            else:
                ap_write(DRW, value)
            dp_read(CTRL_STAT, POWERED | READ_OK)
    return transfers


def decoded_swd(lines):
    """The decoder's annotations as resets, switches and transfers; a
    parity error as a transfer of its own."""
    items = []
    for line in lines:
        text = line.split(": ", 1)[1]
        if text in ("LINERESET", "JTAG->SWD"):
            items.append(text)
        elif text in ("OK", "WAIT", "FAULT", "NOREPLY", "ERROR"):
            request = items.pop()
            items.append((request, text, None))
        elif text.startswith("0x"):
            request, ack, _ = items.pop()
            items.append((request, ack, int(text, 16)))
        elif re.fullmatch("[01]{2}", text):
            items.append(("parity error", text, None))
        else:
            items.append(text)
    return items


def access_scan(register, read, value):
    return (value << 3) | (((register >> 2) & 3) << 1) | (1 if read else 0)


def expected_jtag(operations):
    """(register, bits, TDI, TDO or None) for each scan; a 35-bit scan's TDO
    None stands for any data with the ack OK."""
    scans = []

    def instruction(code, bits=4):
        scans.append(("IR", bits, code, None))

    def data(bits, tdi, tdo=None):
        scans.append(("DR", bits, tdi, tdo))

    def request(register, read, value=0):
        data(35, access_scan(register, read, value))

    def result(value):
        # JTAG_Read: TDI low, the capture carries the ack OK and the data.
        data(35, 0, (value << 3) | 2)

    def dp_write(register, value):
        instruction(10)
        request(register, False, value)

    def dp_read(register, value):
        instruction(10)
        request(register, True)
        result(value)

    for operation, target, value in operations:
        if operation == "router":
            # IDCODE and type, CONNECT, the port selected; from then on the
            # router's 6-bit scans reach the debug TAP.
            for code, tdo in ((4, ROUTER_IDCODE), (5, ROUTER_TYPE)):
                instruction(code, 6)
                data(32, 0, tdo)
            instruction(7, 6)
            data(8, 0x89)
            instruction(2, 6)
            data(32, 0xA0002100)
            instruction(63, 6)
            instruction(2, 6)
            data(32, 0x82000007)
            instruction(63, 6)
        elif operation == "dp_read":
            dp_read(target, value)
        elif operation == "dp_write":
            dp_write(target, value)
        elif operation == "idcode":
            instruction(14)
            data(32, 0, value)
        elif operation == "ap_read":
            dp_write(SELECT, target & 0xF0)
            instruction(11)
            request(target, True)
            result(value)
        elif operation in ("mem_read", "mem_write"):
            dp_write(SELECT, 0)
            instruction(11)
            request(TAR, False, target)
            request(CSW, False, WORD_ACCESS)
            if operation == "mem_read":
                request(DRW, True)
                result(value)
            else:
                request(DRW, False, value)
            dp_read(CTRL_STAT, POWERED | READ_OK)
    return scans


def decoded_jtag(lines):
    """(register, bits, TDI, TDO) for each scan the decoder saw."""
    scans = []
    pattern = re.compile(r"(IR|DR) (TDI|TDO): ([01]*) \(0x[0-9a-f]+\), (\d+) bits")
    for line in lines:
        match = pattern.search(line)
        if match is None:
            continue
        register, pin, bits, count = match.group(1), match.group(2), match.group(3), int(match.group(4))
        value = int(bits, 2) if bits else 0
        if pin == "TDI":
            scans.append([register, count, value, None])
        else:
            scans[-1][3] = value
    return [tuple(scan) for scan in scans]


def jtag_matches(expected, decoded):
    register, bits, tdi, tdo = expected
    if decoded[:3] != (register, bits, tdi):
        return False
    if tdo is not None:
        return decoded[3] == tdo
    return bits != 35 or (decoded[3] & 7) == 2


def shown(item):
    """An item with its numbers in hexadecimal."""
    if isinstance(item, tuple):
        return "(" + ", ".join(shown(part) for part in item) + ")"
    return "0x%x" % item if isinstance(item, int) else repr(item)


def compare(what, expected, decoded, matches):
    for index, (want, got) in enumerate(zip(expected, decoded)):
        if not matches(want, got):
            context = "\n".join("  " + shown(item) for item in decoded[max(0, index - 3):index + 1])
            sys.exit("%s %d: expected %s, decoded %s; decoded up to it:\n%s"
                     % (what, index, shown(want), shown(got), context))
    if len(expected) != len(decoded):
        rest = (expected if len(expected) > len(decoded) else decoded)[min(len(expected), len(decoded)):]
        sys.exit("%s: %d expected, %d decoded; the rest: %s"
                 % (what, len(expected), len(decoded), ", ".join(shown(item) for item in rest)))


def main():
    demo, sigrok, mode, folder = sys.argv[1:5]
    vcd = os.path.join(folder, "tetherlib_wire_%s.vcd" % mode)
    values = demo_steps(demo, mode, vcd)
    if mode == "swd":
        decoder = ["-P", "swd:swclk=swclk:swdio=swdio", "-A", "swd"]
    else:
        decoder = ["-P", "jtag:tdi=tdi:tdo=tdo:tck=tck:tms=tms", "-A", "jtag=bitstring-tdi:bitstring-tdo"]
    run = subprocess.run([sigrok, "-I", "vcd", "-i", vcd] + decoder, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit("sigrok-cli failed (%d):\n%s" % (run.returncode, run.stderr))
    lines = [line for line in run.stdout.splitlines() if line.strip()]
    operations = library_operations(mode, values)
    if mode == "swd":
        compare("transfer", expected_swd(operations), decoded_swd(lines), lambda want, got: want == got)
    else:
        compare("scan", expected_jtag(operations), decoded_jtag(lines), jtag_matches)
    print("%s: %d annotations decoded as the demo did" % (mode, len(lines)))


if __name__ == "__main__":
    main()
