// The initialisation and close of a kind-0 link over a fake back end
// (fake_back_ends.h), opened through the D2XX stand-in: the power-up loop,
// the identity, the part's class and its writes, a failure that leaves the
// library to initialise again, and kinds 1 and 2 handed to the GDB back end
// unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TetherLib.h"
#include "attached_interfaces.h"
#include "debug_library.h"
#include "fake_back_ends.h"
#include "library_state.h"
#include "swd_engine.h"

namespace {

using Lines = std::vector<std::string>;
using TetherLibTesting::GdbBackEnd;
using TetherLibTesting::Kind0Port;

const Lines kPowerUpAtOnce = {"WriteDP 4 50000000", "ReadDP 4"};
const Lines kIdentityAndPart = {"CheckIdentity", "ReadMem 400fe000", "ReadMem 400fe004", "WriteMem e0002000 3",
                                "WriteMem 400fe140 6"};

Lines operator+(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class InitFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kind0Port().Reset();
        GdbBackEnd().Reset();
    }
    void TearDown() override { TetherLib::DebugClose(); }

    // An open link, its calls of the back end forgotten.
    void OpenKind0(uint32_t mode = TETHER_MODE_JTAG)
    {
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, mode, 0));
        Kind0Port().calls.clear();
    }

    Lines TakeCalls()
    {
        Lines calls;
        calls.swap(Kind0Port().calls);
        return calls;
    }

    TetherLibTesting::AttachedInterfaces attached_;
};

TEST_F(InitFlow, PowersTheDebugPortUpWithinAHundredRewrites)
{
    struct Row {
        const char* what;
        std::vector<uint32_t> controlStatus;
        const char* failing;
        uint32_t status;
        Lines powerUp;  // the calls after the router's
    };
    const std::vector<Row> rows = {
        {"at once", {0xF0000040}, "", TETHER_STATUS_OK, kPowerUpAtOnce},
        {"after rewrites that clear the sticky flags",
         {0x50000030, 0x50000020, 0xF0000000},
         "",
         TETHER_STATUS_OK,
         {"WriteDP 4 50000000", "ReadDP 4", "WriteDP 4 50000030", "ReadDP 4", "WriteDP 4 50000020", "ReadDP 4"}},
        {"a failed request", {0xF0000040}, "WriteDP 4 50000000", TETHER_STATUS_FAILED, {"WriteDP 4 50000000"}},
        {"a failed read", {0xF0000040}, "ReadDP 4", TETHER_STATUS_FAILED, kPowerUpAtOnce},
        {"a failed rewrite",
         {0x50000010},
         "WriteDP 4 50000010",
         TETHER_STATUS_FAILED,
         {"WriteDP 4 50000000", "ReadDP 4", "WriteDP 4 50000010"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenKind0();
        Kind0Port().controlStatus = row.controlStatus;
        Kind0Port().controlStatusReads = 0;
        Kind0Port().failing = {row.failing};
        EXPECT_EQ(row.status, TetherLib::DebugInitEx(0, 0));
        Lines calls = TakeCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("TapselConnect 0", calls.front());
        calls.erase(calls.begin());
        calls.resize(std::min(calls.size(), row.powerUp.size()));
        EXPECT_EQ(row.powerUp, calls);
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
        Kind0Port().Reset();
    }

    OpenKind0();
    Kind0Port().controlStatus = {0x50000031};
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, TetherLib::DebugInitEx(0, 0));
    const Lines calls = TakeCalls();
    EXPECT_EQ(101, std::count(calls.begin(), calls.end(), "ReadDP 4"));
    EXPECT_EQ(100, std::count(calls.begin(), calls.end(), "WriteDP 4 50000030"));
    EXPECT_EQ("ReadDP 4", calls.back());
}

TEST_F(InitFlow, AFailedInitialisationRunsInFullTheNextTime)
{
    OpenKind0();
    Kind0Port().identityStatus = TETHER_STATUS_WRONG_PORT;
    EXPECT_EQ(TETHER_STATUS_WRONG_PORT, TetherLib::DebugInitEx(0, 0));
    EXPECT_EQ(TETHER_STATUS_WRONG_PORT, TetherLib::DebugInitEx(0, 0));
    const Lines calls = TakeCalls();
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "CheckIdentity"));

    Kind0Port().identityStatus = TETHER_STATUS_OK;
    Kind0Port().failing = {"ReadMem 400fe004"};
    EXPECT_EQ(7u, TetherLib::DebugInitEx(0, 0));
    EXPECT_EQ(0u, TetherLib::State().flags & TetherLib::kFlagDebugInitialised);
    Kind0Port().failing.clear();
    TakeCalls();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
    EXPECT_EQ(Lines{"TapselConnect 0"} + kPowerUpAtOnce + kIdentityAndPart, TakeCalls());
}

TEST_F(InitFlow, AnInitialisedLinkIsNotTouchedAgain)
{
    OpenKind0();
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(1, 0));
    EXPECT_EQ(1u, TetherLib::State().accessCheckMode);
    TakeCalls();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugInit(0));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(1u, TetherLib::State().accessCheckMode);
}

TEST_F(InitFlow, KeepsThePartsClassAndWritesItsClock)
{
    struct Row {
        const char* what;
        uint32_t identification0;
        uint32_t alternate;
        uint32_t clockHz;
        uint32_t deviceClass;
        uint32_t revision;
        Lines afterFirstWord;  // the calls after the first identification word
    };
    const Lines word1AndPatch = {"ReadMem 400fe004", "WriteMem e0002000 3"};
    const std::vector<Row> rows = {
        {"class 0, its default clock", 0x00000101, 0, 0, 0, 0x0101, word1AndPatch + Lines{"WriteMem 400fe140 6"}},
        {"class 0 at 50 MHz", 0x00000101, 0, 50000000, 0, 0x0101, word1AndPatch + Lines{"WriteMem 400fe140 32"}},
        {"class 0 below 1 MHz", 0x00000101, 0, 400000, 0, 0x0101, word1AndPatch + Lines{"WriteMem 400fe140 1"}},
        {"class 1 and its alternate word", 0x00010007, 0x10030205, 0, 3, 0x0205,
         Lines{"ReadMem 400fe800"} + word1AndPatch + Lines{"WriteMem 400fe140 8"}},
        {"class 1 without an alternate word", 0x00010007, 0, 0, 1, 0x0007,
         Lines{"ReadMem 400fe800"} + word1AndPatch + Lines{"WriteMem 400fe140 8"}},
        {"class 3, its class in bits 19:16", 0x80F30002, 0, 12000000, 3, 0x0002,
         Lines{"ReadMem 400fe800"} + word1AndPatch + Lines{"WriteMem 400fe140 c"}},
        {"class 5 of the first revision", 0x00050003, 0, 0, 5, 0x0003, word1AndPatch + Lines{"FlashSuspendClear"}},
        {"class 5 of a later revision", 0x00050103, 0, 0, 5, 0x0103, word1AndPatch},
        {"class 10", 0x000A0000, 0, 0, 10, 0, word1AndPatch},
        {"a class not known", 0x00070001, 0, 0, 255, 0x0001, word1AndPatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenKind0();
        Kind0Port().memory = {{0x400FE000, row.identification0}, {0x400FE800, row.alternate},
                              {0x400FE004, 0x00A10000}};
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, row.clockHz));
        const Lines expected = Lines{"TapselConnect 0"} + kPowerUpAtOnce +
                               Lines{"CheckIdentity", "ReadMem 400fe000"} + row.afterFirstWord;
        EXPECT_EQ(expected, TakeCalls());
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugGetDeviceInformation(&deviceClass, &partNumber, &revision));
        EXPECT_EQ(row.deviceClass, deviceClass);
        EXPECT_EQ(0xA1u, partNumber);
        EXPECT_EQ(row.revision, revision);
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
    }
}

TEST_F(InitFlow, CloseWithdrawsDebuggingAndThePowerRequests)
{
    OpenKind0();
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
    TakeCalls();
    Kind0Port().memory = {{0xE000EDF0, 0x00030003}};
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
    const Lines expected = {"WriteMem e000edfc 1000000", "ReadMem e000edf0", "WriteMem e000edf0 a05f0002",
                            "ReadDP 4", "WriteDP 4 a0000040"};
    EXPECT_EQ(expected, TakeCalls());

    // Not initialised: nothing is withdrawn.
    OpenKind0();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(InitFlow, OverSwdReadsTheIdCodeOnceAndLooksForNoRouter)
{
    attached_.chip.ClearCallLog();
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    EXPECT_TRUE(TakeCalls().empty());
    // The engine's IDCODE read, answered, before the latency timer.
    const Lines log = attached_.chip.CallLog();
    const auto timer = std::find(log.begin(), log.end(), "FT_SetLatencyTimer 2 = 0");
    ASSERT_TRUE(timer - log.begin() >= 2);
    EXPECT_EQ("FT_Write 1b 07 a5 80 00 c9 2e 02 2c 03 00 2e 02 80 08 cb = 0", *(timer - 2));
    EXPECT_EQ("FT_Read 6 6 = 0", *(timer - 1));
    EXPECT_TRUE(TetherLib::SwdQueueHeld());
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
    EXPECT_EQ(kPowerUpAtOnce + kIdentityAndPart, TakeCalls());
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
    EXPECT_FALSE(TetherLib::SwdQueueHeld());

    // The engine's failed open gives its buffers back.
    attached_.chip.FailCall("FT_SetBitMode", 1, 1, FT_IO_ERROR);
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    EXPECT_FALSE(TetherLib::SwdQueueHeld());
    EXPECT_EQ(0u, TetherLib::State().flags);
}

TEST_F(InitFlow, HandsKindsOneAndTwoToTheGdbBackEnd)
{
    struct Row {
        const char* what;
        std::function<void(TetherLibTesting::AttachedInterfaces&)> attach;
        int32_t kind;
        const char* open;
    };
    const std::vector<Row> rows = {
        {"a debug port",
         [](auto& attached) { attached.ListSerialPorts({{5, "Vodazi Razorodi Debug Port (COM5)", "sim:"}}); },
         TETHER_KIND_SERIAL_PORT, "GDBOpen 2000000 1 COM5 1 0"},
        {"a USB board", [](auto& attached) { attached.usb.AddBoard("RZ01"); }, TETHER_KIND_USB,
         "GDBOpen 2000000 1 Vodazi USB Razorodi 0 2 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TetherLibTesting::AttachedInterfaces attached;
        row.attach(attached);
        GdbBackEnd().Reset();
        GdbBackEnd().status = 42;
        EXPECT_EQ(42u, TetherLib::DebugOpenByIndex(2000000, TETHER_MODE_SWD, 0));
        EXPECT_EQ(static_cast<uint32_t>(row.kind), TetherLib::DebugTypeGet());
        GdbBackEnd().status = 0;
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(2000000, TETHER_MODE_SWD, 0));
        // Open now: a second open changes nothing.
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
        GdbBackEnd().status = 43;
        EXPECT_EQ(43u, TetherLib::DebugInitEx(1, 8000000));
        EXPECT_EQ(43u, TetherLib::DebugInit(0));
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        EXPECT_EQ(43u, TetherLib::DebugGetDeviceInformation(&deviceClass, &partNumber, &revision));
        EXPECT_EQ(3u, deviceClass);
        EXPECT_EQ(43u, TetherLib::DebugClose());
        const Lines expected = {row.open,  row.open, "GDBInit 1 8000000", "GDBInit 0 0", "GDBGetDeviceInformation",
                                "GDBClose"};
        EXPECT_EQ(expected, GdbBackEnd().calls);
        EXPECT_TRUE(Kind0Port().calls.empty());
        EXPECT_EQ(4u, attached.chip.CallLog().size()) << "the list calls of two opens";
    }
}

}  // namespace
