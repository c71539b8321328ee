// A sync page: the events of the vector-DSP trace's three streams (PC with
// its branch decisions, memory reference, timing) between each stream's
// sync point with the page's id and its next one, or a marker page of the
// stream (start, end of a data page, end). The synchroniser fills pages and
// hands them to the trace decode, which reads them through the page
// operations below.
//
// A page owns its starting syncs and its events. Its ending syncs are the
// starting syncs of the following page, which is always handed on (and
// freed) after it, so a page only borrows them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "trace_events.h"

namespace q8x {

// Sync ids run 1 to 255 and wrap; 0 is no page id.
uint8_t NextSyncId(uint8_t id);
uint8_t PreviousSyncId(uint8_t id);
// Whether id `a` lies ahead of id `b` within the sync-id window of 126.
bool SyncIdAhead(uint8_t a, uint8_t b);

class SyncPage_t {
public:
    enum Kind : int32_t { StartOfTrace = 1, SyncPage = 3, EndOfDataPage = 4, EndOfTrace = 5 };

    // Bits of streamFlags.
    static constexpr uint8_t kPcStreamOn = 1u << 0;
    static constexpr uint8_t kTimingStreamOn = 1u << 1;
    static constexpr uint8_t kDataStreamPresent = 1u << 2;

    SyncPage_t(int32_t kind, uint64_t pagePosition, uint64_t bitOffset, uint8_t syncId)
        : kind(kind), pagePosition(pagePosition), bitOffset(bitOffset), syncId(syncId)
    {
    }
    SyncPage_t(const SyncPage_t&) = delete;
    SyncPage_t& operator=(const SyncPage_t&) = delete;
    virtual ~SyncPage_t() = default;

    // Makes the page what a new page of this kind, position and id is: its
    // syncs and events are freed, its lists keep their room, so that a page
    // handed back (PipelineQueue_t::Recycle) serves again without
    // allocating.
    void Renew(int32_t newKind, uint64_t newPagePosition, uint64_t newBitOffset, uint8_t newSyncId);

    // 0 when every sync point the page needs is there and every load or
    // store command holds its data; 1 when a PC sync is missing (or a
    // timing sync while the timing stream is on, or a memory-reference
    // sync while the data stream is present); 2 when a command waits for
    // its data.
    uint32_t Status() const;
    // Drops the padding above the last timing and branch decisions as the
    // ending PC sync tells (its VTM and VBR), then moves every read
    // position back to the first event.
    void Finalize();

    // ---- Reading, for the trace decode --------------------------------------
    // The event at a list's read position, or null at its end. Inline: the
    // walk asks for them several times a packet.
    PcEvent_t* CurrentPcEvent() const { return At(pcEvents, pcPosition); }
    BranchEvent_t* CurrentBranchEvent() const { return At(branchEvents, branchPosition); }
    MemRefEvent_t* CurrentMemRefEvent() const { return At(memRefEvents, memRefPosition); }
    TimingEvent_t* CurrentTimingEvent() const { return At(timingEvents, timingPosition); }
    // Move a read position on by one while it is inside its list.
    void AdvancePc() { pcPosition += pcPosition < pcEvents.size() ? 1 : 0; }
    void AdvanceBranch() { branchPosition += branchPosition < branchEvents.size() ? 1 : 0; }
    void AdvanceMemRef() { memRefPosition += memRefPosition < memRefEvents.size() ? 1 : 0; }
    void AdvanceTiming() { timingPosition += timingPosition < timingEvents.size() ? 1 : 0; }
    void RewindMemRef() { memRefPosition = 0; }

    // The bit at the read position of the branch, timing or memory-reference
    // stream. Throws decode_error_t when there is none: no event (5, 7, 29),
    // a gap (16, 14, 15), an event without bits (34), or an event used up.
    // The branch stream's are inline for an event of branch bits: the walk
    // asks for them at every branch.
    uint32_t CurrentBranchBit() const
    {
        if (const BranchEventBits_t* bits = EventAs<BranchEventBits_t>(CurrentBranchEvent())) {
            return bits->CurrentBit();
        }
        return CurrentBranchBitOfOther();
    }
    // Whether CurrentBranchBit gives a bit rather than throwing.
    bool HasBranchBit() const
    {
        const BranchEvent_t* event = CurrentBranchEvent();
        if (const BranchEventBits_t* bits = EventAs<BranchEventBits_t>(event)) {
            return bits->BitsLeft() > 0;
        }
        return event != nullptr && event->type == kEventBranchBits && event->BitsLeft() > 0;
    }
    uint32_t CurrentTimingBit() const;
    uint32_t CurrentDataBit() const;
    // Move past the bit at the read position; nothing when the current event
    // carries no bits.
    void ConsumeBranchBit()
    {
        if (BranchEventBits_t* bits = EventAs<BranchEventBits_t>(CurrentBranchEvent())) {
            TakeBitOf(*bits);
            return;
        }
        ConsumeBranchBitOfOther();
    }
    void ConsumeTimingBit();
    void ConsumeDataBit();
    // The bit at the read position of `bits`, the current branch event, and
    // past it, and past the event once its bits are used up.
    uint32_t TakeBitOf(BranchEventBits_t& bits)
    {
        const uint32_t bit = bits.CurrentBit();
        bits.NextBit();
        if (bits.BitsLeft() == 0) {
            AdvanceBranch();
        }
        return bit;
    }
    // CurrentBranchBit, then ConsumeBranchBit: the walk's way, one look at
    // the event for both.
    uint32_t TakeBranchBit()
    {
        if (BranchEventBits_t* bits = EventAs<BranchEventBits_t>(CurrentBranchEvent())) {
            return TakeBitOf(*bits);
        }
        const uint32_t bit = CurrentBranchBitOfOther();
        ConsumeBranchBitOfOther();
        return bit;
    }

    // Moves this page's events of one stream to the end of `to`'s lists
    // (the PC stream's: PC and branch events); this page's lists of that
    // stream are left empty, their read positions at 0.
    void MovePcEventsTo(SyncPage_t& to);
    void MoveTimingEventsTo(SyncPage_t& to);
    void MoveMemRefEventsTo(SyncPage_t& to);
    // Frees this page's events of one stream.
    void ReleasePcEvents();
    void ReleaseTimingEvents();
    void ReleaseMemRefEvents();

    // Makes `sync` the page's starting sync of its stream. A starting sync
    // that it replaces stays with the page until the page is freed: the page
    // before may still borrow it as its ending sync.
    void SetStartingSync(std::unique_ptr<PcEventSync_t> sync);
    void SetStartingSync(std::unique_ptr<TimingEventSync_t> sync);
    void SetStartingSync(std::unique_ptr<MemRefEventSync_t> sync);

    int32_t kind;
    uint64_t pagePosition;  // of the event that opened the page
    uint64_t bitOffset;
    uint8_t syncId;  // 1-255; 255 on marker pages; 0 on the synchroniser's pending page

    std::unique_ptr<PcEventSync_t> startPcSync;
    PcEventSync_t* endPcSync = nullptr;
    std::unique_ptr<MemRefEventSync_t> startMemRefSync;
    MemRefEventSync_t* endMemRefSync = nullptr;
    std::unique_ptr<TimingEventSync_t> startTimingSync;
    TimingEventSync_t* endTimingSync = nullptr;

    std::vector<std::unique_ptr<PcEvent_t>> pcEvents;
    std::vector<std::unique_ptr<BranchEvent_t>> branchEvents;
    std::vector<std::unique_ptr<MemRefEvent_t>> memRefEvents;
    std::vector<std::unique_ptr<TimingEvent_t>> timingEvents;

    uint64_t pcPosition = 0;
    uint64_t memRefPosition = 0;
    uint64_t timingPosition = 0;
    uint64_t branchPosition = 0;

    uint8_t streamFlags = 0;

private:
    // CurrentBranchBit and ConsumeBranchBit for an event other than one of
    // branch bits.
    uint32_t CurrentBranchBitOfOther() const;
    void ConsumeBranchBitOfOther();

    template <typename Event>
    static Event* At(const std::vector<std::unique_ptr<Event>>& events, uint64_t position)
    {
        return position < events.size() ? events[position].get() : nullptr;
    }

    std::vector<std::unique_ptr<TraceEvent_t>> replacedSyncs_;
};

}  // namespace q8x
