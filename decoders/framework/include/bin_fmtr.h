// The column table as its sample manager sees it: decoded output goes into
// the rows of the current read, which the decoder bound before it asked the
// sample manager for rows.
#pragma once

#include <cstdint>

#include "sample_record.h"
#include "trace_position.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CBinFmtr {
public:
    // 0: parses the output record stream of the decoder routers into rows.
    // bytesToBufferEnd is the number of bytes from `stream` to the end of
    // the producer's output buffer: the parse never reads beyond it (the
    // system-trace sample manager passes its output size minus its read
    // offset). `position` holds the sample number and sample offset of the
    // next row and moves on with the stream. *consumed = bytes parsed;
    // *rowsDone counts up by each row completed; *full tells whether the
    // read's rows are all filled. A value or text that runs past the bound
    // raises decoder error 22.
    virtual void FormatUnitOutput(std::uint32_t bytesToBufferEnd, TracePosition* position,
                                  const std::uint8_t* stream, std::uint32_t* consumed, std::uint32_t* rowsDone,
                                  bool* full) = 0;
    // 1: fills the next rows of the read from samples (fixed catalogue);
    // *taken = how many, at most the rows still free.
    virtual void FormatSamples(std::uint32_t count, const SampleRecord* samples, std::uint32_t* taken) = 0;
    // 2: as FormatSamples from startRow on, for a read filled from its end:
    // the rows from startRow to the last one are the read's rows.
    virtual void FormatSamplesBackward(std::uint32_t startRow, std::uint32_t count, const SampleRecord* samples,
                                       std::uint32_t* taken) = 0;
    // 3: the positions of the first and the last filled row of the read.
    virtual void GetPositionRange(TracePosition* first, TracePosition* last) = 0;
    // 4: fills the next rows of the read from the rows of instruction runs,
    // in order, as FormatSamples would from the samples they stand for;
    // *taken = the rows filled. This form hands FormatSamples each row's
    // sample; the column table writes the rows straight from the runs.
    virtual void FormatInstructionRuns(std::uint32_t runCount, const InstructionRun* runs, std::uint32_t* taken)
    {
        *taken = 0;
        for (const InstructionRun* run = runs; run != runs + runCount; ++run) {
            std::uint64_t address = run->address;
            for (std::uint32_t row = 0; row < run->count; address += run->sizes[row], ++row) {
                const SampleRecord sample =
                    InstructionRunSample(*run, row, run->addresses != nullptr ? run->addresses[row] : address);
                std::uint32_t filled = 0;
                FormatSamples(1, &sample, &filled);
                if (filled == 0) return;
                ++*taken;
            }
        }
    }
    // 5: as FormatSamples from packed samples, samples[i] with wide[i]. This
    // form hands FormatSamples each sample whole; the column table writes
    // the rows straight from the packed lines.
    virtual void FormatPackedSamples(std::uint32_t count, const PackedSampleRecord* samples,
                                     const SampleWideValues* wide, std::uint32_t* taken)
    {
        *taken = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const SampleRecord sample = UnpackedSample(samples[i], wide[i]);
            std::uint32_t filled = 0;
            FormatSamples(1, &sample, &filled);
            if (filled == 0) return;
            ++*taken;
        }
    }

protected:
    ~CBinFmtr() = default;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
