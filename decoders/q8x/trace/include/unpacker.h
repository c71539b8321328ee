// The first stage of the vector-DSP decoding pipeline: takes trace pages
// from its page queue, finds the 10-bit grid of the stream from its
// alignment sequence, cuts the bits into opcodes (least significant bit
// first) and hands each one, with the page and bit offset of its first bit,
// to the opcode queue (in batches), together with markers of where the trace starts,
// breaks, ends a page and ends. Runs on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"

namespace q8x {

class Unpacker_t {
public:
    // Bytes kept at most while no alignment sequence has been seen; the
    // oldest are dropped beyond it and never cut.
    static constexpr std::size_t kHuntingByteLimit = 65536;

    // The sync frequency the trace was recorded with, when the
    // configuration gives none.
    static constexpr uint64_t kDefaultSyncFrequency = 1024;

    // Borrows both queues. A null queue throws std::runtime_error. The sync
    // frequency is kept; cutting does not depend on it.
    Unpacker_t(PipelineQueue_t<TracePage_t>* pages, PipelineQueue_t<OpcodeRecord_t>* opcodes,
               uint64_t syncFrequency = kDefaultSyncFrequency);
    // Stops a run in progress with an End page of its own and waits for it.
    ~Unpacker_t();

    Unpacker_t(const Unpacker_t&) = delete;
    Unpacker_t& operator=(const Unpacker_t&) = delete;

    // Starts a run, which lasts until an End page has been handled; waits
    // for the previous run to end first. Each run begins afresh: no bits
    // kept, and no opcode cut before the first alignment sequence. Without
    // `hunt`, the grid starts at bit 0 of the run's first byte instead.
    void Start(bool hunt);

    uint64_t SyncFrequency() const { return syncFrequency_; }

private:
    struct ByteEntry {
        uint64_t pagePosition;
        uint64_t bitOffset;  // of the byte's bit 0 within its page
        uint8_t byte;
    };

    void Run();
    void TakePage(const TracePage_t& page);
    void TakeByte(uint64_t pagePosition, uint8_t byte, uint64_t bitOffset);
    // The `count` bytes from `bytes` on, as TakeByte takes them one by one,
    // once the grid is found.
    void CutBytes(uint64_t pagePosition, const uint8_t* bytes, uint64_t count, uint64_t bitOffset);
    // The pattern ended at bit `bitInByte` of the byte just kept.
    void PatternFound(uint32_t bitInByte);
    void CutOpcodes();
    void PushRecord(uint32_t kind, uint64_t pagePosition, uint64_t bitOffset = 0, uint16_t opcode = 0);

    std::size_t ByteCount() const { return bytes_.size() - head_; }
    const ByteEntry& Byte(std::size_t index) const { return bytes_[head_ + index]; }
    void DropFirstByte();

    PipelineQueue_t<TracePage_t>* pages_;
    PipelineQueue_t<OpcodeRecord_t>* opcodes_;
    PipelineBatch_t<OpcodeRecord_t> output_;
    const uint64_t syncFrequency_;
    uint64_t matchState_ = 0;  // bits of the alignment pattern matched, 0-30
    bool hunting_ = true;
    uint64_t gridStart_ = 0;  // bit index, from bit 0 of the first byte kept, where the next opcode begins
    // The bytes not yet cut: bytes_[head_] onwards, so that dropping the
    // first byte moves nothing.
    std::vector<ByteEntry> bytes_;
    std::size_t head_ = 0;
    std::thread thread_;
};

}  // namespace q8x
