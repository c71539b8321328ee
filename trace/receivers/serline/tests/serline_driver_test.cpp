// The channel driver on the simulated target with a recording transmitter:
// construction, configuration from an options file, the attributes, the ITM
// channel map, the status and the destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "channel_driver.h"
#include "qx_testing/serial_ports.h"
#include "serline_driver_fixture.h"
#include "serline_fixture.h"

namespace {

using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::TraceAttribute;
using namespace Qx::Kel::Trace::SerlineRcvr;
using namespace SerlineTesting;

// One device name and its slash are dropped from the front, and only when a single slash is there:
// "dev/cpu" gives "cpu", while "a/b/c" keeps all its parts. The tag goes unchanged into the file
// name, so the slashes of "a/b/c" end up in the path of its trace file.
TEST_F(SerlineDriver, TheCpuNameWithOneDeviceNameBeforeItNamesTheTraceFile)
{
    const struct {
        const char* cpu;
        const char* fileTag;
    } cases[] = {
        {"dev/cpu", "cpu"},
        {"a/b/c", "a/b/c"},
        {"cpu", "cpu"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.cpu);
        const std::unique_ptr<ChannelDriver> driver = MakeDriver(0, row.cpu);
        EXPECT_EQ(driver->FileTag(), row.fileTag);
        EXPECT_EQ(driver->TraceFilePath(), folder_ / "trace/data" + "/swotrace_" + row.fileTag + ".bin");
        EXPECT_STREQ(driver->CpuName(), row.cpu);
    }
}

TEST_F(SerlineDriver, AReceiverACpuNameAndATransmitterMustBeGiven)
{
    constexpr const char* kNull = "Internal error creating Channel Driver. Null parameters.";
    // The driver is a temporary here, since the constructor itself must throw. Each call leaves
    // out one of the three pointers, and the text is the same for all of them, so it does not tell
    // which one was null.
    EXPECT_EQ(ThrownText([this] { ChannelDriver(nullptr, kCpu, &transmitter_, kChannel, 0); }), kNull);
    EXPECT_EQ(ThrownText([this] { ChannelDriver(kReceiver, nullptr, &transmitter_, kChannel, 0); }), kNull);
    EXPECT_EQ(ThrownText([] { ChannelDriver(kReceiver, kCpu, nullptr, kChannel, 0); }), kNull);
    // The refusal is written to the log as well as thrown.
    EXPECT_TRUE(Logged(log_->Lines(), kNull));
    // A driver never made gives no channel back.
    EXPECT_EQ(transmitter_.Log(), std::vector<std::string>{});
}

TEST_F(SerlineDriver, TheFirmwareOfAMidRangeProbeMustForwardSerialWireOutput)
{
    constexpr const char* kTooOld =
        "SWO is not supported by the current emulator firmware. Update the firmware to the latest version (check "
        "with your emulator's vendor for details)";
    // Three numbers instead of four, as in "Firmware 1.0.5", count as no version and give 0. For
    // kind 0 an unreadable version is refused with the same text as one that is too old.
    const struct {
        const char* firmware;
        uint32_t probeKind;
        const char* failure;
        uint32_t version;
    } cases[] = {
        {"Firmware 1.0.0.4", 0, kTooOld, 0},
        {"Firmware 1.0.0.4", 1, "", 0x01000004},
        {"Firmware 1.0.0.5", 0, "", 0x01000005},
        {"PYL rev 2.10.3.17", 0, "", 0x020A0311},
        // Without a word before it the text is the version.
        {"1.0.0.5", 0, "", 0x01000005},
        {"Firmware", 1, "", 0},
        {"Firmware", 0, kTooOld, 0},
        {"Firmware 1.0.5", 2, "", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.firmware) + " kind " + std::to_string(row.probeKind));
        const std::unique_ptr<ChannelDriver> driver = MakeDriver(row.probeKind);
        const std::string path = OptionsFile(With(kManual, "RCVRFWVER", row.firmware));
        EXPECT_EQ(ThrownText([&] { driver->SetConfiguration(path.c_str()); }), row.failure);
        EXPECT_EQ(driver->CurrentSettings().firmwareVersion, row.version);
        ChannelStatus status;
        driver->GetChannelStatus(status);
        // An exception out of the configuration must leave the channel unconfigured, so that
        // nobody starts a recording with half of the settings.
        EXPECT_EQ(status.code, *row.failure != '\0' ? ChannelStatus::kNotConfigured : ChannelStatus::kReadyToRecord);
    }
}

// The defaults carry a prompt such as "Prescalar value" where a number belongs. The prompt counts
// as a value not given only while its option is on Manual; on Auto the value is not looked at, so
// the same text passes.
TEST_F(SerlineDriver, ValuesLeftAtTheirPromptsAreRefused)
{
    const struct {
        const char* name;
        Options options;
        const char* failure;
    } cases[] = {
        {"prescaler prompt", With(kManual, "PRESCALARVAL", "Prescalar value"),
         "Please specify prescalar in Receiver settings"},
        {"automatic prescaler, prompt not read", With(With(kManual, "PRESCALAR", "Auto"), "PRESCALARVAL", "Prescalar value"),
         ""},
        {"clock prompt", With(kManual, "CLKFREQVAL", "Frequency in Hz"),
         "Please specify clock frequency in Receiver Settings"},
        {"automatic clock, prompt not read", With(With(kManual, "CLKFREQ", "Auto"), "CLKFREQVAL", "Frequency in Hz"),
         ""},
        {"empty port", With(kManual, "COMPORT", ""), "Please specify valid COM port number in Receiver Settings"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ChannelDriver> driver = MakeDriver();
        const std::string path = OptionsFile(row.options);
        EXPECT_EQ(ThrownText([&] { driver->SetConfiguration(path.c_str()); }), row.failure);
    }
    // The defaults of a probe without ports leave the port empty.
    QxTesting::ScopedSerialPortList noPorts(std::vector<QxTesting::ListedPort>{});
    const std::unique_ptr<ChannelDriver> driver = MakeDriver(1);
    // An empty path stands for the default options. Their prescaler and clock are both Auto, so
    // neither prompt is in the way and the empty port is the first thing refused.
    EXPECT_EQ(ThrownText([&] { driver->SetConfiguration(""); }),
              "Please specify valid COM port number in Receiver Settings");
    // What was read before the refusal stays.
    EXPECT_TRUE(driver->CurrentSettings().autoPrescaler);
    // The clock option is read before the port, so its mode is already stored when the port is
    // refused. A failed configuration is not rolled back.
    EXPECT_TRUE(driver->CurrentSettings().autoTraceClock);
}

// Follows each option of one file into the settings and the log, then shows what becomes of
// options left out and of a null path.
TEST_F(SerlineDriver, AConfigurationSetsTheChannelFromItsOptions)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    const std::string path = OptionsFile(kManual);
    driver->SetConfiguration(path.c_str());
    const ChannelDriver::Settings settings = driver->CurrentSettings();
    // The UART encoding of the options file is held as the number 2.
    EXPECT_EQ(settings.pinProtocol, 2u);
    EXPECT_FALSE(settings.autoPrescaler);
    EXPECT_EQ(settings.prescaler, 23u);
    EXPECT_FALSE(settings.autoTraceClock);
    // The clock is held as a floating point number in Hz, and the comparison is exact because 48
    // million has an exact double.
    EXPECT_EQ(settings.traceClock, 48e6);
    EXPECT_EQ(settings.comPort, 7u);
    EXPECT_EQ(settings.timestampPrescaler, 16u);
    const std::vector<std::string> lines = log_->Lines();
    EXPECT_TRUE(Logged(lines, "SerlineRcvr_ChannelDriver: Set configuration called file - " + path + "."));
    EXPECT_TRUE(Logged(lines, "SerlineRcvr_ChannelDriver: Setting eSWO_ENCODING = UART."));
    EXPECT_TRUE(Logged(lines, "SerlineRcvr_ChannelDriver: Setting eSWO_TS_PRESCALAR = 16."));

    // Options the file does not name read as empty.
    const std::unique_ptr<ChannelDriver> partial = MakeDriver(1);
    // No firmware version, encoding or timestamp prescaler is named here. The driver is of kind 1
    // because kind 0 refuses a firmware text without a version and would never reach the other
    // options.
    const std::string partialPath = OptionsFile({{"PRESCALAR", "Auto"}, {"CLKFREQ", "Auto"}, {"COMPORT", "3"}});
    partial->SetConfiguration(partialPath.c_str());
    // A missing number becomes 0 and does not fall back to the default of 4 that the option has
    // when no file is given.
    EXPECT_EQ(partial->CurrentSettings().timestampPrescaler, 0u);
    // Id 0 is the firmware version, the first option in id order. This record carries the full
    // processor name, while the one for null options below carries the file tag.
    EXPECT_TRUE(Logged(log_->Lines(), "SerlineRcvr_ChannelDriver: NULL value for CPU=Board/SwoCore_0 and option ID=0."));

    // Null and empty differ: an empty path means the defaults, a null one is an error.
    EXPECT_EQ(ThrownText([&] { driver->SetConfiguration(nullptr); }), "Internal error setting configuration.");
    EXPECT_TRUE(Logged(log_->Lines(), "SetConfiguration called with null options for SwoCore_0"));
}

// An answer is a number, a colon and the value text. Names must match in full, so another case, a
// trailing space or a comparator number past 3 makes a name unknown. An unknown name is no error
// for the caller: it answers "1:0" and leaves a record in the log. Only a null name throws.
TEST_F(SerlineDriver, AttributesByTheirExactNames)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    const std::string path = OptionsFile(kManual);
    driver->SetConfiguration(path.c_str());
    // The data frequency is the trace clock divided by the prescaler plus one: 48,000,000 / (23 +
    // 1) = 2,000,000, printed as 2e+06. The timing clock is the 48 MHz itself, and the timestamp
    // prescaler is the 16 from the options file.
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"Trace Data Frequency", "6:2e+06"},
        {"Timing Clock Frequency", "6:4.8e+07"},
        {"Buffer Wrapped", "0:0"},
        {"ZEL Source", "0:0"},
        {"ITM Timestamp Prescale", "2:16"},
        {"WP0 Comp", "2:0"},
        {"WP2 Comp", "2:0"},
        {"ITM Exception Map Name", "5:MOD_EXCEPTIONMAP"},
        {"trace data frequency", "1:0"},
        {"Trace Data Frequency ", "1:0"},
        {"WP4 Comp", "1:0"},
        {"", "1:0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Attribute(*driver, row.name), row.answer);
    }
    EXPECT_TRUE(Logged(log_->Lines(), "SerlineRcvr_ChannelDriver: Unhandled Attribute = trace data frequency"));
    TraceAttribute attribute{};
    EXPECT_EQ(ThrownText([&] { driver->GetAttribute(nullptr, attribute); }), "Null attribute name");
}

TEST_F(SerlineDriver, DwtComparatorsAreReadThroughTheTargetAdapter)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
    EmuTgtLinkTesting::Reset(kCpu);
    // The comparator words lie 16 bytes apart: 0xE0001040 answers as WP2 and 0xE0001050 as WP3.
    // The values come back in decimal, so 0x1234 reads as 4660.
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, 0xE0001040, 0x20000F00));
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, 0xE0001050, 0x1234));
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    // The driver reaches the target's memory through this adapter, so it must be set before the
    // comparators are asked for.
    driver->SetAdapter(EmuTgtLinkTesting::Adapter(kCpu));
    EXPECT_EQ(Attribute(*driver, "WP2 Comp"), "2:" + std::to_string(0x20000F00u));
    EXPECT_EQ(Attribute(*driver, "WP3 Comp"), "2:4660");
    EXPECT_EQ(Attribute(*driver, "WP0 Comp"), "2:0");
    // A read that fails reads 0.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, 0xE0001040, nullptr, -1));
    // The word was read well a moment ago, so the 0 also shows that each request goes to the
    // target and that no earlier value is kept. The caller cannot tell a failed read from a
    // comparator that holds 0.
    EXPECT_EQ(Attribute(*driver, "WP2 Comp"), "2:0");
    // The simulated processor is found by its name and is not owned by this test, so it is reset
    // at the end as at the start to keep the words and the fault from later tests.
    EmuTgtLinkTesting::Reset(kCpu);
}

// The file has one line per channel, in order from channel 0. Type 1 answers "1:1"; any other
// type, a channel without a line and a channel outside 0 to 31 answer "1:0".
TEST_F(SerlineDriver, TheItmChannelMapFile)
{
    // One line more than there are channels, with type 1 for the odd ones. The table below keeps a
    // pointer into this string, so it must be complete before the table and stay unchanged after
    // it.
    std::string full;
    for (int channel = 0; channel < 33; ++channel) {
        full += "ITMChannelType_" + std::to_string(channel) + "=" + (channel % 2 == 1 ? "1" : "0") + "\n";
    }
    // Without a file only channel 0 of those asked has type 1. A file that starts with channel 1
    // is out of step with the expected 0, and its types are not taken over. A line may end in a
    // carriage return. A channel number too long for an integer is answered like any unknown name.
    const struct {
        const char* name;
        const char* file;  // null: no file
        std::vector<std::pair<const char*, const char*>> answers;
        const char* logged;
    } cases[] = {
        {"no file",
         nullptr,
         {{"ITMChannelType_0", "1:1"}, {"ITMChannelType_5", "1:0"}, {"ITMChannelType_31", "1:0"}},
         "to get ITM channel setup. Setting up legacy mapping."},
        {"channel 0 of type 0", "ITMChannelType_0=0\n", {{"ITMChannelType_0", "1:0"}, {"ITMChannelType_1", "1:0"}}, ""},
        {"one behind from the first line",
         "ITMChannelType_1=1\nITMChannelType_2=1\n",
         {{"ITMChannelType_1", "1:0"}, {"ITMChannelType_2", "1:0"}},
         "SerlineRcvr_ChannelDriver: Read channel number 1 instead of expected channel number 0"},
        {"type 2 and type 1", "ITMChannelType_0=2\nITMChannelType_1=1\r\n", {{"ITMChannelType_0", "1:0"}, {"ITMChannelType_1", "1:1"}}, ""},
        {"33 lines", full.c_str(), {{"ITMChannelType_30", "1:0"}, {"ITMChannelType_31", "1:1"}, {"ITMChannelType_32", "1:0"}}, "Opened file"},
        {"channels out of range",
         "ITMChannelType_0=1\n",
         {{"ITMChannelType_-1", "1:0"}, {"ITMChannelType_32", "1:0"}, {"ITMChannelType_99999999999999999999", "1:0"}},
         "SerlineRcvr_ChannelDriver: Unhandled Attribute = ITMChannelType_32"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The folder is shared by all rows, so the map of the row before has to go, or "no file"
        // would find one.
        std::filesystem::remove(folder_ / "settings/TraceCntrl-itm.ini");
        if (row.file != nullptr) {
            WriteItmMap(row.file);
        }
        // The capture comes before the driver so that records from reading the map fall into it,
        // and it is made anew so that a row cannot pass on the records of an earlier one.
        const ConfigManagerTesting::TraceLogCapture capture;
        // A driver keeps the map it has read, so each row needs its own.
        const std::unique_ptr<ChannelDriver> driver = MakeDriver();
        for (const auto& [name, answer] : row.answers) {
            EXPECT_EQ(Attribute(*driver, name), answer) << name;
        }
        if (*row.logged != '\0') {
            EXPECT_TRUE(Logged(capture.Lines(), row.logged));
        }
    }
}

TEST_F(SerlineDriver, TheItmChannelMapIsReadOnceUntilItIsReset)
{
    WriteItmMap("ITMChannelType_0=0\nITMChannelType_1=1\n");
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_1"), "1:1");
    // Both types are swapped, so every answer below tells which of the two files it came from.
    WriteItmMap("ITMChannelType_0=1\nITMChannelType_1=0\n");
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_0"), "1:0");
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_1"), "1:1");
    // The reset drops the kept map, and the answers after it come from the file as it is now.
    driver->ResetChannelMap();
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_0"), "1:1");
    EXPECT_EQ(Attribute(*driver, "ITMChannelType_1"), "1:0");
}

TEST_F(SerlineDriver, StatusFollowsTheConfigurationWhileTheTargetIsConnected)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    ChannelStatus status;
    // The record is filled with values that the driver would not give, to show that the call
    // overwrites the code and clears flags set before.
    status.code = 99;
    status.flags[2] = true;
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(status.text, "Ready to calibrate");
    EXPECT_EQ(std::count(std::begin(status.flags), std::end(status.flags), true), 0);

    const std::string path = OptionsFile(kManual);
    driver->SetConfiguration(path.c_str());
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 16);
    EXPECT_EQ(status.text, "Ready to record");
    // Of the five flags the first two are set once the channel is configured.
    EXPECT_EQ(std::vector<bool>(std::begin(status.flags), std::end(status.flags)),
              (std::vector<bool>{true, true, false, false, false}));

    // Not connected: the caller's record stays as it was.
    for (const uint32_t state : {3u, 4u}) {
        driver->SetTargetState(state);
        ChannelStatus untouched;
        untouched.code = 42;
        untouched.text = "caller's";
        untouched.flags[4] = true;
        driver->GetChannelStatus(untouched);
        EXPECT_EQ(untouched.code, 42);
        EXPECT_EQ(untouched.text, "caller's");
        EXPECT_TRUE(untouched.flags[4]);
    }
    // State 6 counts as connected again. The channel is ready at once, so the configuration
    // outlives the time without a connection.
    driver->SetTargetState(6);
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 16);
}

// These calls answer without a recording or a configuration. The progress is complete from the
// start and leaves the step text alone, while resuming and loading always throw.
TEST_F(SerlineDriver, OperationsWithFixedAnswers)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    int32_t kind = 0;
    int32_t percent = 0;
    std::string step = "step";
    driver->GetProgress(&kind, &percent, step);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(step, "step");
    EXPECT_EQ(driver->GetTODStamp(0, 0), "Not implemented");
    EXPECT_FALSE(driver->GetUserConfiguration());
    EXPECT_EQ(ThrownText([&] { driver->ResumeRecording(); }), "ResumeRecording not supported");
    EXPECT_EQ(ThrownText([&] { driver->LoadFile("trace.bin", 0, 2); }), "LoadFile not supported");
    EXPECT_EQ(driver->GetNumSamples(), 0u);
    // Starts at 7 so that the 0 below must have been written by the call: with nothing recorded
    // the read succeeds with no samples.
    uint32_t samplesRead = 7;
    uint64_t samples[4] = {};
    driver->SeekReadTraceData(0, 4, samples, &samplesRead);
    EXPECT_EQ(samplesRead, 0u);
}

// The status check comes from the stop of the recording, which has nothing
// to stop here.
TEST_F(SerlineDriver, DestructionShutsThePortDownBeforeItGivesTheChannelBack)
{
    // Resetting the temporary pointer runs the destructor at once, so the transmitter's log is
    // complete in the next statement.
    MakeDriver().reset();
    EXPECT_EQ(transmitter_.Log(),
              (std::vector<std::string>{"GetTraceStatus(2)", "ShutdownPort(2)", "ReleaseChannel(2)"}));

    // A transmitter that throws leaves the destructor nothing to pass on.
    transmitter_.ClearLog();
    // Both calls throw, one after the other. The shutdown's failure must not skip the release, or
    // the channel would stay taken.
    transmitter_.Throw("ShutdownPort", "port gone");
    transmitter_.Throw("ReleaseChannel", "channel gone");
    // Destructors are noexcept by default, so an exception leaving this one would end the whole
    // program rather than fail the test.
    EXPECT_NO_THROW(MakeDriver().reset());
    EXPECT_EQ(transmitter_.Log(),
              (std::vector<std::string>{"GetTraceStatus(2)", "ShutdownPort(2)", "ReleaseChannel(2)"}));
}

// A value text stays with its thread: another thread's reads leave it.
TEST_F(SerlineDriver, AValueTextStaysValidUntilItsThreadReadsAgain)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    // The attribute holds only a pointer to its text; the characters belong to storage kept for
    // each thread.
    TraceAttribute mine{};
    driver->GetAttribute("ITM Exception Map Name", mine);
    std::thread other([&driver] {
        TraceAttribute theirs{};
        driver->GetAttribute("ZEL Source", theirs);
        EXPECT_STREQ(theirs.value, "0");
    });
    // The other thread has finished its read before the text is looked at again, so a storage
    // shared by both threads would show "0" here.
    other.join();
    EXPECT_STREQ(mine.value, "MOD_EXCEPTIONMAP");
    // The same attribute is filled again, because the text from the first read may no longer be
    // relied on once this thread reads.
    driver->GetAttribute("ZEL Source", mine);
    EXPECT_STREQ(mine.value, "0");
}

// The route's status thread and a decoder read attributes while the host
// configures the channel again and again.
TEST_F(SerlineDriver, AttributesAreReadWhileAnotherThreadConfigures)
{
    const std::unique_ptr<ChannelDriver> driver = MakeDriver();
    const std::string first = OptionsFile(kManual);
    // The prescaler 11 gives 48,000,000 / (11 + 1) = 4,000,000 against the 2,000,000 of the first
    // file. The two frequencies are the only ones a reader may ever see.
    const std::string second = OptionsFile(With(With(kManual, "PRESCALARVAL", "11"), "TSPRESCALAR", "4"));
    // The first configuration is finished before the readers start; otherwise they could meet the
    // frequency of an unconfigured channel and count it as unexpected.
    driver->SetConfiguration(first.c_str());
    std::atomic<bool> configuring{true};
    std::atomic<int> unexpected{0};
    auto reader = [&] {
        while (configuring.load()) {
            TraceAttribute attribute{};
            driver->GetAttribute("Trace Data Frequency", attribute);
            // The text is copied before the next request, which may overwrite it since it comes
            // from the same thread.
            const std::string frequency = attribute.value;
            driver->GetAttribute("ITMChannelType_0", attribute);
            ChannelStatus status;
            driver->GetChannelStatus(status);
            if (frequency != "2e+06" && frequency != "4e+06") {
                // The readers only count, and the main thread checks the total after both have
                // ended. The counter is atomic because both may add to it.
                ++unexpected;
            }
        }
    };
    std::thread statusThread(reader);
    std::thread decoderThread(reader);
    for (int round = 0; round < 40; ++round) {
        // Round 0 takes the second file since the first is already set, so every round really
        // changes the frequency.
        driver->SetConfiguration((round % 2 == 0 ? second : first).c_str());
        // Rounds 0, 10, 20 and 30 also drop the channel map while the readers ask for channel 0.
        if (round % 10 == 0) {
            driver->ResetChannelMap();
        }
    }
    // The flag must fall before the joins, as the readers run until they see it.
    configuring = false;
    statusThread.join();
    decoderThread.join();
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
