"""Reads a measurement's CSV file with python3's csv module and checks it
against the load the simulated probe drew.

    energy_readback.py <csv> <supply mV> <load nA>

Prints "header" and the header's columns, then a line for each marker row
("marker OVERCURRENT (75mA)!!!"), "rows" with the count of sample rows and,
when the file has state columns, "pcs" with the program counters seen.
Checks every sample row: the voltage and the current within 1 % of the
supply and the load, the energy less the first row's within 1 % (and
0.01 uJ) of V x I x (t - t0), the digital-word columns 15 fields of numbers.
Exits 1 at the first row that fails, telling it on standard error.
"""
import csv
import re
import sys

ENERGY = ["Time(ms)", "Voltage(mV)", "Current(nA)", "Energy(uJ)"]
DIGITAL_WORD = ["PRCM", "OBSSIG0-3", "RF_CORE_STATE", "MCU_PD", "MCU_VD", "C3PO", "AUX_PO", "AUX", "AON",
                "INTERRUPT", "PC", "PC_ERR", "WARM_RESET", "SLEEP/DEEPSLEEP", "OBSSIG4-6"]
PC_STATE = ["PC", "State"]
PC_COLUMN = DIGITAL_WORD.index("PC")

# A row's fields, joined by commas, checked in one match.
FOUR_DECIMALS = re.compile(r"^-?\d+\.\d{4}(,-?\d+\.\d{4}){3}$")
DIGITAL_WORD_FIELDS = re.compile(r"^(\d+,){%d}0x[0-9a-f]+(,\d+){%d}$" % (PC_COLUMN, len(DIGITAL_WORD) - PC_COLUMN - 1))
HEXADECIMAL = re.compile(r"^0x[0-9a-f]+$")
MARKER = re.compile(r"^(OVERCURRENT|BAD DATA|HW TRIGGER OFF)")

TOLERANCE = 0.01
ENERGY_SLACK_UJ = 0.01
# uJ from mV x nA x ms.
UJ_PER_MV_NA_MS = 1e-9


class Failure(Exception):
    pass


def within(value, expected, slack=0.0):
    return abs(value - expected) <= TOLERANCE * abs(expected) + slack


def check_energy(fields, supply_mv, load_na, first):
    if not FOUR_DECIMALS.match(",".join(fields)):
        raise Failure("%r are not numbers with four decimals" % fields)
    time, voltage, current, energy = map(float, fields)
    if not within(voltage, supply_mv):
        raise Failure("voltage %s mV, the supply %s" % (voltage, supply_mv))
    if not within(current, load_na):
        raise Failure("current %s nA, the load %s" % (current, load_na))
    if first is None:
        return (time, energy)
    expected = supply_mv * load_na * (time - first[0]) * UJ_PER_MV_NA_MS
    if not within(energy - first[1], expected, ENERGY_SLACK_UJ):
        raise Failure("energy %s uJ since %s ms, V x I x t %s" % (energy - first[1], first[0], expected))
    return first


def check_digital_word(fields, pcs):
    if not DIGITAL_WORD_FIELDS.match(",".join(fields)):
        raise Failure("%r are not the %d numbers of a digital word" % (fields, len(DIGITAL_WORD)))
    pcs.add(fields[PC_COLUMN])


def check_pc_state(fields, pcs):
    if len(fields) != 2 or not HEXADECIMAL.match(fields[0]):
        raise Failure("program counter and state %r" % fields)
    pcs.add(fields[0])


def main(path, supply_mv, load_na):
    with open(path, newline="") as stream:
        reader = csv.reader(stream)
        header = next(reader)
        print("header " + ",".join(header))
        energy = header[:len(ENERGY)] == ENERGY
        state = header[len(ENERGY):] if energy else header
        if state not in ([], DIGITAL_WORD, PC_STATE):
            print("unknown header %r" % header, file=sys.stderr)
            return 1
        check_state = check_digital_word if state == DIGITAL_WORD else check_pc_state
        first = None
        pcs = set()
        rows = 0
        for number, row in enumerate(reader, start=2):
            try:
                if len(row) == len(ENERGY) + 1 and MARKER.match(row[-1]):
                    print("marker " + row[-1])
                    continue
                if len(row) != len(header):
                    raise Failure("%d fields, the header %d" % (len(row), len(header)))
                if energy:
                    first = check_energy(row[:len(ENERGY)], supply_mv, load_na, first)
                if state:
                    check_state(row[len(ENERGY):] if energy else row, pcs)
            except Failure as failure:
                print("line %d: %s" % (number, failure), file=sys.stderr)
                return 1
            rows += 1
        print("rows %d" % rows)
        if state:
            print("pcs " + " ".join(sorted(pcs)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3])))
