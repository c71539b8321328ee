// The SWD engine byte by byte, against the D2XX stand-in's call log, with
// board A's part answering on the wire: the open at two clocks, request and
// parity bytes, the queue and its limits, the line recovery and what a
// refused answer gives.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SimTarget.h"
#include "attached_interfaces.h"
#include "d2xx_loader.h"
#include "swd_engine.h"

namespace {

using Lines = std::vector<std::string>;
using TetherLibTesting::ByteCount;
using TetherLib::kSwdAccessPort;
using TetherLib::kSwdDebugPort;

std::string Write(const std::string& bytes)
{
    return "FT_Write " + bytes + " = 0";
}

// A read transfer's bytes for that request byte, and a write's.
std::string ReadBytes(const std::string& request)
{
    return "1b 07 " + request + " 80 00 c9 2e 02 2c 03 00 2e 02 80 08 cb";
}

std::string WriteBytes(const std::string& request, const std::string& data, const std::string& parity)
{
    return "1b 07 " + request + " 80 00 c9 4b 04 00 80 08 cb 19 03 00 " + data + " 1b 02 " + parity;
}

const std::string kLineReset = "19 06 00 ff ff ff ff ff ff ff";
const std::string kRecovery = kLineReset + " 1b 07 00 " + ReadBytes("a5");

class SwdEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimTarget_Reset(target_);
        ASSERT_TRUE(FtdiJtagKit::LoadD2xx());
        std::snprintf(entry_.identity, sizeof entry_.identity, "QXB0001A");
    }
    void TearDown() override
    {
        if (handle_ != nullptr) {
            TetherLib::SWDClose(handle_);
        }
        FtdiJtagKit::UnloadD2xx();
    }

    // An open link with the log cleared.
    void Open()
    {
        ASSERT_EQ(FT_OK, TetherLib::SWDOpen(entry_, 1000000, &handle_));
        attached_.chip.ClearCallLog();
    }

    Lines TakeLog() const
    {
        const Lines log = attached_.chip.CallLog();
        attached_.chip.ClearCallLog();
        return log;
    }

    TetherLibTesting::AttachedInterfaces attached_;
    SimTarget* const target_ = SimTarget_Get("mcu0");
    TetherEnumEntry entry_{};
    FT_HANDLE handle_ = nullptr;
};

TEST_F(SwdEngine, OpensAtTheClockAsked)
{
    struct Row {
        uint32_t frequencyHz;
        const char* divisor;
    };
    for (const Row& row : {Row{1000000, "05 00"}, Row{6000000, "00 00"}, Row{7000000, "00 00"}}) {
        SCOPED_TRACE(row.frequencyHz);
        attached_.chip.ClearCallLog();
        ASSERT_EQ(FT_OK, TetherLib::SWDOpen(entry_, row.frequencyHz, &handle_));
        const Lines expected = {"FT_OpenEx QXB0001A 1 = 0",
                                "FT_SetBitMode cb 2 = 0",
                                Write(std::string("86 ") + row.divisor),
                                Write("80 08 cb"),
                                Write("19 08 00 00 00 00 00 00 00 00 00 00"),
                                Write(kLineReset),
                                Write("19 01 00 9e e7"),
                                Write(kLineReset),
                                Write("1b 07 00"),
                                "FT_Purge 3 = 0"};
        EXPECT_EQ(expected, TakeLog());
        EXPECT_TRUE(TetherLib::SwdQueueHeld());
        EXPECT_EQ(FT_OK, TetherLib::SWDClose(handle_));
        handle_ = nullptr;
        EXPECT_FALSE(TetherLib::SwdQueueHeld());
    }
}

TEST_F(SwdEngine, SendsEachSingleTransferInOneWrite)
{
    Open();
    struct Row {
        const char* what;
        std::function<uint32_t(FT_HANDLE)> transfer;
        Lines log;
    };
    uint32_t value = 0;
    const std::vector<Row> rows = {
        {"a debug-port read of IDCODE",
         [&](FT_HANDLE handle) { return TetherLib::SWDRead(handle, 0x0, kSwdDebugPort, &value); },
         {Write(ReadBytes("a5")), "FT_Read 6 6 = 0"}},
        {"an access-port write of DRW, odd parity",
         [](FT_HANDLE handle) { return TetherLib::SWDWrite(handle, 0xC, kSwdAccessPort, 0x00000001); },
         {Write(WriteBytes("bb", "01 00 00 00", "01"))}},
        {"an access-port read of DRW",
         [&](FT_HANDLE handle) { return TetherLib::SWDRead(handle, 0xC, kSwdAccessPort, &value); },
         {Write(ReadBytes("9f")), "FT_Read 6 6 = 0"}},
        {"a debug-port write of SELECT, even parity",
         [](FT_HANDLE handle) { return TetherLib::SWDWrite(handle, 0x8, kSwdDebugPort, 0x00000003); },
         {Write(WriteBytes("b1", "03 00 00 00", "00"))}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(TETHER_STATUS_OK, row.transfer(handle_));
        const Lines log = TakeLog();
        EXPECT_EQ(row.log, log);
        EXPECT_EQ(row.log.size() == 1 ? 22u : 16u, ByteCount(log.front()));
    }
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::SWDRead(handle_, 0x0, kSwdDebugPort, &value));
    EXPECT_EQ(0x2BA01477u, value);
}

TEST_F(SwdEngine, RecoversTheLineAfterARefusedRead)
{
    Open();
    // Refused, the line answers again: 7, no value.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 1);
    uint32_t value = 99;
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, TetherLib::SWDRead(handle_, 0x4, kSwdDebugPort, &value));
    EXPECT_EQ(0u, value);
    const Lines log = TakeLog();
    const Lines expected = {Write(ReadBytes("8d")), "FT_Read 6 6 = 0", Write(kRecovery), "FT_Read 6 6 = 0"};
    EXPECT_EQ(expected, log);
    EXPECT_EQ(29u, ByteCount(log[2]));

    // The recovery's IDCODE read refused too: 18.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 0, 2);
    EXPECT_EQ(TETHER_STATUS_LINE_RECOVERY_FAILED, TetherLib::SWDRead(handle_, 0x4, kSwdDebugPort, &value));
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::SWDErrorRecovery(handle_));

    // A short read is a failure, not a value.
    attached_.chip.FailCall("FT_Read", 0, 1, FT_OK);
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::SWDRead(handle_, 0x0, kSwdDebugPort, &value));
    attached_.chip.FailCall("FT_Write", 0, 1, FT_IO_ERROR);
    EXPECT_EQ(FT_IO_ERROR, TetherLib::SWDWrite(handle_, 0x8, kSwdDebugPort, 0));
}

TEST_F(SwdEngine, QueuesTransfersIntoOneWriteAndOneRead)
{
    Open();
    TetherLib::SWDClearCmdSequence();
    for (uint32_t index = 0; index < 5; ++index) {
        EXPECT_EQ(0u, TetherLib::SWDAddWriteCmd(0x4, kSwdAccessPort, 0x20000000 + 4 * index));
    }
    EXPECT_EQ(0u, TetherLib::SWDAddReadCmd(0x4, kSwdAccessPort));
    EXPECT_EQ(0u, TetherLib::SWDAddReadCmd(0x0, kSwdDebugPort));
    EXPECT_EQ(0u, TetherLib::SWDAddReadCmd(0xC, kSwdDebugPort));
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::SWDExecuteCmdSequence(handle_));
    const Lines log = TakeLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(3u * 16 + 5u * 22, ByteCount(log[0]));
    EXPECT_EQ("FT_Read 18 18 = 0", log[1]);
    // The posted TAR read gives the previous AP read's result; RDBUFF then
    // has the last TAR written.
    uint32_t value = 0;
    EXPECT_EQ(1u, TetherLib::SWDGetCmdSequenceData(handle_, &value));
    EXPECT_EQ(1u, TetherLib::SWDGetCmdSequenceData(handle_, &value));
    EXPECT_EQ(0x2BA01477u, value);
    EXPECT_EQ(1u, TetherLib::SWDGetCmdSequenceData(handle_, &value));
    EXPECT_EQ(0x20000010u, value);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, TetherLib::SWDGetCmdSequenceData(handle_, &value)) << "none left";

    // Executing again sends the same queue; a refused answer recovers the
    // line and stays next.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 6, 1);
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::SWDExecuteCmdSequence(handle_));
    EXPECT_EQ(1u, TetherLib::SWDGetCmdSequenceData(handle_, &value));
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, TetherLib::SWDGetCmdSequenceData(handle_, &value));
    EXPECT_EQ(0u, value);
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 1);
    EXPECT_EQ(TETHER_STATUS_LINE_RECOVERY_FAILED, TetherLib::SWDGetCmdSequenceData(handle_, &value));

    // A short write or read gives 1.
    attached_.chip.FailCall("FT_Write", 0, 1, FT_OK);
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::SWDExecuteCmdSequence(handle_));
    attached_.chip.FailCall("FT_Read", 0, 1, FT_OK);
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::SWDExecuteCmdSequence(handle_));
}

TEST_F(SwdEngine, RefusesTheTransferPastTheQueuesRoom)
{
    Open();
    TetherLib::SWDClearCmdSequence();
    for (std::size_t index = 0; index < TetherLib::kSwdQueueTransfers; ++index) {
        ASSERT_EQ(0u, TetherLib::SWDAddWriteCmd(0x8, kSwdDebugPort, 0));
    }
    EXPECT_EQ(1u, TetherLib::SWDAddWriteCmd(0x8, kSwdDebugPort, 0));
    EXPECT_EQ(1u, TetherLib::SWDAddReadCmd(0x0, kSwdDebugPort));
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::SWDExecuteCmdSequence(handle_));
    const Lines log = TakeLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(TetherLib::kSwdQueueTransfers * 22, ByteCount(log[0]));

    TetherLib::SWDClose(handle_);
    handle_ = nullptr;
    EXPECT_EQ(1u, TetherLib::SWDAddReadCmd(0x0, kSwdDebugPort)) << "no queue without a link";
}

TEST_F(SwdEngine, ResetsTheHardwareWithTwoWrites)
{
    Open();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FT_OK, TetherLib::SWDHardwareReset(handle_));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    EXPECT_EQ((Lines{Write("80 08 cb"), Write("80 08 cb")}), TakeLog());
}

}  // namespace
