// Builds streams of trace events, as the protocol decode hands them to the
// synchroniser, for the tests and tools of the synchroniser. Events lie one
// opcode apart on page 0, in the order added.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline_queue.h"
#include "trace_events.h"

namespace q8xtesting {

class EventStream {
public:
    // ---- Sync points --------------------------------------------------------
    EventStream& PcSync(uint8_t id, uint8_t streams = q8x::PcEventSync_t::kPcStreamOn, uint32_t vbr = 0,
                        uint32_t vtm = 0);
    EventStream& TimingSync(uint32_t id);
    EventStream& MemRefSync(uint32_t id);

    // ---- Stream contents ----------------------------------------------------
    EventStream& BranchBits(uint8_t bits);
    EventStream& BranchAddress(uint64_t address);
    EventStream& PcContext(uint32_t contextId);
    EventStream& TimingBits(uint8_t bits);
    // A load (or store) command through access unit `unit`, without data.
    EventStream& Command(uint8_t load, uint32_t unit);
    // The data of a load or store through `unit`: `count` bytes of `data`.
    EventStream& Data(uint8_t load, uint8_t unit, uint64_t data, uint32_t count = 8);
    EventStream& Delivery(uint64_t data, uint32_t size = 8);
    EventStream& PeriodicSync();

    // ---- Gaps and markers ---------------------------------------------------
    EventStream& PcGap();
    EventStream& TimingGap();
    EventStream& MemRefGap();
    EventStream& DataError();
    EventStream& DataLoss();
    EventStream& PageEnd();
    EventStream& End();
    EventStream& Start();

    // Any event.
    EventStream& Add(std::unique_ptr<q8x::TraceEvent_t> event);

    // Hands the events to `queue` in order; the stream is empty afterwards.
    void PushTo(q8x::PipelineQueue_t<q8x::TraceEvent_t>& queue);

private:
    template <typename Event, typename... Fields>
    EventStream& Make(Fields... fields)
    {
        const uint64_t index = ++opcodeIndex_;
        return Add(std::make_unique<Event>(index, 0, 10 * index, fields...));
    }

    std::vector<std::unique_ptr<q8x::TraceEvent_t>> events_;
    uint64_t opcodeIndex_ = 0;
};

}  // namespace q8xtesting
