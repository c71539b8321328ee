// Stand-in for the flow-history engines: the history records are read from
// the trace data source as they are (flow_engine_testing.h), and the test
// controls record InitQX and choose what the engine answers.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "data_source.h"
#include "flow_engine.h"
#include "flow_engine_testing.h"
#include "little_endian.h"
#include "platform/export.h"

namespace {

using FlowEngine::kHistoryRecordBytes;
using Qx::Kel::Trace::CDataSourceBillow;

struct LibraryState {
    FlowEngineTesting::InitCall lastInit;
    FlowEngineTesting::Switches switches;
    std::atomic<int> liveHandles{0};
    std::uint32_t lastEnterValueA = 0;
    std::uint32_t lastEnterCount = 0;
};

LibraryState& State()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

// Reads the data records' payloads of a trace data source as one stream of
// bytes, a buffer at a time.
class RecordStream {
public:
    RecordStream(CDataSourceBillow* source, std::uint32_t traceId) : source_(source), traceId_(traceId) {}

    void Restart()
    {
        history_.clear();
        historyOffset_ = 0;
        ended_ = false;
        Refill(Qx::Kel::Trace::DataSeekStart);
    }

    // False at the end of the trace data.
    bool Next(std::uint8_t* record)
    {
        while (history_.size() - historyOffset_ < kHistoryRecordBytes) {
            if (ended_ || !ReadRecord())
                return false;
        }
        std::memcpy(record, &history_[historyOffset_], kHistoryRecordBytes);
        historyOffset_ += kHistoryRecordBytes;
        if (historyOffset_ == history_.size()) {
            history_.clear();
            historyOffset_ = 0;
        }
        return true;
    }

private:
    static constexpr std::uint32_t kBufferBytes = 0x10000;
    // The engine's reader asks for 32-bit trace: a byte stream.
    static constexpr Qx::Kel::Trace::DataElementFormat kHistoryBytes =
        Qx::Kel::Trace::DataElementFormat::ForSampleBits(32);

    void Refill(std::uint32_t seekType)
    {
        buffer_.assign(kBufferBytes, 0);
        bufferEnd_ = 0;
        if (source_ != nullptr)
            source_->SeekReadTraceData(seekType, 0, buffer_.data(), kBufferBytes, &bufferEnd_, 0, traceId_);
        if (bufferEnd_ > kBufferBytes)
            bufferEnd_ = kBufferBytes;
        records_ = Qx::Kel::Trace::DataRecordReader(buffer_.data(), bufferEnd_, kHistoryBytes);
    }

    // Takes the next record of the buffer; false at the end of the data,
    // which a record that breaks the layout also is.
    bool ReadRecord()
    {
        Qx::Kel::Trace::DataRecord record;
        switch (records_.Next(record)) {
            case Qx::Kel::Trace::DataRecordReader::kRecord:
                if (record.type == Qx::Kel::Trace::DataRecordData)
                    history_.insert(history_.end(), record.elements, record.elements + record.count);
                return true;
            case Qx::Kel::Trace::DataRecordReader::kMore: Refill(Qx::Kel::Trace::DataSeekNext); return true;
            default: return Stop();
        }
    }

    bool Stop()
    {
        ended_ = true;
        return false;
    }

    CDataSourceBillow* source_;
    std::uint32_t traceId_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t bufferEnd_ = 0;
    Qx::Kel::Trace::DataRecordReader records_{nullptr, 0, kHistoryBytes};
    std::vector<std::uint8_t> history_;
    std::size_t historyOffset_ = 0;
    bool ended_ = true;
};

struct Engine {
    Engine(CDataSourceBillow* source, std::uint32_t traceId) : records(source, traceId) { ++State().liveHandles; }
    ~Engine() { --State().liveHandles; }
    RecordStream records;
};

}  // namespace

QX_EXPORT_C void* ETMFLOWENG_InitQX(CDataSourceBillow* traceSource, Qx::Kel::Trace::CProgramDataSource* programSource,
                                    Qx::Kel::Trace::CDeviceConfigManager* configManager, std::uint32_t count,
                                    std::uint32_t traceId)
{
    State().lastInit = {true, FLOW_ENGINE_NAME, traceSource, programSource, configManager, count, traceId};
    if (State().switches.initReturnsNull)
        return nullptr;
    return new (std::nothrow) Engine(traceSource, traceId);
}

QX_EXPORT_C void ETMFLOWENG_DestroyQX(void* handle)
{
    delete static_cast<Engine*>(handle);
}

QX_EXPORT_C int ETMFLOWENG_GetHistInfoQX(void* handle, std::uint32_t* valueA, std::uint32_t* valueB)
{
    if (handle == nullptr || State().switches.histInfoFails)
        return 0;
    *valueA = State().switches.historyValueA;
    *valueB = State().switches.historyValueB;
    return 1;
}

QX_EXPORT_C int ETMFLOWENG_GetHistEnterQX(void* handle, std::uint32_t valueA, std::uint32_t enterCount)
{
    State().lastEnterValueA = valueA;
    State().lastEnterCount = enterCount;
    if (handle == nullptr)
        return 0;
    // A failed enter still restarts: the decoder logs it and reads on.
    static_cast<Engine*>(handle)->records.Restart();
    return State().switches.histEnterFails ? 0 : 1;
}

QX_EXPORT_C int ETMFLOWENG_GetHistQX(void* handle, std::uint8_t* record)
{
    if (handle == nullptr)
        return 0;
    return static_cast<Engine*>(handle)->records.Next(record) ? 1 : 0;
}

// The entry points the decoder binds but never calls.
QX_EXPORT_C int ETMFLOWENG_GetHistInfoLONGLONGQX(void*, std::uint64_t*, std::uint64_t*)
{
    return 0;
}

QX_EXPORT_C int ETMFLOWENG_GetHistEnterLONGLONGQX(void*, std::uint64_t, std::uint64_t)
{
    return 0;
}

QX_EXPORT_C int ETMFLOWENG_GetHistExitQX(void*)
{
    return 0;
}

#ifndef FLOW_ENGINE_WITHOUT_CANCEL
QX_EXPORT_C void ETMFLOWENG_CancelQX(void*) {}
#endif

QX_EXPORT_C int ETMFLOWENG_GetErrorAnsQX(void*)
{
    return 0;
}

QX_EXPORT_C FlowEngineTesting::InitCall* FlowEngineTest_LastInit()
{
    return &State().lastInit;
}

QX_EXPORT_C FlowEngineTesting::Switches* FlowEngineTest_Switches()
{
    return &State().switches;
}

QX_EXPORT_C int FlowEngineTest_LiveHandles()
{
    return State().liveHandles;
}

QX_EXPORT_C void FlowEngineTest_LastEnter(std::uint32_t* valueA, std::uint32_t* enterCount)
{
    *valueA = State().lastEnterValueA;
    *enterCount = State().lastEnterCount;
}
