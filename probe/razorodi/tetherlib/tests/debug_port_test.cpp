// The debug-port and access-port operations over SWD and JTAG on board A's
// simulated part: round trips, posted reads, WAITs and refusals, a lost
// link, the instruction register in SWD mode, and the JTAG router present,
// absent or foreign.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimTarget.h"
#include "attached_interfaces.h"
#include "debug_library.h"
#include "debug_port.h"
#include "library_state.h"

namespace {

using Lines = std::vector<std::string>;

std::size_t CountStarting(const Lines& log, const std::string& start)
{
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

// An open link of the mode, on the part as at power-on.
class OpenLink {
protected:
    explicit OpenLink(uint32_t mode) : mode_(mode) {}

    void Open()
    {
        SimTarget_Reset(target_);
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, mode_, 0));
        attached_.chip.ClearCallLog();
    }

    bool Jtag() const { return mode_ == TETHER_MODE_JTAG; }

    // The part's debug TAP in the chain, as the initialisation leaves it.
    void ConnectRouter() const
    {
        if (Jtag()) {
            ASSERT_TRUE(TetherLib::DebugTapselConnect(0));
        }
        attached_.chip.ClearCallLog();
    }

    const uint32_t mode_;
    TetherLibTesting::AttachedInterfaces attached_;
    SimTarget* const target_ = SimTarget_Get("mcu0");
};

class DebugPort : public ::testing::TestWithParam<uint32_t>, protected OpenLink {
protected:
    DebugPort() : OpenLink(GetParam()) {}
    void SetUp() override { Open(); }
    void TearDown() override { TetherLib::DebugClose(); }
};

template <uint32_t Mode>
class DebugPortOver : public ::testing::Test, protected OpenLink {
protected:
    DebugPortOver() : OpenLink(Mode) {}
    void SetUp() override { Open(); }
    void TearDown() override { TetherLib::DebugClose(); }
};
using JtagDebugPort = DebugPortOver<TETHER_MODE_JTAG>;
using SwdDebugPort = DebugPortOver<TETHER_MODE_SWD>;

TEST_P(DebugPort, WritesAndReadsDebugAndAccessPortRegisters)
{
    ConnectRouter();
    uint32_t value = 0;
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugWriteDP(TetherLib::kDpControlStatus, 0x50000000));
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));
    EXPECT_EQ(0xF0000000u, value);

    // Each access-port read answers its own register, the posted one over
    // SWD included.
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadAP(TetherLib::kApIdentification, &value));
    EXPECT_EQ(0x24770011u, value);
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadAP(TetherLib::kApBase, &value));
    EXPECT_EQ(0xE00FF003u, value);
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugWriteAP(TetherLib::kApTransferAddress, 0x20000010));
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadAP(TetherLib::kApTransferAddress, &value));
    EXPECT_EQ(0x20000010u, value);
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugWriteAP(TetherLib::kApControlStatus, 0x23000002));
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugWriteAP(TetherLib::kApDataReadWrite, 0x12345678));
    uint8_t bytes[4] = {};
    SimTarget_Peek(target_, 0x20000010, bytes, 4);
    EXPECT_EQ(0x12, bytes[3]);

    // SELECT with the bank, then the register: over SWD a transfer each, the
    // access port read twice; over JTAG each scan, one read.
    attached_.chip.ClearCallLog();
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadAP(TetherLib::kApBase, &value));
    const Lines log = attached_.chip.CallLog();
    EXPECT_EQ(Jtag() ? 5u : 3u, CountStarting(log, "FT_Write"));
    EXPECT_EQ(Jtag() ? 1u : 2u, CountStarting(log, "FT_Read 6 6"));
}

TEST_F(JtagDebugPort, WaitsTwentyTimesAtMost)
{
    ConnectRouter();
    // The request scan's capture passes; three reads are answered WAIT.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 1, 3);
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadDP(TetherLib::kDpSelect, &value));
    EXPECT_EQ(4u, CountStarting(attached_.chip.CallLog(), "FT_Read"));

    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 1, 20);
    value = 0xA5A5A5A5;
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));
    EXPECT_EQ(0xA5A5A5A5u, value) << "no stale value";
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 2, 20);
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, TetherLib::DebugReadAP(TetherLib::kApIdentification, &value));
    EXPECT_EQ(0xA5A5A5A5u, value);

    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 1, 1);
    EXPECT_EQ(TETHER_STATUS_BAD_ACKNOWLEDGE, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 2, 19);
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadAP(TetherLib::kApIdentification, &value));
    EXPECT_EQ(0x24770011u, value);
}

TEST_F(SwdDebugPort, RecoversTheLineAfterARefusal)
{
    uint32_t value = 99;
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 1);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 2);
    EXPECT_EQ(TETHER_STATUS_LINE_RECOVERY_FAILED, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value));

    // No instruction register: nothing is sent.
    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::DebugLoadIR(TetherLib::kIrDpAccess));
    EXPECT_FALSE(TetherLib::DebugTapselConnect(0));
    EXPECT_TRUE(attached_.chip.CallLog().empty());
}

TEST_P(DebugPort, ALostUsbLinkClosesTheLibraryUntilItIsOpenedAgain)
{
    ConnectRouter();
    attached_.chip.FailCall("FT_Write", 0, 1, FT_IO_ERROR);
    uint32_t value = 0;
    const uint32_t status = TetherLib::DebugReadDP(TetherLib::kDpControlStatus, &value);
    if (!Jtag()) {
        EXPECT_EQ(FT_IO_ERROR, status) << "a D2XX status, the library open";
        EXPECT_NE(0u, TetherLib::State().flags);
        return;
    }
    EXPECT_EQ(FtdiJtagKit::kKitIoError, status);
    EXPECT_EQ(0u, TetherLib::State().flags);
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, TetherLib::DebugGetIDCode(&value));
    // The close gives the kit's device back, so that it opens again.
    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugClose());
    EXPECT_EQ(Lines{"FT_Close = 0"}, attached_.chip.CallLog());
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
    ConnectRouter();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugGetIDCode(&value));
    EXPECT_EQ(0x4BA00477u, value);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DebugPort, ::testing::Values(TETHER_MODE_SWD, TETHER_MODE_JTAG),
                         [](const auto& info) { return info.param == TETHER_MODE_SWD ? "Swd" : "Jtag"; });

class Router : public ::testing::Test, protected OpenLink {
protected:
    Router() : OpenLink(TETHER_MODE_JTAG) {}
    void TearDown() override { TetherLib::DebugClose(); }

    // Connects after an open; the FT_Write lines it sent.
    bool Connect(Lines& writes)
    {
        Open();
        const bool connected = TetherLib::DebugTapselConnect(0);
        for (const std::string& line : attached_.chip.CallLog()) {
            if (line.rfind("FT_Write", 0) == 0) {
                writes.push_back(line);
            }
        }
        return connected;
    }
};

TEST_F(Router, SelectsTheDebugTapBehindTheSupportedRouter)
{
    Lines writes;
    ASSERT_TRUE(Connect(writes));
    // IDCODE, type, CONNECT 0x89, the port, BYPASS and ten cycles, router
    // register 2, BYPASS and ten cycles.
    const Lines expected = {
        "FT_Write 4b 03 03 1b 04 04 4b 02 03 = 0",
        "FT_Write 4b 02 01 39 02 00 00 00 00 3b 06 00 6b 02 03 = 0",
        "FT_Write 4b 03 03 1b 04 05 4b 02 03 = 0",
        "FT_Write 4b 02 01 39 02 00 00 00 00 3b 06 00 6b 02 03 = 0",
        "FT_Write 4b 03 03 1b 04 07 4b 02 03 = 0",
        "FT_Write 4b 02 01 1b 06 89 4b 02 83 = 0",
        "FT_Write 4b 03 03 1b 04 02 4b 02 03 = 0",
        "FT_Write 4b 02 01 19 02 00 00 21 00 1b 06 a0 4b 02 83 = 0",
        "FT_Write 4b 03 03 1b 04 3f 4b 02 83 = 0",
        "FT_Write 4b 06 00 4b 02 00 = 0",
        "FT_Write 4b 03 03 1b 04 02 4b 02 03 = 0",
        "FT_Write 4b 02 01 19 02 00 07 00 00 1b 06 82 4b 02 83 = 0",
        "FT_Write 4b 03 03 1b 04 3f 4b 02 83 = 0",
        "FT_Write 4b 06 00 4b 02 00 = 0",
    };
    EXPECT_EQ(expected, writes);
    uint32_t idCode = 0;
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::DebugGetIDCode(&idCode));
    EXPECT_EQ(0x4BA00477u, idCode);
}

TEST_F(Router, GivesUpWithoutAWriteOnAnotherRouterOrNone)
{
    struct Row {
        const char* what;
        uint32_t idCode;
        uint32_t type;
        std::size_t scans;      // IR and DR scans sent
        uint32_t initialised;  // what the initialisation then gives
    };
    const std::vector<Row> rows = {
        {"no router: the debug TAP answers BYPASS", 0, 0, 2, TETHER_STATUS_OK},
        {"another maker: the debug TAP stays hidden", 0x0B5C0123, 0x00004C30, 2, TETHER_STATUS_FAILED},
        {"another type", 0x0B5C05A9, 0x00004C40, 4, TETHER_STATUS_FAILED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        attached_.chip.Reset();
        attached_.chip.SetRouter("QXB0001A", row.idCode, row.type);
        Lines writes;
        EXPECT_FALSE(Connect(writes));
        EXPECT_EQ(row.scans, writes.size());
        // The initialisation goes on to power the debug port up.
        EXPECT_EQ(row.initialised, TetherLib::DebugInitEx(0, 0));
        TetherLib::DebugClose();
    }
}

}  // namespace
