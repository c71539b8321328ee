// The sample manager of the test decoder library: it does what its script
// says (decoder_testing/sample_manager_script.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bin_fmtr.h"
#include "decode_router.h"
#include "decoder_testing/sample_manager_script.h"

namespace DecoderTesting {

class ScriptedSampleManager : public Qx::Kel::Trace::Decoder {
public:
    explicit ScriptedSampleManager(SampleManagerScript& script);
    ~ScriptedSampleManager() override;

    void SetProgramData(Qx::Kel::Trace::DecoderIsaInfo* isaInfo,
                        Qx::Kel::Trace::CProgramDataSource* programData) override;
    void SetDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager) override;
    void Init(Qx::Kel::Trace::CDecodeRouterIF* decodeRouter, Qx::Kel::Trace::CDecodeRouterIF* preprocessRouter,
              Qx::Kel::Trace::CDataSourceBillow* dataSource, Qx::Kel::Trace::CBinFmtr* columnTable,
              Qx::Kel::Trace::DecoderConfiguration* configuration, Qx::Kel::Trace::CpuInfo* cpuInfo,
              int sampleBytes) override;
    void Preprocess(std::uint64_t* firstTimeStamp, std::uint64_t* lastTimeStamp) override;
    Qx::Kel::Trace::CFileCompanion* GetFileCompanion() override { return script_.companion; }
    void Reset() override;
    bool SeekRead(Qx::Kel::Trace::eTraceSeek seekKind, unsigned seekValue, Qx::Kel::Trace::TracePosition position,
                  unsigned count) override;
    void GetInfoText(std::string& text) override;
    bool GetParameter(const std::string& name, TracePropertyValue& value) override;
    Qx::Kel::Trace::CDecodeRouterIF* GetDecodeRouter() override { return script_.columnSource; }

private:
    // Records the call, then throws when the script names it.
    void Enter(const std::string& operation, const std::string& details = "");
    bool UnitMode() const;

    void SeekReadUnits(Qx::Kel::Trace::eTraceSeek seekKind, unsigned count);
    // Routes message i through the router into `pending_`, ended by 0xFF.
    void RouteMessage(Qx::Kel::Trace::CDecodeRouterIF& router, std::uint32_t message);

    void SeekReadSamples(Qx::Kel::Trace::eTraceSeek seekKind, unsigned seekValue,
                         const Qx::Kel::Trace::TracePosition& position, unsigned count);
    void FillForward(std::uint32_t first, unsigned count);
    void FillBackward(std::uint32_t end, unsigned count);

    SampleManagerScript& script_;
    Qx::Kel::Trace::CDecodeRouterIF* decodeRouter_ = nullptr;
    Qx::Kel::Trace::CDecodeRouterIF* preprocessRouter_ = nullptr;
    Qx::Kel::Trace::CBinFmtr* columnTable_ = nullptr;
    Qx::Kel::Trace::CpuInfo* cpuInfo_ = nullptr;

    // The next message or sample to decode, and the first of the last page.
    std::uint32_t next_ = 0;
    std::uint32_t pageFirst_ = 0;
    // Router output, up to pendingEnd_, pushed into the column table up to
    // pendingOffset_, and where the rows it holds stand.
    std::vector<std::uint8_t> pending_;
    std::size_t pendingEnd_ = 0;
    std::size_t pendingOffset_ = 0;
    Qx::Kel::Trace::TracePosition position_;
};

// What the CreateSampleManager hook of a test decoder library does: records
// "CreateSampleManager" and makes a manager of the script, or answers null
// when the script says so.
Qx::Kel::Trace::Decoder* CreateScriptedSampleManager(SampleManagerScript& script);

}  // namespace DecoderTesting
