// The simulated part through its C controls: the options and the memory map,
// the access log, the SW-DP's and JTAG-DP's transactions with MEM-AP 0, the
// injected acknowledgements and the scenario file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimTarget.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "stand_in_support/call_log.h"

namespace {

using Lines = std::vector<std::string>;

// An SW-DP request byte: start, APnDP, RnW, A[3:2], parity, stop, park.
uint8_t Request(bool toAp, bool read, uint32_t address)
{
    // The four bits that the parity covers, with A[3:2] moved to bits 3:2 of the group.
    const uint32_t fields = (toAp ? 1u : 0u) | (read ? 2u : 0u) | (((address >> 2) & 3u) << 2);
    // The parity makes the number of ones even. A debug port read at address 0 has fields = 2 and
    // parity 1, which gives 0x81 | 0x04 | 0x20 = 0xA5.
    const uint32_t parity = __builtin_popcount(fields) & 1u;
    return static_cast<uint8_t>(0x81u | (fields << 1) | (parity << 5));
}

// A JTAG-DP DPACC or APACC scan's 35 bits.
uint64_t Scan(bool read, uint32_t address, uint32_t data)
{
    // RnW is bit 0, A[3:2] are bits 2:1 and the data bits 34:3. The data is widened before the
    // shift, since 32 bits would lose its top three.
    return (static_cast<uint64_t>(data) << 3) | (((address >> 2) & 3u) << 1) | (read ? 1u : 0u);
}

class SimTargetTest : public ::testing::Test {
protected:
    // The same name gives the same instance, so the tests share one part. The reset drops the
    // options, log and memory contents that an earlier test left.
    void SetUp() override { SimTarget_Reset(target_); }

    Lines Log() const
    {
        return StandInSupport::LogLines(
            [this](char* buffer, uint32_t capacity) { return SimTarget_AccessLog(target_, buffer, capacity); });
    }

    uint32_t Read(uint32_t address, uint32_t size = 4) const
    {
        // The odd starting value exposes a read that reports success without storing a result.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(0, SimTarget_BusRead(target_, address, size, &value)) << std::hex << address;
        return value;
    }

    // One SW-DP transfer answered OK; a read's data.
    uint32_t Swd(bool toAp, bool read, uint32_t address, uint32_t data = 0) const
    {
        // For an access port read the answer belongs to the previous one, because those reads are
        // posted. Debug port reads answer with their own data.
        uint32_t answered = 0;
        EXPECT_EQ(SIM_TARGET_ACK_OK, SimTarget_SwdRequest(target_, Request(toAp, read, address), &answered));
        // A write sends its data as a separate phase after the acknowledgement; a read has already
        // got its data with the request.
        if (!read) {
            SimTarget_SwdWriteData(target_, data);
        }
        return answered;
    }

    // One JTAG-DP scan: the previous transaction's ack and data.
    uint64_t Jtag(uint32_t instruction, bool read, uint32_t address, uint32_t data = 0) const
    {
        // The capture comes before the update, as in a real scan: what shifts out belongs to the
        // transaction before, while this one's request takes effect only afterwards. A result
        // therefore needs one more scan to collect it.
        const uint64_t captured = SimTarget_JtagCapture(target_, instruction);
        SimTarget_JtagUpdate(target_, instruction, Scan(read, address, data));
        return captured;
    }

    SimTarget* const target_ = SimTarget_Get("sim_target_tests");
};

TEST_F(SimTargetTest, MapsItsMemoryAsThePartHasIt)
{
    struct Row {
        uint32_t address;
        uint32_t size;
        uint32_t value;  // as read at power-on
    };
    // The rows touch the ends of the areas: 0x0003FFFC is the last word of 256 KiB of flash,
    // 0x2000FFFE the last halfword of 64 KiB of SRAM. Erased flash reads as ones.
    const std::vector<Row> rows = {
        {0x00000000, 4, 0xFFFFFFFF}, {0x0003FFFC, 4, 0xFFFFFFFF}, {0x20000000, 4, 0},       {0x2000FFFE, 2, 0},
        {0x400FE000, 4, 0x00030000}, {0x400FE004, 4, 0x00A10000}, {0x400FE008, 4, 0x3F},    {0x400FE800, 4, 0},
        {0x400FD000, 4, 0},          {0x400AEFFC, 4, 0},          {0x40005000, 1, 0},       {0xE000ED00, 4, 0},
        {0xE00FEFFC, 4, 0},          {0xE00FFFF0, 4, 0x0D},       {0xE00FFFF4, 4, 0x10},    {0xE00FFFF8, 4, 0x05},
        {0xE00FFFFC, 4, 0xB1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.value, Read(row.address, row.size)) << std::hex << row.address;
    }
    // Everything else, an unaligned access and a size of 3 are bus errors.
    for (const uint32_t address : {0x00040000u, 0x20010000u, 0x400FF000u, 0x40004FFCu, 0xE00FF000u, 0xFFFFFFFCu}) {
        // Starting from 7 shows that a failed read stores 0 and does not leave the variable alone.
        uint32_t value = 7;
        EXPECT_EQ(1, SimTarget_BusRead(target_, address, 4, &value)) << std::hex << address;
        EXPECT_EQ(0u, value);
        EXPECT_EQ(1, SimTarget_BusWrite(target_, address, 4, 0)) << std::hex << address;
    }
    uint32_t value = 0;
    // Alignment goes by the size of the access: a word needs a multiple of 4, a halfword a
    // multiple of 2.
    EXPECT_EQ(1, SimTarget_BusRead(target_, 0x20000002, 4, &value));
    EXPECT_EQ(1, SimTarget_BusRead(target_, 0x20000001, 2, &value));
    EXPECT_EQ(1, SimTarget_BusRead(target_, 0x20000000, 3, &value));

    // SRAM and the plain words take writes; flash and the ROM table ignore
    // them.
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x20000003, 1, 0xAB));
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x20000000, 2, 0x1234));
    // The byte at offset 3 is the top one, and the halfword written after it replaces only the
    // lower two.
    EXPECT_EQ(0xAB001234u, Read(0x20000000));
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x400FE140, 4, 8));
    EXPECT_EQ(8u, Read(0x400FE140));
    // The write is answered as done, not as a bus error; only the contents stay as they are.
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x00000100, 4, 0));
    EXPECT_EQ(0xFFFFFFFFu, Read(0x00000100));
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0xE00FFFF0, 4, 0));
    EXPECT_EQ(0x0Du, Read(0xE00FFFF0));
}

TEST_F(SimTargetTest, TakesItsOptions)
{
    struct Row {
        const char* name;
        uint32_t value;
        uint32_t address;  // where it shows; 0 for the debug port's own
        uint32_t shown;
    };
    // The component ID is spread over four words, one byte in each and the lowest first. The
    // second word, at 0xE00FFFF4, therefore shows 0x11 of 0xB105110D.
    const std::vector<Row> rows = {
        {"did0", 0x10050102, 0x400FE000, 0x10050102}, {"did1", 0x00B20000, 0x400FE004, 0x00B20000},
        {"dc0", 0x7F, 0x400FE008, 0x7F},              {"did0-alt", 0x10030205, 0x400FE800, 0x10030205},
        {"rom-cid", 0xB105110D, 0xE00FFFF4, 0x11},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(0, SimTarget_SetOption(target_, row.name, row.value)) << row.name;
        EXPECT_EQ(row.shown, Read(row.address)) << row.name;
    }
    EXPECT_EQ(0, SimTarget_SetOption(target_, "flash-size", 0x1000));
    // With 0x1000 bytes the last word is at 0xFFC, and the address just after it is a bus error.
    EXPECT_EQ(0xFFFFFFFFu, Read(0xFFC));
    uint32_t value = 0;
    EXPECT_EQ(1, SimTarget_BusRead(target_, 0x1000, 4, &value));
    EXPECT_EQ(0, SimTarget_SetOption(target_, "sram-size", 0x20000));
    EXPECT_EQ(0u, Read(0x2001FFFC));

    // An unknown name, a null name, a size that is too large and a null target are all refused
    // with -1.
    EXPECT_EQ(-1, SimTarget_SetOption(target_, "no-such-option", 1));
    EXPECT_EQ(-1, SimTarget_SetOption(target_, nullptr, 1));
    EXPECT_EQ(-1, SimTarget_SetOption(target_, "sram-size", 0x20000000));
    EXPECT_EQ(-1, SimTarget_SetOption(nullptr, "did0", 1));

    // The reset takes the options back to their defaults, so 0x1000 is flash again.
    SimTarget_Reset(target_);
    EXPECT_EQ(0x00030000u, Read(0x400FE000));
    EXPECT_EQ(0xFFFFFFFFu, Read(0x1000));
}

TEST_F(SimTargetTest, LogsEveryBusAccessButNotTheRawOnes)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(0, SimTarget_Poke(target_, 0x20000010, bytes, 4));
    uint8_t back[4] = {};
    EXPECT_EQ(0, SimTarget_Peek(target_, 0x20000010, back, 4));
    EXPECT_EQ(0x12, back[3]);
    // Raw bytes reach read-only memory, but nothing outside the map.
    EXPECT_EQ(0, SimTarget_Poke(target_, 0x00000000, bytes, 4));
    // The four bytes would run past the end of SRAM at 0x20010000: a range only partly inside the
    // map is refused.
    EXPECT_EQ(-1, SimTarget_Poke(target_, 0x2000FFFE, bytes, 4));
    EXPECT_EQ(-1, SimTarget_Peek(target_, 0x30000000, back, 1));
    EXPECT_TRUE(Log().empty());

    Read(0x20000010);
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x20000003, 1, 0xAB));
    // Both ends belong to the range: the halfword at 0x200001FE fails, while the word at
    // 0x20000200 is read as usual.
    SimTarget_SetBusError(target_, 0x20000100, 0x200001FF);
    uint32_t value = 0;
    EXPECT_EQ(1, SimTarget_BusRead(target_, 0x20000104, 4, &value));
    EXPECT_EQ(1, SimTarget_BusWrite(target_, 0x200001FE, 2, 0xFFFF));
    Read(0x20000200);
    // A range whose first address lies above its last is empty, which removes the injected error.
    SimTarget_SetBusError(target_, 1, 0);
    Read(0x20000104);
    // Each line has the direction with the size in bytes, the address and the value, and a '!' if
    // the access failed. A failed read logs 0, a failed write the data it carried.
    const Lines expected = {"R4 20000010 12345678", "W1 20000003 000000ab", "R4 20000104 00000000 !",
                            "W2 200001fe 0000ffff !", "R4 20000200 00000000", "R4 20000104 00000000"};
    EXPECT_EQ(expected, Log());
    SimTarget_ClearLog(target_);
    EXPECT_TRUE(Log().empty());
}

TEST_F(SimTargetTest, AnswersAsAnSwDpWithPostedAccessPortReads)
{
    EXPECT_EQ(0x2BA01477u, Swd(false, true, 0x0));
    // Bits 30 and 28 request power for the debug and system domains. The acknowledge bits 31 and
    // 29 come with them, which makes 0xF0000000.
    Swd(false, false, 0x4, 0x50000000);
    EXPECT_EQ(0xF0000000u, Swd(false, true, 0x4));

    // BASE and IDR in bank 0xF: each read gives the previous one's result,
    // RDBUFF the last.
    Swd(false, false, 0x8, 0xF0);
    // The answer to this first posted read belongs to no read of this test and is dropped. Its own
    // result, the IDR, comes with the next access port read.
    Swd(true, true, 0xC);
    EXPECT_EQ(0x24770011u, Swd(true, true, 0x8));
    EXPECT_EQ(0xE00FF003u, Swd(false, true, 0xC));
    // A debug port read at 0x8 is RESEND: it repeats the last value and starts no new access.
    EXPECT_EQ(0xE00FF003u, Swd(false, true, 0x8)) << "RESEND";

    // A byte at an address ending in 3 travels in bits 31:24, and the
    // address increments within its 4 KiB page.
    Swd(false, false, 0x8, 0x00);
    Swd(true, false, 0x4, 0x20000FFF);
    // CSW's low bits choose byte accesses, and 1 in bits 5:4 makes TAR advance after each one.
    Swd(true, false, 0x0, 0x23000010);
    Swd(true, false, 0xC, 0xAB000000);
    Swd(true, true, 0x4);
    // 0x20000FFF + 1 stays in its page and becomes 0x20000000, not 0x20001000.
    EXPECT_EQ(0x20000000u, Swd(false, true, 0xC)) << "TAR wrapped";
    // TAR has to be set back, since the write moved it on.
    Swd(true, false, 0x4, 0x20000FFF);
    Swd(true, true, 0xC);
    EXPECT_EQ(0xAB000000u, Swd(false, true, 0xC));
    EXPECT_EQ(0x40u, Swd(false, true, 0x4) & 0x70) << "READOK, no sticky flag";
    // Only transfers through DRW reach the bus. Setting TAR or CSW, or collecting a result from
    // RDBUFF, adds no line.
    const Lines expected = {"W1 20000fff 000000ab", "R1 20000fff 000000ab"};
    EXPECT_EQ(expected, Log());
}

TEST_F(SimTargetTest, FaultsAccessPortTransfersAfterABusErrorUntilAborted)
{
    Swd(false, false, 0x8, 0x00);
    Swd(true, false, 0x0, 0x23000002);
    Swd(true, false, 0x4, 0x30000000);
    // This read is still acknowledged with OK, because the failure shows only in the transfers
    // after it.
    Swd(true, true, 0xC);
    // Starting from 1 shows that a FAULT answer sets the data to 0.
    uint32_t data = 1;
    EXPECT_EQ(SIM_TARGET_ACK_FAULT, SimTarget_SwdRequest(target_, Request(true, true, 0xC), &data));
    EXPECT_EQ(0u, data);
    EXPECT_EQ(SIM_TARGET_ACK_FAULT, SimTarget_SwdRequest(target_, Request(true, false, 0x4), &data));
    // The SW-DP keeps the flag when CTRL/STAT is written, and clears it
    // through ABORT.
    Swd(false, false, 0x4, 0x50000020);
    // STICKYERR (0x20) is still set and READOK (0x40) is clear.
    EXPECT_EQ(0x20u, Swd(false, true, 0x4) & 0x60);
    // Bit 2 of ABORT clears STICKYERR. The debug port itself still answers OK while the flag is
    // set, or this write could not get through.
    Swd(false, false, 0x0, 0x4);
    EXPECT_EQ(0u, Swd(false, true, 0x4) & 0x60);
    // The helper expects OK, so this shows that the access port takes transfers again.
    Swd(true, false, 0x4, 0x20000000);
}

TEST_F(SimTargetTest, AnswersAsAJtagDpWithThePreviousTransactionCaptured)
{
    EXPECT_EQ(0x4BA00477u, SimTarget_JtagCapture(target_, SIM_TARGET_IR_IDCODE));
    Jtag(SIM_TARGET_IR_DPACC, false, 0x4, 0x50000000);
    Jtag(SIM_TARGET_IR_DPACC, true, 0x4);
    // An ack of 2 is the JTAG-DP's OK/FAULT. Reading RDBUFF collects the pending result without
    // starting an access of its own.
    EXPECT_EQ((0xF0000000ull << 3) | 2, Jtag(SIM_TARGET_IR_DPACC, true, 0xC));
    EXPECT_EQ(2u, Jtag(SIM_TARGET_IR_DPACC, false, 0x8, 0xF0)) << "RDBUFF reads as zero";
    Jtag(SIM_TARGET_IR_APACC, true, 0xC);
    EXPECT_EQ((0x24770011ull << 3) | 2, Jtag(SIM_TARGET_IR_APACC, true, 0x8));
    EXPECT_EQ((0xE00FF003ull << 3) | 2, Jtag(SIM_TARGET_IR_DPACC, true, 0xC));

    // A bus error: the AP takes nothing more, CTRL/STAT written with the
    // flag clears it.
    Jtag(SIM_TARGET_IR_DPACC, false, 0x8, 0x00);
    Jtag(SIM_TARGET_IR_APACC, false, 0x4, 0x30000000);
    Jtag(SIM_TARGET_IR_APACC, true, 0xC);
    // STICKYERR is set by now, so this new TAR value must be dropped; the last check of the error
    // sequence reads TAR back to prove it.
    Jtag(SIM_TARGET_IR_APACC, false, 0x4, 0x20000000);
    Jtag(SIM_TARGET_IR_DPACC, true, 0x4);
    // One scan does two things: it collects the status requested before and then writes the flag
    // as 1 to clear it. The captured status therefore still shows the error.
    const uint64_t status = Jtag(SIM_TARGET_IR_DPACC, false, 0x4, 0x50000020);
    EXPECT_EQ(0x20u, (status >> 3) & 0x20);
    Jtag(SIM_TARGET_IR_DPACC, true, 0x4);
    // The request for TAR rides on the scan that collects the status, and its value comes with the
    // next one.
    EXPECT_EQ(0u, (Jtag(SIM_TARGET_IR_APACC, true, 0x4) >> 3) & 0x20);
    EXPECT_EQ((0x30000000ull << 3) | 2, Jtag(SIM_TARGET_IR_DPACC, true, 0xC)) << "TAR kept its value";

    // ABORT clears it too.
    Jtag(SIM_TARGET_IR_APACC, true, 0xC);
    // TAR still holds 0x30000000, so the DRW read just before has raised the error again. ABORT
    // takes the clear bit in the scan's data field.
    SimTarget_JtagUpdate(target_, SIM_TARGET_IR_ABORT, Scan(false, 0, 0x4));
    Jtag(SIM_TARGET_IR_DPACC, true, 0x4);
    EXPECT_EQ(0u, (Jtag(SIM_TARGET_IR_DPACC, true, 0xC) >> 3) & 0x20);
}

TEST_F(SimTargetTest, AnswersInjectedAcknowledgementsAndDropsTheirRequests)
{
    // SW-DP: one transfer passes, two are refused.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 1, 2);
    // This is the one transfer that the injection lets pass; it selects bank 0xF.
    Swd(false, false, 0x8, 0xF0);
    uint32_t data = 0;
    EXPECT_EQ(SIM_TARGET_ACK_WAIT, SimTarget_SwdRequest(target_, Request(false, false, 0x8), &data));
    // The data phase of a refused write is sent all the same, and the part must ignore it.
    // Otherwise SELECT would move to bank 0.
    SimTarget_SwdWriteData(target_, 0x00);
    EXPECT_EQ(SIM_TARGET_ACK_WAIT, SimTarget_SwdRequest(target_, Request(true, true, 0xC), &data));
    Swd(true, true, 0xC);
    // In bank 0 the address 0xC would be DRW, so getting the IDR proves that the refused write had
    // no effect.
    EXPECT_EQ(0x24770011u, Swd(false, true, 0xC)) << "SELECT kept bank 0xF";
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 1);
    EXPECT_EQ(SIM_TARGET_ACK_FAULT, SimTarget_SwdRequest(target_, Request(false, true, 0x0), &data));
    EXPECT_EQ(0x2BA01477u, Swd(false, true, 0x0));

    // JTAG-DP: WAIT is captured as 1 and drops the scan's request; another
    // ack comes as its bits.
    Jtag(SIM_TARGET_IR_DPACC, true, 0x0);
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 0, 1);
    EXPECT_EQ(1u, Jtag(SIM_TARGET_IR_DPACC, false, 0x8, 0x00) & 7);
    Jtag(SIM_TARGET_IR_DPACC, true, 0x8);
    // SELECT still holds 0xF0 and not the 0 of the refused scan.
    EXPECT_EQ((0xF0ull << 3) | 2, Jtag(SIM_TARGET_IR_DPACC, true, 0x8));
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_FAULT, 0, 1);
    EXPECT_EQ(4u, Jtag(SIM_TARGET_IR_DPACC, true, 0x4) & 7);
}

TEST(SimTargetScenario, SetsUpEveryNewInstanceAndReportsABadLine)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "scenario.txt";
    // Bad lines stand between good ones on purpose, and the file ends with a valid option that
    // must still apply. Poke takes its bytes separated by spaces or joined, as the two good pokes
    // show.
    QxTesting::WriteFile(path,
                         "# a part of class 1\n"
                         "option did0 0x00010007\n"
                         "\n"
                         "poke 0x20000000 de ad be ef\n"
                         "poke 0x20000004 0102\n"
                         "option no-such 1\n"
                         "poke 0x30000000 00\n"
                         "bogus\n"
                         "option idcode-swd 0x1BA01477\n");
    QxTesting::ScopedEnvironment environment;
    // The variable must be set before SimTarget_Get, which reads the scenario when it makes a new
    // instance.
    environment.Set("SIM_TARGET_SCENARIO", path);
    // The messages about bad lines go to stderr while the instance is made, so the capture starts
    // first.
    testing::internal::CaptureStderr();
    SimTarget* target = SimTarget_Get("sim_target_scenario");
    const std::string errors = testing::internal::GetCapturedStderr();
    uint32_t value = 0;
    EXPECT_EQ(0, SimTarget_BusRead(target, 0x400FE000, 4, &value));
    EXPECT_EQ(0x00010007u, value);
    EXPECT_EQ(0, SimTarget_BusRead(target, 0x20000000, 4, &value));
    // The bytes de ad be ef lie at rising addresses, and the little-endian read turns them round.
    EXPECT_EQ(0xEFBEADDEu, value);
    EXPECT_EQ(0, SimTarget_BusRead(target, 0x20000004, 2, &value));
    EXPECT_EQ(0x0201u, value);
    uint32_t idCode = 0;
    EXPECT_EQ(SIM_TARGET_ACK_OK, SimTarget_SwdRequest(target, Request(false, true, 0), &idCode));
    // This option comes after three bad lines, so a bad line is skipped and does not end the
    // scenario.
    EXPECT_EQ(0x1BA01477u, idCode);
    EXPECT_NE(std::string::npos, errors.find("scenario " + path + " line 6: option <name> <value> expected"));
    EXPECT_NE(std::string::npos, errors.find("line 7: poke outside the memory map"));
    EXPECT_NE(std::string::npos, errors.find("line 8: no control bogus"));

    // A reset applies it again; an instance made before it was set keeps
    // its own.
    EXPECT_EQ(0, SimTarget_BusWrite(target, 0x20000000, 4, 0));
    // The capture keeps the reset's output from the scenario out of the test's own; its text is
    // dropped.
    testing::internal::CaptureStderr();
    SimTarget_Reset(target);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, SimTarget_BusRead(target, 0x20000000, 4, &value));
    // The word written over the bus is gone: the reset has poked the scenario's bytes again.
    EXPECT_EQ(0xEFBEADDEu, value);
    EXPECT_EQ(target, SimTarget_Get("sim_target_scenario"));
    EXPECT_EQ(nullptr, SimTarget_Get(nullptr));
}

}  // namespace
