// The members of the routes into the trace buffer router side by side, on
// the cell fixture with every cell their paths need: the routers
// DebugCellTbr_0 (Armv8a_0, Q9x_0), _1 (Armv7r5f_0, SystemStm) and _3
// (Q5x_0) with their replicators and CTIs, the timestamp counter, the STM,
// Armv8a_0's trace unit, Q9x_0's transmitter, the simulated Q9x_0 and
// Armv7r5f_0 processors and Q5x_0's path into its router (router_path.h); Q9x_0's event-triggering driver (over the
// recording call table) is open, as a job leaves it, so that its trace can
// start. The tests run the route's steps themselves,
// without the status thread, but for the one that follows what the route
// base publishes; each case differs from the others by its data only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "corvane3_testing/router_path.h"
#include "cortex_a_etm_testing.h"
#include "dsp_trace_test_support.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "ip_testing/tbr_model.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "recording_listener.h"
#include "target_cscti.h"
#include "target_tbr.h"
#include "tbr_route_test_helpers.h"
#include "trace_faces.h"
#include "trace_route_armv7r_tbr.h"
#include "trace_route_armv8a_tbr.h"
#include "trace_route_q5_tbr.h"
#include "trace_route_q9_tbr.h"
#include "trace_route_stm_tbr.h"
#include "uConfig.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::GtcModel;
using IpTesting::Stm500Model;
using IpTesting::TbrModel;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

constexpr const char* kQ5Processor = "Vell2/Q5x_0";
constexpr const char* kQ9Processor = "Vell2/Q9x_0";
constexpr const char* kCortexRProcessor = "Vell2/Armv7r5f_0";
constexpr uint32_t kBufferWords = 4096;

using MakeRoute = TraceRouteBase_t* (*)(Corvane3Device_t* device, const std::string& cpu, std::string& error);

template <typename Route>
TraceRouteBase_t* Make(Corvane3Device_t* device, const std::string& cpu, std::string& error)
{
    return Route::Construct(device, cpu, error);
}

// The steps of any route, reached through the route base that declares
// them; never made.
class Steps : public TraceRouteBase_t {
public:
    Steps() = delete;

    static bool Connect(TraceRouteBase_t& route, TraceStatus_t& record, std::string& error)
    {
        return (route.*&Steps::_Connect)(record, error);
    }
    static void Disconnect(TraceRouteBase_t& route, TraceStatus_t& record) { (route.*&Steps::_Disconnect)(record); }
    static bool Enable(TraceRouteBase_t& route, TraceStatus_t& record, std::string& error)
    {
        return (route.*&Steps::_Enable)(record, true, error);
    }
    static bool Disable(TraceRouteBase_t& route, TraceStatus_t& record, std::string& error)
    {
        return (route.*&Steps::_Disable)(record, error);
    }
    static bool Reset(TraceRouteBase_t& route, bool option, std::string& error)
    {
        TraceStatus_t record;
        return (route.*&Steps::_Reset)(record, option, error);
    }
    static void Poll(TraceRouteBase_t& route, TraceStatus_t& record) { (route.*&Steps::_CheckRecordingStatus)(record); }
    static uint64_t DataAvailable(TraceRouteBase_t& route) { return (route.*&Steps::_DataAvailable)(); }
    static bool ReadData(TraceRouteBase_t& route, std::vector<uint64_t>& samples, std::string& error)
    {
        uint64_t samplesRead = 0;
        const bool read = (route.*&Steps::_ReadData)(0, samples.size(), samples.data(), samplesRead, error);
        samples.resize(samplesRead);
        return read;
    }
    static bool SaveConfiguration(TraceRouteBase_t& route, const std::string& path, std::string& error)
    {
        return (route.*&Steps::_SaveConfiguration)(path, error);
    }
    static bool SetConfiguration(TraceRouteBase_t& route, const std::string& path, std::string& error)
    {
        return (route.*&Steps::_SetConfiguration)(path, error);
    }
    static bool DecoderInfo(TraceRouteBase_t& route, int32_t& dataType, int32_t& dataFormat, std::string& decoder,
                            std::string& error)
    {
        return (route.*&Steps::_GetDspStreamDecoderInfo)(dataType, dataFormat, decoder, error);
    }
};

// A vell2 device whose Q9x_0 target drives the recording event-triggering
// calls.
class RecordingQ9Device : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        if (componentName == Testing::DspFixture::kQ9) {
            return new TargetQ9_t(this, componentName, Testing::kRecordingQ9Calls);
        }
        return Corvane3Device_t::CreateTarget(componentName, error);
    }
};

// Every cell of the members' paths, modelled; one per case.
struct MembersSoc {
    MembersSoc()
    {
        EXPECT_TRUE(cells.Ready());
        EXPECT_TRUE(q5Path.Ready());
        for (const char* processor : {kQ9Processor, kCortexRProcessor}) {
            EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(processor, true, true) &&
                        EmuTgtLinkTesting::Reset(processor));
        }
        cells.Device().RegisterGlobalComponent(kQ5Processor, kQ5xProcessorId, 0, 0, 0);
        cells.Device().RegisterGlobalComponent(kQ9Processor, kQ9xProcessorId, 0, 0, 0);
        cells.Device().RegisterGlobalComponent(kCortexRProcessor, kArmv7rProcessorId, 0, 0, 0);
        auto* q9 = cells.Get<TargetQ9_t>(Testing::DspFixture::kQ9);
        EXPECT_NE(q9, nullptr) << cells.Error();
        if (q9 != nullptr) {
            q9->AddJob(EvxFrameworkTesting::NewJob("Context Breakpoint").get(), nullptr, false, 0,
                       jobErrors.Callback());
            EXPECT_TRUE(q9->IsDriverConnected());
        }
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        for (const char* name : {"DebugCellTbr_0", "DebugCellTbr_1"}) {
            routers.push_back(cells.Attach<TbrModel>(name, kTbrPartNumber, 3u));
        }
        for (const char* name : {"DebugCellAtbRep_0", "DebugCellAtbRep_1"}) {
            replicators.push_back(cells.Attach<AtbReplicatorModel>(name));
        }
        // The CTIs of the cores' halts and of the routers' flushes; the
        // manager takes the CTIs made so far.
        for (const char* name : {"CoreBayCsCti_0", "CoreBayCsCti_2", "CoreBayCsCti_7", "DebugCellCsCti_0",
                                 "DebugCellCsCti_1", "DebugCellCsCti_19"}) {
            ctis.push_back(cells.Attach<CrossTriggerModel>(name));
            EXPECT_NE(cells.Get<TargetCsCti_t>(name), nullptr) << cells.Error();
        }
    }

    // The router model of the component.
    TbrModel& Router(const std::string& name)
    {
        if (name == Testing::RouterPath::kQ5x.router) {
            return q5Path.Router();
        }
        const uint64_t base = cells.Device().GetComponentEntryByName(name).baseAddress;
        for (auto& router : routers) {
            if (router->Base() == base) {
                return *router;
            }
        }
        throw std::runtime_error(name);
    }
    TargetTbr_t& RouterTarget(const std::string& name) { return *cells.Get<TargetTbr_t>(name); }
    XTriggerManager_t& Manager() { return Testing::CrossTriggerManagerOf(cells); }
    std::unique_ptr<TraceRouteBase_t> Route(MakeRoute make, const char* cpu)
    {
        std::string error;
        std::unique_ptr<TraceRouteBase_t> route(make(&cells.Device(), cpu, error));
        EXPECT_NE(route, nullptr) << error;
        return route;
    }
    // Whether the router's control word was written since the mark: a full
    // reset, where a rewind writes only the pointers.
    bool WroteControl(const std::string& router, std::size_t mark)
    {
        const ComponentTableEntry_t& entry = cells.Device().GetComponentEntryByName(router);
        char address[64];
        std::snprintf(address, sizeof address, "page=%u address=0x%" PRIx64 " ", static_cast<unsigned>(entry.page),
                      entry.baseAddress + TbrModel::kCtrl);
        for (const std::string& write : cells.Writes(mark)) {
            if (write.find(address) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Testing::CellFixture cells{Testing::CellFixture::NewDevice<RecordingQ9Device>(), true};
    Testing::RouterPath q5Path{Testing::CellFixture::kDeviceName, Testing::RouterPath::kQ5x};
    Testing::EvxCallLog evxCalls;
    // The Arm cores' driver calls, when a case replaces some.
    std::unique_ptr<ArmDebugCallsOverride_t> armCalls;
    EvxFrameworkTesting::ErrorRecorder jobErrors;
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    std::vector<std::unique_ptr<TbrModel>> routers;
    std::vector<std::unique_ptr<AtbReplicatorModel>> replicators;
    std::vector<std::unique_ptr<CrossTriggerModel>> ctis;
    std::unique_ptr<GtcModel> gtc = cells.Attach<GtcModel>("GlobalTimestampCounter");
    std::unique_ptr<Stm500Model> stm = cells.Attach<Stm500Model>("SystemStm");
    Testing::CortexAEtmModel etm;
    Testing::Q9TransmitterModel q9Transmitter;
    TraceStatus_t record;
    std::string error;
};

// A core's capture into its router, step by step: the ATB id reaches the
// core, the flush trigger stands, capture starts and stops with the words
// as samples, the poll moves the progress on and gives a full buffer stop
// reason 3, and the disconnection gives everything back.
TEST(RouterMembers, ACoreCapturesIntoItsRouter)
{
    const struct {
        const char* member;
        MakeRoute make;
        const char* cpu;
        const char* router;
        bool timestampCounter;
        // The DSP core's halt lines and the routers' CTIs share no channel:
        // its route connects without the trigger.
        bool flushTrigger;
    } cases[] = {
        {"Armv8-A", &Make<TraceRouteArmv8aTbr_t>, "Armv8a_0", "DebugCellTbr_0", true, true},
        {"Q9", &Make<TraceRouteQ9Tbr_t>, "Q9x_0", "DebugCellTbr_0", true, true},
        {"Q5", &Make<TraceRouteQ5Tbr_t>, "Q5x_0", "DebugCellTbr_3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        MembersSoc soc;
        std::unique_ptr<TraceRouteBase_t> route = soc.Route(c.make, c.cpu);
        ASSERT_NE(route, nullptr);
        TbrModel& router = soc.Router(c.router);

        ASSERT_TRUE(Steps::Connect(*route, soc.record, soc.error)) << soc.error;
        EXPECT_EQ(soc.record.code, TraceStatusCode::Connected);
        EXPECT_EQ(soc.record.text, "Trace Connected");
        std::string lookupError;
        auto* core = dynamic_cast<TraceSource_t*>(soc.cells.Device().GetTarget(c.cpu, lookupError));
        ASSERT_NE(core, nullptr) << lookupError;
        EXPECT_GE(core->GetAtid(), 16u);
        EXPECT_LE(core->GetAtid(), 47u);
        EXPECT_EQ(router.ClaimTags(), 0xFu);
        EXPECT_EQ(soc.Manager().ActiveRoutes().empty(), !c.flushTrigger) << "the core's halt flushes the router";

        ASSERT_TRUE(Steps::Enable(*route, soc.record, soc.error)) << soc.error;
        EXPECT_EQ(soc.record.code, TraceStatusCode::Recording);
        EXPECT_EQ(router.Ctrl() & 1, 1u);
        EXPECT_EQ((soc.gtc->Cntcr() & 1) != 0, c.timestampCounter);
        Steps::Poll(*route, soc.record);
        EXPECT_EQ(soc.record.progress, 5);
        router.Capture(CountingWords(7));
        ASSERT_TRUE(Steps::Disable(*route, soc.record, soc.error)) << soc.error;
        EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(soc.record.subCode, 3);
        EXPECT_EQ(Steps::DataAvailable(*route), 4u) << "7 words round up to 4 samples";
        std::vector<uint64_t> samples(4);
        ASSERT_TRUE(Steps::ReadData(*route, samples, soc.error)) << soc.error;
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples[0], (uint64_t{2} << 32) | 1u);

        Testing::StopOnFull(soc.RouterTarget(c.router));
        ASSERT_TRUE(Steps::Enable(*route, soc.record, soc.error)) << soc.error;
        router.Capture(CountingWords(kBufferWords + 10));
        Steps::Poll(*route, soc.record);
        EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(soc.record.subCode, 3);
        EXPECT_EQ(soc.record.text, "Receiver stopped due to Buffer Full: 16384 bytes of data available");
        EXPECT_EQ(Steps::DataAvailable(*route), kBufferWords / 2);

        Steps::Disconnect(*route, soc.record);
        EXPECT_EQ(soc.record.code, TraceStatusCode::Disconnected);
        EXPECT_EQ(router.ClaimTags(), 0u);
        EXPECT_THAT(soc.Manager().ActiveRoutes(), IsEmpty());
        EXPECT_EQ(Testing::FreeAtids(soc.RouterTarget(c.router)), 32u);
    }
}

// A route the host stopped and then disconnected publishes the record of a
// disconnected route, not the stop's reason under the disconnected code.
TEST(RouterMembers, AStoppedRouteDisconnectsWithTheRecordOfADisconnectedRoute)
{
    const struct {
        const char* member;
        MakeRoute make;
        const char* cpu;
    } cases[] = {
        {"Armv8-A", &Make<TraceRouteArmv8aTbr_t>, "Armv8a_0"},
        {"Q5", &Make<TraceRouteQ5Tbr_t>, "Q5x_0"},
        {"Q9", &Make<TraceRouteQ9Tbr_t>, "Q9x_0"},
        {"STM", &Make<TraceRouteStmTbr_t>, "SystemStm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TestSoc::RecordingListener_t listener;
        MembersSoc soc;
        soc.cells.Device().SetChannelServer(&listener);
        std::unique_ptr<TraceRouteBase_t> route = soc.Route(c.make, c.cpu);
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(route->Connect(soc.error)) << soc.error;
        ASSERT_TRUE(route->Enable(true, soc.error)) << soc.error;
        ASSERT_TRUE(route->Disable(soc.error)) << soc.error;
        ASSERT_EQ(listener.Changes().back().status.code, TraceStatusCode::Stopped);
        ASSERT_EQ(listener.Changes().back().status.subCode, 3);

        route->Disconnect();
        EXPECT_EQ(listener.Changes().back().status, Testing::DisconnectedRecord("Trace disconnected"));
    }
}

// A member whose core's trace cannot start: the step fails with the
// member's text and the router does not capture.
TEST(RouterMembers, ACoreThatCannotStartLeavesTheRouterStopped)
{
    const struct {
        const char* name;
        MakeRoute make;
        const char* cpu;
        const char* router;
        void (*fail)(MembersSoc&);
        const char* text;
    } cases[] = {
        {"Armv8-A trace unit", &Make<TraceRouteArmv8aTbr_t>, "Armv8a_0", "DebugCellTbr_0",
         [](MembersSoc& soc) {
             ArmDebugCalls_t calls;
             calls.etm_enable = [](int) { return 2; };
             soc.armCalls = std::make_unique<ArmDebugCallsOverride_t>(calls);
         },
         "Error enabling trace on Armv8a_0"},
        {"Q9 trace end", &Make<TraceRouteQ9Tbr_t>, "Q9x_0", "DebugCellTbr_0",
         [](MembersSoc& soc) { soc.evxCalls.Fail("clear_tend", 30); }, "Error enabling trace on Q9x_0"},
        {"Q5 trace start", &Make<TraceRouteQ5Tbr_t>, "Q5x_0", "DebugCellTbr_3",
         [](MembersSoc&) { EmuTgtLinkTesting::InjectFault(kQ5Processor, kEmuTgtLinkFaultRegister, 0, "TCU_CNTL", 5); },
         "Error enabling trace on q5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MembersSoc soc;
        std::unique_ptr<TraceRouteBase_t> route = soc.Route(c.make, c.cpu);
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(Steps::Connect(*route, soc.record, soc.error)) << soc.error;
        c.fail(soc);
        EXPECT_FALSE(Steps::Enable(*route, soc.record, soc.error));
        EXPECT_EQ(soc.error, c.text);
        EXPECT_EQ(soc.Router(c.router).Ctrl() & 1, 0u) << "the router does not capture";
        Steps::Disconnect(*route, soc.record);
    }
}

// What each member answers of itself: its reset, its decoder and what its
// settings file holds.
TEST(RouterMembers, EachMembersResetDecoderAndSettings)
{
    const std::vector<std::string> routerKeys = {"ETBTYPE", "CIRCULARBUFFER", "TRIGGER"};
    const struct {
        const char* member;
        MakeRoute make;
        const char* cpu;
        const char* router;
        // Whether Reset with option false resets the buffer, rather than
        // rewinding as option true does.
        bool resetsFully;
        int32_t dataType;
        const char* decoder;
        bool settingsFile;
        // A key of the core's own in the settings file; null when the core
        // stores none.
        const char* coreKey;
    } cases[] = {
        {"Cortex-R", &Make<TraceRouteArmv7rTbr_t>, "Armv7r5f_0", "DebugCellTbr_1", true, 3, "CortexDecoder", true,
         nullptr},
        {"Armv8-A", &Make<TraceRouteArmv8aTbr_t>, "Armv8a_0", "DebugCellTbr_0", true, 7, "CoresightDecoder", true,
         nullptr},
        {"Q5", &Make<TraceRouteQ5Tbr_t>, "Q5x_0", "DebugCellTbr_3", false, 4, "DspStreamDecoder", true,
         "DSP_EXPORTFRAMESIZE"},
        {"Q9", &Make<TraceRouteQ9Tbr_t>, "Q9x_0", "DebugCellTbr_0", true, 4, "Q8xDecoder", true, nullptr},
        {"STM", &Make<TraceRouteStmTbr_t>, "SystemStm", "DebugCellTbr_1", false, 1, "SysStreamDecoder", false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        MembersSoc soc;
        std::unique_ptr<TraceRouteBase_t> route = soc.Route(c.make, c.cpu);
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(Steps::Connect(*route, soc.record, soc.error)) << soc.error;

        for (const bool option : {true, false}) {
            SCOPED_TRACE(option);
            const std::size_t mark = soc.cells.Mark();
            ASSERT_TRUE(Steps::Reset(*route, option, soc.error)) << soc.error;
            EXPECT_EQ(soc.WroteControl(c.router, mark), !option && c.resetsFully);
        }

        int32_t dataType = 0;
        int32_t dataFormat = 0;
        std::string decoder;
        ASSERT_TRUE(Steps::DecoderInfo(*route, dataType, dataFormat, decoder, soc.error)) << soc.error;
        EXPECT_EQ(dataType, c.dataType);
        EXPECT_EQ(dataFormat, 2);
        EXPECT_EQ(decoder, c.decoder);

        const std::filesystem::path path = soc.settingsFolder.Path() / (std::string(c.cpu) + ".xml");
        ASSERT_TRUE(Steps::SaveConfiguration(*route, path.string(), soc.error)) << soc.error;
        ASSERT_EQ(std::filesystem::exists(path), c.settingsFile);
        if (c.settingsFile) {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            settings.SetPath(path.string().c_str());
            settings.Read();
            std::vector<QX_KEL::uConfig::variable> variables;
            settings.GetVariables(variables, "CHANNEL-SETUP");
            std::vector<std::string> keys;
            for (const auto& variable : variables) {
                keys.push_back(variable.name);
            }
            EXPECT_THAT(keys, IsSupersetOf(routerKeys));
            if (c.coreKey != nullptr) {
                EXPECT_THAT(keys, Contains(c.coreKey));
            } else {
                EXPECT_EQ(keys.size(), routerKeys.size()) << ::testing::PrintToString(keys);
            }
        }
        EXPECT_TRUE(Steps::SetConfiguration(*route, path.string(), soc.error)) << soc.error;
        Steps::Disconnect(*route, soc.record);
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
