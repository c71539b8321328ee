// razorodi_emu.dvr's memory and breakpoints over the debug library's
// double: software breakpoints patched, hidden from reads and kept under
// writes, hardware ones listed, blocks in the library's sizes.
#include <gtest/gtest.h>

#include <vector>

#include "on_the_double.h"

namespace {

using namespace RazorodiEmuTesting;

// The tests call the driver's memory and breakpoint entry points through host_, then compare two
// views of the result: the library calls the double journalled, and the bytes it now holds.
// Reading through the driver gives a third view, in which a software breakpoint must not show.
// Calls() hands out the lines since it was last called, so a bare Calls() drops those of a setup
// step before the next comparison. The scripted failures check both the status returned and the
// text fetched afterwards.
constexpr uint32_t kThumb = 1u << 12;
// Bit 0 of the type sends the breakpoint to DebugSetBreakpoint, with or without kThumb. Without it
// the opcode is patched into memory, two bytes with kThumb and four without.
constexpr uint32_t kHardware = 1u;

class Memory : public OnTheDouble {
protected:
    // Reads through the driver, one 32-bit element for each byte of the target.
    std::vector<uint32_t> Read(uint32_t address, uint32_t count)
    {
        // Filled with a value no sign-extended byte can have, so an element the driver leaves
        // unwritten fails the comparison.
        std::vector<uint32_t> elements(count, 0xDEADBEEF);
        EXPECT_EQ(0, host_.KTF_READMEM_BLK(nullptr, address, 0, count, 0, 0, 0, 0, elements.data()))
            << host_.ErrorText();
        return elements;
    }
    // Asks the double directly, past the driver, so patched opcodes are visible and no line is
    // added to the journal.
    std::vector<uint32_t> InTarget(uint32_t address, uint32_t count) const
    {
        std::vector<uint32_t> bytes;
        for (uint32_t i = 0; i < count; ++i) {
            bytes.push_back(double_.Byte(address + i));
        }
        return bytes;
    }
    // Returns the driver's status instead of checking it, since some tests expect the write to
    // fail.
    int32_t Write(uint32_t address, const std::vector<uint32_t>& elements)
    {
        return host_.KTF_WRITEMEM_BLK(nullptr, address, 0, static_cast<uint32_t>(elements.size()), 0, 0, 0, 0,
                                      elements.data());
    }
    using Bytes = std::vector<uint32_t>;
};

TEST_F(Memory, PatchesA16BitBreakpointAndHidesIt)
{
    // The double stores words little-endian, so 0x11 lies at 0x20000100 and 0x44 at 0x20000103.
    double_.SetWord(0x20000100, 0x44332211);
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    // The last argument is the library's size code, not a byte count: 1 is a halfword. The read
    // comes first because it fetches the 0x2211 that the clear must put back.
    EXPECT_EQ((Lines{"DebugReadMem 0x20000100 1", "DebugWriteMem 0x20000100 0xbe00 1"}), Calls());
    EXPECT_EQ((Bytes{0x00, 0xBE, 0x33, 0x44}), InTarget(0x20000100, 4));
    // Starts one byte before the breakpoint: 0 was never written, 0x11 and 0x22 come from the
    // saved bytes, and 0x33 is plain memory behind the patch.
    EXPECT_EQ((Bytes{0, 0x11, 0x22, 0x33}), Read(0x200000FF, 4));
    EXPECT_EQ((Bytes{0x22}), Read(0x20000101, 1)) << "the breakpoint's second byte alone";

    // Set again: the bytes found first stay the ones restored.
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    Calls();
    ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    EXPECT_EQ((Lines{"DebugWriteMem 0x20000100 0x2211 1"}), Calls());
    EXPECT_EQ((Bytes{0x11, 0x22, 0x33, 0x44}), InTarget(0x20000100, 4));

    // One clear was enough although the breakpoint was set twice: software breakpoints are not
    // counted, unlike the hardware ones below.
    EXPECT_EQ(-1, host_.KTF_CLEARBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    EXPECT_EQ("Error removing breakpoint that does not exist.", host_.ErrorText());
    EXPECT_EQ(Lines{}, Calls());
}

TEST_F(Memory, KeepsA32BitBreakpointArmedUnderAWrite)
{
    double_.SetWord(0x20000200, 0xAABBCCDD);
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000200, 0, 0, 0));
    EXPECT_EQ((Lines{"DebugReadMem 0x20000200 2", "DebugWriteMem 0x20000200 0xe1200070 2"}), Calls());
    EXPECT_EQ((Bytes{0x70, 0x00, 0x20, 0xE1}), InTarget(0x20000200, 4));

    // The first two bytes land before the breakpoint and the other four on it. Only the low 8 bits
    // of an element count, so 0x105 becomes 5 and 0xFF06 becomes 6.
    ASSERT_EQ(0, Write(0x200001FE, {1, 2, 3, 4, 0x105, 0xFF06}));
    // A single block write: the opcode is already merged into the data, so the target never loses
    // the breakpoint in between.
    EXPECT_EQ((Lines{"DebugWriteBlock 0x200001fe 6"}), Calls());
    EXPECT_EQ((Bytes{1, 2, 0x70, 0x00, 0x20, 0xE1}), InTarget(0x200001FE, 6));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), Read(0x200001FE, 6));

    // A write over part of it changes only those saved bytes.
    ASSERT_EQ(0, Write(0x20000203, {0x09}));
    EXPECT_EQ((Bytes{0xE1}), InTarget(0x20000203, 1));
    ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x20000200, 0, 0, 0));
    Calls();
    // 3, 4 and 5 come from the first write and 9 from the second, which replaced the saved 6 at
    // 0x20000203.
    EXPECT_EQ((Bytes{3, 4, 5, 9}), InTarget(0x20000200, 4));
}

TEST_F(Memory, ReadsEachByteSignExtendedInBlocksOf4096)
{
    double_.SetWord(0x20001000, 0x807F01FF);
    // 0xFF and 0x80 have their top bit set and widen to 0xFFFFFFFF and 0xFFFFFF80, while 0x01 and
    // 0x7F stay as they are.
    EXPECT_EQ((Bytes{0xFFFFFFFF, 0x01, 0x7F, 0xFFFFFF80, 0}), Read(0x20001000, 5));
    Calls();
    Read(0x20001000, 10000);
    EXPECT_EQ((Lines{"DebugReadBlock 0x20001000 4096", "DebugReadBlock 0x20002000 4096",
                     "DebugReadBlock 0x20003000 1808"}),
              Calls());
    uint32_t none = 0;
    // A count of zero succeeds and a null buffer is refused, both before the library is called, as
    // the empty journal shows.
    EXPECT_EQ(0, host_.KTF_READMEM_BLK(nullptr, 0x20001000, 0, 0, 0, 0, 0, 0, &none));
    EXPECT_EQ(-1, host_.KTF_READMEM_BLK(nullptr, 0x20001000, 0, 4, 0, 0, 0, 0, nullptr));
    host_.ErrorText();
    EXPECT_EQ(Lines{}, Calls());

    double_.Answer("DebugReadBlock", 2);
    std::vector<uint32_t> elements(8);
    EXPECT_EQ(-1, host_.KTF_READMEM_BLK(nullptr, 0x20001000, 0, 8, 0, 0, 0, 0, elements.data()));
    EXPECT_EQ("More than 4096 bytes requested.", host_.ErrorText());
}

TEST_F(Memory, WritesInBlocksOf4096AndALongWriteInPartsOfTheStagingBuffer)
{
    std::vector<uint32_t> elements(40000);
    for (uint32_t i = 0; i < elements.size(); ++i) {
        // From element 37 on (259) the value no longer fits a byte, so the cut to 8 bits is
        // exercised as well.
        elements[i] = i * 7;
    }
    // A breakpoint beyond the first part is kept there too.
    double_.SetWord(0x20009000, 0x11111111);
    // 0x20009000 is 0x20001000 + 32768, the first byte after the eight full blocks expected below.
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20009000, kThumb, 0, 0));
    Calls();
    ASSERT_EQ(0, Write(0x20001000, elements));
    Lines expected;
    for (uint32_t offset = 0; offset < 32768; offset += 4096) {
        char line[64];
        std::snprintf(line, sizeof line, "DebugWriteBlock 0x%x 4096", 0x20001000 + offset);
        expected.push_back(line);
    }
    expected.push_back("DebugWriteBlock 0x20009000 4096");
    // What is left after 32768 is 7232 bytes: one block of 4096 and one of 3136.
    expected.push_back("DebugWriteBlock 0x2000a000 3136");
    EXPECT_EQ(expected, Calls());
    // The third byte belongs to element 32770, whose low byte is 14. The two before it are the
    // opcode.
    EXPECT_EQ((Bytes{0x00, 0xBE, (32768 * 7 + 14) & 0xFF}), InTarget(0x20009000, 3));
    const std::vector<uint32_t> back = Read(0x20001000, 40000);
    for (uint32_t i = 0; i < back.size(); ++i) {
        // The read widens with the sign, so the expected value does too: element 19 is 133, or
        // 0x85, and comes back as 0xFFFFFF85. Elements 32768 and 32769 must come from the saved
        // bytes.
        ASSERT_EQ(static_cast<uint32_t>(static_cast<int8_t>(elements[i] & 0xFF)), back[i]) << i;
    }

    double_.Answer("DebugWriteBlock", 2);
    EXPECT_EQ(-1, Write(0x20001000, {1, 2}));
    EXPECT_EQ("More than 4096 bytes requested.", host_.ErrorText());
    EXPECT_EQ(-1, host_.KTF_WRITEMEM_BLK(nullptr, 0x20001000, 0, 2, 0, 0, 0, 0, nullptr));
    host_.ErrorText();
}

TEST_F(Memory, ListsHardwareBreakpointsAndForgetsSoftwareOnesWhenTold)
{
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x400, kHardware, 0, 0));
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x400, kHardware | kThumb, 0, 0));
    EXPECT_EQ((Lines{"DebugSetBreakpoint 0x400", "DebugSetBreakpoint 0x400"}), Calls());
    EXPECT_EQ(1, host_.KTF_WAS_HBP_HIT(nullptr, 0x400));
    // The match is on the exact address; the next halfword does not count.
    EXPECT_EQ(0, host_.KTF_WAS_HBP_HIT(nullptr, 0x402));
    ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x400, kHardware, 0, 0));
    EXPECT_EQ(1, host_.KTF_WAS_HBP_HIT(nullptr, 0x400)) << "set twice";
    ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x400, kHardware, 0, 0));
    EXPECT_EQ(0, host_.KTF_WAS_HBP_HIT(nullptr, 0x400));
    // No entry is left in the list by now, yet the call still reaches the library and returns its
    // success, hence three clears in the journal.
    ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x400, kHardware, 0, 0)) << "the library's answer decides";
    EXPECT_EQ(3u, Calls("DebugClearBreakpoint 0x400").size());
    double_.Answer("DebugSetBreakpoint", 9);
    EXPECT_EQ(-1, host_.KTF_SETBP_EX(nullptr, 0x500, kHardware, 0, 0));
    EXPECT_EQ("There are no breakpoint resources left, or specified breakpoint not found.", host_.ErrorText());
    // A breakpoint the library refused must not be listed, or a later stop at 0x500 would be taken
    // for a hit.
    EXPECT_EQ(0, host_.KTF_WAS_HBP_HIT(nullptr, 0x500));

    // Forgotten without touching the target.
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    Calls();
    EXPECT_EQ(0, host_.KTF_DONE_REMOVING_DEBUG_STATE(nullptr));
    EXPECT_EQ(Lines{}, Calls());
    // The opcode stays in the target, and the clear that follows fails because the driver has
    // dropped its record.
    EXPECT_EQ((Bytes{0x00, 0xBE}), InTarget(0x20000100, 2));
    EXPECT_EQ(-1, host_.KTF_CLEARBP_EX(nullptr, 0x20000100, kThumb, 0, 0));
    host_.ErrorText();

    // A read that fails records nothing.
    double_.Answer("DebugReadMem", 7);
    EXPECT_EQ(-1, host_.KTF_SETBP_EX(nullptr, 0x20000300, kThumb, 0, 0));
    EXPECT_EQ("Debug Port error occurred.", host_.ErrorText());
    EXPECT_EQ(-1, host_.KTF_CLEARBP_EX(nullptr, 0x20000300, kThumb, 0, 0));
    EXPECT_EQ("Error removing breakpoint that does not exist.", host_.ErrorText());
}

}  // namespace
