// The flow-history sample manager of CortexDecoder (made through the
// library's own CreateSampleManager) over a scripted data source that
// carries a generated history stream, a map configuration manager and a
// column table that keeps the samples it is handed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arm_decoder_testing/history_stream_writer.h"
#include "arm_sample_manager.h"
#include "arm_sample_collector.h"
#include "bin_fmtr.h"
#include "cpu_descriptor.h"
#include "decoder_errors.h"
#include "decoder_library_hooks.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/scripted_data_source.h"
#include "flow_engine_testing.h"
#include "host_cpu_ids.h"
#include "lumenToolsError.h"
#include "uDll.h"

namespace ArmDecoderTesting {

// The test controls of an engine stand-in, bound by the library's name.
struct EngineControls {
    FlowEngineTesting::InitCall* lastInit = nullptr;
    FlowEngineTesting::Switches* switches = nullptr;
    FlowEngineTesting::LiveHandlesFunction liveHandles = nullptr;
    FlowEngineTesting::LastEnterFunction lastEnter = nullptr;
};

EngineControls Controls(const std::string& library);

// The text of the decoder error the call raises; "" when it raises none.
std::string RaisedText(const std::function<void()>& call);
std::string ErrorText(int code);

class CortexManagerSetup : public ::testing::Test {
protected:
    CortexManagerSetup();
    ~CortexManagerSetup() override;

    // The manager of a CPU id, set up over the stream (Init, then the
    // configuration manager with "ETMControl").
    void Start(const HistoryStreamWriter& stream, std::uint32_t etmControl = 0,
               std::uint32_t cpuId = Qx::Kel::Trace::HostCpuId::kCortexA9);
    // One SeekRead with room for `room` samples; the samples handed out.
    const std::vector<Qx::Kel::Trace::SampleRecord>& Read(Qx::Kel::Trace::eTraceSeek kind, std::uint32_t room,
                                                          Qx::Kel::Trace::TracePosition position = {});

    Qx::Kel::Trace::ArmSampleManager& Manager() { return *manager_; }
    EngineControls Engine() const { return Controls("PtmFlowEngine"); }

    Qx::Kel::Trace::CpuDescriptor cpu_;
    Qx::Kel::Trace::CpuInfo cpuInfo_;
    std::unique_ptr<DecoderTesting::ScriptedDataSource> dataSource_;
    DecoderTesting::MapConfigManager configManager_;
    SampleCollector columns_;
    std::unique_ptr<Qx::Kel::Trace::ArmSampleManager> manager_;
};

}  // namespace ArmDecoderTesting
