// The channel driver's object on a scripted capture channel: the CPU's kind
// from the simulated processor, the attributes, the status and the progress.
#include <gtest/gtest.h>

#include <thread>

#include "EmuTgtLinkTesting.h"
#include "channel_driver_fixture.h"
#include "corvane3_ids.h"
#include "lumenToolsError.h"
#include "receiver_error.h"

namespace RivoDriverTesting {
namespace {

using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::TraceAttribute;
using Qx::Kel::Trace::RivoRcvr::ChannelDriver;

TEST_F(RivoDriverTest, TheCpuKindComesFromTheProcessorsIdWordAndTheAdapterIsFreedEachTime)
{
    // The Armv7-M id gives 3, the other two Arm ids 2, the DSP id 1, and an infrastructure id or
    // no id at all 0.
    const struct {
        const char* name;
        uint32_t idWord;
        int kind;
    } cases[] = {
        {"Cortex-M", EvxTrace::Corvane3::kArmv7mProcessorId, 3},
        {"other Arm", EvxTrace::Corvane3::kArmv8aProcessorId, 2},
        {"Arm system trace", EvxTrace::Corvane3::kSystemTraceProcessorId, 2},
        {"DSP", EvxTrace::Corvane3::kQ9xProcessorId, 1},
        {"infrastructure", EvxTrace::Corvane3::kTbrProcessorId, 0},
        {"no id", 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, row.idWord, 0, nullptr));
        // The count runs on across rows, so it is taken anew before each construction. The check
        // for one more is made while the driver is still alive: the adapter is given back during
        // construction, not when the driver goes.
        const int freed = EmuTgtLinkTesting::FreeCount(kCpu);
        const auto driver = MakeDriver(kCpu, 2, 7);
        EXPECT_EQ(driver->CpuKind(), row.kind);
        EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), freed + 1);
        // The front end's record shows that the kind is handed on when the channel is created,
        // after the CPU name and the two numbers given to MakeDriver.
        EXPECT_EQ(frontEnd_.created.back(), std::string(kCpu) + " 2 7 " + std::to_string(row.kind));
    }
}

TEST_F(RivoDriverTest, AConstructionThatCannotLearnTheKindFailsWithTheAdapterTextsAndMakesNoChannel)
{
    {
        // The block ends the variable's effect, because the constructions after it need the
        // library to load again.
        QxTesting::ScopedEnvironment unloadable;
        unloadable.Set(Platform::kUnloadableLibrariesVariable, "EmuTgtLink");
        EXPECT_EQ(ErrorOf([&] { MakeDriver(); }), "Cannot load target adapter library. Bad installation.");
    }
    // Here the library loads but the adapter cannot describe the CPU. The adapter was already made
    // by then, so the failing constructor still has to free it, which the count checks.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeatureDescription, false));
    const int freed = EmuTgtLinkTesting::FreeCount(kCpu);
    EXPECT_EQ(ErrorOf([&] { MakeDriver(); }), "Internal error.  Failed to return CPU info from target adapter.");
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), freed + 1);
    EXPECT_TRUE(frontEnd_.created.empty());
}

TEST_F(RivoDriverTest, NullArgumentsAndAFailingChannelAreTheReceiversErrors)
{
    using Qx::Kel::Trace::RivoRcvr::ReceiverAccess;
    // Each of the three pointers is null in turn while the other arguments stay valid, so code 3
    // can only come from that one.
    EXPECT_EQ(CodeOf([&] { ChannelDriver(nullptr, &frontEnd_, kCpu, &transmitter_, 0, 0); }), 3);
    EXPECT_EQ(CodeOf([&] { ChannelDriver(&receiver_, nullptr, kCpu, &transmitter_, 0, 0); }), 3);
    EXPECT_EQ(CodeOf([&] { ChannelDriver(&receiver_, &frontEnd_, nullptr, &transmitter_, 0, 0); }), 3);
    // With valid arguments the failure now comes from the front end. Its text "no room" reaches
    // the caller behind the receiver's own words, and the record is logged as an error, "E", where
    // a failed attribute gets a "W".
    frontEnd_.failCreate = true;
    const QxTesting::TraceLogCapture log;
    EXPECT_EQ(ErrorOf([&] { MakeDriver(); }), "memory allocation failed : no room");
    EXPECT_EQ(LoggedAs(log, "RIVO Receiver : ChannelDriver std exception : "), "E");
}

TEST_F(RivoDriverTest, TheShortNameIsTheCoreOfADeviceSlashCoreName)
{
    // The name is cut just when it has exactly one slash: "d/c" gives "c", while "a/b/c" and a
    // name with no slash stay whole.
    const struct {
        const char* cpu;
        const char* shortName;
    } cases[] = {{"d/c", "c"}, {"a/b/c", "a/b/c"}, {"plain", "plain"}};
    for (const auto& row : cases) {
        // Construction asks the target adapter about the CPU, so each name has to be simulated
        // before a driver is made for it.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(row.cpu, false, true));
        EXPECT_EQ(MakeDriver(row.cpu)->ShortCpuName(), row.shortName);
    }
}

TEST_F(RivoDriverTest, TheDriverGivesItsChannelBackAndAnswersTheSmallOperations)
{
    auto driver = MakeDriver();
    EXPECT_EQ(driver->GetFrontEndChannel(), &Channel());
    EXPECT_STREQ(driver->CpuName(), kCpu);
    EXPECT_FALSE(driver->GetUserConfiguration());
    EXPECT_EQ(driver->GetTODStamp(0, 0), "Not Implemented");
    EXPECT_EQ(ErrorOf([&] { driver->ResumeRecording(); }), "operation failed : ResumeRecording not supported");
    EXPECT_EQ(ErrorOf([&] { driver->LoadFile("x.tdf", 0, 0); }), "operation failed : load file not supported");
    // The channel goes back to the front end in the driver's destructor, so the driver is
    // destroyed here, ahead of the two checks.
    driver.reset();
    EXPECT_EQ(frontEnd_.releases, 1);
    EXPECT_TRUE(frontEnd_.channels.empty());
}

TEST_F(RivoDriverTest, AttributesAnswerByNameThenByListPrefixThenFromTheChannel)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // The name "Trace Data Pin Size" is a property here without the trailing blank that the
    // driver's own attribute has. With the blank the answer is numPins as type 2; without it the
    // lookup falls through to this property, as type 6.
    channel.properties = {{"numPins", "2"},
                          {"rivoBufHasWrapped", "true"},
                          {"pinMaps", "0 2 3"},
                          {"rivoBufSizes", "262144,524288"},
                          {"frequencies", ""},
                          {"drmXmtr", "pti"},
                          {"Trace Data Pin Size", "channel's"}};
    // The three frequencies differ so that each answer tells which field it came from. Both the
    // timing clock and the trace clock are answered from timerClock.
    channel.status.exportFrequency = 100e6;
    channel.status.timerClock = 350e6;
    channel.status.dataFrequency = 50e6;
    // Written and ready bytes are added and rounded up to whole samples of 8 bytes: 16 + 1 = 17
    // bytes gives 3 for "ETB Samples".
    channel.status.bytesWritten = 16;
    channel.status.bytesReady = 1;
    struct Answer {
        const char* name;
        int32_t type;
        const char* value;
    };
    const auto expectAnswers = [&driver](const std::vector<Answer>& answers) {
        for (const Answer& row : answers) {
            SCOPED_TRACE(row.name);
            TraceAttribute attribute{};
            driver->GetAttribute(row.name, attribute);
            EXPECT_EQ(attribute.name, row.name);
            EXPECT_EQ(attribute.type, row.type);
            EXPECT_STREQ(attribute.value, row.value);
        }
    };
    // A list name ending in a blank gives the number of entries, and with an index after it the
    // entry itself, counted from 0. Commas separate entries and blanks do not: "0 2 3" is one pin
    // map, "262144,524288" has 524288 at index 1, and an empty property has no entries.
    expectAnswers({
        {"Trace Data Pin Size ", 2, "2"},
        {"Trace Data Pin Size", 6, "channel's"},
        {"Device Clock Frequency", 6, "100000000.000000"},
        {"Timing Clock Frequency", 6, "350000000.000000"},
        {"Trace Clock Frequency", 6, "350000000.000000"},
        {"Trace Data Frequency", 6, "50000000.000000"},
        {"Buffer Wrapped", 0, "1"},
        {"Trace Pin-out Select List ", 2, "1"},
        {"Trace Pin-out Select List 0", 5, "0 2 3"},
        {"Trace EBM Size Select List 1", 5, "524288"},
        {"Trace Clock Select List ", 2, "0"},
        {"ZEL Source", 0, "0"},
        {"ETB Samples", 2, "3"},
        {"ETB Data Flip Needed", 0, "0"},
        {"numPins", 6, "2"},
    });
    EXPECT_EQ(database_->deviceEntryQuestions, 0) << "no lookup for a pti channel";

    // An entry is handed out as the text it was: index 1 gives "200e6", not a number written out
    // with decimals like the clock answers above.
    channel.properties["frequencies"] = "300e6,200e6,100e6";
    channel.properties["drmXmtr"] = "tpiulite";
    channel.properties["rivoBufHasWrapped"] = "false";
    expectAnswers({{"Trace Clock Select List ", 2, "3"},
                   {"Trace Clock Select List 1", 6, "200e6"},
                   {"ZEL Source", 0, "1"},
                   {"Buffer Wrapped", 0, "0"},
                   {"ETB Data Flip Needed", 0, "0"}});
    EXPECT_EQ(database_->deviceEntryQuestions, 0) << "no lookup for a tpiulite channel";
}

TEST_F(RivoDriverTest, ADataFlipIsNeededForATpiuChannelWhoseComponentCarriesTheCharacteristic)
{
    const auto driver = MakeDriver();
    Channel().properties["drmXmtr"] = "tpiu";
    TraceAttribute attribute{};
    // The database the fixture starts with has the characteristic, so a tpiu channel gets "1"
    // after one lookup, unlike the pti and tpiulite channels, which are answered without one.
    driver->GetAttribute("ETB Data Flip Needed", attribute);
    EXPECT_STREQ(attribute.value, "1");
    EXPECT_EQ(database_->deviceEntryQuestions, 1);

    // The new database still names the characteristic twice, with values 1 and 2, yet the answer
    // becomes "0": its mere presence is not enough. The same driver gives both answers, so the
    // first is not kept.
    UseDatabase("device Vell2/Armv8a_0\nmodule Flip\nnocomponent\ncharacteristic DEV_CHAR_ATB_STP_VERSION = 1\n"
                "module PinMux_0\ncharacteristic DEV_CHAR_ATB_STP_VERSION = 2\n");
    driver->GetAttribute("ETB Data Flip Needed", attribute);
    EXPECT_STREQ(attribute.value, "0");
}

TEST_F(RivoDriverTest, AttributeFailuresReleaseTheLockAndAreTheReceiversErrors)
{
    const auto driver = MakeDriver();
    const QxTesting::TraceLogCapture log;
    TraceAttribute attribute{};
    EXPECT_EQ(ErrorOf([&] { driver->GetAttribute(nullptr, attribute); }),
              "null parameter : invalid attribute name");
    EXPECT_EQ(ErrorOf([&] { driver->GetAttribute("unknown", attribute); }), "invalid variable name : unknown");
    EXPECT_EQ(LoggedAs(log, "RIVO Receiver : GetAttribute std exception : "), "W");
    // The list has one entry, so index 0 exists and index 1 is just past its end.
    Channel().properties["pinMaps"] = "0 2 3";
    EXPECT_EQ(CodeOf([&] { driver->GetAttribute("Trace Pin-out Select List 1", attribute); }), 5);

    // Another thread gets the lock: every failure gave it back.
    std::thread other([&] { driver->GetAttribute("Trace Pin-out Select List 0", attribute); });
    // A lock still held would keep the thread waiting here. Joining also comes before the check
    // because the other thread writes the attribute.
    other.join();
    EXPECT_STREQ(attribute.value, "0 2 3");
}

TEST_F(RivoDriverTest, TheStatusFollowsTheChannelsStateWithTheRateTheFillAndTheUpload)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // The rate is scaled by 1048576 too: 1.5 times this value is shown as "1.5 Mbits/second".
    constexpr uint32_t kMiB = 1048576;
    // The upload's percentage is the written bytes out of written plus ready: 3 MiB of 3 + 1 gives
    // 75%, and 0 of 0 gives 0%. A user stop has code 6 while uploading and 11 once done. An error
    // without a text of its own is shown as "channel error detected". Flags are written with index
    // 0 first.
    const struct {
        const char* name;
        int32_t state;
        uint32_t written;
        uint32_t ready;
        bool done;
        bool error;
        const char* errorText;
        int32_t code;
        const char* text;
        const char* flags;
    } cases[] = {
        {"ready to calibrate", 0, 0, 0, false, false, "", 1, "Ready to calibrate", "00000"},
        {"calibrating", 1, 0, 0, false, false, "", 1, "Calibrating ...", "00000"},
        {"ready to record", 2, 0, 0, false, false, "", 16, "Ready to record", "11000"},
        {"recording", 3, 0, 0, false, false, "", 6, "Recording : 1.5 Mbits/second :   0% full", "10010"},
        {"recording, error", 3, 0, 0, false, true, "", 6,
         "Recording : 1.5 Mbits/second :   0% full : channel error detected", "10010"},
        {"stopped by error", 4, 0, 0, true, true, "lost sync", 10, "Stopped by error : upload complete : lost sync",
         "11001"},
        {"buffer full, nothing", 5, 0, 0, false, false, "", 8, "Stopped by buffer full : uploading data :   0% complete",
         "11001"},
        {"stopped, uploading", 6, 3 * kMiB, kMiB, false, false, "", 6,
         "Stopped by user : uploading data :  75% complete", "11001"},
        {"stopped, done", 6, 4 * kMiB, 0, true, false, "", 11, "Stopped by user : upload complete", "11001"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one channel, so its status is cleared before each.
        channel.status = {};
        channel.status.state = row.state;
        channel.status.bytesWritten = row.written;
        channel.status.bytesReady = row.ready;
        channel.status.collectionDone = row.done;
        channel.status.hasError = row.error;
        channel.status.dataRate = 1.5 * kMiB;
        channel.errorText = row.errorText;
        ChannelStatus status;
        // Code and flag start with values that no row expects, so a field the driver leaves alone
        // is noticed.
        status.code = 99;
        status.flags[2] = true;
        driver->GetChannelStatus(status);
        EXPECT_EQ(status.code, row.code);
        EXPECT_EQ(status.text, row.text);
        std::string flags;
        for (const bool flag : status.flags) {
            flags += flag ? "1" : "0";
        }
        EXPECT_EQ(flags, row.flags);
    }
}

TEST_F(RivoDriverTest, TheRecordingFillIsOfTheConfiguredBufferAndADisconnectedTargetLeavesTheRecordAlone)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    channel.properties = {{"file", (folder_ / "capture").c_str()}, {"rivoBufSize", "262144"}};
    // The fill needs the configured size: 131072 bytes ready in a buffer of 262144 is 50%. A rate
    // of 800 is also too low for a larger unit.
    driver->SetConfiguration(SettingsFile({}).c_str());
    channel.status.state = 3;
    channel.status.dataRate = 800;
    channel.status.bytesReady = 131072;
    ChannelStatus status;
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.text, "Recording : 800.0 bits/second :  50% full");

    // The channel still says it is recording, so an update would give code 6, a new text and a
    // cleared flags[1]. Each of the three values set below would then change.
    for (const uint32_t state : {3u, 4u}) {
        driver->SetTargetState(state);
        ChannelStatus untouched;
        untouched.code = 42;
        untouched.text = "before";
        untouched.flags[1] = true;
        driver->GetChannelStatus(untouched);
        EXPECT_EQ(untouched.code, 42);
        EXPECT_EQ(untouched.text, "before");
        EXPECT_TRUE(untouched.flags[1]);
    }
}

TEST_F(RivoDriverTest, SamplesProgressAndTheirFailures)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // 5 + 4 = 9 bytes, one more than a sample, rounds up to 2.
    channel.status.bytesWritten = 5;
    channel.status.bytesReady = 4;
    EXPECT_EQ(driver->GetNumSamples(), 2u);
    // The sum is 0x100000008, of which 32 bits keep 8 bytes, one sample.
    channel.status.bytesWritten = 0xFFFFFFF8;
    channel.status.bytesReady = 0x10;
    EXPECT_EQ(driver->GetNumSamples(), 1u) << "the byte count wraps at 32 bits";

    // The percentage is cut, not rounded: 0.257 gives 25. Before a calibration it is -1, which
    // tells "not started" from 0% done.
    const struct {
        int32_t state;
        double progress;
        int32_t percent;
        const char* text;
    } cases[] = {{0, 0, -1, "PYLH V2 Trace - Ready for calibration"},
                 {1, 0.257, 25, "PYLH V2 Trace - Calibration in progress"},
                 {2, 1, 100, "PYLH V2 Trace - Calibration complete"}};
    for (const auto& row : cases) {
        channel.status.state = row.state;
        channel.status.progress = row.progress;
        int32_t kind = 0;
        int32_t percent = 0;
        std::string text;
        driver->GetProgress(&kind, &percent, text);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(percent, row.percent);
        EXPECT_EQ(text, row.text);
    }

    // Both calls below get their figures from the channel's status, so one scripted failure
    // reaches the caller through each of them with the same text.
    channel.failures["getStatus"] = "probe gone";
    EXPECT_EQ(ErrorOf([&] { driver->GetNumSamples(); }), "operation failed : probe gone");
    ChannelStatus status;
    EXPECT_EQ(ErrorOf([&] { driver->GetChannelStatus(status); }), "operation failed : probe gone");
}

}  // namespace
}  // namespace RivoDriverTesting
