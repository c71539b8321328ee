// The closed loop of a deskew on the probe model: capture, align by data,
// take the delays into the line calibration, write it, capture again; the
// data lines' transitions then lie within a sample of each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "front_end_fixture.h"

namespace CaptureTesting {

// The samples at which a line changes, from first up to last.
inline std::vector<uint32_t> Transitions(const uint16_t* words, uint32_t first, uint32_t last)
{
    std::vector<uint32_t> at;
    for (uint32_t sample = first + 1; sample < last; ++sample) {
        if ((words[sample / 16] >> (sample % 16) & 1) != (words[(sample - 1) / 16] >> ((sample - 1) % 16) & 1)) {
            at.push_back(sample);
        }
    }
    return at;
}

// Whether every transition of each data line has one of line 1 within a
// sample, away from the capture's ends.
inline bool DataLinesAligned(ChannelUnderTest& channel)
{
    const std::vector<uint32_t> reference = Transitions(channel.lineSampleBuffer(1), 64, 8128);
    if (reference.empty()) {
        return false;
    }
    for (uint32_t line = 2; line < channel.lines; ++line) {
        for (uint32_t at : Transitions(channel.lineSampleBuffer(line), 64, 8128)) {
            const auto near = std::lower_bound(reference.begin(), reference.end(), at - 1);
            if (near == reference.end() || *near > at + 1) {
                return false;
            }
        }
    }
    return true;
}

// On an open channel of the model at 100 MHz whose data lines are skewed.
inline void DeskewByDataAndCapture(ChannelUnderTest& channel)
{
    channel.applyFrequencyChange(100e6);
    QX_KEL::RIVO::CLIENT::Cal cal = channel.cal;
    channel.setupPins(cal);
    channel.manualCal(cal);
    channel.captureOvs();
    EXPECT_FALSE(DataLinesAligned(channel));
    channel.align(channel.metrics, 1);
    channel.getCalFromMetrics(channel.metrics, cal);
    channel.writeCal(cal);
    channel.captureOvs();
    EXPECT_TRUE(DataLinesAligned(channel));
}

}  // namespace CaptureTesting
