#!/usr/bin/env python3
"""Writes the trace data files the engine's file tests refuse or accept.

Each file holds the engine's header section "TraceQX" of vell2/Armv8a_0 and,
where it matters, the service's use-case section "QXWebScope", built from the
layouts the engine reads: little-endian 32-bit words, texts as a word length
and their bytes, sections as size (the whole section), version, name length,
name and data after the file identifier "TDF2".

Usage: make_tdf_fixtures.py <folder>
"""
import struct
import sys
from pathlib import Path


def word(value):
    return struct.pack("<I", value)


def text(value):
    data = value.encode() if isinstance(value, str) else value
    return word(len(data)) + data


def section(name, version, data):
    tail = word(version) + text(name) + data
    return word(4 + len(tail)) + tail


def header_data(receiver="ETB", cpu="vell2/Armv8a_0", program="", source="", clock=50e6, lists=0):
    data = text(receiver) + text(cpu)
    data += b"".join(word(value) for value in (810, 0, 2, 1, 3, 4, 5))
    data += text(program) + word(0) + text(source)
    # Each of the four lists with `lists` entries, in the layouts the
    # reader skips.
    data += word(lists)
    for _ in range(lists):
        data += text("symbol") + word(1) + word(2) + word(2) + word(10) + text("a") + word(11) + text("bb")
    data += word(lists)
    for _ in range(lists):
        data += word(1) + word(2) + word(3)
    data += word(lists)
    for _ in range(lists):
        data += word(7) + word(1) + b"".join(word(v) for v in (1, 2, 3, 4, 5)) + text("x") + text("yy") + text("")
    data += word(lists)
    for _ in range(lists):
        data += b"\x5a" * 16 + text("sixteen")
    return data + struct.pack("<d", clock)


def use_cases(device_id, core_type, core_name, cases, count=None):
    data = word(device_id) + text(core_type) + text(core_name)
    data += word(len(cases) if count is None else count)
    return data + b"".join(text(case) for case in cases)


def tdf2(*sections):
    return b"TDF2" + b"".join(sections)


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    good = section("TraceQX", 20, header_data())
    fixtures = {
        # Accepted: the extension in any case, and lists that are skipped.
        "upper.TDF": tdf2(good),
        "lists.tdf": tdf2(section("TraceQX", 20, header_data(lists=2, clock=125e6))),
        # Refused by name.
        "tdf": tdf2(good),
        "a.tdfx": tdf2(good),
        # Refused by version.
        "version19.tdf": tdf2(section("TraceQX", 19, header_data())),
        "version21.tdf": tdf2(section("TraceQX", 21, header_data())),
        # Refused by component name.
        "TraceQ.tdf": tdf2(section("TraceQ", 20, header_data())),
        "TraceQXY.tdf": tdf2(section("TraceQXY", 20, header_data())),
        # A receiver name of 10240 bytes ends the read.
        "long_text.tdf": tdf2(section("TraceQX", 20, header_data(receiver="r" * 10240))),
        # The header cut short in its CPU words.
        "short.tdf": tdf2(section("TraceQX", 20, header_data()))[:60],
        # The older single-header layout: header size, version, signature,
        # component name, the fields.
        "older.tdf": (lambda tail: word(4 + len(tail)) + tail)(
            word(20) + text("TraceDataFile") + text("TraceQX") + header_data()),
        # Use-case sections: a whole one, and one whose count runs past its
        # data.
        "use_cases.tdf": tdf2(good, section("QXWebScope", 1,
                                            use_cases(7, "Armv8a", "vell2/Armv8a_0", ["Program Flow"]))),
        "use_case_count_past.tdf": tdf2(good, section("QXWebScope", 1,
                                                      use_cases(7, "Armv8a", "vell2/Armv8a_0", ["Program Flow"],
                                                                count=3))),
        "use_case_length_past.tdf": tdf2(good, section("QXWebScope", 1, word(7) + word(500) + b"Armv8a")),
    }
    for name, data in fixtures.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1])
