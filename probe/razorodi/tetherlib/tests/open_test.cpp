// Opening, closing and the information of a kind-0 link through
// TetherLib.so loaded by name, against the D2XX stand-in's call log: the
// argument checks, the protocol switch, the JTAG kit's set-up with its
// tries, the SWD engine's start, and a trace function that writes nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "TetherLib.h"
#include "attached_interfaces.h"
#include "qx_testing/in_child_process.h"
#include "tetherlib_exports.h"

namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::string kLineReset = "FT_Write 19 06 00 ff ff ff ff ff ff ff = 0";
const Lines kListCalls = {"FT_CreateDeviceInfoList = 0", "FT_GetDeviceInfoList = 0"};

Lines ModeSwitch(const char* sequence)
{
    return {"FT_OpenEx QXB0001A 1 = 0",
            "FT_SetBitMode eb 2 = 0",
            "FT_Write 86 05 00 = 0",
            "FT_Write 80 68 eb = 0",
            kLineReset,
            std::string("FT_Write 19 01 00 ") + sequence + " = 0",
            kLineReset,
            "FT_Close = 0"};
}

const Lines kJtagKitOpen = {"FT_OpenEx QXB0001A 1 = 0", "FT_CreateDeviceInfoList = 0", "FT_GetDeviceInfoList = 0",
                            "FT_Write 80 a8 eb = 0"};

Lines JtagInitDevice(const char* divisor, const char* synchronisingRead = "FT_Read 2 2 = 0")
{
    const Lines start = {"FT_SetBitMode 00 0 = 0", "FT_SetBitMode 0b 2 = 0", "FT_Purge 3 = 0", "FT_Write aa = 0",
                         synchronisingRead};
    if (std::string(synchronisingRead) != "FT_Read 2 2 = 0") {
        return start;
    }
    return start + Lines{std::string("FT_Write 86 ") + divisor + " = 0", "FT_Write 80 a8 eb = 0",
                         "FT_Write 4b 05 1f = 0"};
}

Lines SwdOpen(const char* divisor)
{
    return {"FT_OpenEx QXB0001A 1 = 0",
            "FT_SetBitMode cb 2 = 0",
            std::string("FT_Write 86 ") + divisor + " = 0",
            "FT_Write 80 08 cb = 0",
            "FT_Write 19 08 00 00 00 00 00 00 00 00 00 00 = 0",
            kLineReset,
            "FT_Write 19 01 00 9e e7 = 0",
            kLineReset,
            "FT_Write 1b 07 00 = 0",
            "FT_Purge 3 = 0",
            // The IDCODE read, the latency timer.
            "FT_Write 1b 07 a5 80 00 c9 2e 02 2c 03 00 2e 02 80 08 cb = 0",
            "FT_Read 6 6 = 0",
            "FT_SetLatencyTimer 2 = 0"};
}

class Open : public ::testing::Test {
protected:
    void TearDown() override { tether_.DebugClose(); }

    bool IsOpen() const
    {
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        return tether_.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision) == TETHER_STATUS_OK;
    }

    TetherLibTesting::AttachedInterfaces attached_;
    const TetherLibTesting::Exports tether_;
};

TEST_F(Open, ChecksItsArgumentsAndSetsTheClockDivisor)
{
    struct Row {
        uint32_t frequencyHz;
        uint32_t mode;
        uint32_t index;
        bool usbBoard;
        uint32_t status;
        const char* divisorWrite;  // the first such write after the switch; null: not opened
    };
    const std::vector<Row> rows = {
        {90, TETHER_MODE_JTAG, 0, false, TETHER_STATUS_BAD_ARGUMENT, nullptr},
        {91, TETHER_MODE_JTAG, 0, false, TETHER_STATUS_OK, "FT_Write 86 ff ff = 0"},
        {6000000, TETHER_MODE_JTAG, 0, false, TETHER_STATUS_OK, "FT_Write 86 00 00 = 0"},
        {91, TETHER_MODE_SWD, 0, false, TETHER_STATUS_OK, "FT_Write 86 ff ff = 0"},
        {6000000, TETHER_MODE_SWD, 0, false, TETHER_STATUS_OK, "FT_Write 86 00 00 = 0"},
        {6000001, TETHER_MODE_SWD, 0, false, TETHER_STATUS_BAD_ARGUMENT, nullptr},
        {1000000, 2, 0, false, TETHER_STATUS_BAD_ARGUMENT, nullptr},
        {1000000, TETHER_MODE_JTAG, 8, false, TETHER_STATUS_BAD_ARGUMENT, nullptr},
        {1000000, TETHER_MODE_JTAG, 3, true, TETHER_STATUS_BAD_ARGUMENT, nullptr},
        {1000000, TETHER_MODE_SWD, 1, true, TETHER_STATUS_OK, "FT_Write 86 05 00 = 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.frequencyHz) + " Hz, mode " + std::to_string(row.mode) + ", index " +
                     std::to_string(row.index));
        attached_.chip.Reset();
        attached_.usb.Reset();
        if (row.usbBoard) {
            attached_.usb.AddBoard("RZ01");
        }
        EXPECT_EQ(row.status, tether_.DebugOpenByIndex(row.frequencyHz, row.mode, row.index));
        EXPECT_EQ(row.status == TETHER_STATUS_OK, IsOpen());
        const Lines log = attached_.chip.CallLog();
        if (row.divisorWrite == nullptr) {
            EXPECT_TRUE(log.size() <= 2) << "no more than the list calls";
            continue;
        }
        // The switch's own divisor write comes first.
        const auto switched = std::find(log.begin(), log.end(), "FT_Close = 0");
        ASSERT_NE(log.end(), switched);
        EXPECT_NE(log.end(), std::find(switched, log.end(), row.divisorWrite));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    }
}

TEST_F(Open, OpensJtagThroughTheKitAndOnlyOnce)
{
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugOpen(1000000, "not used", TETHER_MODE_JTAG));
    EXPECT_EQ(kListCalls + ModeSwitch("3c e7") + kJtagKitOpen + JtagInitDevice("05 00"), attached_.chip.CallLog());
    EXPECT_EQ(static_cast<uint32_t>(TETHER_KIND_FTDI), tether_.DebugTypeGet());
    uint32_t deviceClass = 99;
    uint32_t partNumber = 99;
    uint32_t revision = 99;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision));

    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(2000000, TETHER_MODE_SWD, 0));
    EXPECT_TRUE(attached_.chip.CallLog().empty());

    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(Lines{"FT_Close = 0"}, attached_.chip.CallLog());
    EXPECT_FALSE(IsOpen());
}

TEST_F(Open, OpensSwdThroughItsOwnEngine)
{
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    EXPECT_EQ(kListCalls + ModeSwitch("9e e7") + SwdOpen("05 00"), attached_.chip.CallLog());

    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(Lines{"FT_Close = 0"}, attached_.chip.CallLog());
    EXPECT_FALSE(IsOpen());
}

TEST_F(Open, TriesTheJtagSetUpFiveTimes)
{
    const std::string failedRead = "FT_Read 2 0 = 4";
    attached_.chip.FailCall("FT_Read", 0, 1, FT_IO_ERROR);
    EXPECT_EQ(TETHER_STATUS_OPEN_AFTER_RETRIES, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(kListCalls + ModeSwitch("3c e7") + kJtagKitOpen + JtagInitDevice("05 00", failedRead.c_str()) +
                  JtagInitDevice("05 00"),
              attached_.chip.CallLog());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());

    attached_.chip.Reset();
    attached_.chip.FailCall("FT_Read", 0, 5, FT_IO_ERROR);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5 * 50));
    EXPECT_FALSE(IsOpen());
    Lines expected = kListCalls + ModeSwitch("3c e7") + kJtagKitOpen;
    for (int attempt = 0; attempt < 5; ++attempt) {
        expected = expected + JtagInitDevice("05 00", failedRead.c_str());
    }
    EXPECT_EQ(expected + Lines{"FT_Close = 0"}, attached_.chip.CallLog());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
}

TEST_F(Open, FailsWhenTheDeviceCannotBeSetUpOrClosed)
{
    struct Row {
        const char* call;
        uint32_t skip;
        uint32_t mode;
    };
    // The switch, the kit's open, its pins; the SWD engine's open and bit
    // mode.
    const std::vector<Row> rows = {
        {"FT_OpenEx", 0, TETHER_MODE_JTAG}, {"FT_OpenEx", 1, TETHER_MODE_JTAG}, {"FT_Write", 5, TETHER_MODE_JTAG},
        {"FT_OpenEx", 1, TETHER_MODE_SWD},  {"FT_SetBitMode", 1, TETHER_MODE_SWD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " after " + std::to_string(row.skip));
        attached_.chip.Reset();
        attached_.chip.FailCall(row.call, row.skip, 1, FT_IO_ERROR);
        EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugOpenByIndex(1000000, row.mode, 0));
        EXPECT_FALSE(IsOpen());
        attached_.chip.Reset();
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, row.mode, 0));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    }

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    attached_.chip.FailCall("FT_Close", 0, 1, FT_IO_ERROR);
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugClose());
    EXPECT_FALSE(IsOpen());
}

TEST(OpenInAFreshProcess, GivesNoDeviceInformationBeforeAnOpen)
{
    QxTesting::InFreshProcess([] {
        const TetherLibTesting::Exports tether;
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        QxTesting::ChildRequire(tether.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision) ==
                                    TETHER_STATUS_FAILED,
                                "no information before an open");
        QxTesting::ChildRequire(tether.DebugTypeGet() == TETHER_KIND_FTDI, "kind 0 before an open");
    });
}

// Standard error is what the death test matches, standard output goes to a
// file the child looks at itself.
TEST(DebugPrintf, WritesNothing)
{
    const TetherLibTesting::Exports tether;
    EXPECT_EXIT(
        {
            char name[] = "/tmp/qx_debug_printf_XXXXXX";
            const int output = ::mkstemp(name);
            ::dup2(output, STDOUT_FILENO);
            tether.DebugPrintf("DebugOpenByIndex(%u, %u, %u)\n", 1000000u, 0u, 0u);
            tether.DebugPrintf("%s %d %x %p %n", "text", -1, 0xBEEFu, nullptr, nullptr);
            tether.DebugPrintf(nullptr);
            std::fflush(stdout);
            struct stat written {};
            ::fstat(output, &written);
            ::unlink(name);
            std::exit(written.st_size == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
