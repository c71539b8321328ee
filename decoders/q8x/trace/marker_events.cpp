// The markers of the event stream: start and end of trace data, end of a
// page's data, data loss and data error.
#include "trace_events.h"

namespace q8x {

DataErrorEvent_t::DataErrorEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
    : TraceEvent_t(kEventDataError, opcodeIndex, pagePosition, bitOffset)
{
}

DataLossEvent_t::DataLossEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
    : TraceEvent_t(kEventDataLoss, opcodeIndex, pagePosition, bitOffset)
{
}

void DataLossEvent_t::Print(std::ostream& out) const
{
    out << "Loss of trace data detected or reported\n";
}

PageEvent_t::PageEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
    : TraceEvent_t(kEventPageEnd, opcodeIndex, pagePosition, bitOffset)
{
}

void PageEvent_t::Print(std::ostream& out) const
{
    out << "End of trace data page\n";
}

EndEvent_t::EndEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
    : TraceEvent_t(kEventEnd, opcodeIndex, pagePosition, bitOffset)
{
}

void EndEvent_t::Print(std::ostream& out) const
{
    out << "End of trace data\n";
}

StartEvent_t::StartEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
    : TraceEvent_t(kEventStart, opcodeIndex, pagePosition, bitOffset)
{
}

void StartEvent_t::Print(std::ostream& out) const
{
    out << "Start of trace data\n";
}

}  // namespace q8x
