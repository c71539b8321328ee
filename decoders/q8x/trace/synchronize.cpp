// The synchroniser stage: its thread loop, the handling of each event kind,
// and the open pages (finding, opening and committing them).
#include "synchronize.h"

#include <new>
#include <stdexcept>

namespace q8x {

namespace {

// The event as the class its type code promises, or null (the event is then
// left where it is) when it is not one.
template <typename Event>
std::unique_ptr<Event> Take(std::unique_ptr<TraceEvent_t>& event)
{
    auto* typed = dynamic_cast<Event*>(event.get());
    if (typed == nullptr) {
        return nullptr;
    }
    event.release();
    return std::unique_ptr<Event>(typed);
}

uint8_t PageId(uint32_t syncId)
{
    if (syncId == 0 || syncId > 255) {
        throw std::runtime_error("Invalid sync id!");
    }
    return static_cast<uint8_t>(syncId);
}

// What a sync point of each stream gives the page it starts and the page it
// ends.
void SetEndingSync(SyncPage_t& page, PcEventSync_t* sync)
{
    page.endPcSync = sync;
}
void SetEndingSync(SyncPage_t& page, TimingEventSync_t* sync)
{
    page.endTimingSync = sync;
}
void SetEndingSync(SyncPage_t& page, MemRefEventSync_t* sync)
{
    page.endMemRefSync = sync;
    page.streamFlags |= SyncPage_t::kDataStreamPresent;
}
void AddStreamFlags(SyncPage_t& page, const PcEventSync_t& sync)
{
    page.streamFlags |= sync.streams & (SyncPage_t::kPcStreamOn | SyncPage_t::kTimingStreamOn);
}
void AddStreamFlags(SyncPage_t&, const TimingEventSync_t&) {}
void AddStreamFlags(SyncPage_t& page, const MemRefEventSync_t&)
{
    page.streamFlags |= SyncPage_t::kDataStreamPresent;
}

}  // namespace

Synchronize_t::Synchronize_t(PipelineQueue_t<TraceEvent_t>* events, PipelineQueue_t<SyncPage_t>* pages)
    : events_(events), pages_(pages), pending_(SyncPage_t::SyncPage, ~uint64_t{0}, ~uint64_t{0}, 0)
{
    if (events_ == nullptr) {
        throw std::runtime_error("Null input queue");
    }
    if (pages == nullptr) {
        throw std::runtime_error("Null output queue");
    }
}

Synchronize_t::~Synchronize_t()
{
    if (thread_.joinable()) {
        events_->Push(std::make_unique<EndEvent_t>());
        thread_.join();
    }
}

void Synchronize_t::Start()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    thread_ = std::thread(&Synchronize_t::Run, this);
}

// ---- Thread loop --------------------------------------------------------------

void Synchronize_t::Run()
{
    for (;;) {
        // The pages committed go on before the stage waits for more.
        std::unique_ptr<TraceEvent_t> event = events_->Pop([this] { pages_.Flush(); });
        const bool end = event->type == kEventEnd;
        lastPagePosition_ = event->pagePosition;
        lastBitOffset_ = event->bitOffset;
        try {
            Handle(std::move(event));
        } catch (...) {
            // An event that cannot be placed (a sync without an id, a page
            // that cannot be made) is dropped; the pages stay as they were
            // before it, and the stream goes on with the next event.
        }
        if (end) {
            pages_.Flush();
            return;
        }
    }
}


void Synchronize_t::Handle(std::unique_ptr<TraceEvent_t> event)
{
    switch (event->type) {
    case kEventTimingSync:
        if (auto sync = Take<TimingEventSync_t>(event)) {
            SyncPoint(Stream::kTiming, std::move(sync));
        }
        break;
    case kEventPcSync:
        if (auto sync = Take<PcEventSync_t>(event)) {
            SyncPoint(Stream::kPc, std::move(sync));
        }
        break;
    case kEventMemRefSync:
        if (auto sync = Take<MemRefEventSync_t>(event)) {
            SyncPoint(Stream::kMemRef, std::move(sync));
        }
        break;
    case kEventTimingGap:
        Gap(Stream::kTiming, std::move(event));
        break;
    case kEventPcGap:
        Gap(Stream::kPc, std::move(event));
        break;
    case kEventMemRefGap:
        Gap(Stream::kMemRef, std::move(event));
        break;
    case kEventTimingCompressed:
    case kEventTimingBits:
        if (auto timing = Take<TimingEvent_t>(event)) {
            AppendTiming(std::move(timing));
        }
        break;
    case kEventException:
    case kEventBranchAddress:
        if (auto pc = Take<PcEvent_t>(event)) {
            AppendPc(std::move(pc));
        }
        break;
    case kEventBranchBits:
        if (auto branch = Take<BranchEvent_t>(event)) {
            AppendBranch(std::move(branch));
        }
        break;
    case kEventCpuAsic:
        // The same code in both streams: the class tells which.
        if (auto pc = Take<PcEventCpuAsic_t>(event)) {
            AppendPc(std::move(pc));
        } else if (auto memRef = Take<MemRefEventAsic_t>(event)) {
            AppendMemRef(std::move(memRef));
        }
        break;
    case kEventPeriodicSync:
    case kEventStreamOpen:
    case kEventStreamRestore:
    case kEventDelivery:
    case kEventCommand:
        if (auto memRef = Take<MemRefEvent_t>(event)) {
            AppendMemRef(std::move(memRef));
        }
        break;
    case kEventData:
        if (const auto* data = dynamic_cast<const MemRefEventData_t*>(event.get())) {
            DataJoin(*data);
        }
        break;
    case kEventDataError:
        StreamBreak(*event, kGapDataError);
        break;
    case kEventDataLoss:
        StreamBreak(*event, kGapDataLoss);
        break;
    case kEventPageEnd:
        CommitAtPageEnd();
        PushMarkerPage(SyncPage_t::EndOfDataPage);
        break;
    case kEventEnd:
        CommitAll();
        // Events a stream sent after its last sync point would otherwise
        // join the first page of the next run.
        pending_.ReleasePcEvents();
        pending_.ReleaseTimingEvents();
        pending_.ReleaseMemRefEvents();
        PushMarkerPage(SyncPage_t::EndOfTrace);
        break;
    case kEventStart:
        PushMarkerPage(SyncPage_t::StartOfTrace);
        break;
    default:
        break;
    }
}

// ---- Event handling ---------------------------------------------------------

template <typename Sync>
void Synchronize_t::SyncPoint(Stream stream, std::unique_ptr<Sync> sync)
{
    const uint8_t id = PageId(sync->id);
    SyncPage_t*& current = CurrentPage(stream);
    if (IsBehind(id, current)) {
        Restart(id);
    }
    const uint8_t previousId = PreviousSyncId(id);

    // The stream's events since its last gap (or since the start) lie
    // before this sync point: they belong to the page before it.
    if (current == &pending_) {
        switch (stream) {
        case Stream::kPc:
            if (pending_.pcPosition < pending_.pcEvents.size() ||
                pending_.branchPosition < pending_.branchEvents.size()) {
                pending_.MovePcEventsTo(FindOrOpenPage(previousId));
            }
            break;
        case Stream::kTiming:
            if (pending_.timingPosition < pending_.timingEvents.size()) {
                pending_.MoveTimingEventsTo(FindOrOpenPage(previousId));
            }
            break;
        case Stream::kMemRef:
            if (pending_.memRefPosition < pending_.memRefEvents.size()) {
                SyncPage_t& previous = FindOrOpenPage(previousId);
                pending_.MoveMemRefEventsTo(previous);
                previous.streamFlags |= SyncPage_t::kDataStreamPresent;
            }
            break;
        }
    }

    SyncPage_t& page = FindOrOpenPage(id);
    current = &page;
    Sync* const borrowed = sync.get();
    AddStreamFlags(page, *sync);
    page.SetStartingSync(std::move(sync));
    if (SyncPage_t* previous = FindPage(previousId)) {
        SetEndingSync(*previous, borrowed);
    }
    CommitCompleted();
}

void Synchronize_t::Gap(Stream stream, std::unique_ptr<TraceEvent_t> gap)
{
    SyncPage_t*& current = CurrentPage(stream);
    switch (stream) {
    case Stream::kPc:
        if (auto pcGap = Take<PcEventGap_t>(gap)) {
            if (current == &pending_) {
                pending_.ReleasePcEvents();
            }
            AppendPc(std::move(pcGap));
        }
        break;
    case Stream::kTiming:
        if (auto timingGap = Take<TimingEventGap_t>(gap)) {
            if (current == &pending_) {
                pending_.ReleaseTimingEvents();
            }
            AppendTiming(std::move(timingGap));
        }
        break;
    case Stream::kMemRef:
        if (auto memRefGap = Take<MemRefEventGap_t>(gap)) {
            if (current == &pending_) {
                pending_.ReleaseMemRefEvents();
            }
            AppendMemRef(std::move(memRefGap));
        }
        break;
    }
    // The stream's next events belong to no page until its next sync point.
    current = &pending_;
}

void Synchronize_t::StreamBreak(const TraceEvent_t& marker, uint32_t reason)
{
    const uint64_t index = marker.opcodeIndex;
    AppendPc(std::make_unique<PcEventGap_t>(index, marker.pagePosition, marker.bitOffset, reason));
    AppendBranch(std::make_unique<BranchEventGap_t>(index, marker.pagePosition, marker.bitOffset, reason));
    AppendTiming(std::make_unique<TimingEventGap_t>(index, marker.pagePosition, marker.bitOffset, reason));
    AppendMemRef(std::make_unique<MemRefEventGap_t>(index, marker.pagePosition, marker.bitOffset, reason, 0, 0));
    CommitAll();
}

void Synchronize_t::DataJoin(const MemRefEventData_t& data)
{
    for (auto page = open_.rbegin(); page != open_.rend(); ++page) {
        for (const std::unique_ptr<MemRefEvent_t>& event : (*page)->memRefEvents) {
            auto* command = dynamic_cast<MemRefEventCommand_t*>(event.get());
            if (command != nullptr && command->dataAttached == 0 && command->load == data.load &&
                command->accessUnit == data.accessUnit) {
                command->memoryLevel = data.memoryLevel;
                command->dataCount = data.count;
                command->dataError = data.dataError;
                command->data = data.data;
                command->dataAttached = 1;
                return;
            }
        }
    }
}

void Synchronize_t::PushMarkerPage(int32_t kind)
{
    pages_.Push(NewPage(kind, 255));
}

void Synchronize_t::AppendPc(std::unique_ptr<PcEvent_t> event)
{
    currentPc_->pcEvents.push_back(std::move(event));
}

void Synchronize_t::AppendBranch(std::unique_ptr<BranchEvent_t> event)
{
    currentPc_->branchEvents.push_back(std::move(event));
}

void Synchronize_t::AppendTiming(std::unique_ptr<TimingEvent_t> event)
{
    currentTiming_->timingEvents.push_back(std::move(event));
}

void Synchronize_t::AppendMemRef(std::unique_ptr<MemRefEvent_t> event)
{
    currentMemRef_->memRefEvents.push_back(std::move(event));
    currentMemRef_->streamFlags |= SyncPage_t::kDataStreamPresent;
}

// ---- Pages --------------------------------------------------------------------

SyncPage_t*& Synchronize_t::CurrentPage(Stream stream)
{
    switch (stream) {
    case Stream::kPc:
        return currentPc_;
    case Stream::kTiming:
        return currentTiming_;
    case Stream::kMemRef:
        break;
    }
    return currentMemRef_;
}

bool Synchronize_t::IsBehind(uint8_t id, const SyncPage_t* page) const
{
    // An id equal to the page's is not behind it.
    return page != &pending_ && SyncIdAhead(page->syncId, id);
}

void Synchronize_t::Restart(uint8_t id)
{
    if (open_.empty()) {
        return;
    }
    const uint8_t newest = open_.back()->syncId;
    CommitAll();
    // The ids between the newest page and the new one get empty pages, so
    // that the pages handed on keep following the ring.
    for (uint8_t next = NextSyncId(newest); next != id; next = NextSyncId(next)) {
        FindOrOpenPage(next);
    }
}

SyncPage_t* Synchronize_t::FindPage(uint8_t id) const
{
    for (const std::unique_ptr<SyncPage_t>& page : open_) {
        if (page->syncId == id) {
            return page.get();
        }
    }
    return nullptr;
}

SyncPage_t& Synchronize_t::FindOrOpenPage(uint8_t id)
{
    if (SyncPage_t* page = FindPage(id)) {
        return *page;
    }
    if (open_.empty()) {
        open_.push_back(NewPage(SyncPage_t::SyncPage, id));
        return *open_.back();
    }
    if (SyncIdAhead(id, open_.back()->syncId)) {
        for (uint8_t next = open_.back()->syncId; next != id;) {
            next = NextSyncId(next);
            open_.push_back(NewPage(SyncPage_t::SyncPage, next));
        }
        return *open_.back();
    }
    // Behind the newest page and not open: before the oldest one.
    for (uint8_t previous = open_.front()->syncId; previous != id;) {
        previous = PreviousSyncId(previous);
        open_.push_front(NewPage(SyncPage_t::SyncPage, previous));
    }
    return *open_.front();
}

void Synchronize_t::GiveBackEvents(SyncPage_t& page) noexcept
{
    // Back to the protocol decode, which makes new events in them; an event
    // that cannot go back is freed.
    const auto giveBack = [this](auto& event) {
        if (event) {
            try {
                events_->Recycle(std::move(event));
            } catch (const std::bad_alloc&) {
            }
        }
    };
    for (auto& event : page.pcEvents) {
        giveBack(event);
    }
    for (auto& event : page.branchEvents) {
        giveBack(event);
    }
    for (auto& event : page.memRefEvents) {
        giveBack(event);
    }
    for (auto& event : page.timingEvents) {
        giveBack(event);
    }
    giveBack(page.startPcSync);
    giveBack(page.startMemRefSync);
    giveBack(page.startTimingSync);
}

std::unique_ptr<SyncPage_t> Synchronize_t::NewPage(int32_t kind, uint8_t id)
{
    // A page the trace decode gave back is renewed here, on this thread:
    // the events it still holds are freed off the trace decode's.
    if (std::unique_ptr<SyncPage_t> page = pages_.Reuse()) {
        GiveBackEvents(*page);
        page->Renew(kind, lastPagePosition_, lastBitOffset_, id);
        return page;
    }
    try {
        return std::make_unique<SyncPage_t>(kind, lastPagePosition_, lastBitOffset_, id);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Out of memory!");
    }
}

void Synchronize_t::CommitOldest()
{
    std::unique_ptr<SyncPage_t> page = std::move(open_.front());
    open_.pop_front();
    page->Finalize();
    for (SyncPage_t** current : {&currentPc_, &currentTiming_, &currentMemRef_}) {
        if (*current == page.get()) {
            *current = &pending_;
        }
    }
    pages_.Push(std::move(page));
}

void Synchronize_t::CommitCompleted()
{
    while (!open_.empty() && open_.front()->Status() == 0) {
        CommitOldest();
    }
    while (open_.size() > kMostOpenPages) {
        CommitOldest();
    }
}

void Synchronize_t::CommitAtPageEnd()
{
    // A data page ends where the data source cut the trace, not at a sync
    // point: a page still open goes on with the next data page's events, or
    // the rest of its events would fill a page without its starting sync and
    // lose their rows. Pages that cannot start any more (without their
    // starting PC sync, a later page open: the events before a capture's
    // first sync point) go on as they are, so that none holds the pages
    // after it back.
    while (!open_.empty() &&
           (open_.front()->Status() == 0 || (open_.front()->startPcSync == nullptr && open_.size() > 1))) {
        CommitOldest();
    }
    CommitCompleted();
}

void Synchronize_t::CommitAll()
{
    while (!open_.empty()) {
        CommitOldest();
    }
}

}  // namespace q8x
