// The rows a vector-DSP read is answered from: one sample per decoded
// execute packet, kept in one contiguous array. Samples already handed out
// stay until the array runs full, so that going back within it costs no
// decoding; then the unread tail moves to the front, and only when that
// leaves too little room does the array grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pipeline_records.h"

namespace q8x {

// The sample's trace status word for a cycle record's status word: each
// status field of the record becomes the sample's field of the same meaning.
uint64_t RecodeStatus(uint64_t recordStatus);

// The sample of one execute packet (count at least 1): the fields of the
// first record, the data accesses of every record.
void BuildSample(const CycleRecord_t* records, std::size_t count, Sample_t& sample);
// A start- or end-of-trace mark: a sample of nothing but the trace status,
// at trace position (0, 0, 0). `markStatus` is a cycle record's status word.
void BuildMark(uint64_t markStatus, Sample_t& sample);

class SampleArray_t {
public:
    static constexpr uint64_t kCapacityStep = 0x20000;

    // Room for kCapacityStep samples; std::bad_alloc when there is none.
    SampleArray_t();

    // Appends one sample built from the records of one execute packet
    // (count at least 1). False, and the sample dropped, when the array
    // would have to grow and cannot.
    bool Append(const CycleRecord_t* records, std::size_t count);
    // Appends a start- or end-of-trace mark: a sample of nothing but the
    // trace status, at trace position (0, 0, 0). `markStatus` is a cycle
    // record's status word.
    bool AppendMark(uint64_t markStatus);
    // Room for `count` samples after the last, for a writer that builds
    // them there and then counts in those it built (Commit); null when the
    // array would have to grow and cannot. The room stays the writer's, and
    // the array stays where it is, until the next Room, Append or Clear.
    Sample_t* Room(std::size_t count);
    // Whether Room(count) leaves every sample where it is.
    bool HasRoomInPlace(std::size_t count) const { return count_ + count < capacity_; }
    void Commit(std::size_t count) { count_ += count; }
    // Read index and count back to 0; the room stays.
    void Clear();

    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }
    uint64_t ReadIndex() const { return readIndex_; }
    uint64_t Unread() const { return count_ - readIndex_; }
    void SetReadIndex(uint64_t index) { readIndex_ = index; }
    // Moves the read index on by `count` samples (at most the unread ones).
    void Advance(uint64_t count) { readIndex_ += count < Unread() ? count : Unread(); }
    const Sample_t& At(uint64_t index) const { return Samples()[index]; }

private:
    // Room for `count` more samples at the end; false when the array would
    // have to grow and cannot.
    bool MakeRoom(std::size_t count);

    // Room for a sample, left unwritten: a sample is built whole
    // (BuildSample, BuildMark) before it is counted in, so that an array
    // made or grown writes none of its room (an array of Sample_t would
    // clear the whole of it first).
    struct Slot {
        alignas(Sample_t) unsigned char bytes[sizeof(Sample_t)];
    };
    Sample_t* Samples() const { return reinterpret_cast<Sample_t*>(slots_.get()); }

    std::unique_ptr<Slot[]> slots_;
    uint64_t capacity_ = 0;
    uint64_t readIndex_ = 0;
    uint64_t count_ = 0;
};

}  // namespace q8x
