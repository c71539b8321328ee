// The column table of the Arm sample-manager tests: it keeps the samples a
// read hands it, up to the room of that read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bin_fmtr.h"
#include "sample_record.h"

namespace ArmDecoderTesting {

// Keeps what FormatSamples hands it, up to the room of the current read.
class SampleCollector : public Qx::Kel::Trace::CBinFmtr {
public:
    void FormatUnitOutput(std::uint32_t, Qx::Kel::Trace::TracePosition*, const std::uint8_t*, std::uint32_t* consumed,
                          std::uint32_t*, bool* full) override
    {
        *consumed = 0;
        *full = true;
    }
    void FormatSamples(std::uint32_t count, const Qx::Kel::Trace::SampleRecord* records,
                       std::uint32_t* taken) override
    {
        const std::uint32_t free = room - static_cast<std::uint32_t>(samples.size());
        *taken = std::min(count, free);
        samples.insert(samples.end(), records, records + *taken);
    }
    void FormatSamplesBackward(std::uint32_t, std::uint32_t, const Qx::Kel::Trace::SampleRecord*,
                               std::uint32_t* taken) override
    {
        *taken = 0;
    }
    void GetPositionRange(Qx::Kel::Trace::TracePosition*, Qx::Kel::Trace::TracePosition*) override {}

    void NewRead(std::uint32_t roomForRead)
    {
        room = roomForRead;
        samples.clear();
    }

    std::uint32_t room = 0;
    std::vector<Qx::Kel::Trace::SampleRecord> samples;
};

}  // namespace ArmDecoderTesting
