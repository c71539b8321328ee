// TetherLib.so loaded by name on a USB board whose firmware debugs board A's
// simulated part: the open with its clock code, the handshake, run control,
// registers, breakpoints, block transfers with their chunks, the injected
// faults, flash, identification, the resets, recovery and close, from the
// firmware's request log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using RazorodiUsbTesting::MonitorRequest;
using TetherLibTesting::Lines;
using TetherLibTesting::Pattern;

constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kPc = 15;

// The payload of a request as written: the frame without its '$', '#' and
// checksum (escapes left as sent).
Lines Payloads(const Lines& frames)
{
    Lines payloads;
    for (const std::string& frame : frames) {
        payloads.push_back(frame.size() >= 4 ? frame.substr(1, frame.size() - 4) : frame);
    }
    return payloads;
}

class OverUsb : public ::testing::Test, protected TetherLibTesting::OnThePart {
protected:
    OverUsb() { attached_.usb.AddBoard("RZ0001", "mcu0"); }
    ~OverUsb() override { tether_.DebugClose(); }

    // Open (kind 2, the first listed) and initialised, the request log
    // empty.
    void Connect()
    {
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInit(0));
        usb().ClearRequests();
    }

    // The requests since the last call, as payloads.
    Lines Requests() const
    {
        const Lines requests = Payloads(usb().Requests());
        usb().ClearRequests();
        return requests;
    }

    const RazorodiUsbTesting::Controls& usb() const { return attached_.usb; }
};

TEST_F(OverUsb, OpensWithTheClockCodeOfTheFrequencyAndOnlyOnce)
{
    const struct {
        uint32_t frequencyHz;
        char code;
    } rows[] = {{750001, 0}, {750000, 1}, {300001, 1}, {200000, 3}, {150001, 3}, {150000, 4}};
    for (const auto& row : rows) {
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(row.frequencyHz, TETHER_MODE_SWD, 0)) << row.frequencyHz;
        EXPECT_EQ(TETHER_KIND_USB, static_cast<int32_t>(tether_.DebugTypeGet()));
        const Lines expected = {MonitorRequest(std::string("debug clock ") + row.code)};
        EXPECT_EQ(expected, Requests()) << row.frequencyHz;
        attached_.usb.ClearCallLog();
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(row.frequencyHz, TETHER_MODE_SWD, 0));
        EXPECT_TRUE(Requests().empty()) << "a second open reuses the link";
        EXPECT_TRUE(usb().CallLog().empty()) << "and enumerates nothing";
        // Not connected before the handshake.
        uint32_t idCode = 0;
        EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetIDCode(&idCode));
        uint32_t pageSize = 0;
        EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugGetDeviceFlashPageSize(&pageSize));
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
        EXPECT_TRUE(Requests().empty()) << "nothing to turn off before the handshake";
    }
}

// The handshake's requests: the firmware's features, the halt reason, the
// breakpoint unit's KEY and ENABLE.
const Lines kHandshake = {"qSupported", "?", "Xe0002000,4:\\x03\\x00\\x00\\x00"};

TEST_F(OverUsb, KindOneFromADebugPortOpensTheBulkInterfaceAtPositionZero)
{
    attached_.ListSerialPorts({{5, "Vodazi Razorodi Debug Port (COM5)", "sim:"}});
    TetherEnumEntry entries[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugEnum(entries, 4, &count));
    ASSERT_EQ(TETHER_KIND_SERIAL_PORT, entries[1].kind) << "after the USB board";
    attached_.usb.ClearCallLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 1));
    EXPECT_EQ(TETHER_KIND_SERIAL_PORT, static_cast<int32_t>(tether_.DebugTypeGet()));
    const Lines calls = usb().CallLog();
    const auto open = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("InitializeRazorodiDeviceByIndex", 0) == 0 && call.find(" 1 = ") != std::string::npos;
    });
    ASSERT_NE(calls.end(), open) << "an open to use";
    EXPECT_NE(std::string::npos, open->find("} 0 1 = 1")) << "position 0: " << *open;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInit(0));
    Lines expected = {MonitorRequest(std::string("debug clock ") + '\0')};
    expected.insert(expected.end(), kHandshake.begin(), kHandshake.end());
    EXPECT_EQ(expected, Requests());
    uint32_t fpCtrl = 0;
    SimTarget_BusRead(target_, 0xE0002000, 4, &fpCtrl);
    EXPECT_EQ(1u, fpCtrl & 1) << "the breakpoint unit enabled";
}

TEST_F(OverUsb, InitialisesOnceAndClosesWithVectorCatchAndDebuggingOff)
{
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    Requests();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInit(0));
    EXPECT_EQ(kHandshake, Requests());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInit(0));
    EXPECT_TRUE(Requests().empty()) << "connected already";
    uint32_t idCode = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetIDCode(&idCode));
    EXPECT_EQ(0x0BA00477u, idCode);
    EXPECT_TRUE(Requests().empty()) << "the IDCODE without traffic";
    attached_.usb.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ((Lines{MonitorRequest("set vectorcatch 0"), MonitorRequest("debug disable")}), Requests());
    const Lines calls = usb().CallLog();
    EXPECT_EQ("TerminateRazorodiDevice = 1", calls.back());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetIDCode(&idCode));
}

TEST_F(OverUsb, KeepsTheDriverBoundUnderTheLinkThroughAnEnumeration)
{
    Connect();
    TetherEnumEntry entries[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugEnum(entries, 4, &count));
    EXPECT_EQ(2u, count);
    uint32_t dhcsr = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetCoreState(&dhcsr));
    EXPECT_EQ(Lines{"xe000edf0,4"}, Requests());
}

TEST_F(OverUsb, HaltsRunsAndStepsOnlyWhenTheCoreIsNotAlreadySo)
{
    // b . in SRAM, the core halted at power-on.
    const uint8_t loop[] = {0xFE, 0xE7};
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, loop, sizeof loop));
    Connect();
    uint32_t dhcsr = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugGetCoreState(&dhcsr));
    EXPECT_EQ(2u, dhcsr & 2);
    EXPECT_EQ(Lines{"xe000edf0,4"}, Requests());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHaltCore());
    EXPECT_TRUE(Requests().empty()) << "halted already";

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteCoreRegister(kPc, kSram));
    EXPECT_EQ((Lines{"xe000edf0,4", "Pf=00000020"}), Requests());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStepCore());
    EXPECT_EQ((Lines{"S", "xe000edf0,4"}), Requests());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    EXPECT_EQ((Lines{"c", "xe000edf0,4"}), Requests());
    EXPECT_FALSE(SimTarget_IsHalted(target_));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    EXPECT_TRUE(Requests().empty()) << "running already";
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugStepCore());
    uint32_t value = 7;
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugReadCoreRegister(kPc, &value));
    EXPECT_TRUE(Requests().empty()) << "no step nor register read while running";
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugWriteCoreRegister(kPc, 0));
    EXPECT_EQ(Lines{"xe000edf0,4"}, Requests()) << "the state refreshed first";

    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHaltCore());
    EXPECT_EQ((Lines{"?", "xe000edf0,4"}), Requests());
    EXPECT_TRUE(SimTarget_IsHalted(target_));
}

TEST_F(OverUsb, TransfersRegistersAndSetsBreakpointsInTheComparators)
{
    Connect();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteCoreRegister(3, 0x12345678));
    EXPECT_EQ(0x12345678u, SimTarget_GetCoreRegister(target_, 3));
    uint32_t value = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadCoreRegister(3, &value));
    EXPECT_EQ(0x12345678u, value);
    EXPECT_EQ((Lines{"xe000edf0,4", "P3=78563412", "p3"}), Requests());

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugSetBreakpoint(0x1234));
    uint32_t comparator = 0;
    SimTarget_BusRead(target_, 0xE0002008, 4, &comparator);
    EXPECT_EQ(0x40001235u, comparator);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClearBreakpoint(0x1234));
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugClearBreakpoint(0x1234)) << "none holds it";
    EXPECT_EQ((Lines{"Z1,1234", "z1,1234", "z1,1234"}), Requests());
    // Every comparator taken: the firmware's E01.
    uint32_t status = TETHER_STATUS_OK;
    for (uint32_t address = 0x100; status == TETHER_STATUS_OK && address < 0x200; address += 4) {
        status = tether_.DebugSetBreakpoint(address);
    }
    EXPECT_EQ(TETHER_STATUS_FAILED, status);
}

TEST_F(OverUsb, WritesEscapedBytesInSmallerChunksAndReadsThemBack)
{
    Connect();
    // Every byte one to escape: each 2048-byte chunk is too long to frame.
    const char escaped[] = {'#', '$', '}'};
    std::vector<uint8_t> bytes(10000);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<uint8_t>(escaped[index % 3]);
    }
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram, bytes.data(), static_cast<int32_t>(bytes.size())));
    Lines heads;
    for (const std::string& request : Requests()) {
        heads.push_back(request.substr(0, request.find(':') + 1));
    }
    const Lines expected = {"X20000000,400:", "X20000400,400:", "X20000800,400:", "X20000c00,400:",
                            "X20001000,400:", "X20001400,400:", "X20001800,400:", "X20001c00,400:",
                            "X20002000,400:", "X20002400,310:"};
    EXPECT_EQ(expected, heads) << "only the frames that fit reach the board";

    std::vector<uint8_t> read(bytes.size());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadLargeBlock(kSram, read.data(), static_cast<int32_t>(read.size())));
    EXPECT_EQ(bytes, read);
    EXPECT_EQ((Lines{"x20000000,800", "x20000800,800", "x20001000,800", "x20001800,800", "x20002000,710"}),
              Requests());

    // Single accesses through the blocks, least significant byte first.
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteMem(kSram + 2, 0xBEEF, TETHER_ACCESS_HALFWORD));
    uint32_t value = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(kSram, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(0xBEEF2423u, value);
    EXPECT_EQ((Lines{"X20000002,2:\\xef\\xbe", "x20000000,4"}), Requests());
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadMem(kSram, &value, 3));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadMem(kSram, nullptr, TETHER_ACCESS_WORD));
}

TEST_F(OverUsb, AskesAgainSmallerAtTheSameAddressWhenTheFirmwareCannotSendThatMuch)
{
    Connect();
    const std::vector<uint8_t> bytes = Pattern(2050, 7);
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, bytes.data(), static_cast<uint32_t>(bytes.size())));
    usb().SetReadLimit(1024);
    std::vector<uint8_t> read(bytes.size());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, read.data(), 1025));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1025),
              std::vector<uint8_t>(read.begin(), read.begin() + 1025));
    EXPECT_EQ((Lines{"x20000000,401", "x20000000,400", "x20000400,1"}), Requests());

    usb().SetReadLimit(0);
    usb().Fault("reply", 0, 3, "E99");
    ASSERT_EQ(TETHER_STATUS_FAILED, tether_.DebugReadBlock(kSram, read.data(), 2048));
    EXPECT_EQ((Lines{"x20000000,800", "x20000000,400", "x20000000,1"}), Requests())
        << "a single byte refused ends the read";
    usb().Fault("reply", 0, 2, "E99");
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, read.data(), 2048));
    EXPECT_EQ(bytes[0], read[0]);
    EXPECT_EQ((Lines{"x20000000,800", "x20000000,400", "x20000000,1", "x20000001,7ff"}), Requests());
}

TEST_F(OverUsb, AnswersTheFaultsOfTheLinkAndOfTheFirmware)
{
    Connect();
    uint32_t dhcsr = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugGetCoreState(&dhcsr)) << "halted, for the register reads";
    uint8_t bytes[8] = {};
    std::vector<uint8_t> big(16);
    uint32_t value = 0x5A5A5A5A;
    const struct {
        const char* what;
        const char* kind;
        const char* text;
        std::function<uint32_t()> call;
        uint32_t expected;
    } rows[] = {
        {"a write taken short", "short-write", "", [&] { return tether_.DebugSetBreakpoint(0x100); },
         TETHER_STATUS_NOT_OPEN},
        {"an error to a write", "reply", "E07", [&] { return tether_.DebugWriteBlock(kSram, bytes, 8); },
         TETHER_STATUS_FAILED},
        {"a read reply of the wrong length", "reply", "OK:abc",
         [&] { return tether_.DebugReadBlock(kSram, bytes, 4); }, TETHER_STATUS_FAILED},
        {"a read reply that is no reply", "reply", "S05", [&] { return tether_.DebugReadBlock(kSram, bytes, 4); },
         TETHER_STATUS_FAILED},
        {"a register reply without eight hex digits", "reply", "12zz5678",
         [&] { return tether_.DebugReadCoreRegister(kPc, &value); }, TETHER_STATUS_FAILED},
        {"a register reply cut short", "reply", "1234", [&] { return tether_.DebugReadCoreRegister(kPc, &value); },
         TETHER_STATUS_FAILED},
        {"a monitor command refused", "reply", "E01", [&] { return tether_.DebugCoreReset(); },
         TETHER_STATUS_FAILED},
        {"a state read answered by a stop", "reply", "S05", [&] { return tether_.DebugGetCoreState(&dhcsr); },
         TETHER_STATUS_FAILED},
        {"a failed read of the reply, then the reply", "read-fail", "",
         [&] { return tether_.DebugSetBreakpoint(0x104); }, TETHER_STATUS_OK},
        {"a reply with a wrong checksum", "bad-checksum", "", [&] { return tether_.DebugClearBreakpoint(0x104); },
         TETHER_STATUS_OK},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(0, usb().Fault(row.kind, 0, 1, row.text)) << row.what;
        EXPECT_EQ(row.expected, row.call()) << row.what;
        usb().Fault("", 0, 0);
    }
    EXPECT_EQ(0x5A5A5A5Au, value) << "a malformed register reply leaves the value alone";

    // The bytes an E07 carries, never more than the chunk asked for.
    std::vector<uint8_t> read(16, 0xCC);
    usb().Fault("reply", 0, 1, "E07:abcdefgh");
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadBlock(kSram, read.data(), 4));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 'd', 0xCC, 0xCC}), std::vector<uint8_t>(read.begin(), read.begin() + 6));
    usb().Fault("", 0, 0);
    // A bus error after the first word: that word delivered.
    const std::vector<uint8_t> words = Pattern(8, 5);
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, words.data(), 8));
    SimTarget_SetBusError(target_, kSram + 4, kSram + 7);
    std::fill(read.begin(), read.end(), 0xCC);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadBlock(kSram, read.data(), 8));
    EXPECT_EQ((std::vector<uint8_t>{words[0], words[1], words[2], words[3], 0xCC}),
              std::vector<uint8_t>(read.begin(), read.begin() + 5));
    SimTarget_SetBusError(target_, 1, 0);

    // A reply longer than the receive buffer is malformed, nothing past it
    // written.
    usb().Fault("reply", 0, 1, std::string(3000, 'O').c_str());
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugReadBlock(kSram, read.data(), 4));
    usb().Fault("", 0, 0);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, read.data(), 4)) << "the link goes on";
}

TEST_F(OverUsb, TimesOutWithoutAReplyAndNeverTakesALateOneForTheNext)
{
    Connect();
    const uint32_t word = 0x11223344;
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, reinterpret_cast<const uint8_t*>(&word), 4));
    usb().Fault("late", 0, 1, "", 4100);
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, tether_.DebugSetBreakpoint(0x100));
    // The late "OK" has come by the next request, which takes its own reply.
    tether_.OSALSleepMs(300);
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(kSram, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(word, value);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClearBreakpoint(0x100)) << "the late request was carried out";
}

TEST_F(OverUsb, ErasesAndProgramsTheFlashAndIdentifiesThePart)
{
    Connect();
    // No byte to escape: whole 2048-byte chunks.
    std::vector<uint8_t> image(5000);
    for (std::size_t index = 0; index < image.size(); ++index) {
        image[index] = static_cast<uint8_t>(0x40 + index % 31);
    }
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0x1000, 0x1400));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugFlashProgramBlock(0x1000, image.data(), static_cast<int32_t>(image.size())));
    Lines heads;
    for (const std::string& request : Requests()) {
        const std::size_t data = request.find(':', 12);
        heads.push_back(data == std::string::npos ? request : request.substr(0, data + 1));
    }
    EXPECT_EQ((Lines{"vFlashErase:00001000,00001400", "vFlashWrite:00001000:", "vFlashWrite:00001800:",
                     "vFlashWrite:00002000:"}),
              heads);
    std::vector<uint8_t> flash(image.size());
    ASSERT_EQ(0, SimTarget_Peek(target_, 0x1000, flash.data(), static_cast<uint32_t>(flash.size())));
    EXPECT_EQ(image, flash);
    usb().Fault("reply", 0, 1, "E03");
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugFlashProgramBlock(0x1000, image.data(), 4));
    usb().Fault("reply", 0, 1, "E03");
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugFlashEraseBlock(0x1000, 0x400));
    usb().Fault("", 0, 0);

    const struct {
        const char* what;
        uint32_t did0;
        uint32_t did0Alt;
        uint32_t deviceClass;
        uint32_t revision;
        uint32_t pageSize;
    } rows[] = {
        {"class 5", 0x10050102, 0, 5, 0x0102, 1024},
        {"class 10: 8 KiB pages", 0x100A0000, 0, 10, 0, 8192},
        {"bit 31: the class in bits 19:16", 0x803A0201, 0, 10, 0x0201, 8192},
        {"class 1 with its alternate word", 0x00010000, 0x10030105, 3, 0x0105, 1024},
        {"class 3 without an alternate word", 0x00030007, 0, 3, 7, 1024},
    };
    for (const auto& row : rows) {
        const uint32_t did1 = 0x10A1002Eu;
        ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE000, 4, row.did0));
        ASSERT_EQ(0, SimTarget_SetOption(target_, "did0", row.did0));
        ASSERT_EQ(0, SimTarget_SetOption(target_, "did0-alt", row.did0Alt));
        ASSERT_EQ(0, SimTarget_SetOption(target_, "did1", did1));
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision))
            << row.what;
        EXPECT_EQ(row.deviceClass, deviceClass) << row.what;
        EXPECT_EQ(0xA1u, partNumber) << row.what;
        EXPECT_EQ(row.revision, revision) << row.what;
        uint32_t pageSize = 0;
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugGetDeviceFlashPageSize(&pageSize)) << row.what;
        EXPECT_EQ(row.pageSize, pageSize) << row.what;
    }
}

TEST_F(OverUsb, ResetsThroughTheFirmwareAndTheHardwareResetClosesTheLink)
{
    Connect();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugCoreReset());
    EXPECT_EQ((Lines{MonitorRequest("debug creset"), "xe000edf0,4"}), Requests());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugSystemReset());
    EXPECT_EQ((Lines{MonitorRequest("debug sreset"), "xe000edf0,4"}), Requests());
    attached_.usb.ClearCallLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugHardwareReset());
    EXPECT_EQ(Lines{MonitorRequest("debug hreset")}, Requests());
    EXPECT_EQ("TerminateRazorodiDevice = 1", usb().CallLog().back());
    uint32_t dhcsr = 0;
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetCoreState(&dhcsr)) << "to be opened again";
}

TEST_F(OverUsb, UnlocksOverALinkOfItsOwnAndNotWhileOpen)
{
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugUnlock(1000000, 0, 0, 1));
    EXPECT_EQ((Lines{MonitorRequest(std::string("debug clock ") + '\0'), MonitorRequest("debug unlock")}), Requests());
    EXPECT_EQ("TerminateRazorodiDevice = 1", usb().CallLog().back());

    // A refused unlock closes its link too: the next one sets the clock.
    usb().Fault("reply", 1, 1, "E01");
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugUnlock(1000000, 0, 0, 1));
    EXPECT_EQ("TerminateRazorodiDevice = 1", usb().CallLog().back());
    Requests();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugUnlock(1000000, 0, 0, 1));
    EXPECT_EQ(2u, Requests().size());

    Connect();
    EXPECT_EQ(TETHER_STATUS_LIBRARY_OPEN, tether_.DebugUnlock(1000000, 0, 0, 1));
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
