// The system-trace sample manager: chooses the packaging decoder by the STP
// version, runs the pre-processing pass when the configuration asks for it,
// and moves the decode router's output records through the column table into
// rows, asking the packaging decoder for more only when they are used up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "packaging_decoder.h"
#include "sample_manager.h"
#include "stm2_decoder.h"

namespace Qx {
namespace Kel {
namespace Trace {

class SampleManager : public Decoder {
public:
    static constexpr std::uint32_t kOutputBytes = 0x2000000;

    // outputGrowth goes to a CStm2Decoder.
    explicit SampleManager(std::uint32_t outputGrowth = CStm2Decoder::kDefaultOutputGrowth);
    ~SampleManager() override;
    SampleManager(const SampleManager&) = delete;
    SampleManager& operator=(const SampleManager&) = delete;

    void SetProgramData(DecoderIsaInfo*, CProgramDataSource*) override { }
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    void Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter, CDataSourceBillow* dataSource,
              CBinFmtr* columnTable, DecoderConfiguration* configuration, CpuInfo* cpuInfo, int sampleBytes) override;
    void Preprocess(std::uint64_t* firstTimeStamp, std::uint64_t* lastTimeStamp) override;
    CFileCompanion* GetFileCompanion() override { return nullptr; }
    void Reset() override;
    bool SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count) override;
    void GetInfoText(std::string&) override { }
    bool GetParameter(const std::string& name, TracePropertyValue& value) override;
    CDecodeRouterIF* GetDecodeRouter() override { return decodeRouter_; }

    CPackagingDecoderIF* PackagingDecoder() const { return packaging_.get(); }

protected:
    // The packaging decoder of the STP version (tests put their own in).
    virtual std::unique_ptr<CPackagingDecoderIF> MakePackagingDecoder(std::uint32_t stpVersion);

private:
    void Clear();
    bool Property(const char* key, TracePropertyValue& value) const;

    std::uint32_t outputGrowth_;
    CBinFmtr* columnTable_ = nullptr;
    CDecodeRouterIF* decodeRouter_ = nullptr;
    CDecodeRouterIF* preprocessRouter_ = nullptr;
    CDeviceConfigManager* configManager_ = nullptr;
    std::unique_ptr<CPackagingDecoderIF> packaging_;
    std::uint8_t* output_ = nullptr;  // new[]; a packaging decoder may replace it
    std::uint32_t outputSize_ = kOutputBytes;
    std::uint32_t readOffset_ = 0;
    bool outputReady_ = false;
    bool preprocessCheckArmed_ = false;
    TracePosition position_;
    bool endOfData_ = false;
    bool preprocessed_ = false;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
