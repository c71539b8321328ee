// Turns the generic trace elements that OpenCSD emits into the sample
// records the column table takes, in one flat array reused from the front.
//
// The slot at the sample count is the pending slot: prepared, filled by the
// elements that precede an instruction (trace on, time stamp) and not yet a
// sample. Until the trace has ended, the last sample is held back as well,
// since an exception number, cycle count or time stamp that follows it may
// still belong to it; so the rows do not depend on where blocks end.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sample_record.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CProgramDataSourceCoffIF;

class OcsdSampleBuilder {
public:
    // The array grows in steps of this many samples.
    static constexpr std::size_t kGrowthStep = 131072;

    OcsdSampleBuilder();

    // The program image instructions are read from (not owned; may be null).
    void SetProgramSource(CProgramDataSourceCoffIF* programSource)
    {
        programSource_ = programSource;
        ForgetInstructionBytes();
    }
    // Program memory for OpenCSD and for instruction sizes: the bytes read,
    // 0 when there is no image, it fails or it throws; never more than asked.
    std::uint32_t ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer);

    // Applies one element; OCSD_RESP_FATAL_SYS_ERR when the array cannot
    // grow, OCSD_RESP_WAIT once the row target is ready, else OCSD_RESP_CONT.
    ocsd_datapath_resp_t OnTraceElement(const ocsd_generic_trace_elem& element);
    // The samples to make ready (the held-back one aside) before the element
    // callback asks OpenCSD to wait, so that the buffer stays near the size
    // of the read; unlimited until set.
    void SetRowTarget(std::uint64_t samples) { rowTarget_ = samples; }

    // Empties the buffer (pending slot included) and counts positions from 0.
    void Reset();
    void ClearRunningCount() { runningCount_ = 0; }
    // Instruction bytes are read from the image a window at a time and kept
    // until the next block of trace: the image is read afresh from there.
    void ForgetInstructionBytes() { windowBytes_ = 0; }

    // Samples that may be handed out: all once the trace has ended, else all
    // but the last.
    std::uint64_t Ready(bool traceEnded) const;
    const SampleRecord* NextReady() const { return &samples_[readIndex_]; }
    // Marks `count` ready samples handed out (or skipped); once none is left
    // to hand out, the samples kept back move to the front of the array.
    void Consume(std::uint64_t count, bool traceEnded);

    std::uint64_t SampleCount() const { return sampleCount_; }
    const SampleRecord& Sample(std::uint64_t index) const { return samples_[index]; }
    const SampleRecord& Pending() const { return samples_[sampleCount_]; }
    std::uint64_t RunningCount() const { return runningCount_; }
    std::uint32_t PositionCounter() const { return positionCounter_; }
    // The data source's position of the trace that follows.
    void SetPositionCounter(std::uint32_t position) { positionCounter_ = position; }
    std::size_t Capacity() const { return capacity_; }
    // The most samples the array may hold; growing beyond fails as a failed
    // allocation does (decoder error 5). Unlimited unless a test sets it.
    void SetCapacityLimit(std::uint64_t samples) { capacityLimit_ = samples; }

private:
    ocsd_datapath_resp_t Response() const;
    void AddInstructionRange(const ocsd_generic_trace_elem& element);
    // The bytes at an instruction address, as a program read of
    // kInstructionReadBytes there gives them (unread ones 0).
    void InstructionBytes(std::uint64_t address, std::uint8_t* bytes);
    void SetStatusField(SampleRecord& sample, std::size_t field, std::uint32_t value);
    SampleRecord* LastSample();
    void CommitPending();
    void PrepareSlot(std::uint64_t index);

    struct FreeStorage {
        void operator()(SampleRecord* storage) const { std::free(storage); }
    };

    CProgramDataSourceCoffIF* programSource_ = nullptr;
    // Slots are not zeroed when the array is made or grows: a slot is
    // prepared before it is filled and the column table reads only the
    // values a sample says it carries, so zeroing would only touch (and
    // fault in) megabytes of pages long before, or instead of, their use.
    std::unique_ptr<SampleRecord[], FreeStorage> samples_;
    std::size_t capacity_ = 0;
    std::uint64_t sampleCount_ = 0;
    std::uint64_t readIndex_ = 0;
    std::uint64_t runningCount_ = 0;
    std::uint32_t positionCounter_ = 0;
    std::uint64_t capacityLimit_ = UINT64_MAX;
    std::uint64_t rowTarget_ = UINT64_MAX;

    static constexpr std::uint32_t kWindowBytes = 256;
    std::array<std::uint8_t, kWindowBytes> window_{};
    std::uint64_t windowStart_ = 0;
    std::uint32_t windowBytes_ = 0;  // bytes of the window the image gave
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
