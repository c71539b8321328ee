// The rows a vector-DSP read is answered from: one sample per decoded
// execute packet, kept in an array used as a ring. Samples already handed
// out stay until the array runs full, so that going back within it costs no
// decoding; then they give their room to new samples (the array's front
// moves on to the first unread one, and the samples go on at the array's
// start once they reach its end), and only when that leaves too little room
// does the array grow. No sample is moved but when it grows: a block of
// trace fills most of the array, and moving its unread samples to the front
// each time cost the trace decode some 8% of its instructions.
//
// The array keeps a sample as a line of 64 bytes with the fields most rows
// carry; the wide fields few rows carry (the global time stamp, the data
// accesses' addresses and data, the streaming-engine event) lie in a second
// array beside it, whose entry is written and read only for a sample that
// carries one of them. A block of trace makes more samples than the cache
// holds: each is written to memory and read back once, so their size sets
// the pace as much as the work of building them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pipeline_records.h"

namespace q8x {

// A sample as the column table takes it packed: the fields most rows carry
// in a line of 64 bytes, a field whose presence bit is clear 0; and its wide
// fields, of which only those whose presence bit is set hold a value (the
// others may hold anything).
using PackedSample_t = Qx::Kel::Trace::PackedSampleRecord;
using SampleExtras_t = Qx::Kel::Trace::SampleWideValues;

// The presence bits of the fields SampleExtras_t holds.
constexpr uint32_t kSampleExtrasValues = Qx::Kel::Trace::kSampleWideValues;

// Room for samples after the last one: sample i of `count` is built in
// samples[i] and extras[i].
struct SampleRoom_t {
    PackedSample_t* samples = nullptr;
    SampleExtras_t* extras = nullptr;
    std::size_t count = 0;
};

// The sample's trace status word for a cycle record's status word: each
// status field of the record becomes the sample's field of the same meaning.
uint64_t RecodeStatus(uint64_t recordStatus);

// The sample of one execute packet (count at least 1): the fields of the
// first record, the data accesses of every record.
void BuildSample(const CycleRecord_t* records, std::size_t count, PackedSample_t& sample, SampleExtras_t& extras);
// A start- or end-of-trace mark: a sample of nothing but the trace status,
// at trace position (0, 0, 0). `markStatus` is a cycle record's status word.
void BuildMark(uint64_t markStatus, PackedSample_t& sample, SampleExtras_t& extras);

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
    // Room for up to `count` samples after the last (fewer where the room
    // would pass the array's end), for a writer that builds them there and
    // then counts in those it built (Commit); null when the array would
    // have to grow and cannot. The room stays the writer's, and the array
    // stays where it is, until the next Room, Append or Clear.
    SampleRoom_t Room(std::size_t count);
    // Whether Room(count) leaves every sample where it is, at its index.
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
    // The sample at `index`, whole.
    Sample_t At(uint64_t index) const;
    // As At(index).position.
    Qx::Kel::Trace::TracePosition Position(uint64_t index) const
    {
        const PackedSample_t& sample = Packed(index);
        Qx::Kel::Trace::TracePosition position;
        position.sampleNumber = sample.sampleNumber;
        position.sampleOffset = sample.sampleOffset;
        return position;
    }
    // The sample at `index` packed, and its wide fields; the samples after
    // it follow it in memory, and so do their wide fields, as far as
    // InOneRun tells.
    const PackedSample_t& Packed(uint64_t index) const { return Samples()[SlotOf(index)]; }
    const SampleExtras_t& Wide(uint64_t index) const { return Extras()[SlotOf(index)]; }
    // How many of the `count` samples from `index` on follow it in memory:
    // all but those past the array's end.
    uint64_t InOneRun(uint64_t index, uint64_t count) const
    {
        const uint64_t toEnd = capacity_ - SlotOf(index);
        return count < toEnd ? count : toEnd;
    }

private:
    // The slot of the sample at `index` (below the capacity).
    uint64_t SlotOf(uint64_t index) const
    {
        const uint64_t slot = frontSlot_ + index;
        return slot < capacity_ ? slot : slot - capacity_;
    }
    // Room for `count` more samples at the end; false when the array would
    // have to grow and cannot.
    bool MakeRoom(std::size_t count);

    // Room left unwritten: a sample is built (BuildSample, BuildMark) before
    // it is counted in, and its extras only when it carries them, so that an
    // array made or grown writes none of its room (an array of the structs
    // would clear the whole of it first, and pages of extras never written
    // stay unused). A sample's slot starts a cache line, so that the trace
    // decode's thread writing a sample and the host's reading the one before
    // it touch one line each (an allocation this large comes 16 bytes past a
    // page's start, and a 64-byte sample there lies across two lines).
    struct SampleSlot {
        alignas(64) unsigned char bytes[sizeof(PackedSample_t)];
    };
    struct ExtrasSlot {
        alignas(SampleExtras_t) unsigned char bytes[sizeof(SampleExtras_t)];
    };
    PackedSample_t* Samples() const { return reinterpret_cast<PackedSample_t*>(samples_.get()); }
    SampleExtras_t* Extras() const { return reinterpret_cast<SampleExtras_t*>(extras_.get()); }
    // Copies `count` samples from `from` on, with the extras they carry, to
    // `to` on in the same or other arrays.
    static void MoveSamples(const PackedSample_t* fromSamples, const SampleExtras_t* fromExtras, std::size_t count,
                            PackedSample_t* toSamples, SampleExtras_t* toExtras);

    std::unique_ptr<SampleSlot[]> samples_;
    std::unique_ptr<ExtrasSlot[]> extras_;
    uint64_t capacity_ = 0;
    // The slot of the sample at index 0, the oldest one kept.
    uint64_t frontSlot_ = 0;
    uint64_t readIndex_ = 0;
    uint64_t count_ = 0;
};

}  // namespace q8x
