// The sample manager of CortexDecoder: it leaves decoding to the CPU's
// flow-history engine and turns the engine's history records (instruction,
// data-access and event records) into data-trace samples, a page at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dcm_endian_decorator.h"
#include "flow_engine.h"
#include "flow_engine_library.h"
#include "sample_manager.h"
#include "sample_record.h"

namespace Qx {
namespace Kel {
namespace Trace {

struct CpuDescriptor;

class ArmSampleManager : public Decoder {
public:
    // Loads and binds the engine of the CPU's family (flow_engine_library.h).
    ArmSampleManager(const CpuDescriptor& cpu, FlowEngineTable engines);
    ~ArmSampleManager() override;

    ArmSampleManager(const ArmSampleManager&) = delete;
    ArmSampleManager& operator=(const ArmSampleManager&) = delete;

    void SetProgramData(DecoderIsaInfo* isaInfo, CProgramDataSource* programData) override;
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    void Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter, CDataSourceBillow* dataSource,
              CBinFmtr* columnTable, DecoderConfiguration* configuration, CpuInfo* cpuInfo, int count) override;
    void Preprocess(std::uint64_t*, std::uint64_t*) override {}
    CFileCompanion* GetFileCompanion() override { return nullptr; }
    void Reset() override;
    bool SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count) override;
    void GetInfoText(std::string&) override {}
    bool GetParameter(const std::string& name, TracePropertyValue& value) override;
    CDecodeRouterIF* GetDecodeRouter() override { return nullptr; }

private:
    using HistoryRecord = std::uint8_t[FlowEngine::kHistoryRecordBytes];

    // The trace status, its valid flag and the cycles that the next
    // completed sample takes.
    struct PendingStatus {
        std::uint64_t status = 0;
        bool valid = false;
        std::uint64_t cycles = 0;
    };

    // The state of one page's conversion.
    struct PageState {
        std::uint32_t etmControl = 0;
        PendingStatus pending;
        std::uint32_t count = 0;
        bool prepared = false;       // the sample at count is prepared
        bool cycleRun = false;       // an event code 59 opened a cycle-count run
        bool sizeZeroMarker = false;  // an instruction record without bytes was seen
    };

    // One page: up to `limit` samples from where the engine stands (from the
    // start of its history for a start seek) into the array from index 0.
    std::uint32_t DecompressPage(eTraceSeek seekKind, const TracePosition& position, std::uint32_t limit);
    std::uint32_t ConvertHistory(std::uint32_t limit);
    bool TakeRecord(PageState& page, HistoryRecord& record);
    void ReadLookAhead();
    void ConvertEvent(PageState& page, const HistoryRecord& record);
    void ConvertDataAccess(PageState& page, const HistoryRecord& record);
    void ConvertInstruction(PageState& page, const HistoryRecord& record);
    void CompleteSample(PageState& page, const HistoryRecord& record);
    void EndHistory(PageState& page, std::uint32_t limit);
    void PrepareSampleAt(std::uint32_t index);
    void GrowSamples();
    std::uint32_t ReadEtmControl();
    void OutputSamples(std::uint32_t available, std::uint32_t& count);

    FlowEngineLibrary engine_;
    void* handle_ = nullptr;
    CProgramDataSource* programData_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    // The host's manager behind the program image's byte order; what the
    // engine and "ETMControl" are asked through.
    std::unique_ptr<DCMWithEndianDecorator> configManager_;
    CBinFmtr* columnTable_ = nullptr;
    const DataTraceSampleRecord* outputCursor_ = nullptr;
    std::uint32_t pendingCount_ = 0;
    std::uint32_t setUpCount_ = 0;
    bool endOfHistory_ = false;
    std::uint32_t historyValueA_ = 0;
    std::uint32_t historyValueB_ = 0;
    std::uint32_t lastRecordStamp_ = 0;
    std::uint32_t sampleBase_ = 0;
    std::uint32_t positionCounter_ = 0;
    std::uint32_t enterCount_ = 0;
    std::vector<DataTraceSampleRecord> samples_;
    std::uint32_t traceId_ = 0;
    std::uint64_t runningCycles_ = 0;
    HistoryRecord lookAhead_ = {};
    bool lookAheadConsumed_ = true;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
