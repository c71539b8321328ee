#!/usr/bin/env python3
"""Writes pulse_stream_48k.bin: the pulse stream that pyll_access's generator
gives for device kind 2 at 48000 Hz over 40 ms, a program counter and state
record every 20 ticks cycling through 0x1f0/1 and 0x2000/3, and pauses at 10
and 30 ms. Written from the record format, apart from the stand-in's code, so
that the stream tests compare the two.

    /usr/bin/python3 make_pulse_stream.py
"""
import os
import struct

FREQUENCY = 48000
LENGTH_MS = 40
PC_TICKS = 20
PC_STATES = [(0x1F0, 1), (0x2000, 3)]
PAUSE_AT_MS = [10, 30]


def pulse_stream():
    out = bytearray([0x22]) + struct.pack("<H", FREQUENCY)  # configuration
    pause_ticks = [ms * FREQUENCY // 1000 for ms in PAUSE_AT_MS]
    records = 0
    for tick in range(LENGTH_MS * FREQUENCY // 1000):
        time = tick % 256
        if tick and time == 0:
            out.append(0x40)  # heartbeat
        if tick % PC_TICKS == 0:
            pc, state = PC_STATES[records % len(PC_STATES)]
            records += 1
            out += bytes([0x65, time]) + struct.pack("<IB", pc, state)
        for pause in pause_ticks:
            if pause == tick:
                out += bytes([0xA0, time])
    return bytes(out)


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pulse_stream_48k.bin")
    with open(path, "wb") as file:
        file.write(pulse_stream())
