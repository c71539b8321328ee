// The third stage of the vector-DSP decoding pipeline: takes the trace
// events from the event queue and sorts them into sync pages, one per sync
// id, each holding every stream's events between that stream's sync points
// with the page's id and the next id. A page goes to the sync-page queue
// (in batches) once every stream it needs has given both of its sync points, or earlier
// when the data ends, breaks or runs too far ahead; the stream markers
// become marker pages in between. Runs on a thread of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "pipeline_queue.h"
#include "sync_page.h"
#include "trace_events.h"

namespace q8x {

class Synchronize_t {
public:
    // At most this many pages stay open: the oldest are handed on, complete
    // or not, beyond it.
    static constexpr std::size_t kMostOpenPages = 127;

    // Borrows both queues. A null queue throws std::runtime_error.
    Synchronize_t(PipelineQueue_t<TraceEvent_t>* events, PipelineQueue_t<SyncPage_t>* pages);
    // Stops a run in progress with an end event of its own and waits for it.
    ~Synchronize_t();

    Synchronize_t(const Synchronize_t&) = delete;
    Synchronize_t& operator=(const Synchronize_t&) = delete;

    // Starts a run, which lasts until an end event has been handled; waits
    // for the previous run to end first.
    void Start();

private:
    enum class Stream { kPc, kTiming, kMemRef };

    void Run();
    void Handle(std::unique_ptr<TraceEvent_t> event);

    // The event table's handlings.
    template <typename Sync>
    void SyncPoint(Stream stream, std::unique_ptr<Sync> sync);
    void Gap(Stream stream, std::unique_ptr<TraceEvent_t> gap);
    void StreamBreak(const TraceEvent_t& marker, uint32_t reason);
    void DataJoin(const MemRefEventData_t& data);
    void PushMarkerPage(int32_t kind);

    void AppendPc(std::unique_ptr<PcEvent_t> event);
    void AppendBranch(std::unique_ptr<BranchEvent_t> event);
    void AppendTiming(std::unique_ptr<TimingEvent_t> event);
    void AppendMemRef(std::unique_ptr<MemRefEvent_t> event);

    // Pages.
    SyncPage_t*& CurrentPage(Stream stream);
    bool IsBehind(uint8_t id, const SyncPage_t* page) const;
    void Restart(uint8_t id);
    SyncPage_t* FindPage(uint8_t id) const;
    SyncPage_t& FindOrOpenPage(uint8_t id);
    std::unique_ptr<SyncPage_t> NewPage(int32_t kind, uint8_t id);
    // Gives the events of a page that came back to the protocol decode
    // (PipelineQueue_t::Recycle).
    void GiveBackEvents(SyncPage_t& page) noexcept;
    void CommitOldest();
    void CommitCompleted();
    void CommitAtPageEnd();
    void CommitAll();

    PipelineQueue_t<TraceEvent_t>* events_;
    PipelineBatch_t<SyncPage_t> pages_;
    SyncPage_t pending_;
    SyncPage_t* currentPc_ = &pending_;
    SyncPage_t* currentTiming_ = &pending_;
    SyncPage_t* currentMemRef_ = &pending_;
    std::deque<std::unique_ptr<SyncPage_t>> open_;  // oldest first
    uint64_t lastPagePosition_ = 0;
    uint64_t lastBitOffset_ = 0;
    std::thread thread_;
};

}  // namespace q8x
