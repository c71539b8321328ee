"""Reads a mode-0 CSV file of the energy library with python3's csv module.

Prints the header's columns and each row's fields, joined by "|", after
checking that every field of a row is a number with four decimals; exits 1 at
the first field that is not.
"""
import csv
import re
import sys

FOUR_DECIMALS = re.compile(r"^-?\d+\.\d{4}$")


def main(path):
    with open(path, newline="") as stream:
        reader = csv.reader(stream)
        header = next(reader)
        print("header " + "|".join(header))
        count = 0
        for row in reader:
            if len(row) != len(header):
                print("row %d has %d fields" % (count + 1, len(row)), file=sys.stderr)
                return 1
            for field in row:
                if not FOUR_DECIMALS.match(field):
                    print("row %d: %r is no number with four decimals" % (count + 1, field), file=sys.stderr)
                    return 1
                float(field)
            print("row " + "|".join(row))
            count += 1
        print("rows %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
