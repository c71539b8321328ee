// The wire of board A to its part "mcu0", driven with MPSSE and bit-bang
// bytes straight at the stand-in: the SWJ-DP's switches and the wire's
// events, SWD transfers and a request of bad parity, the TAP walked through
// its router to the debug TAP, the reset pin, and the VCD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ftd2xxTesting.h"
#include "SimTarget.h"
#include "ftd2xx.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Bytes kLineReset = {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kIdle = {0x1B, 0x07, 0x00};
const Bytes kHostDrives = {0x80, 0x08, 0xCB};
const Bytes kTargetDrives = {0x80, 0x00, 0xC9};

Bytes Switch(uint8_t low)
{
    return Bytes{0x80, 0x68, 0xEB} + kLineReset + Bytes{0x19, 0x01, 0x00, low, 0xE7} + kLineReset;
}
const Bytes kToSwd = Switch(0x9E);
const Bytes kToJtag = Switch(0x3C);

uint8_t Request(bool toAp, bool read, uint32_t address)
{
    const uint32_t fields = (toAp ? 1u : 0u) | (read ? 2u : 0u) | (((address >> 2) & 3u) << 2);
    return static_cast<uint8_t>(0x81u | (fields << 1) | ((__builtin_popcount(fields) & 1u) << 5));
}

// The SWD engine's transfers: a read answered with 6 bytes, a write with none.
Bytes SwdRead(uint8_t request)
{
    return Bytes{0x1B, 0x07, request} + kTargetDrives + Bytes{0x2E, 0x02, 0x2C, 0x03, 0x00, 0x2E, 0x02} + kHostDrives;
}

Bytes SwdWrite(uint8_t request, uint32_t value)
{
    const uint8_t parity = static_cast<uint8_t>(__builtin_popcount(value) & 1);
    return Bytes{0x1B, 0x07, request} + kTargetDrives + Bytes{0x4B, 0x04, 0x00} + kHostDrives +
           Bytes{0x19,
                 0x03,
                 0x00,
                 static_cast<uint8_t>(value),
                 static_cast<uint8_t>(value >> 8),
                 static_cast<uint8_t>(value >> 16),
                 static_cast<uint8_t>(value >> 24)} +
           Bytes{0x1B, 0x02, parity};
}

struct SwdAnswer {
    uint32_t ack;
    uint32_t data;
};

SwdAnswer Answer(const Bytes& response)
{
    EXPECT_EQ(6u, response.size());
    if (response.size() != 6) {
        return {0, 0};
    }
    return {static_cast<uint32_t>(response[0] >> 5),
            response[1] | (response[2] << 8) | (response[3] << 16) | (static_cast<uint32_t>(response[4]) << 24)};
}

// JTAG from Run-Test/Idle back to it: the path, all bits but the last, the
// last with TMS 1, 1, 0. Each scan reads back what TDO gave.
Bytes Scan(bool instruction, uint32_t bits, uint64_t value)
{
    Bytes bytes = instruction ? Bytes{0x4B, 0x03, 0x03} : Bytes{0x4B, 0x02, 0x01};
    uint32_t sent = 0;
    if ((bits - 1) / 8 > 0) {
        const uint32_t whole = (bits - 1) / 8;
        bytes = bytes + Bytes{0x39, static_cast<uint8_t>(whole - 1), 0x00};
        for (uint32_t index = 0; index < whole; ++index, sent += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> sent));
        }
    }
    if ((bits - 1) % 8 > 0) {
        bytes = bytes + Bytes{0x3B, static_cast<uint8_t>((bits - 1) % 8 - 1), static_cast<uint8_t>(value >> sent)};
        sent = bits - 1;
    }
    const uint8_t last = ((value >> sent) & 1) != 0 ? 0x80 : 0x00;
    return bytes + Bytes{0x6B, 0x02, static_cast<uint8_t>(last | 0x03)};
}

// The bits a scan's answer holds.
uint64_t Captured(uint32_t bits, const Bytes& answer)
{
    uint64_t value = 0;
    uint32_t taken = 0;
    std::size_t index = 0;
    for (; taken + 8 <= bits - 1; taken += 8) {
        value |= static_cast<uint64_t>(answer.at(index++)) << taken;
    }
    if (taken < bits - 1) {
        const uint32_t count = bits - 1 - taken;
        value |= static_cast<uint64_t>(answer.at(index++) >> (8 - count)) << taken;
        taken += count;
    }
    return value | (static_cast<uint64_t>((answer.at(index) >> 5) & 1) << taken);
}

class Ftd2xxWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimTarget_Reset(target_);
        const auto openEx = library_.Bind<decltype(&FT_OpenEx)>("FT_OpenEx");
        ASSERT_EQ(FT_OK, openEx("QXB0001A", FT_OPEN_BY_SERIAL_NUMBER, &handle_));
        ASSERT_EQ(FT_OK, library_.Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode")(handle_, 0xEB, FT_BITMODE_MPSSE));
    }

    // Writes the bytes and gives what the channel then has to read.
    Bytes Run(const Bytes& bytes) const
    {
        uint32_t written = 0;
        EXPECT_EQ(FT_OK, library_.Bind<decltype(&FT_Write)>("FT_Write")(handle_, bytes.data(),
                                                                        static_cast<uint32_t>(bytes.size()), &written));
        Bytes read(128 * 1024);
        uint32_t received = 0;
        EXPECT_EQ(FT_OK, library_.Bind<decltype(&FT_Read)>("FT_Read")(handle_, read.data(),
                                                                      static_cast<uint32_t>(read.size()), &received));
        read.resize(received);
        return read;
    }

    SwdAnswer Swd(const Bytes& transfer) const { return Answer(Run(transfer)); }

    // JTAG: into Test-Logic-Reset and then Run-Test/Idle.
    void ResetTap() const { Run({0x80, 0xA8, 0xEB, 0x4B, 0x05, 0x1F}); }
    uint64_t Jtag(bool instruction, uint32_t bits, uint64_t value) const
    {
        return Captured(bits, Run(Scan(instruction, bits, value)));
    }

    const Ftd2xxTesting::Controls controls_;
    const Platform::HeldLibrary library_{"ftd2xx", "the D2XX driver's stand-in"};
    SimTarget* const target_ = SimTarget_Get("mcu0");
    FT_HANDLE handle_ = nullptr;
};

TEST_F(Ftd2xxWire, SwitchesToSwdAndBackAfterALineReset)
{
    // In JTAG first: a DR scan after Test-Logic-Reset reads the router's
    // IDCODE.
    ResetTap();
    EXPECT_EQ(0x0B5C05A9u, Jtag(false, 32, 0));

    EXPECT_TRUE(Run(kToSwd + kIdle).empty());
    SwdAnswer answer = Swd(SwdRead(Request(false, true, 0x0)));
    EXPECT_EQ(1u, answer.ack);
    EXPECT_EQ(0x2BA01477u, answer.data);
    // The data's parity (0 for 0x2BA01477), then the released line, high.
    const Bytes response = Run(SwdRead(Request(false, true, 0x0)));
    EXPECT_EQ(0xC0, response.at(5));

    // 0xE79E after fewer than 50 high cycles is no switch.
    Run(Bytes{0x19, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF} + Bytes{0x19, 0x01, 0x00, 0x3C, 0xE7} + kIdle);
    EXPECT_EQ(1u, Swd(SwdRead(Request(false, true, 0x0))).ack);

    Run(kToJtag);
    ResetTap();
    EXPECT_EQ(0x0B5C05A9u, Jtag(false, 32, 0));
}

TEST_F(Ftd2xxWire, CarriesSwdWritesAndPostedReads)
{
    Run(kToSwd + kIdle);
    EXPECT_TRUE(Run(SwdWrite(Request(false, false, 0x4), 0x50000000)).empty());
    SwdAnswer answer = Swd(SwdRead(Request(false, true, 0x4)));
    EXPECT_EQ(1u, answer.ack);
    EXPECT_EQ(0xF0000000u, answer.data);

    // A word to SRAM and back: the first DRW read posts, RDBUFF delivers.
    Run(SwdWrite(Request(false, false, 0x8), 0) + SwdWrite(Request(true, false, 0x4), 0x20000100) +
        SwdWrite(Request(true, false, 0x0), 0x23000002) + SwdWrite(Request(true, false, 0xC), 0xC0FFEE11));
    Run(SwdWrite(Request(true, false, 0x4), 0x20000100));
    Swd(SwdRead(Request(true, true, 0xC)));
    answer = Swd(SwdRead(Request(false, true, 0xC)));
    EXPECT_EQ(0xC0FFEE11u, answer.data);
    uint8_t bytes[4] = {};
    SimTarget_Peek(target_, 0x20000100, bytes, 4);
    EXPECT_EQ(0xC0, bytes[3]);

    // A write of bad data parity is dropped.
    Bytes badParity = SwdWrite(Request(true, false, 0xC), 0x00000001);
    badParity.back() = 0;
    Run(SwdWrite(Request(true, false, 0x4), 0x20000104) + badParity);
    SimTarget_Peek(target_, 0x20000104, bytes, 4);
    EXPECT_EQ(0, bytes[0]);

    // A refused read answers its ack and releases the line: the data read
    // in is high.
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 0, 1);
    answer = Swd(SwdRead(Request(false, true, 0x0)));
    EXPECT_EQ(2u, answer.ack);
    EXPECT_EQ(0xFFFFFFFFu, answer.data);
}

TEST_F(Ftd2xxWire, GivesARequestOfBadParityNoAnswer)
{
    Run(kToSwd + kIdle);
    SimTarget_ClearLog(target_);
    const uint8_t goodRead = Request(true, true, 0xC);
    const SwdAnswer answer = Swd(SwdRead(static_cast<uint8_t>(goodRead ^ 0x20)));
    EXPECT_EQ(7u, answer.ack) << "the line undriven";
    EXPECT_EQ(0xFFFFFFFFu, answer.data);
    char log[8];
    EXPECT_EQ(0u, SimTarget_AccessLog(target_, log, sizeof log));
    // Nor does one with a stop bit of 1; the next good one is answered.
    EXPECT_EQ(7u, Swd(SwdRead(static_cast<uint8_t>(Request(false, true, 0x0) | 0x40))).ack);
    EXPECT_EQ(1u, Swd(SwdRead(Request(false, true, 0x0))).ack);
}

TEST_F(Ftd2xxWire, WalksTheTapThroughTheRouterToTheDebugTap)
{
    Run(kToJtag);
    ResetTap();
    Jtag(true, 6, 5);
    EXPECT_EQ(0x00004C30u, Jtag(false, 32, 0)) << "the router's type register";
    EXPECT_EQ(1u, Jtag(true, 6, 63)) << "an IR capture reads 0b000001";

    // Connect, select TAP 0; after 10 idle cycles the chain is the debug
    // TAP alone.
    Jtag(true, 6, 7);
    Jtag(false, 8, 0x89);
    Jtag(true, 6, 2);
    Jtag(false, 32, 0xA0002100);
    Jtag(true, 6, 63);
    Run({0x4B, 0x06, 0x00});
    EXPECT_EQ(0u, Jtag(false, 32, 0)) << "still the router, in BYPASS, after seven cycles";
    Run({0x4B, 0x02, 0x00});
    EXPECT_EQ(0x4BA00477u, Jtag(false, 32, 0)) << "the debug TAP alone, its IDCODE";
    EXPECT_EQ(1u, Jtag(true, 4, 10)) << "its 4-bit IR capture";

    // A DPACC write of CTRL/STAT, a read request, and the capture carrying
    // its data.
    Jtag(false, 35, (0x50000000ull << 3) | (1 << 1));
    Jtag(false, 35, (1 << 1) | 1);
    EXPECT_EQ((0xF0000000ull << 3) | 2, Jtag(false, 35, (3 << 1) | 1));
    // BYPASS is one bit: a scan comes out a bit later.
    Jtag(true, 4, 15);
    EXPECT_EQ(0x1Au, Jtag(false, 8, 0x0D));

    // Test-Logic-Reset brings the router back.
    ResetTap();
    EXPECT_EQ(0x0B5C05A9u, Jtag(false, 32, 0));
}

TEST_F(Ftd2xxWire, TakesTheRouterATestSets)
{
    Run(kToJtag);
    EXPECT_EQ(0, controls_.SetRouter("QXB0001A", 0, 0));
    ResetTap();
    EXPECT_EQ(0x4BA00477u, Jtag(false, 32, 0)) << "the debug TAP alone";
    EXPECT_EQ(0, controls_.SetRouter("QXB0001A", 0x0B5C0123, 0x00004C30));
    ResetTap();
    EXPECT_EQ(0x0B5C0123u, Jtag(false, 32, 0));
    EXPECT_EQ(-1, controls_.SetRouter("QXB0001B", 0, 0)) << "wired to no part";
    EXPECT_EQ(-1, controls_.SetRouter("QXB9999A", 0, 0));
}

// Synchronous bit-bang bytes: bit 0 TCK, bit 3 TMS (the data line), bit 1
// TDI and bit 7 high, bit 5 (nSRST) low; two bytes a cycle.
Bytes BitBangCycles(uint32_t bits, uint32_t count)
{
    Bytes bytes;
    for (uint32_t index = 0; index < count; ++index) {
        const uint8_t level = ((bits >> index) & 1) != 0 ? 0x8A : 0x82;
        bytes.push_back(level);
        bytes.push_back(static_cast<uint8_t>(level | 1));
    }
    return bytes;
}

TEST_F(Ftd2xxWire, SeesTheSwitchesAndTheResetPinInBitBangMode)
{
    const auto setBitMode = library_.Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode");
    Run(kToJtag + kIdle);
    controls_.ClearWireEvents();
    ASSERT_EQ(FT_OK, setBitMode(handle_, 0xEB, FT_BITMODE_SYNC_BITBANG));
    const Bytes lineReset = BitBangCycles(~0u, 32) + BitBangCycles(~0u, 18) + Bytes{0x8A};
    const Bytes toSwd = BitBangCycles(0xE79E, 16) + Bytes{0x8A, 0x8A};
    const Bytes readBack = Run(lineReset + toSwd);
    ASSERT_EQ(lineReset.size() + toSwd.size(), readBack.size()) << "a byte back for each byte";
    EXPECT_EQ(0x8E, readBack.at(1)) << "the pins the second byte found, the undriven TDO high on ADBUS2";
    EXPECT_EQ((Lines{"nsrst 0", "line-reset 50", "to-swd"}), controls_.WireEvents());
    uint32_t dhcsr = 0;
    ASSERT_EQ(0, SimTarget_BusRead(target_, 0xE000EDF0, 4, &dhcsr));
    EXPECT_NE(0u, dhcsr & (1u << 25)) << "the part held in reset";

    // Back in MPSSE mode the pins are the engine's, ADBUS5 high, and the port
    // answers in SWD after a line reset (the switch's last three high cycles
    // counting in).
    controls_.ClearWireEvents();
    ASSERT_EQ(FT_OK, setBitMode(handle_, 0xEB, FT_BITMODE_MPSSE));
    Run(kLineReset + kIdle);
    EXPECT_EQ(0x2BA01477u, Swd(SwdRead(Request(false, true, 0x0))).data);
    EXPECT_EQ((Lines{"nsrst 1", "line-reset 59"}), controls_.WireEvents());
    ASSERT_EQ(0, SimTarget_BusRead(target_, 0xE000EDF0, 4, &dhcsr));
    EXPECT_NE(0u, dhcsr & (1u << 25)) << "the rising edge reset the system";
    ASSERT_EQ(0, SimTarget_BusRead(target_, 0xE000EDF0, 4, &dhcsr));
    EXPECT_EQ(0u, dhcsr & (1u << 25));

    // FT_Close releases nSRST and ends a line reset under way; at most 64 KiB
    // come back.
    controls_.ClearWireEvents();
    ASSERT_EQ(FT_OK, setBitMode(handle_, 0xEB, FT_BITMODE_SYNC_BITBANG));
    EXPECT_EQ(64u * 1024, Run(Bytes(70000, 0x8A)).size());
    Run(BitBangCycles(0, 1) + lineReset);
    ASSERT_EQ(FT_OK, library_.Bind<decltype(&FT_Close)>("FT_Close")(handle_));
    EXPECT_EQ((Lines{"nsrst 0", "line-reset 50", "nsrst 1"}), controls_.WireEvents());
}

TEST_F(Ftd2xxWire, RecordsTheWireOfTheFirstDeviceDriven)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "wire.vcd";
    const std::string text = QxTesting::InChildProcess(folder, [&] {
        QxTesting::ScopedEnvironment environment;
        environment.Set("FTD2XX_SIM_VCD", path);
        controls_.Reset();
        const auto openEx = library_.Bind<decltype(&FT_OpenEx)>("FT_OpenEx");
        FT_HANDLE handle = nullptr;
        openEx("QXB0001A", FT_OPEN_BY_SERIAL_NUMBER, &handle);
        library_.Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode")(handle, 0xCB, FT_BITMODE_MPSSE);
        const Bytes bytes = {0x80, 0x08, 0xCB, 0x1B, 0x01, 0x02};
        uint32_t written = 0;
        library_.Bind<decltype(&FT_Write)>("FT_Write")(handle, bytes.data(), 6, &written);
        return QxTesting::ReadFile(path);
    });
    // Pins set at 0 (the first change), then two cycles: bit 0 is 0, bit 1
    // set up 10 ns after the first falling edge.
    const std::string expected =
        "$timescale 1 ns $end\n$scope module wire $end\n"
        "$var wire 1 ! swclk $end\n$var wire 1 \" swdio $end\n$var wire 1 # tck $end\n"
        "$var wire 1 $ tms $end\n$var wire 1 % tdi $end\n$var wire 1 & tdo $end\n$var wire 1 ' nsrst $end\n"
        "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n"
        "0!\n0\"\n0#\n1$\n0%\n1&\n1'\n$end\n"
        "#50\n1!\n1#\n#100\n0!\n0#\n#110\n1\"\n1%\n#150\n1!\n1#\n#200\n0!\n0#\n";
    EXPECT_EQ(expected, text);
}

}  // namespace
