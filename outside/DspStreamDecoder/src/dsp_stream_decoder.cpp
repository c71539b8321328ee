// Stand-in for the outside decoder library DspStreamDecoder: the decoder
// framework over a fixed-mode sample manager that decodes no rows and saves
// nothing itself, so that a decoder's SaveFile leaves what its configuration
// manager and data source write. Each decoder records what its set-up calls
// gave it for the test controls (dsp_stream_decoder_testing.h).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <typeinfo>

#include "SetUpTraceLogging.h"
#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "decoder_library_hooks.h"
#include "decoder_main.h"
#include "decoder_unit.h"
#include "dsp_stream_decoder_testing.h"
#include "platform/export.h"
#include "sample_manager.h"
#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

const char* const kErrorTexts[] = {
    "No error",
    "Unknown error",
    "Seek not supported",
};

// Rows come from the fixed column catalogue; there are none to read.
class FixedSampleManager : public Decoder {
public:
    void SetProgramData(DecoderIsaInfo*, CProgramDataSource*) override {}
    void SetDeviceConfigManager(CDeviceConfigManager*) override {}
    void Init(CDecodeRouterIF*, CDecodeRouterIF*, CDataSourceBillow*, CBinFmtr*, DecoderConfiguration*, CpuInfo*,
              int) override
    {
    }
    void Preprocess(std::uint64_t* first, std::uint64_t* last) override
    {
        if (first != nullptr) {
            *first = 0;
        }
        if (last != nullptr) {
            *last = 0;
        }
    }
    CFileCompanion* GetFileCompanion() override { return nullptr; }
    void Reset() override {}
    bool SeekRead(eTraceSeek, unsigned, TracePosition, unsigned) override { return false; }
    void GetInfoText(std::string&) override {}
    bool GetParameter(const std::string& name, TracePropertyValue& value) override
    {
        if (name != "Decoder_Type") {
            return false;
        }
        value.kind = TracePropertyValue::kNumber;
        value.number = 0;
        return true;
    }
    CDecodeRouterIF* GetDecodeRouter() override { return nullptr; }
};

std::mutex receivedLock;
DspStreamDecoderReceived received;

// The framework's decoder, recording its set-up calls.
class RecordingDecoder : public Main {
public:
    RecordingDecoder()
    {
        std::lock_guard<std::mutex> lock(receivedLock);
        const std::int32_t made = received.made + 1;
        const std::int32_t destroyed = received.destroyed;
        received = DspStreamDecoderReceived();
        received.made = made;
        received.destroyed = destroyed;
    }
    ~RecordingDecoder() override
    {
        std::lock_guard<std::mutex> lock(receivedLock);
        ++received.destroyed;
    }

    void Init(const CpuDescriptor* cpu, CDataSourceBillow* dataSource, CProgramDataSource* programData,
              bool savedFileMode) override
    {
        {
            std::lock_guard<std::mutex> lock(receivedLock);
            if (cpu != nullptr) {
                received.cpuId = cpu->cpuId;
                received.cpuKind = cpu->kind;
                std::strncpy(received.cpuName, cpu->name != nullptr ? cpu->name : "", sizeof received.cpuName - 1);
            }
            received.dataSource = dataSource;
            received.programDataSource = programData;
            received.fromFile = savedFileMode;
        }
        Main::Init(cpu, dataSource, programData, savedFileMode);
    }
    void InitConfiguration(const unsigned* code) override
    {
        {
            std::lock_guard<std::mutex> lock(receivedLock);
            received.configuration = code != nullptr ? *code : 0xFFFFFFFF;
        }
        Main::InitConfiguration(code);
    }
    void SetChipIdLookup(CChipIdLookup* lookup) override
    {
        {
            std::lock_guard<std::mutex> lock(receivedLock);
            received.chipIdLookup = lookup;
        }
        Main::SetChipIdLookup(lookup);
    }
    void InitDeviceConfigManager(CDeviceConfigManager* manager) override
    {
        {
            std::lock_guard<std::mutex> lock(receivedLock);
            received.configManager = manager;
        }
        Main::InitDeviceConfigManager(manager);
    }
};

// Emitted here so that the library exports the type information of what it
// hands out and of what its decode units throw, as every decoder library does.
__attribute__((used)) const std::type_info* const kSharedTypes[] = {
    &typeid(CFmtrInInit),
    &typeid(DecodeError),
};

}  // namespace

DecoderErrorTable DecoderLibraryErrorTable()
{
    return {kErrorTexts, static_cast<std::uint32_t>(sizeof kErrorTexts / sizeof kErrorTexts[0])};
}

const StatusTextSet& DecoderLibraryStatusTexts()
{
    return StandardStatusTextSet();
}

void FillCpuInfo(const CpuDescriptor& cpu, CpuInfo& info)
{
    info.cpuId = CpuInfo::GetFamilyId(cpu.cpuId);
    info.siliconRevision = cpu.kind;
    info.addressSize = 4;
}

Decoder* CreateSampleManager(const CpuDescriptor*)
{
    return new FixedSampleManager();
}

void DestroySampleManager(Decoder* manager)
{
    delete manager;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

QX_EXPORT_C Qx::Kel::Trace::CFmtrInInit* CreateFmtrIn()
{
    QX_KEL::SetUpTraceLogging();
    const char* seam = std::getenv("DSPSTREAMDECODER_TEST_CREATE");
    if (seam != nullptr && std::string(seam) == "null") {
        return nullptr;
    }
    try {
        return new Qx::Kel::Trace::RecordingDecoder();
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT_C void DestroyFmtrIn(Qx::Kel::Trace::CFmtrInInit* decoder)
{
    delete decoder;
}

QX_EXPORT_C const DspStreamDecoderReceived* DspStreamDecoderTest_Received()
{
    return &Qx::Kel::Trace::received;
}
