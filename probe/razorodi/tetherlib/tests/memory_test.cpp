// TetherLib.so loaded by name on board A's simulated part, over SWD and
// JTAG: the initialisation and its identity check, the IDCODE, single
// memory accesses in their byte lanes in both check modes, a sticky error,
// the traffic of the checked modes and a lost USB link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::CountStarting;
using TetherLibTesting::Lines;
using TetherLibTesting::OnThePart;
using Memory = TetherLibTesting::OnEveryLink;

TEST_P(Memory, CarriesEachSizeInItsByteLane)
{
    struct Row {
        uint32_t address;
        int32_t size;
        uint32_t value;
        const char* busWrite;
    };
    const std::vector<Row> rows = {
        {0x20000003, TETHER_ACCESS_BYTE, 0xAB, "W1 20000003 000000ab"},
        {0x20000000, TETHER_ACCESS_BYTE, 0x5C, "W1 20000000 0000005c"},
        {0x20000002, TETHER_ACCESS_HALFWORD, 0xBEEF, "W2 20000002 0000beef"},
        {0x20000004, TETHER_ACCESS_WORD, 0x12345678, "W4 20000004 12345678"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.busWrite);
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteMem(row.address, row.value, row.size));
        EXPECT_EQ(Lines{row.busWrite}, TargetLog());
        uint32_t value = 0;
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(row.address, &value, row.size));
        EXPECT_EQ(row.value, value);
        // One bus read, also over SWD, whose posted read RDBUFF delivers: a
        // second one would take a read-sensitive register's next value.
        std::string busRead = row.busWrite;
        busRead[0] = 'R';
        EXPECT_EQ(Lines{busRead}, TargetLog());
    }
    uint32_t word = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(0x20000000, &word, TETHER_ACCESS_WORD));
    EXPECT_EQ(0xBEEF005Cu, word) << "the halfword over the byte at 3";
    TargetLog();
    // Bits above the size are not sent.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteMem(0x20000001, 0xFFFF0012, TETHER_ACCESS_BYTE));
    EXPECT_EQ(Lines{"W1 20000001 00000012"}, TargetLog());
}

TEST_P(Memory, GivesSevenForABusErrorAndIsCleanAfterIt)
{
    SimTarget_SetBusError(target_, 0x20000100, 0x2000010F);
    uint32_t value = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadMem(0x20000100, &value, TETHER_ACCESS_WORD));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(0x20000000, &value, TETHER_ACCESS_WORD));
        EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugWriteMem(0x20000104, 1, TETHER_ACCESS_WORD));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteMem(0x20000000, 2, TETHER_ACCESS_WORD));
    }
    // Unmapped and unaligned are bus errors as well.
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadMem(0x30000000, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugWriteMem(0x20000001, 1, TETHER_ACCESS_HALFWORD));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(0x20000000, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(2u, value);
}

TEST_P(Memory, RefusesABadSizeAndAnswersThreeWhenClosed)
{
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadMem(0x20000000, &value, 3));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugWriteMem(0x20000000, 0, -1));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadMem(0x20000000, nullptr, TETHER_ACCESS_WORD));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugGetIDCode(nullptr));
    EXPECT_TRUE(TargetLog().empty());

    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetIDCode(&value));
    EXPECT_EQ(Swd() ? 0x2BA01477u : 0x4BA00477u, value);
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetIDCode(&value));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugReadMem(0x20000000, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugWriteMem(0x20000000, 0, TETHER_ACCESS_WORD));
}

TEST_P(Memory, SendsACheckedAccessInOneWriteAndOneReadPerQueue)
{
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteMem(0x20000000, 7, TETHER_ACCESS_WORD));
    const Lines log = attached_.chip.CallLog();
    const bool swd = Swd();
    struct Traffic {
        std::size_t writes;
        std::size_t reads;
    };
    // SWD: SELECT, TAR, CSW, DRW and the CTRL/STAT read queued, or five
    // transfers. JTAG: the selection queued, three scans, the check queued;
    // or SELECT, the IR, three scans and the CTRL/STAT read.
    const Traffic expected = GetParam().accessCheckMode != 0 ? (swd ? Traffic{1, 1} : Traffic{5, 1})
                                                             : (swd ? Traffic{5, 1} : Traffic{9, 1});
    EXPECT_EQ(expected.writes, CountStarting(log, "FT_Write"));
    EXPECT_EQ(expected.reads, CountStarting(log, "FT_Read 6 6"));
}

INSTANTIATE_TEST_SUITE_P(EachLinkAndCheckMode, Memory, TetherLibTesting::kEveryLink,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

class Initialisation : public ::testing::TestWithParam<uint32_t>, protected OnThePart {
protected:
    void TearDown() override { tether_.DebugClose(); }

    uint32_t Word(uint32_t address) const
    {
        uint8_t bytes[4] = {};
        SimTarget_Peek(target_, address, bytes, 4);
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }

    const char* IdCodeOption() const { return GetParam() == TETHER_MODE_SWD ? "idcode-swd" : "idcode-jtag"; }
    uint32_t IdCode() const { return GetParam() == TETHER_MODE_SWD ? 0x2BA01477 : 0x4BA00477; }
};

TEST_P(Initialisation, IdentifiesThePart)
{
    struct Row {
        const char* what;
        const char* option;  // null: the port's IDCODE option
        uint32_t value;
        uint32_t status;
    };
    const std::vector<Row> rows = {
        {"as it is", "did0", 0x00030000, TETHER_STATUS_OK},
        {"another revision of the debug port", nullptr, (IdCode() & 0x0FFFFFFF) | 0x60000000, TETHER_STATUS_OK},
        {"the other protocol's IDCODE (bit 12)", nullptr, IdCode() ^ 0x1000, TETHER_STATUS_OK},
        {"another part number of debug port", nullptr, 0x0BB11477, TETHER_STATUS_WRONG_PORT},
        {"another maker in the IDCODE", nullptr, IdCode() ^ 0x002, TETHER_STATUS_WRONG_PORT},
        {"another access port", "ap-idr", 0x24770021, TETHER_STATUS_WRONG_PORT},
        {"another revision of the access port", "ap-idr", 0x34770011, TETHER_STATUS_OK},
        {"another ROM table base", "ap-base", 0xE00FE003, TETHER_STATUS_WRONG_ROM_TABLE},
        {"another ROM table identification", "rom-cid", 0xB105110D, TETHER_STATUS_WRONG_ROM_TABLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimTarget_Reset(target_);
        ASSERT_EQ(0, SimTarget_SetOption(target_, row.option != nullptr ? row.option : IdCodeOption(), row.value));
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam(), 0));
        EXPECT_EQ(row.status, tether_.DebugInitEx(0, 0));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    }
}

TEST_P(Initialisation, PowersUpReadsThePartAndSetsItsUnits)
{
    ASSERT_EQ(0, SimTarget_SetOption(target_, "did1", 0x00B20000));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam(), 0));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 12000000));
    uint32_t deviceClass = 0;
    uint32_t partNumber = 0;
    uint32_t revision = 99;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision));
    EXPECT_EQ(3u, deviceClass);
    EXPECT_EQ(0xB2u, partNumber);
    EXPECT_EQ(0u, revision);
    EXPECT_EQ(12u, Word(0x400FE140)) << "the microsecond reload";
    // The ROM table's identification, DID0, its alternate, DID1, FP_CTRL,
    // the reload.
    const Lines expected = {"R4 e00ffffc 000000b1", "R4 e00ffff8 00000005", "R4 e00ffff4 00000010",
                            "R4 e00ffff0 0000000d", "R4 400fe000 00030000", "R4 400fe800 00000000",
                            "R4 400fe004 00b20000", "W4 e0002000 00000003", "W4 400fe140 0000000c"};
    EXPECT_EQ(expected, TargetLog());
    uint32_t patchControl = 0;
    EXPECT_EQ(0, SimTarget_BusRead(target_, 0xE0002000, 4, &patchControl));
    EXPECT_EQ(1u, patchControl & 1) << "the flash patch unit enabled";
    TargetLog();

    // Initialised: nothing is done again; the close withdraws debugging,
    // which lets the core (halted at power-on) run.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    EXPECT_TRUE(TargetLog().empty());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    const Lines close = {"W4 e000edfc 01000000", "R4 e000edf0 00030003", "W4 e000edf0 a05f0002"};
    EXPECT_EQ(close, TargetLog());
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
}

TEST_P(Initialisation, RunsInFullAgainAfterAWrongAccessPort)
{
    ASSERT_EQ(0, SimTarget_SetOption(target_, "ap-idr", 0x14770022));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam(), 0));
    EXPECT_EQ(TETHER_STATUS_WRONG_PORT, tether_.DebugInitEx(0, 0));
    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_WRONG_PORT, tether_.DebugInitEx(0, 0));
    // The power-up and the identity again: CTRL/STAT written 0x50000000.
    const std::string powerUp = GetParam() == TETHER_MODE_SWD ? "FT_Write 1b 07 a9" : "FT_Write 4b 02 01 19 03 00 02 00 00 80";
    EXPECT_EQ(1u, CountStarting(attached_.chip.CallLog(), powerUp));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, Initialisation, ::testing::Values(TETHER_MODE_SWD, TETHER_MODE_JTAG),
                         [](const auto& info) { return info.param == TETHER_MODE_SWD ? "Swd" : "Jtag"; });

class LostLink : public ::testing::Test, protected OnThePart {
protected:
    void TearDown() override { tether_.DebugClose(); }
};

TEST_F(LostLink, GivesThreeUntilTheLibraryIsClosedAndOpenedAgain)
{
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    attached_.chip.FailCall("FT_Write", 0, 1, FT_IO_ERROR);
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugReadMem(0x20000000, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugWriteMem(0x20000000, 0, TETHER_ACCESS_WORD));
    uint32_t deviceClass = 0;
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugGetDeviceInformation(&deviceClass, &deviceClass, &deviceClass));

    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(Lines{"FT_Close = 0"}, attached_.chip.CallLog());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(0x400FE004, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(0x00A10000u, value);
}

}  // namespace
