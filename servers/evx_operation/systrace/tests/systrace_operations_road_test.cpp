// System-trace jobs through EVXOperationServer loaded by name, for the
// simulated vell2's system-trace CPU (a TestTarget over its EmuTgtLink
// processor) over the test's CPU database and device data: the OCP
// watch point's functions of each layout, made by the factory over the
// database the device names, its words in the simulated memory after the
// enable and the disable, and the register log's frames; the power- and
// clock-management profiling modules, a bus-traffic monitor and a
// performance probe's throughput statistic; the trace export through the
// CoreSight STM it makes or the device's own STM, and the SQSET with its
// counter set, whose settings a fresh configuration manager reads back from
// the test's settings folder. SystraceServerRoad: the use cases the
// bus-watch, clock-management and performance-probe jobs leave in the CPU's
// live settings file until their disable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "config_manager_testing/config_manager_library.h"
#include "config_manager_testing/test_profile.h"
#include "cpu_descriptor.h"
#include "evx_host_testing/host_edit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "systrace_device_config_manager.h"
#include "trace_property_value.h"

namespace {

using namespace TargetOperations;
using EvxPropertyKitTesting::FindNamed;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

using GetOperationServerFunction = IOperationServer* (*)(IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, IHostTarget*));

constexpr const char* kBoard = "vell2";
constexpr const char* kCpu = "vell2/SystemStm";
constexpr std::uint32_t kHostCpuId = 7000;
constexpr std::uint32_t kLumenCpu = 70;

std::uint32_t Word(std::uint16_t page, std::uint32_t address)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek(kCpu, page, address, &value));
    return value;
}

class SystraceOperationsRoad : public ::testing::Test {
protected:
    // The server of the system-trace CPU over the device data of that
    // layout.
    void Serve(const char* layout)
    {
        ConfigManagerTesting::TestProfile();
        // The managers' library publishes the profile's folders on its first
        // call, and the server's on its first; the test's own folders are
        // named after that.
        managers_.Destroy(managers_.Create(&cpu_.name));
        LumenTest_Reset();
        std::filesystem::copy_file(std::filesystem::path(EVX_SYSTRACE_TEST_DATA) / "EVXT_evx_systrace_road.xml",
                                   databases_ / "EVXT_evx_systrace_road.xml");
        {
            std::ofstream table(databases_ / "cpu_databases.txt");
            table << kHostCpuId << " EVXT_evx_systrace_road.xml system_trace\n";
        }
        environment_.Set("LUMEN_XMLDB", databases_.Path().string());
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/systrace_road_" + layout +
                                                      "_devices.txt");
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateSoc(kBoard, "vell2"));
        // Byte-addressed, also after a test that switched it.
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeatureWordAddressed, false));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kCpu));
        LumenTest_AddCpu(kCpu, kLumenCpu);
        library_.emplace("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library_->Bind<GetOperationServerFunction>("GetOperationServer");
        server_.reset(getOperationServer(&target_, kHostCpuId, &TestTarget::Released));
        ASSERT_TRUE(server_);
        environment_.Set("QX_TRACE_LOGGING_DIR", logs_.Path().string());
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
    }

    void TearDown() override
    {
        operation_.reset();
        server_.reset();
        LumenTest_Reset();
    }

    // A new system-trace job of the function, then given these choices,
    // each handed back once as the host edits it: the job's tree gains a
    // choice's settings when it is handed back.
    IOperation6& Job(const char* function, std::initializer_list<std::pair<const char*, const char*>> choices = {})
    {
        operation_ = EvxHostTesting::NewOperation(*server_);
        EXPECT_TRUE(operation_);
        Choose("STM Trace Type", function);
        for (const auto& [name, value] : choices) {
            Choose(name, value);
        }
        return *operation_;
    }

    void Choose(const char* name, const char* value)
    {
        EvxHostTesting::EditCopy(*operation_, [&](IProperty* copy) {
            const Held<IStringProperty> setting(CastIString(FindNamed(copy, name)));
            ASSERT_TRUE(setting) << name;
            EXPECT_TRUE(setting->SetValue(value)) << name;
        });
    }

    std::string RegisterLog() const { return QxTesting::ReadFile(logs_ / "STM_LOG.txt"); }

    // A number the CPU's live settings hold, read by a fresh manager; none
    // when they have no such setting.
    std::optional<std::uint32_t> Saved(const char* key)
    {
        auto* manager = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(managers_.Create(&cpu_.name));
        if (manager == nullptr) {
            return std::nullopt;
        }
        TracePropertyValue value;
        const bool known = manager->GetProperty(key, value);
        managers_.Destroy(manager);
        return known ? std::optional<std::uint32_t>(value.number) : std::nullopt;
    }

    const QxTesting::TemporaryFolder databases_;
    // The use-case blocks of the CPU's live settings file ("{" to "}"),
    // none without the file.
    std::vector<std::string> UseCases() const
    {
        const std::filesystem::path file = settings_ / "vell2-SystemStm-STMCfg.txt.dcm";
        std::vector<std::string> blocks;
        if (!std::filesystem::exists(file)) {
            return blocks;
        }
        const std::string text = QxTesting::ReadFile(file);
        for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            blocks.push_back(text.substr(open, text.find('}', open) - open));
        }
        return blocks;
    }

    const QxTesting::TemporaryFolder logs_;
    const QxTesting::TemporaryFolder settings_;
    const Qx::Kel::Trace::CpuDescriptor cpu_{kCpu};
    const ConfigManagerTesting::ConfigManagerLibrary managers_{"SystraceDeviceConfigManager"};
    QxTesting::ScopedEnvironment environment_;
    std::optional<Platform::HeldLibrary> library_;
    TestTarget target_{std::string(kCpu), kHostCpuId};
    Held<IOperationServer> server_;
    Held<IOperation6> operation_;
};

TEST_F(SystraceOperationsRoad, OcpWatchPoint)
{
    Serve("standard");
    IOperation6& job = Job("OCP Data Transfer");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(0, 0xFB0), 0xC5ACCE55u);
    EXPECT_EQ(Word(0, 0x38), 0x2u) << "channel 1";
    EXPECT_EQ(Word(0, 0x40), 0x400u) << "DMA control";
    EXPECT_EQ(Word(0, 0x24), 0x80800002u) << "probe 2, DMA profiling, running";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(0, 0x24), 0x80000002u) << "the mode bits cleared";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable OCP Watch-point write start:\n"
                                         "\tMemory Write: Reg OCP Unlock Reg, Address= 0xfb0, Data= 0xc5acce55\n"));
    EXPECT_THAT(RegisterLog(), HasSubstr("Disable OCP Watch-point write Start:\n"
                                         "\tMemory Write: Reg OCP WP Configuration Reg, Address= 0x24, Data= "
                                         "0x80000002\n"
                                         "Disable OCP Watch-point write end:\n"));

    // The event function: the registry's own object for its code, so the
    // data function's probe bits are not in its shadow.
    IOperation6& events = Job("OCP Event Detection");
    ASSERT_TRUE(events.Enable(true)) << events.GetLastError(nullptr);
    EXPECT_EQ(Word(0, 0x48), 0x80008u) << "input 3 on both edges";
    EXPECT_EQ(Word(0, 0x4C), 16u);
    EXPECT_EQ(Word(0, 0x24), 0x80008000u) << "the event function on, running";
    ASSERT_TRUE(events.Enable(false));
    EXPECT_EQ(Word(0, 0x24), 0x80000000u) << "its bit cleared";
}

TEST_F(SystraceOperationsRoad, OcpWatchPointVell5)
{
    Serve("vell5");
    IOperation6& job = Job("OCP Data Transfer");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(1, 0x4A008E40), 1u) << "the module clock";
    EXPECT_EQ(Word(1, 0x30), 0x80C00000u) << "filter 0 on master 3";
    EXPECT_EQ(Word(1, 0x34), 0x7FC0070Cu);
    EXPECT_EQ(Word(1, 0x54), 0x87654321u) << "the eight request-info selects";
    EXPECT_EQ(Word(1, 0x50), 0x2u) << "kind 1: the channel filter";
    EXPECT_EQ(Word(1, 0x24), 0x80000082u);
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, 0x30), 0u);
    EXPECT_EQ(Word(1, 0x24), 0x20000000u);
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable OCP Watch-point write start:\n"
                                         "\tMemory Write: Reg OCP_WP Clock Enable Reg, Address= 0x4a008e40, Data= "
                                         "0x00000001\n"));
    EXPECT_THAT(RegisterLog(), HasSubstr("Disable OCP Watch-point write end:\n"));
}

TEST_F(SystraceOperationsRoad, PowerManagement)
{
    Serve("standard");
    IOperation6& job = Job("Power Management Profiling");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(1, 0x14), 0x8u) << "status 8";
    EXPECT_EQ(Word(1, 0x2C), 0x1u) << "control bit 0";
    EXPECT_EQ(Word(1, 0x28), 0x4u) << "event 2";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, 0x24), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Power Management write start:\n"));
}

TEST_F(SystraceOperationsRoad, ClockManagement)
{
    Serve("standard");
    IOperation6& job = Job("Clock Management Profiling 1");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(1, 0x14), 0x4u) << "status 4";
    EXPECT_EQ(Word(1, 0x2C), 0x2u) << "control bit 1";
    EXPECT_EQ(Word(1, 0x28), 0x1u) << "event 0";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, 0x24), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Clock Management write start:\n"));
}

TEST_F(SystraceOperationsRoad, BusWatch)
{
    constexpr std::uint32_t kModule0 = 0x4D200000;
    Serve("standard");
    IOperation6& job = Job("Bus Watch");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(1, kModule0 + 0x4C), 1u);
    EXPECT_EQ(Word(1, kModule0 + 0x44), 0x20000800u) << "module 0 started last";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, kModule0 + 0x44), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Bus Watch write start:\n"));
}

TEST_F(SystraceOperationsRoad, PerformanceProbe)
{
    Serve("standard");
    IOperation6& job = Job("Performance Probe");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable PPF Function write start:\n"));
    EXPECT_THAT(RegisterLog(), HasSubstr("\tPerformanceProbe: ")) << "the collector's words";
    ASSERT_TRUE(job.Enable(false));
}

TEST_F(SystraceOperationsRoad, CoreSightStmThroughTheTransmitter)
{
    Serve("standard");
    IOperation6& job = Job("Trace Export Configuration");
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(0, 0xFB0), 0xC5ACCE55u) << "the STM unlocked";
    EXPECT_EQ(Word(0, 0xE00), 0x21u) << "ports 0 and 5 enabled";
    EXPECT_EQ(Word(0, 0xE20), 0x21u) << "and triggering";
    EXPECT_EQ(Word(0, 0xE80) & 0xFF80FFFEu, 0u) << "the trace id's seven bits alone besides the enable";
    EXPECT_EQ(Word(0, 0xE80) & 1, 1u) << "enabled last";
    ASSERT_TRUE(job.Enable(false));
}

TEST_F(SystraceOperationsRoad, TheDeviceStmThroughTheTransmitterAndTheSqsetsCounterSet)
{
    constexpr std::uint32_t kStm = 0x9D200000;
    Serve("standard");
    // The transmitter and the SQSET access a register as one unit of the
    // target's: a word here.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeatureWordAddressed, true));
    IOperation6& job = Job("Trace Export Configuration", {{"Trace Export Route", "LM_STM"}});
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    EXPECT_EQ(Word(0, 0x5FB0), 0xC5ACCE55u) << "the funnel unlocked";
    EXPECT_EQ(Word(0, 0x5000), 0x1u) << "the STM's funnel port 0 alone";
    EXPECT_EQ(Word(0, 0x4304), 0x3u) << "the TPIU formatting continuously";
    EXPECT_EQ(Word(0, 0x4308), 0x40u) << "its sync counter";
    EXPECT_EQ(Word(0, kStm + 0x44), 0x1203u) << "LTS divider 3, master repeat 2, C8 repeat 1";
    EXPECT_EQ(Word(0, kStm + 0x4C), 17u) << "the device's ATB id";
    EXPECT_EQ(Word(0, kStm + 0x24), 0x80020000u) << "the software masters enabled last";
    EXPECT_EQ(Saved("STM_ATB_Id"), 17u);
    EXPECT_EQ(Saved("STM_STP_Version"), 2u);

    // Kept enabled while the next job is made.
    const Held<IOperation6> exported = std::move(operation_);
    IOperation6& sqset = Job("System Event Detection");
    ASSERT_TRUE(sqset.Enable(true)) << sqset.GetLastError(nullptr);
    EXPECT_EQ(Word(1, 0x9C000030), 0x2u) << "group 1's event 1";
    EXPECT_EQ(Word(1, 0x9C000050), 8u) << "the counter set's master id";
    EXPECT_EQ(Saved("TALLYSET_EVEVT_GROUP_NUM"), 1u);
    EXPECT_EQ(Saved("STM_ATB_Id"), 17u) << "kept beside it";
    ASSERT_TRUE(sqset.Enable(false));
    ASSERT_TRUE(exported->Enable(false));
}

// The road's jobs over the same fixture, by what the host sees of them.
class SystraceServerRoad : public SystraceOperationsRoad {};

TEST_F(SystraceServerRoad, ABusWatchAndAClockManagementJobPublishTheirUseCasesUntilTheirDisable)
{
    Serve("standard");
    IOperation6& busWatch = Job("Bus Watch");
    ASSERT_TRUE(busWatch.Enable(true)) << busWatch.GetLastError(nullptr);
    const Held<IOperation6> watching = std::move(operation_);
    IOperation6& clock = Job("Clock Management Profiling 1");
    ASSERT_TRUE(clock.Enable(true)) << clock.GetLastError(nullptr);
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Bus Watch write start:\n\tMemory Write: "));
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Clock Management write start:\n\tMemory Write: "));
    EXPECT_THAT(UseCases(), ElementsAre(HasSubstr("type=BWT\n"), HasSubstr("type=PMI_CMI\n"))) << "one record each";

    ASSERT_TRUE(clock.Enable(false));
    ASSERT_TRUE(watching->Enable(false));
    EXPECT_THAT(UseCases(), IsEmpty());
}

TEST_F(SystraceServerRoad, APerformanceProbesThroughputIsPublishedUntilItsDisableStopsTheProbe)
{
    constexpr std::uint64_t kProbe = 0x4C000000;
    Serve("standard");
    IOperation6& job = Job("Performance Probe", {{"Use Cases", "Throughput"}, {"Subsystem Type", "DDR (0x4000)"}});
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const auto written = EmuTgtLinkTesting::WrittenWords(kCpu);
    EXPECT_THAT(written, Contains(Pair(kProbe + 0x44, 0xFFFu))) << "the sample window";
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), std::make_pair(kProbe + 8, 1u)) << "the probe started last";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable PPF Function write start:\n"
                                         "\tPerformanceProbe: Memory Write: Address=0x4c000008\n"));
    EXPECT_THAT(UseCases(), ElementsAre(AllOf(Not(HasSubstr("type=")), HasSubstr("probe=DDR (0x4000)"),
                                             HasSubstr("#1=Payload Length\n"),
                                             HasSubstr("formula=100*(#1/4095):2\n"))))
        << "one statistics record, its window the sample window";

    ASSERT_TRUE(job.Enable(false));
    EXPECT_THAT(UseCases(), IsEmpty());
    const auto stopped = EmuTgtLinkTesting::WrittenWords(kCpu);
    ASSERT_GE(stopped.size(), 2u);
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> last(stopped.end() - 2, stopped.end());
    EXPECT_THAT(last, ElementsAre(Pair(kProbe + 12, 0u), Pair(kProbe + 8, 0u))) << "the probe stopped";
}

}  // namespace
