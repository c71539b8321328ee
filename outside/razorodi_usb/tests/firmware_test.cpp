// The board firmware as the debug library meets it, straight at the
// driver's functions: each packet's reply and its effect on the part, the
// framing both ways, the reads, and the injected faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "RazorodiUsbTesting.h"
#include "SimTarget.h"
#include "platform/held_library.h"
#include "razorodi_usb.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// A request as the debug library frames it: '#', '$' and '}' escaped, the
// checksum over the bytes as sent.
std::string Framed(const std::string& payload)
{
    std::string frame = "$";
    for (const char character : payload) {
        // Each of these would be taken for framing if sent as it is. Flipping bit 0x20 turns '#'
        // (0x23) into 0x03 and '}' (0x7D) into ']'.
        if (character == '#' || character == '$' || character == '}') {
            frame += '}';
            frame += static_cast<char>(character ^ 0x20);
        } else {
            frame += character;
        }
    }
    unsigned sum = 0;
    // Starts at 1, since the leading '$' is not part of the checksum.
    for (std::size_t index = 1; index < frame.size(); ++index) {
        sum += static_cast<uint8_t>(frame[index]);
    }
    char checksum[4];
    // The sum is cut to its low byte to give two digits: the payload "?" is 0x3F and becomes
    // "$?#3f".
    std::snprintf(checksum, sizeof checksum, "#%02x", sum & 0xFF);
    return frame + checksum;
}

// The payload of a framed reply, escapes undone, or "(malformed)".
std::string PayloadOf(const std::string& frame)
{
    // Skips noise before the frame. A '#' inside a payload is sent escaped, so the last one in the
    // text begins the checksum.
    const std::size_t start = frame.find('$');
    const std::size_t end = frame.rfind('#');
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return "(malformed)";
    }
    std::string payload;
    for (std::size_t index = start + 1; index < end; ++index) {
        // On an escape the index moves on once more, so the pair gives one character. The checksum
        // is not compared, which lets the bad-checksum test still read its payload.
        payload += frame[index] == '}' ? static_cast<char>(frame[++index] ^ 0x20) : frame[index];
    }
    return payload;
}

// Attaches one board for each test and holds the same target through `part_`, so a test can
// compare what the packets say with the target itself.
class Firmware : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimTarget_Reset(part_);
        usb_.AddBoard("RZ01", "firmware-part");
        int32_t opened = 0;
        board_ = open_(RAZORODI_USB_VENDOR_ID, RAZORODI_USB_PRODUCT_ID, RAZORODI_USB_INTERFACE_GUID, 0,
                       RAZORODI_OPEN_TO_USE, &opened);
        ASSERT_NE(nullptr, board_);
    }

    // Expects the call to succeed but leaves the count to the test, since a short write also
    // succeeds.
    uint32_t Write(const std::string& bytes) const
    {
        uint32_t written = 0;
        EXPECT_NE(0, write_(board_, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()), &written));
        return written;
    }

    // One read: its result, the bytes in `bytes`.
    int32_t Read(std::string& bytes, uint32_t timeoutMs = 100, uint32_t capacity = 512) const
    {
        std::vector<uint8_t> buffer(capacity);
        uint32_t received = 0;
        const int32_t result = read_(board_, buffer.data(), capacity, &received, timeoutMs, 0);
        // Replaces the text rather than adding to it; an empty read leaves it empty.
        bytes.assign(buffer.begin(), buffer.begin() + received);
        return result;
    }

    // Reads until a whole reply came or 20 reads gave nothing.
    std::string ReplyFrame() const
    {
        std::string frame;
        // `quiet` counts empty reads in a row and starts over when bytes come. With the 100 ms
        // time-out, a reply that never comes costs about two seconds.
        for (int quiet = 0; quiet < 20;) {
            std::string bytes;
            Read(bytes);
            quiet = bytes.empty() ? quiet + 1 : 0;
            frame += bytes;
            // Complete once two digits follow the last '#': in "$OK#9a" it is at 3, and the size 6
            // reaches 3 + 3.
            const std::size_t hash = frame.rfind('#');
            if (frame.find('$') != std::string::npos && hash != std::string::npos && frame.size() >= hash + 3) {
                break;
            }
        }
        return frame;
    }

    std::string Exchange(const std::string& payload) const
    {
        Write(Framed(payload));
        return PayloadOf(ReplyFrame());
    }

    // Reads over the target's bus without a packet, as a check independent of the board's replies.
    uint32_t Word(uint32_t address) const
    {
        uint32_t value = 0;
        SimTarget_BusRead(part_, address, 4, &value);
        return value;
    }

    const RazorodiUsbTesting::Controls usb_;
    // Declared before the functions bound from it, since members are initialised in the order of
    // their declaration.
    const Platform::HeldLibrary library_{"razorodi_usb", "razorodi_usb"};
    const decltype(&InitializeRazorodiDeviceByIndex) open_ =
        library_.Bind<decltype(&InitializeRazorodiDeviceByIndex)>("InitializeRazorodiDeviceByIndex");
    const decltype(&WriteRazorodiUSBPacket) write_ =
        library_.Bind<decltype(&WriteRazorodiUSBPacket)>("WriteRazorodiUSBPacket");
    const decltype(&ReadRazorodiUSBPacket) read_ =
        library_.Bind<decltype(&ReadRazorodiUSBPacket)>("ReadRazorodiUSBPacket");
    SimTarget* const part_ = SimTarget_Get("firmware-part");
    RAZORODI_HANDLE board_ = nullptr;
};

TEST_F(Firmware, AnswersEachPacketOnThePart)
{
    const uint8_t sram[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    ASSERT_EQ(0, SimTarget_Poke(part_, 0x20000100, sram, sizeof sram));
    struct Row {
        std::string request;
        std::string reply;
    };
    // The order matters, since the rows share one target: "x20000200,3" reads what the "X" row
    // wrote, "p1" what "P1" set, and the second "z1" fails because the first took the breakpoint
    // away.
    const Row rows[] = {
        {"qSupported", "PacketSize=828"},
        {"qSupported:swbreak+", "PacketSize=828"},
        {"x20000101,5", std::string("OK:\x22\x33\x44\x55\x66")},
        // The halfword before the end of SRAM, then a bus error.
        {"x2000fffe,4", std::string("E07:\0\0", 6)},
        {"x30000000,4", "E07:"},
        {"X20000200,3:abc", "OK"},
        {"x20000200,3", "OK:abc"},
        {"X30000000,1:a", "E07"},
        {"X20000200,4:abc", "E01"},
        {"P1=78563412", "OK"},
        {"p1", "78563412"},
        {"p80", "E01"},
        {"Z1,1002", "OK"},
        {"Z1,20000000", "E01"},
        {"z1,1002", "OK"},
        {"z1,1002", "E01"},
        {RazorodiUsbTesting::MonitorRequest(std::string("debug clock \x04")), "OK"},
        {RazorodiUsbTesting::MonitorRequest(std::string("debug clock \x05")), "E01"},
        {RazorodiUsbTesting::MonitorRequest("debug unknown"), "E01"},
        {"qRcmd,zz", "E01"},
        {"vMustReplyEmpty", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.reply, Exchange(row.request)) << row.request;
    }
    // The register's digits travel lowest byte first, so "78563412" is 0x12345678.
    EXPECT_EQ(0x12345678u, SimTarget_GetCoreRegister(part_, 1));
}

TEST_F(Firmware, RunsTheCoreAndItsResets)
{
    // movs r0, #0; adds r0, #1; b . - 2 (back to the adds), in flash.
    const uint8_t program[] = {0x00, 0x20, 0x01, 0x30, 0xFD, 0xE7};
    ASSERT_EQ("OK", Exchange("vFlashErase:00000000,00000400"));
    ASSERT_EQ("OK", Exchange("vFlashWrite:00001000:" + std::string(program, program + sizeof program)));
    // The substr drops "OK:". Eight bytes are read for a program of six, so the last two show
    // flash still erased.
    ASSERT_EQ(std::string(program, program + sizeof program) + "\xFF\xFF", Exchange("x1000,8").substr(3));
    SimTarget_SetCoreRegister(part_, 15, 0x1000);
    EXPECT_EQ("OK", Exchange("c"));
    EXPECT_EQ(0, SimTarget_IsHalted(part_));
    // Asking for the state also halts the core, as the next check shows.
    EXPECT_EQ("S00", Exchange("?"));
    EXPECT_EQ(1, SimTarget_IsHalted(part_));
    const uint32_t pc = SimTarget_GetCoreRegister(part_, 15);
    EXPECT_EQ("S00", Exchange("S"));
    // Past its first instruction the program goes back and forth between 0x1002 and 0x1004, so a
    // single step changes the program counter wherever the core was halted.
    EXPECT_NE(pc, SimTarget_GetCoreRegister(part_, 15));

    // With the unit enabled, a breakpoint on the adds (the upper halfword
    // of its word) stops the run there.
    ASSERT_EQ("OK", Exchange(std::string("Xe0002000,4:\x03\0\0\0", 16)));
    ASSERT_EQ("OK", Exchange("Z1,1002"));
    // The comparator holds the word address 0x1000, bit 0 to enable it and the top bit to choose
    // the upper halfword, which is 0x1002.
    EXPECT_EQ(0x80001001u, Word(0xE0002008));
    // Back to the first instruction, so the core has to run into the breakpoint rather than start
    // on it.
    SimTarget_SetCoreRegister(part_, 15, 0x1000);
    ASSERT_EQ("OK", Exchange("c"));
    Word(0xE000EDF0);
    EXPECT_EQ(0x1002u, SimTarget_GetCoreRegister(part_, 15));

    // The resets: the core caught at its reset vector, vector catches off,
    // debugging off.
    ASSERT_EQ("OK", Exchange(RazorodiUsbTesting::MonitorRequest("debug creset")));
    // Bit 0 is the catch at the reset vector and bit 24 the trace enable. Turning the catches off
    // below clears the first and leaves the second.
    EXPECT_EQ(0x01000001u, Word(0xE000EDFC));
    EXPECT_EQ(1, SimTarget_IsHalted(part_));
    ASSERT_EQ("OK", Exchange(RazorodiUsbTesting::MonitorRequest("debug sreset")));
    EXPECT_EQ(1, SimTarget_IsHalted(part_));
    ASSERT_EQ("OK", Exchange(RazorodiUsbTesting::MonitorRequest("set vectorcatch 0")));
    EXPECT_EQ(0x01000000u, Word(0xE000EDFC));
    ASSERT_EQ("OK", Exchange(RazorodiUsbTesting::MonitorRequest("debug disable")));
    EXPECT_EQ(0u, Word(0xE000EDF0) & 1);
    ASSERT_EQ("OK", Exchange(RazorodiUsbTesting::MonitorRequest("debug hreset")));

    // The mass erase.
    ASSERT_EQ("OK", Exchange("vFlashErase:00000000,00000000"));
    // These two bytes held the program, so the erase of length 0 reached them.
    EXPECT_EQ("OK:\xFF\xFF", Exchange("x1000,2"));
}

TEST_F(Firmware, FramesRepliesWithEscapesAndTakesFramesAcrossWrites)
{
    // Includes '*', which a reply has to escape as well, since it marks a repeat there; Framed
    // leaves it alone in requests.
    const uint8_t special[] = {'#', '$', '}', '*', 'a'};
    ASSERT_EQ(0, SimTarget_Poke(part_, 0x20000000, special, sizeof special));
    const std::string request = Framed("x20000000,5");
    // Noise before it, the frame in two writes.
    Write("+-" + request.substr(0, 4));
    Write(request.substr(4));
    // The first 14 characters end with the '#', leaving the checksum's digits out of the
    // comparison.
    EXPECT_EQ("$OK:}\x03}\x04}]}\na#", ReplyFrame().substr(0, 14));

    // A checksum that is wrong gets no reply; a frame cut short by the next
    // '$' is dropped.
    usb_.ClearRequests();
    // The right checksum of "?" is 3f.
    Write("$?#00");
    // One digit is missing when the next '$' arrives, so the assembler starts over with the
    // complete frame.
    Write("$?#3" + Framed("qSupported"));
    std::string bytes;
    EXPECT_EQ("PacketSize=828", PayloadOf(ReplyFrame()));
    // No further reply: the one just read belongs to "qSupported", and neither bad frame got an
    // answer.
    EXPECT_EQ(0, Read(bytes));
    EXPECT_EQ("", bytes);
    // The frame with the wrong checksum is listed though unanswered; the one cut short never
    // became a frame.
    EXPECT_EQ((Lines{"$?#00", Framed("qSupported")}), usb_.Requests());

    // The log shows bytes outside the printable range and '\' escaped.
    usb_.ClearRequests();
    // The payload is 14 characters: 12 up to the colon, the backslash and the line feed.
    Write(Framed(std::string("X20000000,2:\\\n", 14)));
    ReplyFrame();
    EXPECT_EQ(1u, usb_.Requests().size());
    EXPECT_EQ("$X20000000,2:\\x5c\\x0a#", usb_.Requests()[0].substr(0, 22));
}

TEST_F(Firmware, ReadsGiveTheQueuedBytesInChunksAndWaitWithoutThem)
{
    usb_.SetNoise("+-x");
    // The noise has to be set before this write, as it joins the reply when that is queued. The
    // chunk counts when reading, so it may follow.
    Write(Framed("qSupported"));
    usb_.SetReadChunk(4);
    std::string bytes;
    std::string all;
    // Three bytes of noise and an 18-byte frame make 21, so five reads of 4 and one of 1, then an
    // empty read that ends the loop.
    for (int read = 0; read < 10 && Read(bytes) == 0 && !bytes.empty(); ++read) {
        EXPECT_LE(bytes.size(), 4u);
        all += bytes;
    }
    EXPECT_EQ("+-x" + Framed("PacketSize=828"), all);

    // 512 at most; the capacity when smaller.
    usb_.SetReadChunk(0);
    // 600 bytes of noise and the 18-byte frame: the first read takes 512 though it has room for
    // 1000, and the second takes 10.
    usb_.SetNoise(std::string(600, '+').c_str());
    Write(Framed("qSupported"));
    EXPECT_EQ(0, Read(bytes, 100, 1000));
    EXPECT_EQ(512u, bytes.size());
    EXPECT_EQ(0, Read(bytes, 100, 10));
    EXPECT_EQ(10u, bytes.size());
    // Takes the remaining 96 bytes, so that the timed read below finds the queue empty.
    ReplyFrame();

    // Nothing queued: the read waits its time-out, then gives 0 bytes.
    const auto start = Clock::now();
    EXPECT_EQ(0, Read(bytes, 150));
    EXPECT_EQ("", bytes);
    // 10 ms less than the time-out, as a margin for the measurement.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(Firmware, InjectsTheFaultsOfItsRequests)
{
    EXPECT_EQ(-1, usb_.Fault("sideways", 0, 1));
    std::string bytes;

    // Lets one request pass and answers the next with E42; the third exchange shows the fault has
    // run out.
    ASSERT_EQ(0, usb_.Fault("reply", 1, 1, "E42"));
    EXPECT_EQ("PacketSize=828", Exchange("qSupported"));
    // Not carried out: the core stays halted.
    EXPECT_EQ("E42", Exchange("c"));
    EXPECT_EQ(1, SimTarget_IsHalted(part_));
    EXPECT_EQ("PacketSize=828", Exchange("qSupported"));

    ASSERT_EQ(0, usb_.Fault("bad-checksum", 0, 1));
    Write(Framed("qSupported"));
    const std::string wrong = ReplyFrame();
    // The payload is right and the whole frame is not, so the checksum is what differs.
    EXPECT_EQ("PacketSize=828", PayloadOf(wrong));
    EXPECT_NE(Framed("PacketSize=828"), wrong);

    ASSERT_EQ(0, usb_.Fault("none", 0, 1));
    Write(Framed("qSupported"));
    EXPECT_EQ(0, Read(bytes));
    EXPECT_EQ("", bytes);

    // The delay is longer than one read's time-out, so the reply comes after some empty reads,
    // which ReplyFrame puts up with.
    ASSERT_EQ(0, usb_.Fault("late", 0, 1, "", 300));
    const auto start = Clock::now();
    EXPECT_EQ("PacketSize=828", Exchange("qSupported"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));

    ASSERT_EQ(0, usb_.Fault("short-write", 0, 1));
    EXPECT_EQ(Framed("qSupported").size() - 1, Write(Framed("qSupported")));
    // Without its last checksum digit the frame is incomplete, so there is nothing to answer. The
    // '$' of the next request discards it.
    EXPECT_EQ(0, Read(bytes));
    EXPECT_EQ("", bytes);

    ASSERT_EQ(0, usb_.Fault("read-fail", 0, 1));
    Write(Framed("qSupported"));
    // The read fails without losing the reply, which the next read then gets whole.
    EXPECT_EQ(1, Read(bytes));
    EXPECT_EQ("PacketSize=828", PayloadOf(ReplyFrame()));

    usb_.SetReadLimit(16);
    // Lengths are hexadecimal: 11 is 17 bytes, one over the limit, and 10 is 16, which with "OK:"
    // makes 19 characters.
    EXPECT_EQ("E99", Exchange("x20000000,11"));
    EXPECT_EQ(19u, Exchange("x20000000,10").size());
}

}  // namespace
