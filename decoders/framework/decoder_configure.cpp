// Configuration of the decoder object: a new CPU info, ISA information,
// sample manager, column table and, for CPUs decoded through decode units,
// protocol decoder manager, set up in the order the sample managers rely on.
#include "decoder_errors.h"
#include "decoder_library_hooks.h"
#include "decoder_main.h"
#include "decoder_isa_info.h"
#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kDecoderTypeParameter = "Decoder_Type";
constexpr std::uint32_t kIntegerValue = 2;

}  // namespace

void Main::FreeSampleManager()
{
    Decoder* manager = sampleManager_;
    sampleManager_ = nullptr;
    if (manager != nullptr) {
        try {
            DestroySampleManager(manager);
        } catch (...) {
            LogDecoderError("Trace Decoder: the sample manager failed to be destroyed.");
        }
    }
}

void Main::ReleaseIsaInfo()
{
    if (isaInfo_ != nullptr) {
        DecoderIsaInfo* isaInfo = isaInfo_;
        isaInfo_ = nullptr;
        try {
            delete isaInfo;
        } catch (...) {
            LogDecoderError("Trace Decoder: the Isa information failed to be released.");
        }
    }
    isaLibrary_.Unload();
}

void Main::LoadIsaInfo()
{
    ReleaseIsaInfo();
    if (!cpuInfo_->isaLibraryPresent) {
        return;
    }
    if (!isaLibrary_.FindAndLoad(cpuInfo_->isaLibraryName.c_str())) {
        RaiseDecoderError(kErrorIsaLibrary);
    }
    const auto create = isaLibrary_.GetFunction<CreateDecoderIsaInfoFunction>(kCreateDecoderIsaInfo);
    isaInfo_ = create != nullptr ? create() : nullptr;
    if (isaInfo_ == nullptr) {
        isaLibrary_.Unload();
        RaiseDecoderError(kErrorIsaLibrary);
    }
    isaInfo_->Initialize(cpuInfo_->cpuId, cpuInfo_->siliconRevision, programData_);
}

void Main::DropConfiguration()
{
    protocolManager_.reset();
    FreeSampleManager();
    columnTable_.reset();
}

void Main::Configure()
{
    // Until it completes, the decoder is not configured: what the previous
    // configuration left refers to the CPU info this one replaces.
    state_ &= ~kConfigured;
    try {
        ConfigureSteps();
    } catch (...) {
        DropConfiguration();
        throw;
    }
}

void Main::ConfigureSteps()
{
    cpuInfo_ = std::make_unique<CpuInfo>();
    FillCpuInfo(cpu_, *cpuInfo_);
    cpuInfo_->chipIdLookup = chipIdLookup_;
    cpuInfo_->cpuName = cpu_.name != nullptr ? cpu_.name : "";

    LoadIsaInfo();

    protocolManager_.reset();
    FreeSampleManager();
    sampleManager_ = CreateSampleManager(&cpu_);
    if (sampleManager_ == nullptr) {
        DropConfiguration();
        return;
    }

    TracePropertyValue decoderType;
    const bool answered = sampleManager_->GetParameter(kDecoderTypeParameter, decoderType);
    cpuInfo_->Decoder_Type = answered && decoderType.text == kDecoderTypeParameter &&
                                     decoderType.kind == kIntegerValue
                                 ? static_cast<int>(decoderType.number)
                                 : 0;
    const int type = cpuInfo_->Decoder_Type;

    columnTable_ = std::make_unique<BinFmtrTable>();
    int sampleBytes = 0;
    columnTable_->Initialize(cpuInfo_.get(), configuration_.get(), isaInfo_, dataSource_, &sampleBytes);

    CDecodeRouterIF* decodeRouter = nullptr;
    CDecodeRouterIF* preprocessRouter = nullptr;
    if (type == kDecoderTypeUnits) {
        protocolManager_ = std::make_unique<CProtocolDecoderManager>();
        protocolManager_->Init(configManager_, dataSource_, chipIdLookup_, configuration_.get());
        protocolManager_->CreateRouters(&decodeRouter, &preprocessRouter);
        columnTable_->AddSourceColumns(decodeRouter);
    }

    sampleManager_->SetProgramData(isaInfo_, programData_);
    // A manager of decode units reads its configuration while it sets up;
    // the others take the manager after.
    const auto setup = [&] {
        sampleManager_->Init(decodeRouter, preprocessRouter, dataSource_, columnTable_.get(), configuration_.get(),
                             cpuInfo_.get(), sampleBytes);
    };
    if (IsUnitMode(*cpuInfo_)) {
        sampleManager_->SetDeviceConfigManager(configManager_);
        setup();
    } else {
        setup();
        sampleManager_->SetDeviceConfigManager(configManager_);
    }

    if (type == kDecoderTypeSecondSource) {
        columnTable_->AddSourceColumns(sampleManager_->GetDecodeRouter());
    }
    if (configManager_ != nullptr && !savedFileMode_) {
        configManager_->LoadConfigurationLive();
    }
    DataSourceReset();
    state_ |= kConfigured;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
