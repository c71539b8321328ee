/*
 * Builds a list of trace events through chained calls and then hands it to a pipeline queue. The
 * builders set fixed values for the fields their callers cannot choose and pass the rest to Make,
 * which puts a running number, page 0 and ten times that number in front and gives the event to
 * Add. The arguments listed here therefore start at the fourth constructor argument. The stream
 * owns its events until PushTo moves them out.
 */
#include "q8x_trace_testing/event_stream.h"

namespace q8xtesting {

namespace {

constexpr uint64_t kSyncPc = 0x1000;
constexpr uint64_t kDataAddress = 0x8000;

}  // namespace

EventStream& EventStream::PcSync(uint8_t id, uint8_t streams, uint32_t vbr, uint32_t vtm)
{
    // The event takes the streams before the id, the reverse of this method's own parameters.
    return Make<q8x::PcEventSync_t>(streams, id, uint8_t{q8x::PcEventSync_t::kNormal}, uint8_t{0},
                                    q8x::kAddressAbsolute, kSyncPc, vbr, vtm, uint8_t{0}, uint64_t{0});
}

EventStream& EventStream::TimingSync(uint32_t id)
{
    return Make<q8x::TimingEventSync_t>(id);
}

EventStream& EventStream::MemRefSync(uint32_t id)
{
    return Make<q8x::MemRefEventSync_t>(id);
}

EventStream& EventStream::BranchBits(uint8_t bits)
{
    return Make<q8x::BranchEventBits_t>(bits);
}

EventStream& EventStream::BranchAddress(uint64_t address)
{
    return Make<q8x::PcEventBranchAddr_t>(address);
}

EventStream& EventStream::PcContext(uint32_t contextId)
{
    // The leading zero is the event offset, so the event answers AtEventOffset(0).
    return Make<q8x::PcEventCpuAsic_t>(uint64_t{0}, uint8_t{1}, contextId, uint8_t{0}, uint8_t{0}, uint8_t{0},
                                       uint32_t{0});
}

EventStream& EventStream::TimingBits(uint8_t bits)
{
    return Make<q8x::TimingEventBits_t>(bits);
}

EventStream& EventStream::Command(uint8_t load, uint32_t unit)
{
    // The size is fixed at 8, but the command starts with no data attached.
    return Make<q8x::MemRefEventCommand_t>(load, uint8_t{0}, unit, q8x::kPortD1, q8x::kAddressAbsolute, kSyncPc,
                                           q8x::kAddressAbsolute, kDataAddress, uint32_t{8}, uint8_t{0},
                                           uint64_t{0});
}

EventStream& EventStream::Data(uint8_t load, uint8_t unit, uint64_t data, uint32_t count)
{
    // kNoCommandIndex leaves the event without a link to a command.
    return Make<q8x::MemRefEventData_t>(uint8_t{0}, load, unit, q8x::kPortD1, uint8_t{1}, uint32_t{8}, count,
                                        q8x::kNoCommandIndex, data);
}

EventStream& EventStream::Delivery(uint64_t data, uint32_t size)
{
    return Make<q8x::MemRefEventDelivery_t>(uint8_t{1}, uint8_t{0}, q8x::kPortD1, q8x::kAddressAbsolute, kSyncPc,
                                            q8x::kAddressAbsolute, kDataAddress, size, data, uint8_t{0},
                                            uint64_t{0});
}

EventStream& EventStream::PeriodicSync()
{
    return Make<q8x::MemRefEventPeriodicSync_t>();
}

EventStream& EventStream::PcGap()
{
    return Make<q8x::PcEventGap_t>(q8x::kGapUnspecified);
}

EventStream& EventStream::TimingGap()
{
    return Make<q8x::TimingEventGap_t>(q8x::kGapUnspecified);
}

EventStream& EventStream::MemRefGap()
{
    return Make<q8x::MemRefEventGap_t>(q8x::kGapUnspecified, uint32_t{0}, uint32_t{0});
}

EventStream& EventStream::DataError()
{
    return Make<q8x::DataErrorEvent_t>();
}

EventStream& EventStream::DataLoss()
{
    return Make<q8x::DataLossEvent_t>();
}

EventStream& EventStream::PageEnd()
{
    return Make<q8x::PageEvent_t>();
}

EventStream& EventStream::End()
{
    return Make<q8x::EndEvent_t>();
}

EventStream& EventStream::Start()
{
    return Make<q8x::StartEvent_t>();
}

EventStream& EventStream::Add(std::unique_ptr<q8x::TraceEvent_t> event)
{
    // An event added directly keeps its own base values and does not advance opcodeIndex_, so the
    // next builder numbers as if it were not there.
    events_.push_back(std::move(event));
    return *this;
}

void EventStream::PushTo(q8x::PipelineQueue_t<q8x::TraceEvent_t>& queue)
{
    for (std::unique_ptr<q8x::TraceEvent_t>& event : events_) {
        queue.Push(std::move(event));
    }
    // The moved-from pointers are null, and clearing them keeps a second call from pushing nulls.
    // The numbering is not reset: after three built events the next is number 4, at bit 40.
    events_.clear();
}

}  // namespace q8xtesting
