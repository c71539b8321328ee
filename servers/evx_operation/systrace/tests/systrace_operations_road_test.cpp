// System-trace jobs through EVXOperationServer loaded by name, for the
// system-trace CPU of a simulated vell2 board (a TestTarget over its
// EmuTgtLink processor) over the test's CPU database and device data: the
// OCP watch point's functions of each layout, made by the factory over the
// database the device names, its words in the simulated memory after the
// enable and the disable, and the register log's frames, and its monitoring
// qualifier over a CPU database made of the installed OCP database; the
// power- and clock-management profiling modules, a bus-traffic monitor and a
// performance probe's throughput statistic; the trace export through the
// CoreSight STM it makes or the device's own STM, and the SQSET with its
// counter set, whose settings a fresh configuration manager reads back from
// the test's settings folder. Each kind's case but the VELL5 layout's and
// the monitoring qualifier's also records the board's system trace through the host's live session while
// the job runs: the simulated module, started by the job, puts its message
// into the STM's stream, and the rows SysStreamDecoder gives, live and from
// the saved trace data file through the pipe factory's file channel driver,
// show it. SystraceServerRoad: the use cases the
// bus-watch, clock-management and performance-probe jobs leave in the CPU's
// live settings file until their disable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "EvxPropertyKit.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "config_manager_testing/config_manager_library.h"
#include "config_manager_testing/test_profile.h"
#include "corvane3_ids.h"
#include "cpu_descriptor.h"
#include "evx_host_testing/host_edit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/host_rows.h"
#include "host_testing/test_target.h"
#include "host_testing/vell2_board.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"
#include "systrace_device_config_manager.h"
#include "trace_decoder.h"
#include "trace_property_value.h"
#include "trace_route.h"

namespace {

using namespace TargetOperations;
using EvxPropertyKitTesting::FindNamed;
using SessionTesting::CaptureHeader;
using SessionTesting::TraceDataFileWithHeader;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;

using GetOperationServerFunction = IOperationServer* (*)(IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, IHostTarget*));

constexpr const char* kCpu = HostTesting::Vell2Board::kSystemStm;
constexpr std::uint32_t kHostCpuId = 7000;
constexpr std::uint32_t kLumenCpu = 70;
constexpr const char* kEtb = "ETB";
constexpr std::uint64_t kStimulus = 0x1000000;

// The masters of the simulated modules; the bus-traffic monitor's is its
// module 0's source id in the road's bus-watch database.
constexpr std::uint32_t kOcpMaster = 30;
constexpr std::uint32_t kOcpVell5Master = 31;
constexpr std::uint32_t kPowerMaster = 0x41;
constexpr std::uint32_t kClockMaster = 0x42;
constexpr std::uint32_t kBusWatchSid = 16;
constexpr std::uint32_t kStatisticsMaster = 0x34;

// The default unit's row of a master's message of 32-bit words on channel
// 0: a size byte and the word's bytes in the order they leave an item.
std::string DefaultRow(std::uint32_t master, std::initializer_list<std::uint32_t> words)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x", master);
    std::string row = std::string("Master ID=") + text + " | Data Message=";
    for (const std::uint32_t word : words) {
        std::snprintf(text, sizeof(text), "04%02X%02X%02X%02X", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF,
                      word >> 24);
        row += text;
    }
    return row + " | Channel=00";
}

// The CoreSight STM's row of a text written to a stimulus port: master 0,
// the port its channel.
std::string TextRow(std::uint32_t port, const std::string& payload)
{
    char text[16];
    std::string row = "Master ID=00 | Data Message=";
    for (const char byte : payload) {
        std::snprintf(text, sizeof(text), "01%02X", static_cast<unsigned char>(byte));
        row += text;
    }
    std::snprintf(text, sizeof(text), "%02x", port);
    return row + " | Channel=" + text;
}

std::uint32_t Word(std::uint16_t page, std::uint32_t address)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek(kCpu, page, address, &value));
    return value;
}

// The pipe factory, loaded once for the process.
class PipeFactories {
public:
    static PipeFactories& Loaded()
    {
        static PipeFactories loaded;
        return loaded;
    }

    Qx::Kel::Trace::CPipeFactory* Create() const { return create_(); }
    void Destroy(Qx::Kel::Trace::CPipeFactory* factory) const { destroy_(factory); }

private:
    PipeFactories() = default;

    const Platform::HeldLibrary library_{"PipeFactory", "PipeFactory"};
    Qx::Kel::Trace::CPipeFactory* (*const create_)() =
        library_.Bind<Qx::Kel::Trace::CPipeFactory* (*)()>("CreatePipeFactory");
    void (*const destroy_)(Qx::Kel::Trace::CPipeFactory*) =
        library_.Bind<void (*)(Qx::Kel::Trace::CPipeFactory*)>("DestroyPipeFactory");
};

// The rows between the start and the end of the trace.
std::vector<std::string> WithoutTraceStatus(std::vector<std::string> rows)
{
    if (rows.size() >= 2) {
        EXPECT_EQ(rows.front(), "Trace Status=0x0000000000004000");
        EXPECT_EQ(rows.back(), "Trace Status=0x000000000000C000");
        rows = std::vector<std::string>(rows.begin() + 1, rows.end() - 1);
    }
    return rows;
}

// What the host reads of a recording: live through the session's decoder,
// and from the saved trace data file through the pipe factory's file
// channel driver and its decoder, whose decode units the device data names.
struct Recorded {
    std::vector<std::string> live;
    std::vector<std::string> saved;
};

class SystraceOperationsRoad : public ::testing::Test {
protected:
    // The server of the system-trace CPU over the device data of that
    // layout, with the road's CPU database or the one given.
    void Serve(const char* layout, const std::string& cpuDatabase = {})
    {
        ASSERT_TRUE(board_.Ready());
        ConfigManagerTesting::TestProfile();
        manager_ = SessionTesting::BindSessionManager();
        ASSERT_NE(manager_, nullptr);
        LumenTest_Reset();
        if (cpuDatabase.empty()) {
            std::filesystem::copy_file(std::filesystem::path(EVX_SYSTRACE_TEST_DATA) / "EVXT_evx_systrace_road.xml",
                                       databases_ / "EVXT_evx_systrace_road.xml");
        } else {
            QxTesting::WriteFile(databases_ / "EVXT_evx_systrace_road.xml", cpuDatabase);
        }
        // The session's platform database, read on the first device a
        // session of the process builds.
        std::filesystem::copy_file(EVX_PLATFORM_DATABASE, databases_ / "evx_trace_platform.xml");
        // The bus-traffic monitors' source ids of the road's SoC, 16 to 18:
        // each fits the five bits of a counter word's source id.
        {
            std::string busWatch = QxTesting::ReadFile(EVX_INSTALLED_DATABASES "/EVX_PropertyBusWatch.xml");
            const std::string sids = "default=\"48^49^50\"";
            ASSERT_NE(busWatch.find(sids), std::string::npos);
            busWatch.replace(busWatch.find(sids), sids.size(), "default=\"16^17^18\"");
            QxTesting::WriteFile(databases_ / "EVX_PropertyBusWatch.xml", busWatch);
        }
        {
            std::ofstream table(databases_ / "cpu_databases.txt");
            table << kHostCpuId << " EVXT_evx_systrace_road.xml system_trace\n";
        }
        environment_.Set("LUMEN_XMLDB", databases_.Path().string());
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/systrace_road_" + layout +
                                                      "_devices.txt");
        // Afresh, byte-addressed, also after a test that switched it, and
        // describing itself as the SoC's system trace CPU.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, false, true) && EmuTgtLinkTesting::Reset(kCpu) &&
                    EmuTgtLinkTesting::SetProcessorInfo(kCpu, EvxTrace::Corvane3::kSystemTraceProcessorId, 0, nullptr));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kCpu));
        LumenTest_AddCpu(kCpu, kLumenCpu);
        library_.emplace("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library_->Bind<GetOperationServerFunction>("GetOperationServer");
        server_.reset(getOperationServer(&target_, kHostCpuId, &TestTarget::Released));
        ASSERT_TRUE(server_);
        // The profile's folders, as every library of the session and the
        // decoders publishes them on its first call: the test's log from its
        // end before the test, no live settings.
        std::filesystem::create_directories(SettingsFolder());
        environment_.Set("QX_TRACE_LOGGING_DIR", LogFolder().string());
        environment_.Set("QX_TRACE_SETTINGS_DIR", SettingsFolder().string());
        std::filesystem::remove(SettingsFile());
        logStart_ = QxTesting::ReadFile(LogFile()).size();
    }

    void TearDown() override
    {
        operation_.reset();
        server_.reset();
        if (live_ != nullptr) {
            manager_->DisconnectSession(live_);
        }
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

    // The simulated module of that kind at its place on the CPU, whose
    // messages go out as the master.
    void Simulate(const char* kind, std::uint16_t page, std::uint64_t base, std::uint32_t master)
    {
        ASSERT_GT(EmuTgtLinkTesting::AddSystraceModule(kCpu, kind, page, base, master), 0) << kind;
    }

    // The text as master 0 writes it to a stimulus port of the CoreSight
    // STM at the CPU's base: a byte a word at the port's data address, the
    // last at its address that ends the message.
    void WriteText(std::uint32_t port, const std::string& text)
    {
        Qx::Kel::Lumen::TargetAdapter* adapter = EmuTgtLinkTesting::Adapter(kCpu);
        ASSERT_NE(adapter, nullptr);
        for (std::size_t index = 0; index < text.size(); ++index) {
            const std::uint32_t word = static_cast<unsigned char>(text[index]);
            const std::uint64_t address = kStimulus + port * 0x100 + (index + 1 < text.size() ? 0x18 : 0x00);
            ASSERT_EQ(adapter->WriteMemory(&word, static_cast<std::uint32_t>(address), 4, 0), 0) << address;
        }
    }

    // The host's live session records the CPU's system trace into the
    // board's trace buffer router until Captured.
    void Record()
    {
        std::string error;
        live_ = manager_->ConnectToSession(error);
        ASSERT_NE(live_, nullptr) << error;
        device_ = dynamic_cast<EvxTrace::IDeviceSession_t*>(live_->GetDeviceForCpu(kCpu, error));
        ASSERT_NE(device_, nullptr) << error;
        channels_ = device_->GetChannelServer();
        ASSERT_NE(channels_, nullptr);
        channels_->SelectRcvr(kCpu, SessionTesting::kEtbIndex);
        channels_->GetChannelDriver(kCpu, &driver_);
        ASSERT_NE(driver_, nullptr);
        driver_->StartRecording(true);
    }

    // The rows of the recorded trace between its start and its end, as the
    // live session's decoder gives them, and as SysStreamDecoder gives them
    // from the trace data file the decoder saves once the live session is
    // closed.
    Recorded Captured()
    {
        driver_->StopRecording();
        Qx::Kel::Trace::CpuDescriptor cpu;
        channels_->GetTracingCpuInfo(kCpu, &cpu);
        cpu.name = kCpu;
        std::string error;
        EvxTrace::TraceRoute_t* route = device_->GetTraceRoute(kCpu, kEtb, error);
        EXPECT_NE(route, nullptr) << error;
        EvxTrace::TraceDecoder_t* decoder = route != nullptr ? route->CreateTraceDecoder(driver_, cpu, "", nullptr, error)
                                                             : nullptr;
        EXPECT_NE(decoder, nullptr) << error;
        if (decoder == nullptr) {
            return {};
        }
        Recorded recorded;
        recorded.live = WithoutTraceStatus(HostTesting::DecodedRows(*decoder));
        const std::string tdf = files_ / "system_trace.tdf";
        QxTesting::WriteFile(tdf, TraceDataFileWithHeader(CaptureHeader(cpu, kCpu, kEtb, "")));
        try {
            decoder->SaveFile(tdf, 0);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << failure.GetErrorText();
        }
        decoder->Release();
        manager_->DisconnectSession(live_);
        live_ = nullptr;
        recorded.saved = WithoutTraceStatus(SavedRows(tdf, cpu));
        return recorded;
    }

    static std::vector<std::string> SavedRows(const std::string& tdf, Qx::Kel::Trace::CpuDescriptor& cpu)
    {
        const PipeFactories& factories = PipeFactories::Loaded();
        Qx::Kel::Trace::CPipeFactory* factory = factories.Create();
        EXPECT_NE(factory, nullptr);
        if (factory == nullptr) {
            return {};
        }
        std::vector<std::string> rows;
        Qx::Kel::Trace::CChannelDriver* file = nullptr;
        Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
        try {
            factory->CreateFileChannelDriver(&file);
            factory->CreateDecoder2(file, kEtb, &cpu, nullptr, &decoder, tdf.c_str());
            // A saved file's decoder takes its configuration from the file.
            decoder->LoadFile(tdf, 0, 0);
            rows = HostTesting::DecodedRows(*decoder);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << failure.GetErrorText();
        }
        if (decoder != nullptr) {
            factory->DestroyDecoder(decoder);
        }
        if (file != nullptr) {
            factory->DestroyFileChannelDriver(file);
        }
        factories.Destroy(factory);
        return rows;
    }

    static std::filesystem::path LogFolder() { return ConfigManagerTesting::TestProfile() / ".QX-trace"; }
    static std::filesystem::path LogFile() { return LogFolder() / "STM_LOG.txt"; }
    static std::filesystem::path SettingsFolder() { return LogFolder() / "settings"; }
    static std::filesystem::path SettingsFile() { return SettingsFolder() / "Board-SystemStm-STMCfg.txt.dcm"; }

    // The register log's lines of this test.
    std::string RegisterLog() const
    {
        const std::string log = QxTesting::ReadFile(LogFile());
        return log.size() >= logStart_ ? log.substr(logStart_) : log;
    }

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

    // The use-case blocks of the CPU's live settings file ("{" to "}"),
    // none without the file.
    std::vector<std::string> UseCases() const
    {
        const std::filesystem::path file = SettingsFile();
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

    HostTesting::Vell2Board board_;
    const QxTesting::TemporaryFolder databases_;
    std::size_t logStart_ = 0;
    const QxTesting::TemporaryFolder files_;
    const Qx::Kel::Trace::CpuDescriptor cpu_{kCpu};
    const ConfigManagerTesting::ConfigManagerLibrary managers_{"SystraceDeviceConfigManager"};
    QxTesting::ScopedEnvironment environment_;
    std::optional<Platform::HeldLibrary> library_;
    TestTarget target_{std::string(kCpu), kHostCpuId};
    Held<IOperationServer> server_;
    Held<IOperation6> operation_;
    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* live_ = nullptr;
    EvxTrace::IDeviceSession_t* device_ = nullptr;
    Qx::Kel::Trace::CChannelServer* channels_ = nullptr;
    Qx::Kel::Trace::CChannelDriver* driver_ = nullptr;
};

TEST_F(SystraceOperationsRoad, OcpWatchPoint)
{
    Serve("standard");
    Simulate("ocp-watchpoint", 0, 0, kOcpMaster);
    IOperation6& job = Job("OCP Data Transfer");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kOcpMaster, {0x80800002})))
        << "the data function's start word";
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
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

// The installed OCP database as the system-trace CPU's: its "OCP Data
// Transfer" job shows the data function's settings of that file.
std::string InstalledOcpDatabaseAsTheCpus()
{
    std::string text = QxTesting::ReadFile(EVX_INSTALLED_DATABASES "/EVX_PropertyOCP.xml");
    const std::string root = "<propertydb root=\"OCP\">";
    const std::size_t at = text.find(root);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the installed OCP database has no root \"OCP\"";
        return {};
    }
    return text.replace(at, root.size(),
                        "<propertydb root=\"Type\">\n"
                        "  <property name=\"Type\" kind=\"string\" default=\"System Trace\">\n"
                        "    <choice value=\"System Trace\">\n"
                        "      <property name=\"STM Trace Type\" kind=\"string\" default=\"OCP Data Transfer\">\n"
                        "        <choice value=\"OCP Data Transfer\" id=\"0x80000002\">\n"
                        "          <include group=\"Data Function\"/>\n"
                        "        </choice>\n"
                        "      </property>\n"
                        "    </choice>\n"
                        "  </property>");
}

// Monitoring with qualifier fields 0 and 6 chosen through their groups of
// the installed database: the chosen values 5 and 10 with their valid bits
// (3 and 25) in "OCP WP Filtering Ctrl Reg 3".
TEST_F(SystraceOperationsRoad, OcpMonitoringQualifierOfTheInstalledDatabase)
{
    Serve("standard", InstalledOcpDatabaseAsTheCpus());
    IOperation6& job =
        Job("OCP Data Transfer", {{"Data Mode", "Monitoring"}, {"Field 0 Choice", "5"}, {"Field 6 Choice", "10"}});
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    constexpr std::uint32_t kQualifier = 5u | 1u << 3 | 10u << 21 | 1u << 25;
    const auto written = EmuTgtLinkTesting::WrittenWords(kCpu);
    EXPECT_THAT(written, Contains(Pair(0x3Cu, kQualifier))) << "the monitor qualifier";
    EXPECT_THAT(written, Contains(Pair(0x40u, 0u))) << "no monitor control";
    EXPECT_EQ(Word(0, 0x24), 0x80000080u) << "probe 0, monitoring, running";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(0, 0x24), 0x80000000u) << "the mode bit cleared";
}

TEST_F(SystraceOperationsRoad, OcpWatchPointVell5)
{
    Serve("vell5");
    Simulate("ocp-watchpoint-vell5", 1, 0, kOcpVell5Master);
    IOperation6& job = Job("OCP Data Transfer");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kOcpVell5Master, {0x80000082})));
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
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
    Simulate("power-profiler", 1, 0, kPowerMaster);
    IOperation6& job = Job("Power Management Profiling");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kPowerMaster, {Word(1, 0x24)})));
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
    EXPECT_EQ(Word(1, 0x14), 0x8u) << "status 8";
    EXPECT_EQ(Word(1, 0x2C), 0x1u) << "control bit 0";
    EXPECT_EQ(Word(1, 0x28), 0x4u) << "event 2";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, 0x24), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Power Management write start:\n"));
    EXPECT_THAT(UseCases(), IsEmpty());
}

TEST_F(SystraceOperationsRoad, ClockManagement)
{
    Serve("standard");
    Simulate("clock-profiler", 1, 0, kClockMaster);
    IOperation6& job = Job("Clock Management Profiling 1");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kClockMaster, {Word(1, 0x24)})));
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
    EXPECT_EQ(Word(1, 0x14), 0x4u) << "status 4";
    EXPECT_EQ(Word(1, 0x2C), 0x2u) << "control bit 1";
    EXPECT_EQ(Word(1, 0x28), 0x1u) << "event 0";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, 0x24), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Clock Management write start:\n"));
    EXPECT_THAT(UseCases(), IsEmpty()) << "its record gone";
}

TEST_F(SystraceOperationsRoad, BusWatch)
{
    constexpr std::uint32_t kModule0 = 0x4D200000;
    Serve("standard");
    Simulate("bus-watch", 1, kModule0, kBusWatchSid);
    IOperation6& job = Job("Bus Watch");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(UseCases(), ElementsAre(HasSubstr("\nsid=16\n"))) << "module 0's source id";
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kBusWatchSid, {4u << 29 | kBusWatchSid << 24 | 1000})))
        << "the first counter's word of module 0, its source id in bits 28:24";
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
    EXPECT_EQ(Word(1, kModule0 + 0x4C), 1u);
    EXPECT_EQ(Word(1, kModule0 + 0x44), 0x20000800u) << "module 0 started last";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_EQ(Word(1, kModule0 + 0x44), 0u) << "stopped";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable Bus Watch write start:\n"));
    EXPECT_THAT(UseCases(), IsEmpty()) << "its record gone";
}

TEST_F(SystraceOperationsRoad, PerformanceProbe)
{
    Serve("standard");
    Simulate("statistics-collector", 1, 0x4C000000, kStatisticsMaster);
    IOperation6& job = Job("Performance Probe");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(DefaultRow(kStatisticsMaster, {0, 200})))
        << "the collector's unit index and the second counter's value, the one counter the throughput enables";
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
    EXPECT_THAT(RegisterLog(), HasSubstr("Enable PPF Function write start:\n"));
    EXPECT_THAT(RegisterLog(), HasSubstr("\tPerformanceProbe: ")) << "the collector's words";
    ASSERT_TRUE(job.Enable(false));
    EXPECT_THAT(UseCases(), IsEmpty()) << "its record gone";
}

TEST_F(SystraceOperationsRoad, CoreSightStmThroughTheTransmitter)
{
    Serve("standard");
    // The CoreSight STM at the CPU's base, its trace into the board's
    // router beside the device's STM.
    const int stm = EmuTgtLinkTesting::PlaceModel(kCpu, "stm500", 0, 0, "stimulusOffset=0x1000000");
    ASSERT_GT(stm, 0);
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(stm, "traceSink",
                                                 static_cast<std::uint64_t>(board_.StmPath().Router().Id())));
    IOperation6& job = Job("Trace Export Configuration");
    Record();
    ASSERT_TRUE(job.Enable(true)) << job.GetLastError(nullptr);
    WriteText(0, "hi");
    WriteText(5, "port 5");
    const Recorded rows = Captured();
    EXPECT_THAT(rows.live, ElementsAre(TextRow(0, "hi"), TextRow(5, "port 5")));
    EXPECT_EQ(rows.saved, rows.live) << "from the saved file";
    EXPECT_EQ(Word(0, 0xFB0), 0xC5ACCE55u) << "the STM unlocked";
    EXPECT_EQ(Word(0, 0xE00), 0x21u) << "ports 0 and 5 enabled";
    EXPECT_EQ(Word(0, 0xE20), 0x21u) << "and triggering";
    EXPECT_EQ(Word(0, 0xE80) & 0xFF80FFFEu, 0u) << "the trace id's seven bits alone besides the enable";
    EXPECT_EQ(Word(0, 0xE80) & 1, 1u) << "enabled last";
    EXPECT_EQ(Word(0, 0xE80) >> 16 & 0x7F, Saved("STM_ATB_Id")) << "the trace id the decoders are told";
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

// A host that ends through exit() while it holds the server with enabled
// system-trace jobs of two kinds and the live session recording what their
// modules send: the libraries' ends at exit meet the jobs' modules, the
// configuration manager and the session still held.
TEST_F(SystraceServerRoad, AHostThatExitsHoldingEnabledJobsAndALiveRecordingEndsWithStatusZero)
{
    QxTesting::InFreshProcess([&] {
        Serve("standard");
        Simulate("bus-watch", 1, 0x4D200000, kBusWatchSid);
        Simulate("ocp-watchpoint", 0, 0, kOcpMaster);
        IOperation6& busWatch = Job("Bus Watch");
        Record();
        QxTesting::ChildRequire(busWatch.Enable(true), "the bus watch enabled");
        static Held<IOperation6> watching;
        watching = std::move(operation_);
        IOperation6& ocp = Job("OCP Data Transfer");
        QxTesting::ChildRequire(ocp.Enable(true), "the OCP watch point enabled");
        QxTesting::ChildRequire(UseCases().size() == 1, "the bus watch's use case published");
    });
}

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
