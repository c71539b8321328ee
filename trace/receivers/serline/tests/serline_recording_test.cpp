// The channel driver's recording on a recording transmitter: the trace port
// programmed in order, each failing step undone, the trace clock read from
// the simulated target's device kind, the starts and stops refused, the
// break on stop, the halt list; and a whole recording on a pseudo-terminal
// that stands for the probe's serial port.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "channel_driver.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "device_ids.h"
#include "platform/serial_port.h"
#include "qx_testing/eventually.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/serial_ports.h"
#include "receiver_testing/pty_pair.h"
#include "serline_driver_fixture.h"
#include "serline_fixture.h"

namespace {

using ChipIdLookupTesting::ChipIdDatabase;
using ChipIdLookupTesting::DatabaseEntry;
using Qx::Kel::Trace::ChannelStatus;
using namespace Qx::Kel::Trace::SerlineRcvr;
using namespace SerlineTesting;
using Log = std::vector<std::string>;

constexpr const char* kNoAutomaticClock =
    "Could not determine the System clock frequency automatically. Please set it manually in the receiver "
    "properties.";
constexpr const char* kThreadNotCreated = "Internal error creating UART data collection thread";
constexpr uint32_t kHalted = 7;
constexpr uint32_t kRunning = 6;
// kManual's port.
constexpr int kPort = 7;

// What a start does before the collector: the port flushed and shut down,
// the export's status read.
const Log kBeforeCollector = {"FlushBuffer(2)", "ShutdownPort(2)", "GetTraceStatus(2)"};

// Where the test device's "MOD_SYSCLK" module places its clock registers.
constexpr uint32_t kDid0 = 0x400FE000;
constexpr uint32_t kRcc = 0x400FE060;
constexpr uint32_t kCsctl1 = 0x40001004;
constexpr uint32_t kCpuclkdiv = 0x40002000;

// While it lives no thread can start: the process's default thread stack is
// larger than any address space.
class ThreadsCannotStart {
public:
    ThreadsCannotStart()
    {
        ::pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        ::pthread_attr_init(&huge);
        ::pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
        ::pthread_setattr_default_np(&huge);
        ::pthread_attr_destroy(&huge);
    }
    ~ThreadsCannotStart()
    {
        ::pthread_setattr_default_np(&saved_);
        ::pthread_attr_destroy(&saved_);
    }
    ThreadsCannotStart(const ThreadsCannotStart&) = delete;
    ThreadsCannotStart& operator=(const ThreadsCannotStart&) = delete;

private:
    pthread_attr_t saved_;
};

class SerlineRecording : public SerlineDriver {
protected:
    void SetUp() override
    {
        SerlineDriver::SetUp();
        std::filesystem::create_directories(folder_ / "trace/data");
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        DatabaseEntry& module = database_.AddDevice(kCpu).AddModule("MOD_SYSCLK");
        for (const auto& [name, address] : {std::pair<const char*, uint32_t>{"DID0", kDid0}, {"RCC", kRcc},
                                            {"CSCTL1", kCsctl1}, {"CPUCLKDIV", kCpuclkdiv}}) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%X", address);
            module.SetValue(name, text);
        }
    }

    // A driver as the receiver makes it, configured with the options.
    std::unique_ptr<ChannelDriver> Configured(const Options& options, uint32_t probeKind = 0,
                                              uint32_t channel = kChannel)
    {
        std::unique_ptr<ChannelDriver> driver = MakeDriver(probeKind, kCpu, channel);
        driver->SetChipIdLookup(&database_);
        driver->SetAdapter(EmuTgtLinkTesting::Adapter(kCpu));
        const std::string path = OptionsFile(options);
        driver->SetConfiguration(path.c_str());
        transmitter_.ClearLog();
        return driver;
    }

    static ChannelStatus Status(ChannelDriver& driver)
    {
        ChannelStatus status;
        driver.GetChannelStatus(status);
        return status;
    }

    static void Poke(uint32_t address, uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, address, value));
    }

    ChipIdDatabase database_;
    // The probe's port, numbered as kManual names it.
    ReceiverTesting::ListedPtyPair pty_{kPort};
};

TEST_F(SerlineRecording, AStartProgramsTheTracePortAroundTheCollectorAndAStopUndoesIt)
{
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    transmitter_.SetTraceStatus(0x5);
    driver->StartRecording(0);
    EXPECT_EQ(transmitter_.Log(),
              (Log{"FlushBuffer(2)", "ShutdownPort(2)", "GetTraceStatus(2)", "ResetTraceStatus(2, 5)",
                   "SetFCKDivideFactorEx(2, 23)", "SetPinProtocol(2, 2)", "SetTimestampPrescale(2, 16)",
                   "ProgramChannel(2)", "EnablePort(2)"}));
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kRecording);
    const Log lines = log_->Lines();
    EXPECT_TRUE(Logged(lines, "SerlineRcvr_ChannelDriver: Trace export (xmtr) status 0x5."));
    EXPECT_TRUE(Logged(lines, "SerlineRcvr_ChannelDriver: Requested Trace Clock Frequency is 48000000.000000"));

    transmitter_.ClearLog();
    driver->SetTargetState(kHalted);
    driver->StopRecording();
    EXPECT_EQ(transmitter_.Log(), (Log{"ShutdownPort(2)", "FlushBuffer(2)"}));
}

// Each step that fails: its message and text, no collector left (the port
// and the file closed, the port free), the state as it was.
TEST_F(SerlineRecording, AFailingStepStopsTheCollectorAgainAndKeepsTheState)
{
    struct Case {
        const char* operation;
        bool throws;
        const char* message;  // "" when none
        const char* text;
    };
    const Case cases[] = {
        {"SetFCKDivideFactorEx", false, "Failed to setup TPIU prescalar", "Invalid Prescalar Value"},
        {"SetPinProtocol", false, "Failed to setup TPIU pin protocol", "Invalid Pin Protocol"},
        {"SetTimestampPrescale", false, "Failed to setup timestamping resolution",
         "Failed to configure timestamping resolution"},
        {"ProgramChannel", false, "Failed to program TPIU", "Failed to program TPIU"},
        {"EnablePort", false, "Failed to enable TPIU for tracing", "Failed to Enable TPIU for SWO trace"},
        // Last: a throw stays scripted.
        {"ProgramChannel", true, "", "TPIU gone"},
    };
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        if (c.throws) {
            transmitter_.Throw(c.operation, c.text);
        } else {
            // Every answer but 0 fails.
            transmitter_.Script(c.operation, static_cast<eResult>(1));
        }
        const ConfigManagerTesting::TraceLogCapture capture;
        transmitter_.ClearLog();
        EXPECT_EQ(ThrownText([&] { driver->StartRecording(0); }), c.text);
        const Log calls = transmitter_.Log();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().substr(0, calls.back().find('(')), c.operation);
        if (*c.message != '\0') {
            EXPECT_TRUE(Logged(capture.Lines(), std::string("SerlineRcvr_ChannelDriver: ") + c.message));
        }
        EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
        Platform::SerialPort port;
        EXPECT_EQ(port.Open(kPort), 0);
        EXPECT_EQ(Status(*driver).code, ChannelStatus::kReadyToRecord);
        transmitter_.Script(c.operation, XMTR_OK);
    }
}

// The collector finds the highest rate the capped driver really runs at
// within 5 %, 12 MHz, and the trace port is programmed for it.
TEST_F(SerlineRecording, TheAutomaticPrescalerIsTheCollectorsChoice)
{
    const QxTesting::ScopedSerialPortList capped({{kPort, "Probe (COM7)", "sim:max-baud=12000000"}});
    const std::unique_ptr<ChannelDriver> driver = Configured(With(kManual, "PRESCALAR", "Auto"), 0, 0);
    driver->StartRecording(0);
    const Log calls = transmitter_.Log();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetFCKDivideFactorEx(0, 3)"), calls.end());
    EXPECT_EQ(Attribute(*driver, "Trace Data Frequency"), "6:1.2e+07");
}

// On "Auto" the clock of the first family the device matches.
TEST_F(SerlineRecording, TheAutomaticClockIsThatOfTheDevicesKind)
{
    const QxTesting::ScopedSerialPortList simulated({{kPort, "Probe (COM7)", "sim:"}});
    struct Case {
        const char* what;
        uint32_t identification;
        std::vector<std::pair<uint32_t, uint32_t>> memory;
        const char* record;
        const char* clock;
    };
    const Case cases[] = {
        {"Vodazi class 3, PLL bypassed, source 1", kVodaziMarker, {{kDid0, 0x00030000}, {kRcc, 0x00000810}},
         "12000000.000000", "6:1.2e+07"},
        // The version field is not compared.
        {"Fernhi selector 0", kFernhiJtagId2 | 0x30000000, {{kCsctl1, 0}}, "32768.000000", "6:32768"},
        {"SenseDot divided by 2", kSenseDotJtagId3, {{kCpuclkdiv, 1}}, "24000000.000000", "6:2.4e+07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        for (const auto& [address, word] : c.memory) {
            Poke(address, word);
        }
        database_.SetIdentification(c.identification);
        const std::unique_ptr<ChannelDriver> driver = Configured(With(kManual, "CLKFREQ", "Auto"));
        const ConfigManagerTesting::TraceLogCapture capture;
        driver->StartRecording(0);
        EXPECT_TRUE(Logged(capture.Lines(),
                           std::string("SerlineRcvr_ChannelDriver: Auto Trace Clock Frequency is ") + c.record));
        EXPECT_EQ(Attribute(*driver, "Timing Clock Frequency"), c.clock);
    }
}

// No family, no clock at all, or a clock that is not a number: refused
// before any collector is made.
TEST_F(SerlineRecording, AClockThatCannotBeHadIsRefusedWithoutACollector)
{
    struct Case {
        const char* what;
        Options options;
        const char* text;
    };
    const Case cases[] = {
        {"automatic, a device of no family", With(kManual, "CLKFREQ", "Auto"), kNoAutomaticClock},
        {"0 Hz", With(kManual, "CLKFREQVAL", "0"), "Invalid trace clock frequency"},
        {"not a number", With(kManual, "CLKFREQVAL", "nan"), "Invalid trace clock frequency"},
    };
    database_.SetIdentification(kFernhiJtagId1 ^ 0x00100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<ChannelDriver> driver = Configured(c.options);
        const std::size_t descriptors = QxTesting::OpenDescriptorCount();
        EXPECT_EQ(ThrownText([&] { driver->StartRecording(0); }), c.text);
        EXPECT_EQ(transmitter_.Log(), kBeforeCollector);
        EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
        EXPECT_EQ(Status(*driver).code, ChannelStatus::kReadyToRecord);
    }
}

// The exception map of a Vodazi device is read from its class at every
// start.
TEST_F(SerlineRecording, AVodaziTargetNamesItsExceptionMapAtEveryStart)
{
    database_.SetIdentification(kVodaziMarker);
    Poke(kDid0, 0x000A0000);
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    EXPECT_EQ(Attribute(*driver, "ITM Exception Map Name"), "5:MOD_EXCEPTIONMAP");
    driver->StartRecording(0);
    EXPECT_EQ(Attribute(*driver, "ITM Exception Map Name"), "5:MOD_EXCEPTIONMAP_129");
    driver->SetTargetState(kHalted);
    driver->StopRecording();
    Poke(kDid0, 0x00030000);
    driver->StartRecording(0);
    EXPECT_EQ(Attribute(*driver, "ITM Exception Map Name"), "5:MOD_EXCEPTIONMAP_123");
}

// A port whose break fails logs it: so the log shows whether the stop sent
// one.
TEST_F(SerlineRecording, OnlyAMidRangeProbeFromFirmware1008GetsABreakOnStop)
{
    const QxTesting::ScopedSerialPortList breakFails({{kPort, "Probe (COM7)", "sim:fail=break"}});
    struct Case {
        uint32_t probeKind;
        const char* firmware;
        bool sendsBreak;
    };
    for (const Case& c : {Case{0, "Firmware 1.0.0.7", false}, Case{0, "Firmware 1.0.0.8", true},
                          Case{1, "Firmware 1.0.0.8", false}}) {
        SCOPED_TRACE(std::to_string(c.probeKind) + " " + c.firmware);
        const std::unique_ptr<ChannelDriver> driver = Configured(With(kManual, "RCVRFWVER", c.firmware), c.probeKind);
        driver->StartRecording(0);
        const ConfigManagerTesting::TraceLogCapture capture;
        driver->SetTargetState(kHalted);
        driver->StopRecording();
        EXPECT_EQ(HasCollectorError(capture.Lines(), "Failed to send Comm break state with error code = 5"),
                  c.sendsBreak);
    }
}

TEST_F(SerlineRecording, StartsAndStopsThatCannotBeDoneOnlyLeaveAMessage)
{
    // Not configured.
    const std::unique_ptr<ChannelDriver> fresh = MakeDriver();
    fresh->StartRecording(0);
    fresh->StopRecording();
    EXPECT_EQ(Status(*fresh).code, ChannelStatus::kNotConfigured);

    // The target not connected.
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    for (const uint32_t state : {3u, 4u}) {
        driver->SetTargetState(state);
        driver->StartRecording(0);
        driver->StopRecording();
    }
    EXPECT_EQ(transmitter_.Log(), Log{});

    // A second start while recording.
    driver->SetTargetState(kRunning);
    driver->StartRecording(0);
    transmitter_.ClearLog();
    driver->StartRecording(0);
    EXPECT_EQ(transmitter_.Log(), Log{});
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kRecording);

    const Log lines = log_->Lines();
    for (const char* message : {"Cannot start recording unless caltibration is complete",
                                "Cannot stop recording as recording has not started yet",
                                "Cannot start recording unless target is connected",
                                "Cannot stop recording unless target is connected",
                                "Cannot start recording since recording is already in progress"}) {
        EXPECT_TRUE(Logged(lines, std::string("SerlineRcvr_ChannelDriver: ") + message)) << message;
    }
}

// While the target runs the stop is refused and recording goes on; once it
// is halted the stop reports data and the ITM channel map is read afresh.
TEST_F(SerlineRecording, AStopWaitsForTheTargetToHalt)
{
    WriteItmMap("ITMChannelType_0=0\nITMChannelType_1=1\n");
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_1"), "1:1");
    driver->SetTargetState(kRunning);
    driver->StartRecording(0);
    transmitter_.ClearLog();
    EXPECT_EQ(ThrownText([&] { driver->StopRecording(); }),
              "Trace cannot be stopped while target is running. Please halt the target.");
    EXPECT_TRUE(Logged(log_->Lines(), "SerlineRcvr_ChannelDriver: Trace cannot be stopped while target is running."));
    EXPECT_EQ(transmitter_.Log(), Log{});
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kRecording);

    WriteItmMap("ITMChannelType_0=0\nITMChannelType_1=0\n");
    driver->SetTargetState(kHalted);
    driver->StopRecording();
    const ChannelStatus status = Status(*driver);
    EXPECT_EQ(status.code, ChannelStatus::kStoppedByUser);
    EXPECT_EQ(std::vector<bool>(std::begin(status.flags), std::end(status.flags)),
              (std::vector<bool>{true, true, false, false, true}));
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_1"), "1:0");
}

// The stop joins the collector's thread, which sees the stop within one of
// its reads (100 ms), rather than polling it.
TEST_F(SerlineRecording, AStopWaitsForTheCollectorWithoutSpinning)
{
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    driver->StartRecording(0);
    // The collector is inside its first read by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    driver->SetTargetState(kHalted);
    const double before = ThreadCpuSeconds();
    driver->StopRecording();
    EXPECT_LT(ThreadCpuSeconds() - before, 0.02);
}

// A configuration while recording leaves the collector running; the next
// start replaces it, with as many descriptors open. Each count waits until
// the collector copies the port (a sample sent reaches the raw file): as its
// thread starts it may hold a descriptor for a moment (the
// undefined-behaviour checker's first type check of the collector does).
TEST_F(SerlineRecording, AStartAfterANewConfigurationReplacesTheRunningCollector)
{
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    // Each recording's raw file starts empty.
    const auto copying = [&] {
        pty_.Send("8 bytes.");
        return QxTesting::Eventually([&] { return driver->GetNumSamples() == 1; });
    };
    driver->StartRecording(0);
    ASSERT_TRUE(copying());
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    const std::string path = OptionsFile(kManual);
    driver->SetConfiguration(path.c_str());
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kReadyToRecord);
    transmitter_.ClearLog();
    driver->StartRecording(0);
    EXPECT_EQ(transmitter_.Log().size(), 8u);
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kRecording);
    ASSERT_TRUE(copying());
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
}

TEST_F(SerlineRecording, AThreadThatCannotStartLeavesNoCollector)
{
    const std::unique_ptr<ChannelDriver> driver = Configured(kManual);
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    {
        const ThreadsCannotStart noThreads;
        EXPECT_EQ(ThrownText([&] { driver->StartRecording(0); }), kThreadNotCreated);
    }
    EXPECT_TRUE(Logged(log_->Lines(), std::string("SerlineRcvr_ChannelDriver: ") + kThreadNotCreated));
    EXPECT_EQ(transmitter_.Log(), kBeforeCollector);
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kReadyToRecord);
    // Nothing was left to wait for.
    driver->StartRecording(0);
    EXPECT_EQ(Status(*driver).code, ChannelStatus::kRecording);
}

TEST_F(SerlineRecording, TheHaltListKeepsEachCpuOnceInTheOrderItCame)
{
    struct Step {
        const char* cpu;
        int halted;  // -1: unregistered
        const char* list;
    };
    const Step steps[] = {
        {"dev/a", 1, "dev/a:1"},
        {"dev/b", 0, "dev/a:1 dev/b:0"},
        {"dev/a", 0, "dev/a:0 dev/b:0"},
        {"dev/A", 1, "dev/a:0 dev/b:0 dev/A:1"},
        {"dev/c", -1, "dev/a:0 dev/b:0 dev/A:1"},
        {"dev/a", -1, "dev/b:0 dev/A:1"},
        {"dev/a", 1, "dev/b:0 dev/A:1 dev/a:1"},
    };
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.cpu) + " " + std::to_string(step.halted));
        if (step.halted < 0) {
            driver->UnregisterCPU(step.cpu);
        } else {
            driver->RegisterCpuHalt(step.cpu, step.halted == 1);
        }
        std::string list;
        for (const ChannelDriver::CpuHaltState& state : driver->CpuHaltStates()) {
            list += (list.empty() ? "" : " ") + state.cpuName + ":" + (state.halted ? "1" : "0");
        }
        EXPECT_EQ(list, step.list);
    }
}

TEST_F(SerlineRecording, OnlyTheDisableResumeChangeIsLogged)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    driver->NotifySystemStateChange(1);
    EXPECT_FALSE(Logged(log_->Lines(), "state changed to"));
    driver->NotifySystemStateChange(0);
    EXPECT_TRUE(Logged(log_->Lines(), "SerlineRcvr_ChannelDriver: state changed to eJOB_MODIFIED_DISABLE_RESUME"));
}

// The probe's bytes go through the collector into the raw trace file and
// come back as samples.
TEST_F(SerlineRecording, ARecordingOnAPseudoTerminalReadsBackAsSamples)
{
    std::string bytes(1001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    const std::unique_ptr<ChannelDriver> driver = Configured(With(kManual, "COMPORT", std::to_string(pty_.Number())));
    driver->SetTargetState(kRunning);
    driver->StartRecording(0);
    pty_.Send(bytes);
    EXPECT_TRUE(QxTesting::Eventually(
        [&] { return QxTesting::ReadFile(driver->TraceFilePath()).size() == bytes.size(); }, std::chrono::seconds(30)));
    driver->SetTargetState(kHalted);
    driver->StopRecording();

    constexpr uint32_t kSamples = (1001 + 7) / 8;
    EXPECT_EQ(driver->GetNumSamples(), kSamples);
    std::vector<uint64_t> samples(kSamples);
    uint32_t read = 0;
    driver->SeekReadTraceData(0, kSamples, samples.data(), &read);
    EXPECT_EQ(read, kSamples);
    std::string padded = bytes;
    padded.resize(kSamples * 8, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(samples.data()), padded.size()), padded);
}

}  // namespace
