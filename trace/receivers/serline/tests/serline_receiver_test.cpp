// The receiver: the probe's kind and connection settings from its board file
// through ProbeCaps4, the device families and their set-up, the allocation
// and release of drivers with their target adapters, and the target-state
// notifications that start and stop a driver's recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "device_ids.h"
#include "probe_caps4_testing.h"
#include "probe_query.h"
#include "receiver_testing/pty_pair.h"
#include "serline_fixture.h"
#include "serline_receiver_fixture.h"

namespace {

using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::kReceiverCpuNameSize;
using namespace Qx::Kel::Trace::SerlineRcvr;
using namespace SerlineTesting;
using Lines = std::vector<std::string>;

// The tests compare these messages in full, so blanks, line breaks and punctuation count.
constexpr const char* kNotThisEmulator = "SWO trace is not supported by this emulator.";
constexpr const char* kNotThisDevice = "SWO trace is not supported by this device.";
constexpr const char* kSwdMessage =
    "Please check the target configuration(WKBXML). Debug probe protocol must be SWD with COM port connected to "
    "TDO.";
constexpr const char* kCjtagMessage =
    "Please check the target configuration(WKBXML). Debug probe protocol must be set to either: \n 1. 2-pin CJTAG "
    "with Aux COM port connected to target TDO or UART pin.\n 1. 4-pin CJTAG with Aux COM port connected to target "
    "UART pin.";
constexpr const char* kNoAdapter = "Cannot get target adapter for SWO receiver. Bad installation or setup.";

// With the CPU simulated and the ProbeCaps4 stand-in's counts.
class SerlineReceiverTest : public SerlineReceiver {
protected:
    void SetUp() override
    {
        SerlineReceiver::SetUp();
        // Without a simulated CPU an allocation for kCpu would end in kNoAdapter, whatever the
        // board file says.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    }

    // The tests compare the adapters made with those destroyed and not with fixed numbers, so a
    // receiver may make more or fewer of them as long as it destroys each one.
    ProbeCaps4Testing::Controls probeCaps4_;
};

// The probe's kind from the board file; every adapter made is destroyed. A
// SenseDot part without the settings asks for none.
TEST_F(SerlineReceiverTest, TheProbeKindComesFromTheBoardFile)
{
    // With the default Fernhi device, the board texts below that lack the SWD settings would fail
    // for that reason and hide the probe's kind.
    Device(kSenseDotJtagId1);
    // With the "#" in front, the filler is kBoardLinePiece - 1 characters long, which fills a
    // buffer of kBoardLinePiece together with the terminator. The next piece then begins exactly
    // at "$ pylnxx" and is taken for a section line. If the piece size changes, the filler follows
    // it; a filler of another length would move the section word away from the start of a piece.
    const std::string piece(kBoardLinePiece - 2, 'x');
    const struct {
        const char* what;
        std::string fixture;  // of tests/data; else the text
        std::string text;
        uint32_t kind;
    } cases[] = {
        {"the first section pylnxx", "board_pylnxx.txt", "", kProbeMidRange},
        {"a product named PYLL, in quotes and blanks", "board_pyll.txt", "", kProbeLowCost},
        {"another product", "board_other_product.txt", "", kProbeNeither},
        {"a product without a name line", "", "$ product\n vendor = x\n", kProbeNeither},
        {"a section word without the blank", "", "$pylnxx\n", kProbeNeither},
        {"a longer line is read in pieces, each a line", "", "#" + piece + "$ pylnxx\n", kProbeMidRange},
        {"an empty file", "", "", kProbeNeither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty fixture name selects the text, so the last case, with both empty, writes an
        // empty board file.
        if (!c.fixture.empty()) {
            BoardFixture(c.fixture);
        } else {
            Board(c.text);
        }
        auto receiver = MakeReceiver();
        const std::string text = Allocate(*receiver);
        EXPECT_EQ(receiver->ProbeKind(), c.kind);
        // A supported kind is enough for success here, since the SenseDot device passes without
        // any settings.
        EXPECT_EQ(text, c.kind == kProbeNeither ? kNotThisEmulator : "");
        EXPECT_EQ(probeCaps4_.Made(), probeCaps4_.Destroyed());
        EXPECT_EQ(receiver->GetNumAttachedCpus(), c.kind == kProbeNeither ? 0u : 1u);
    }
}

// A failing query counts the probe as neither, with its error record, and
// destroys every adapter it made.
TEST_F(SerlineReceiverTest, AFailingProbeQueryLeavesTheProbeUnsupported)
{
    // The first three faults each leave one error record. A missing board file is not logged at
    // all, yet it also ends in kProbeNeither.
    const struct {
        const char* what;
        ProbeCaps4Testing::Fault fault;
        bool boardMissing;
        const char* record;  // null: none
    } cases[] = {
        {"no adapter", ProbeCaps4Testing::kCreateAnswersNull, false,
         "E SerlineRcvr_Receiver: CreateSetupAdapter returned null in ProbeCaps4"},
        {"not initialised", ProbeCaps4Testing::kInitializeFails, false,
         "E SerlineRcvr_Receiver: Unable to initialize ProbeCaps4 : probe not initialised"},
        {"the board file's name throws", ProbeCaps4Testing::kBoardFileThrows, false,
         "E SerlineRcvr_Receiver: exception using ProbeCaps4"},
        {"no board file", ProbeCaps4Testing::kNoFault, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto receiver = MakeReceiver();
        // The fault is set after the receiver is made, so it is the query run by the allocation
        // that meets it.
        probeCaps4_.SetFault(c.fault);
        if (c.boardMissing) {
            environment_.Set("PROBECAPS4_BOARD_FILE", folder_ / "missing.txt");
        }
        // A new capture leaves out what was logged while the receiver was made. The exact
        // comparison below then shows a second query, because it would repeat the record.
        log_ = std::make_unique<ConfigManagerTesting::TraceLogCapture>();
        EXPECT_EQ(Allocate(*receiver), kNotThisEmulator);
        EXPECT_EQ(receiver->ProbeKind(), kProbeNeither);
        const Lines records = ReceiverRecords();
        EXPECT_EQ(records, c.record != nullptr ? Lines{c.record} : Lines{}) << "one query";
        EXPECT_EQ(probeCaps4_.Made(), probeCaps4_.Destroyed());
        // The fault and the variable would otherwise carry over into the next case. boardFile_
        // still holds the default board text, as only the variable was changed.
        probeCaps4_.SetFault(ProbeCaps4Testing::kNoFault);
        environment_.Set("PROBECAPS4_BOARD_FILE", boardFile_);
    }
}

TEST_F(SerlineReceiverTest, AProbeLibraryThatDoesNotLoadFailsTheAllocation)
{
    auto receiver = MakeReceiver();
    // Set once the receiver exists: ProbeCaps4 is loaded by the allocation and not by the
    // constructor. Unlike a query that fails, a library that does not load reaches the caller as
    // its own error text and is not turned into an unsupported probe.
    environment_.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ProbeCaps4");
    EXPECT_EQ(Allocate(*receiver), "Failed to load ProbeCaps4");
    EXPECT_EQ(receiver->GetNumAttachedCpus(), 0u);
}

TEST_F(SerlineReceiverTest, ABoardSettingIsAnIndentedKeyLineAfterItsSection)
{
    BoardFixture("board_settings.txt");
    auto receiver = MakeReceiver();
    // Matching by beginnings works in one direction only. The file's section or value may go on
    // after the text asked for, but a request longer than the file's value fails: "tdo_pins" does
    // not match "tdo_pin".
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        bool found;
    } cases[] = {
        {"blanks around the equals sign never match", "swd", "swd_debug", "enabled", false},
        {"an indented line below a later section matches; an unindented one not", "swd", "swo_data", "tdo_pin", true},
        {"the section and the value are beginnings", "dot7", "ts_pin_width", "only_two", true},
        {"a longer value", "swd", "swo_data", "tdo_pins", false},
        {"no key line after the section", "other", "swd_debug", "enabled", false},
        {"no such section", "usb", "swo_data", "tdo_pin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receiver->HasBoardSetting(c.section, c.key, c.value), c.found);
    }
    EXPECT_EQ(probeCaps4_.Made(), probeCaps4_.Destroyed());
}

// The first family whose id the device test matches decides the set-up the
// board file must have.
TEST_F(SerlineReceiverTest, EachDeviceFamilyNeedsItsProbeSetUp)
{
    // Each fragment brings its own indentation, which a setting line needs to count. The SWD and
    // TDO lines belong to the section "swd" opened before them, while the cJTAG fragment opens its
    // own section and therefore comes last.
    const std::string swd = " swd_debug=enabled\n";
    const std::string tdo = " swo_data=tdo_pin\n";
    const std::string cjtag = "$ dot7\n ts_pin_width=only_two\n";
    // The SenseDot rows show that cJTAG is asked for only once SWO is on TDO: with neither setting
    // the allocation succeeds, with TDO alone it fails, with both it succeeds again. The two
    // masked ids show how ids are compared. Setting bits 28 and 29, part of the version field of a
    // JTAG id, still gives a Fernhi part, while the Vodazi marker with its top four bits cleared
    // matches no family.
    const struct {
        const char* what;
        uint32_t device;
        std::string settings;  // after "$ pylnxx\n$ swd\n"
        const char* text;
    } cases[] = {
        {"Vodazi with both SWD settings", kVodaziMarker, swd + tdo, ""},
        {"Vodazi without SWO on TDO", kVodaziMarker, swd, kSwdMessage},
        {"Fernhi with both", kFernhiJtagId2, swd + tdo, ""},
        {"Fernhi of another version", kFernhiJtagId1 | 0x30000000, swd + tdo, ""},
        {"Fernhi without the SWD protocol", kFernhiJtagId1, tdo, kSwdMessage},
        {"Fernhi without either", kFernhiJtagId2, "", kSwdMessage},
        {"SenseDot with SWO on TDO and no cJTAG", kSenseDotJtagId1, tdo, kCjtagMessage},
        {"SenseDot with both", kSenseDotJtagId2, tdo + cjtag, ""},
        {"SenseDot with neither", kSenseDotJtagId3, "", ""},
        {"no family", 0x0BADF00D, swd + tdo, kNotThisDevice},
        {"the marker in some bits only", kVodaziMarker & 0x0FFFFFFF, swd + tdo, kNotThisDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device file has to be written before the receiver is made, because a receiver reads
        // the identification for itself; changing it later would leave this receiver with the old
        // family.
        Device(c.device);
        Board("$ pylnxx\n$ swd\n" + c.settings);
        auto receiver = MakeReceiver();
        EXPECT_EQ(Allocate(*receiver), c.text);
        // An empty expected text stands for success, hence one attached CPU; any message means
        // that none was attached.
        EXPECT_EQ(receiver->GetNumAttachedCpus(), *c.text == '\0' ? 1u : 0u);
        EXPECT_EQ(probeCaps4_.Made(), probeCaps4_.Destroyed());
    }
}

TEST_F(SerlineReceiverTest, AFailedAllocationLeavesTheReceiverAsItWas)
{
    auto receiver = MakeReceiver();
    // This receiver goes into the failures with one driver attached, so the loop can check that
    // the driver survives them. The fresh one has none and must stay at 0.
    ASSERT_EQ(Allocate(*receiver), "");
    const struct {
        const char* what;
        const char* cpu;
        const char* unloadable;
        const char* text;
    } cases[] = {
        {"EmuTgtLink does not load", kCpu, "EmuTgtLink", "Failed to load EmuTgtLink"},
        {"a CPU that is not simulated", "Board/Nowhere_0", nullptr, kNoAdapter},
        {"no CPU name", nullptr, nullptr, kNoAdapter},
    };
    // Made once outside the loop, so it is the same object that first fails to load EmuTgtLink,
    // then loads it in the next case, and finally allocates.
    auto fresh = MakeReceiver();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unloadable != nullptr) {
            environment_.Set("QX_TEST_UNLOADABLE_LIBRARIES", c.unloadable);
        }
        // A fresh receiver loads EmuTgtLink at this allocation; the other
        // has it loaded since its first.
        EXPECT_EQ(Allocate(*fresh, c.cpu), c.text);
        EXPECT_EQ(fresh->GetNumAttachedCpus(), 0u);
        // With EmuTgtLink already loaded, this receiver would succeed in the first case and gain a
        // second driver, which would break the count of 1 below.
        if (c.unloadable == nullptr) {
            EXPECT_EQ(Allocate(*receiver, c.cpu), c.text);
        }
        EXPECT_EQ(receiver->GetNumAttachedCpus(), 1u);
        environment_.Unset("QX_TEST_UNLOADABLE_LIBRARIES");
    }
    EXPECT_EQ(Allocate(*fresh), "") << "the load is tried again";
    // A name that was never simulated answers -1, which differs from the 0 of a simulated CPU
    // whose adapters are all still in use.
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount("Board/Nowhere_0"), -1);
}

TEST_F(SerlineReceiverTest, DriversAreAllocatedAndReleasedWithTheirAdapters)
{
    // The name is kReceiverCpuNameSize + 26 characters long with its prefix. A name buffer keeps
    // kReceiverCpuNameSize - 1 of them, so the last 27 are cut.
    const std::string longName = "Board/" + std::string(kReceiverCpuNameSize + 20, 'q');
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(longName.c_str(), true, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(longName.c_str()));
    auto receiver = MakeReceiver();
    // The receiver reports one channel and offers number 1 before any driver exists. After
    // channels 1, 2 and 3 are taken, the next number is 4.
    EXPECT_EQ(receiver->GetNumChannels(), 1u);
    EXPECT_EQ(receiver->GetNextAvailableChannelNum(), 1u);
    ChannelDriver* first = receiver->AllocateChannel(kCpu, &transmitter_, 1, 0);
    ChannelDriver* second = receiver->AllocateChannel(longName.c_str(), &transmitter_, 2, 0);
    ChannelDriver* third = receiver->AllocateChannel(kCpu, &transmitter_, 3, 0);
    EXPECT_EQ(receiver->ProbeKind(), kProbeMidRange);
    EXPECT_EQ(receiver->GetNextAvailableChannelNum(), 4u);
    EXPECT_EQ(receiver->GetChannelDriverForCpuName(kCpu), first) << "the first of a name";
    EXPECT_EQ(receiver->GetChannelDriverForCpuName("board/swocore_0"), nullptr);
    EXPECT_EQ(receiver->GetChannelDriverForCpuName(nullptr), nullptr);

    // The buffers have exactly the size the receiver may fill and start out full of 'x', so a name
    // copied without its terminator would not compare equal.
    std::vector<std::vector<char>> buffers(3, std::vector<char>(kReceiverCpuNameSize, 'x'));
    char* names[] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    // Without an array the call only counts, which lets a caller size the array before the second
    // call.
    EXPECT_EQ(receiver->GetAttachedCpuNames(nullptr), 3u);
    EXPECT_EQ(receiver->GetAttachedCpuNames(names), 3u);
    EXPECT_EQ(std::string(names[1]), longName.substr(0, kReceiverCpuNameSize - 1)) << "cut and terminated";
    EXPECT_STREQ(names[2], kCpu);

    // Releasing null is accepted silently, whereas releasing the same driver a second time throws,
    // because the receiver no longer knows it.
    receiver->ReleaseChannel(nullptr);
    receiver->ReleaseChannel(first);
    EXPECT_EQ(ThrownText([&] { receiver->ReleaseChannel(first); }), "Failed to release unknown SWO channel driver");
    // The first and third drivers share a CPU name, so with the first gone the lookup moves on to
    // the third.
    EXPECT_EQ(receiver->GetChannelDriverForCpuName(kCpu), third);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 1) << "the released driver's adapter";
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(longName.c_str()), 0);
    EXPECT_EQ(receiver->GetNumAttachedCpus(), 2u);
    EXPECT_NE(second, nullptr);

    // The two data source calls refuse differently: the one by CPU name throws, the one for a file
    // returns null.
    EXPECT_EQ(ThrownText([&] { receiver->GetDataSourceForCpuName(kCpu); }), "Cannot get data source");
    EXPECT_EQ(receiver->GetFileDataSource(), nullptr);
    EXPECT_EQ(receiver->GetTotalNumPins(0), 0u);

    // Destroying the receiver frees the adapters of the drivers still attached. The count for kCpu
    // goes from 1 to 2 through the third driver, and that for the long name from 0 to 1 through
    // the second.
    receiver.reset();
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 2) << "one per allocation";
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(longName.c_str()), 1);
}

// The host's notifications against a configured driver on a pseudo-terminal
// port: what each state does to the driver's recording and halt list.
TEST_F(SerlineReceiverTest, TargetStatesStartAndStopTheCpusRecording)
{
    // The listed port number has to equal the COMPORT option below. The pair is declared outside
    // the loop so that it outlives each case's receiver and driver.
    ReceiverTesting::ListedPtyPair pty(17);
    const std::string options = OptionsFile(With(kManual, "COMPORT", "17"));
    // The halt list and the recording are separate results. State 7 ends a recording and marks the
    // CPU halted; state 8 finds no recording to end, leaves the driver ready to record, and still
    // marks the CPU halted.
    const struct {
        const char* what;
        bool recording;  // before the notification
        uint32_t state;
        int32_t code;    // after it
        const char* haltList;
        const char* logged;  // the driver's, or null
    } cases[] = {
        // Not connected: the driver leaves the status untouched, which reads
        // as no recording.
        {"3 takes the CPU off the halt list", true, 3, ChannelStatus::kNothing, "", nullptr},
        {"4 without a recording", false, 4, ChannelStatus::kNothing, "", nullptr},
        {"5 starts", false, 5, ChannelStatus::kRecording, "running", nullptr},
        {"6 while recording does not start again", true, 6, ChannelStatus::kRecording, "running", nullptr},
        {"7 stops", true, 7, ChannelStatus::kStoppedByUser, "halted", nullptr},
        {"8 without a recording", false, 8, ChannelStatus::kReadyToRecord, "halted", nullptr},
        {"another state does nothing more", true, 9, ChannelStatus::kRecording, "running", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto receiver = MakeReceiver();
        ChannelDriver* driver = receiver->AllocateChannel(kCpu, &transmitter_, kChannel, 0);
        ASSERT_NE(driver, nullptr);
        driver->SetConfiguration(options.c_str());
        if (c.recording) {
            // State 6 starts the recording and also puts the CPU on the halt list as running. That
            // gives state 3 an entry to remove, and it is why state 9 still shows "running"
            // afterwards.
            receiver->OnTargetStateChange(kCpu, 6);
        }
        // Cleared after the preparation, so that the checks below see only what the notification
        // under test caused.
        transmitter_.ClearLog();
        log_ = std::make_unique<ConfigManagerTesting::TraceLogCapture>();
        receiver->OnTargetStateChange(kCpu, c.state);
        ChannelStatus status;
        driver->GetChannelStatus(status);
        EXPECT_EQ(status.code, c.code);
        // The entries are joined without a separator, so a CPU listed twice would read
        // "runningrunning" and fail the comparison.
        std::string haltList;
        for (const auto& entry : driver->CpuHaltStates()) {
            haltList += entry.cpuName == kCpu ? (entry.halted ? "halted" : "running") : "other";
        }
        EXPECT_EQ(haltList, c.haltList);
        if (c.state == 6 && c.recording) {
            EXPECT_TRUE(transmitter_.Log().empty()) << "the port is not programmed again";
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(Logged(log_->Lines(), c.logged));
        }
        // Ends a recording that is still running before this case's receiver goes out of scope,
        // since the next case uses the same port.
        receiver->OnTargetStateChange(kCpu, 7);
    }
}

TEST_F(SerlineReceiverTest, NotificationsWithoutADriverOrNameDoNothing)
{
    auto receiver = MakeReceiver();
    ChannelDriver* driver = receiver->AllocateChannel(kCpu, &transmitter_, kChannel, 0);
    ASSERT_NE(driver, nullptr);
    // These states would take the CPU off the halt list, start a recording and stop one. A
    // notification that reached the driver by mistake with 6 or 7 would leave an entry in its
    // list.
    for (const uint32_t state : {3u, 6u, 7u}) {
        receiver->OnTargetStateChange(nullptr, state);
        receiver->OnTargetStateChange("Board/Other_0", state);
    }
    EXPECT_TRUE(driver->CpuHaltStates().empty());

    const std::string trace = " SerlineRcvr_ChannelDriver: state changed to eJOB_MODIFIED_DISABLE_RESUME";
    log_ = std::make_unique<ConfigManagerTesting::TraceLogCapture>();
    // Each of these calls differs from the one that is delivered in a single argument: the state,
    // the name, or a null name. The last call then shows that the text searched for is really
    // logged, so its absence before means something.
    receiver->OnTraceSystemStateChange(kCpu, 1);
    receiver->OnTraceSystemStateChange("Board/Other_0", 0);
    receiver->OnTraceSystemStateChange(nullptr, 0);
    EXPECT_FALSE(Logged(log_->Lines(), trace));
    receiver->OnTraceSystemStateChange(kCpu, 0);
    EXPECT_TRUE(Logged(log_->Lines(), trace)) << "state 0 reaches the driver";
}

}  // namespace
