#!/usr/bin/env python3
"""Expected clocks of the Fernhi tunable oscillator in device_clock_test.cpp.

The correction is computed in single precision: every operation's result is
rounded to float32 (struct's 'f' format), which for +, -, * and / on float32
operands gives the same value as float32 arithmetic. The frequency is the
nominal frequency divided by Q widened to double. Prints one line per case,
with the value to 17 significant digits.
"""
import struct


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def tuned(nominal_hz, k, fcal, n):
    k = f32(k)
    d = f32(8.0 * f32(1.0 + f32(k * f32(float(768 - fcal)))))
    q = f32(1.0 - f32(f32(k * f32(float(n))) / d))
    return nominal_hz / q


# Range 3 (12 MHz); the internal set K 0.0005, FCAL 700; the external set
# K 0.0004, FCAL 820; tuning values -4096 (0x1000) and +4095 (0x0FFF).
for name, k, fcal in (("internal", 0.0005, 700), ("external", 0.0004, 820)):
    for n in (-4096, 4095):
        print(f"{name} N={n}: {tuned(12e6, k, fcal, n):.17g}")
