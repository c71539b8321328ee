#include "cortex_fixture.h"

#include <algorithm>
#include <map>

namespace ArmDecoderTesting {

using namespace Qx::Kel::Trace;

EngineControls Controls(const std::string& library)
{
    static std::map<std::string, std::unique_ptr<QX_KEL::uDll>> loaded;
    auto& dll = loaded[library];
    if (!dll) {
        dll = std::make_unique<QX_KEL::uDll>();
        if (!dll->FindAndLoad(library.c_str()))
            ADD_FAILURE() << library << " does not load";
    }
    EngineControls controls;
    if (auto lastInit = dll->GetFunction<FlowEngineTesting::LastInitFunction>(FlowEngineTesting::kLastInit))
        controls.lastInit = lastInit();
    if (auto switches = dll->GetFunction<FlowEngineTesting::SwitchesFunction>(FlowEngineTesting::kSwitches))
        controls.switches = switches();
    controls.liveHandles =
        dll->GetFunction<FlowEngineTesting::LiveHandlesFunction>(FlowEngineTesting::kLiveHandles);
    controls.lastEnter =
        dll->GetFunction<FlowEngineTesting::LastEnterFunction>(FlowEngineTesting::kLastEnter);
    return controls;
}

std::string RaisedText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        return error.GetErrorText();
    }
    return "";
}

std::string ErrorText(int code)
{
    return DecoderErrorText(code);
}

CortexManagerSetup::CortexManagerSetup()
{
    cpu_.name = "Cortex";
    cpuInfo_.cpuName = "Cortex";
    for (const char* library : {"Etmv3FlowEngineQX", "EtmFlowEngineQX", "PtmFlowEngine"}) {
        if (FlowEngineTesting::Switches* switches = Controls(library).switches)
            *switches = {};
    }
}

CortexManagerSetup::~CortexManagerSetup()
{
    manager_.reset();
    for (const char* library : {"Etmv3FlowEngineQX", "EtmFlowEngineQX", "PtmFlowEngine"}) {
        if (FlowEngineTesting::Switches* switches = Controls(library).switches)
            *switches = {};
    }
}

void CortexManagerSetup::Start(const HistoryStreamWriter& stream, std::uint32_t etmControl, std::uint32_t cpuId)
{
    manager_.reset();
    dataSource_ = std::make_unique<DecoderTesting::ScriptedDataSource>();
    for (auto& buffer : stream.Buffers()) dataSource_->AddBuffer(0, std::move(buffer));
    configManager_.SetTraceProperty("ETMControl", TracePropertyValue{TracePropertyValue::kNumber, "", etmControl});
    cpu_.cpuId = cpuId;
    manager_.reset(dynamic_cast<ArmSampleManager*>(CreateSampleManager(&cpu_)));
    ASSERT_TRUE(manager_);
    manager_->Init(nullptr, nullptr, dataSource_.get(), &columns_, nullptr, &cpuInfo_, 4);
    manager_->SetDeviceConfigManager(&configManager_);
}

const std::vector<SampleRecord>& CortexManagerSetup::Read(eTraceSeek kind, std::uint32_t room, TracePosition position)
{
    columns_.NewRead(room);
    manager_->SeekRead(kind, 0, position, room);
    return columns_.samples;
}

}  // namespace ArmDecoderTesting
