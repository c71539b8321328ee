// The sync page: the sync-id ring, the page's status and finalizing, and the
// page operations through which the trace decode reads it.
#include "sync_page.h"

#include <iterator>

#include "decode_error.h"

namespace q8x {

namespace {

constexpr uint8_t kHighestSyncId = 255;
constexpr int kSyncIdWindow = 126;

template <typename Event>
void MoveEvents(std::vector<std::unique_ptr<Event>>& from, uint64_t& fromPosition,
                std::vector<std::unique_ptr<Event>>& to)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
    fromPosition = 0;
}

template <typename Event>
void ReleaseEvents(std::vector<std::unique_ptr<Event>>& events, uint64_t& position)
{
    events.clear();
    position = 0;
}

bool HasUnattachedCommand(const std::vector<std::unique_ptr<MemRefEvent_t>>& events)
{
    for (const std::unique_ptr<MemRefEvent_t>& event : events) {
        const auto* command = dynamic_cast<const MemRefEventCommand_t*>(event.get());
        if (command != nullptr && command->dataAttached == 0) {
            return true;
        }
    }
    return false;
}

// Which events of a stream carry bits, and what asking for a bit gives
// where there is none.
struct BitStream {
    decode_error_t noEvent;
    uint8_t gapType;
    decode_error_t gap;
    uint8_t bitTypes[2];

    bool Carries(uint8_t type) const { return type == bitTypes[0] || type == bitTypes[1]; }
};

constexpr BitStream kBranchBits{decode_error_t::MissingBranchBits, kEventPcGap, decode_error_t::PcGap,
                                {kEventBranchBits, kEventBranchBits}};
constexpr BitStream kTimingBits{decode_error_t::MissingTimingBits, kEventTimingGap, decode_error_t::TimingGap,
                                {kEventTimingBits, kEventTimingCompressed}};
constexpr BitStream kDataBits{decode_error_t::MissingEventData, kEventMemRefGap, decode_error_t::MemoryReferenceGap,
                              {kEventDelivery, kEventCommand}};

template <typename Event>
uint32_t CurrentBitOf(const Event* event, const BitStream& stream)
{
    if (event == nullptr) {
        throw stream.noEvent;
    }
    if (event->type == stream.gapType) {
        throw stream.gap;
    }
    if (!stream.Carries(event->type)) {
        throw decode_error_t::BadInternalEvent;
    }
    return event->CurrentBit();
}

// Steps past the current bit; true when the event's bits are used up.
template <typename Event>
bool ConsumeBitOf(Event* event, const BitStream& stream)
{
    if (event == nullptr || !stream.Carries(event->type)) {
        return false;
    }
    event->NextBit();
    return event->BitsLeft() == 0;
}

template <typename Sync>
void ReplaceStartingSync(std::unique_ptr<Sync>& start, std::unique_ptr<Sync> sync,
                         std::vector<std::unique_ptr<TraceEvent_t>>& replaced)
{
    if (start != nullptr) {
        replaced.push_back(std::move(start));
    }
    start = std::move(sync);
}

}  // namespace

uint8_t NextSyncId(uint8_t id)
{
    return id >= kHighestSyncId ? 1 : static_cast<uint8_t>(id + 1);
}

uint8_t PreviousSyncId(uint8_t id)
{
    return id <= 1 ? kHighestSyncId : static_cast<uint8_t>(id - 1);
}

bool SyncIdAhead(uint8_t a, uint8_t b)
{
    return (b < a && a - b < kSyncIdWindow) || (b > a && b - a > kSyncIdWindow);
}

uint32_t SyncPage_t::Status() const
{
    if (startPcSync == nullptr || endPcSync == nullptr) {
        return 1;
    }
    if ((streamFlags & kTimingStreamOn) != 0 && (startTimingSync == nullptr || endTimingSync == nullptr)) {
        return 1;
    }
    if ((streamFlags & kDataStreamPresent) == 0) {
        return 0;
    }
    if (startMemRefSync == nullptr || endMemRefSync == nullptr) {
        return 1;
    }
    return HasUnattachedCommand(memRefEvents) ? 2 : 0;
}

void SyncPage_t::Finalize()
{
    if (endPcSync != nullptr) {
        if (!timingEvents.empty()) {
            timingEvents.back()->TrimPadding(endPcSync->vtm & 1);
        }
        if (!branchEvents.empty()) {
            branchEvents.back()->TrimPadding(endPcSync->vbr & 1);
        }
    }
    pcPosition = 0;
    memRefPosition = 0;
    timingPosition = 0;
    branchPosition = 0;
}

void SyncPage_t::Renew(int32_t newKind, uint64_t newPagePosition, uint64_t newBitOffset, uint8_t newSyncId)
{
    kind = newKind;
    pagePosition = newPagePosition;
    bitOffset = newBitOffset;
    syncId = newSyncId;
    startPcSync.reset();
    endPcSync = nullptr;
    startMemRefSync.reset();
    endMemRefSync = nullptr;
    startTimingSync.reset();
    endTimingSync = nullptr;
    pcEvents.clear();
    branchEvents.clear();
    memRefEvents.clear();
    timingEvents.clear();
    pcPosition = 0;
    memRefPosition = 0;
    timingPosition = 0;
    branchPosition = 0;
    streamFlags = 0;
    replacedSyncs_.clear();
}

uint32_t SyncPage_t::CurrentBranchBitOfOther() const
{
    return CurrentBitOf(CurrentBranchEvent(), kBranchBits);
}

void SyncPage_t::ConsumeBranchBitOfOther()
{
    if (ConsumeBitOf(CurrentBranchEvent(), kBranchBits)) {
        AdvanceBranch();
    }
}

uint32_t SyncPage_t::CurrentTimingBit() const
{
    return CurrentBitOf(CurrentTimingEvent(), kTimingBits);
}

void SyncPage_t::ConsumeTimingBit()
{
    if (ConsumeBitOf(CurrentTimingEvent(), kTimingBits)) {
        AdvanceTiming();
    }
}

uint32_t SyncPage_t::CurrentDataBit() const
{
    return CurrentBitOf(CurrentMemRefEvent(), kDataBits);
}

void SyncPage_t::ConsumeDataBit()
{
    // An event-data event is left at its last bit rather than past it.
    MemRefEvent_t* event = CurrentMemRefEvent();
    if (event != nullptr && kDataBits.Carries(event->type)) {
        if (event->BitsLeft() > 1) {
            event->NextBit();
        } else {
            AdvanceMemRef();
        }
    }
}

void SyncPage_t::MovePcEventsTo(SyncPage_t& to)
{
    MoveEvents(pcEvents, pcPosition, to.pcEvents);
    MoveEvents(branchEvents, branchPosition, to.branchEvents);
}

void SyncPage_t::MoveTimingEventsTo(SyncPage_t& to)
{
    MoveEvents(timingEvents, timingPosition, to.timingEvents);
}

void SyncPage_t::MoveMemRefEventsTo(SyncPage_t& to)
{
    MoveEvents(memRefEvents, memRefPosition, to.memRefEvents);
}

void SyncPage_t::ReleasePcEvents()
{
    ReleaseEvents(pcEvents, pcPosition);
    ReleaseEvents(branchEvents, branchPosition);
}

void SyncPage_t::ReleaseTimingEvents()
{
    ReleaseEvents(timingEvents, timingPosition);
}

void SyncPage_t::ReleaseMemRefEvents()
{
    ReleaseEvents(memRefEvents, memRefPosition);
}

void SyncPage_t::SetStartingSync(std::unique_ptr<PcEventSync_t> sync)
{
    ReplaceStartingSync(startPcSync, std::move(sync), replacedSyncs_);
}

void SyncPage_t::SetStartingSync(std::unique_ptr<TimingEventSync_t> sync)
{
    ReplaceStartingSync(startTimingSync, std::move(sync), replacedSyncs_);
}

void SyncPage_t::SetStartingSync(std::unique_ptr<MemRefEventSync_t> sync)
{
    ReplaceStartingSync(startMemRefSync, std::move(sync), replacedSyncs_);
}

}  // namespace q8x
