/*
 * Runs GdbPacketBuffer through its storage, search, escape, hex and checksum operations in memory,
 * with no connection behind it. Most checks are rows of one table: a loop builds a new buffer for
 * a row, fills it, runs the row's operation, then compares the returned number, the unread bytes
 * and, where asked, the capacity. The helpers use the buffer's own byte calls, so a fault in
 * PutChar, PeekChar or GetChar can show up in rows about something else. Digit conversion and the
 * allocate and clear rules have tests of their own.
 */
#include "gdb_packet_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using PYL_GDB_AGENT::GdbPacketBuffer;
using PYL_GDB_AGENT::HexDigit;

// Peeks at rising indexes until PeekChar refuses one. Nothing is consumed, so a caller can still
// check the buffer afterwards.
std::string Unread(const GdbPacketBuffer& buffer)
{
    std::string bytes;
    uint8_t byte = 0;
    for (uint32_t i = 0; buffer.PeekChar(i, &byte); ++i) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Returns void because gtest's ASSERT macros need that. A failed assertion leaves only this
// helper; the calling test goes on with a partly filled buffer.
void Fill(GdbPacketBuffer& buffer, const std::string& bytes)
{
    for (char byte : bytes) {
        ASSERT_TRUE(buffer.PutChar(static_cast<uint8_t>(byte)));
    }
}

// Reads count bytes, moving the unread bytes towards the end of the storage.
void Skip(GdbPacketBuffer& buffer, uint32_t count)
{
    uint8_t byte = 0;
    for (uint32_t i = 0; i < count; ++i) {
        buffer.GetChar(&byte);
    }
}

struct Case {
    const char* name;
    uint32_t capacity;
    // Built from a plain literal, so the text ends at its first zero byte. A row that needs zero
    // bytes has to pass them with a length inside its operation.
    std::string initial;
    // Runs the operation and gives its result as a number.
    std::function<uint32_t(GdbPacketBuffer&)> operation;
    // A bool counts as 0 or 1. Operations that check several things return the expected number
    // only when all of them hold, else a value such as 0 or 99 that the row does not expect.
    uint32_t result;
    std::string unread;
    // 0: the capacity is not checked.
    uint32_t capacityAfter;
};

TEST(GdbPacketBufferTest, OperationsTable)
{
    const Case cases[] = {
        {"PutBinary escapes the frame bytes", 4, "",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.PutBinary("#$*}", 4)); }, 1,
         "}\x03}\x04}\x0a}\x5d", 0},
        {"GetBinary undoes the escapes and consumes eight bytes", 16, "}\x03}\x04}\x0a}\x5d" "x",
         [](GdbPacketBuffer& b) {
             // An escaped byte is "}" followed by the byte XOR 0x20: 0x03 stands for 0x23, "#".
             // Four such pairs make eight bytes consumed for four decoded.
             char decoded[5] = "";
             uint32_t count = 0;
             const uint32_t consumed = b.GetBinary(decoded, 4, &count);
             return count == 4 && std::string(decoded, 4) == "#$*}" ? consumed : 0;
         },
         8, "x", 0},
        {"GetBinary leaves a trailing escape unread", 16, "ab}",
         [](GdbPacketBuffer& b) {
             char decoded[8] = "";
             uint32_t count = 0;
             // There is room for more, but the last "}" has no partner yet. It must stay unread so
             // that the pair can be decoded once the next byte arrives.
             const uint32_t consumed = b.GetBinary(decoded, 8, &count);
             return count == 2 && std::string(decoded, 2) == "ab" ? consumed : 0;
         },
         2, "}", 0},
        {"GetBinaryWithin stops at its limit, an escape ending there unread", 16, "a}\x03}\x04#00",
         [](GdbPacketBuffer& b) {
             char decoded[8] = "";
             uint32_t count = 0;
             // The limit of 4 counts encoded bytes: "a", "}", 0x03 and "}". The second escape's
             // partner lies beyond it, so three bytes are consumed and two decoded.
             const uint32_t consumed = b.GetBinaryWithin(decoded, 8, 4, &count);
             return count == 2 && std::string(decoded, 2) == "a#" ? consumed : 0;
         },
         3, "}\x04#00", 0},
        {"PutHexByte writes two lower-case digits", 0, "$",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.PutHexByte(0xAB)); }, 1, "$ab", 0},
        {"PutHexBytes writes two digits a byte, growing once", 4, "$",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.PutHexBytes("\x01\xab\x00\xf0\x7f", 5)); }, 1,
         "$01ab00f07f", 13},
        {"PutHexBytes of nothing", 4, "$", [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.PutHexBytes("", 0)); },
         1, "$", 0},
        {"Discard of the length empties", 8, "abc", [](GdbPacketBuffer& b) { b.Discard(3); return b.Length(); }, 0, "", 0},
        {"Discard past the length empties", 8, "abc", [](GdbPacketBuffer& b) { b.Discard(9); return b.Length(); }, 0, "", 0},
        {"Discard keeps the rest", 8, "abcde", [](GdbPacketBuffer& b) { b.Discard(2); return b.Length(); }, 3, "cde", 0},
        {"MatchPrefix consumes", 8, "$OKabc",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.MatchPrefix("$OK", 3, true)); }, 1, "abc", 0},
        {"MatchPrefix without consuming", 8, "$OKabc",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.MatchPrefix("$OK", 3, false)); }, 1, "$OKabc", 0},
        {"MatchPrefix of a longer text", 8, "$O",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.MatchPrefix("$OK", 3, true)); }, 0, "$O", 0},
        {"FindIn looks only between its indexes", 16, "#b#d#f",
         [](GdbPacketBuffer& b) {
             uint32_t position = 0;
             const bool inside = b.FindIn('#', 1, 4, &position);
             uint32_t none = 0;
             // "#" stands at 0, 2 and 4. Searching 3 to 4 finds nothing, so the end index is
             // exclusive; an end of 99 is accepted and stops at the unread bytes.
             return inside && position == 2 && !b.FindIn('#', 3, 4, &none) && !b.FindIn('#', 5, 99, &none) ? 1u : 0u;
         },
         1, "#b#d#f", 0},
        {"Find counts from the first unread byte", 16, "xx$ab#00",
         [](GdbPacketBuffer& b) {
             // Moves the read position off the start of the storage: "#" is at 5 there, but at 3
             // among the unread bytes.
             Skip(b, 2);
             uint32_t position = 0;
             return b.Find('#', &position) ? position : 99;
         },
         3, "$ab#00", 0},
        {"HoldsWholePacket wants the two characters after the \"#\"", 16, "xx$ab#0",
         [](GdbPacketBuffer& b) {
             Skip(b, 2);
             uint32_t end = 0;
             return static_cast<uint32_t>(b.HoldsWholePacket(&end));
         },
         0, "$ab#0", 0},
        {"HoldsWholePacket gives the \"#\"'s position", 16, "$ab#00$c",
         [](GdbPacketBuffer& b) {
             uint32_t end = 0;
             return b.HoldsWholePacket(&end) ? end : 99u;
         },
         3, "$ab#00$c", 0},
        {"Reserve compacts unread bytes at the end", 16, "abcdefghijklmn",
         [](GdbPacketBuffer& b) {
             Skip(b, 12);
             // Two unread bytes plus 10 fit in 16 once they are moved to the front, so the
             // capacity stays.
             return static_cast<uint32_t>(b.Reserve(10));
         },
         1, "mn", 16},
        {"Reserve grows to twice the storage when compacting is not enough", 16, "abcdefghijklmn",
         [](GdbPacketBuffer& b) {
             Skip(b, 12);
             // 2 + 20 exceeds 16 but fits in the doubled 32.
             return static_cast<uint32_t>(b.Reserve(20));
         },
         1, "mn", 32},
        {"Reserve grows to what is needed when that is more than twice", 16, "abcdefghijklmn",
         [](GdbPacketBuffer& b) {
             Skip(b, 12);
             return static_cast<uint32_t>(b.Reserve(40));
         },
         1, "mn", 43},
        {"Checksum sums modulo 256", 8, "\x80\x90\x01",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.Checksum(0, 3)); }, 0x11, "\x80\x90\x01", 0},
        {"Checksum stops at the unread bytes", 8, "ab",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.Checksum(1, 1000)); }, 'b', "ab", 0},
        {"Checksum from past the unread bytes", 8, "ab",
         [](GdbPacketBuffer& b) { return static_cast<uint32_t>(b.Checksum(5, 2)); }, 0, "ab", 0},
        {"GetChar of an empty buffer gives 0", 8, "",
         [](GdbPacketBuffer& b) {
             // Starts as something other than 0, so the expected 0 must have been stored by
             // GetChar. It also returns true here, so its result does not tell an empty buffer
             // from a zero byte.
             uint8_t byte = 'x';
             return b.GetChar(&byte) ? byte : 99u;
         },
         0, "", 0},
    };
    for (const Case& c : cases) {
        // All rows fail at the same lines; the trace adds the row's name to the message.
        SCOPED_TRACE(c.name);
        GdbPacketBuffer buffer(c.capacity);
        Fill(buffer, c.initial);
        EXPECT_EQ(c.operation(buffer), c.result);
        EXPECT_EQ(Unread(buffer), c.unread);
        if (c.capacityAfter != 0) {
            EXPECT_EQ(buffer.Capacity(), c.capacityAfter);
        }
    }
}

TEST(GdbPacketBufferTest, HexDigits)
{
    EXPECT_EQ(HexDigit(0), '0');
    EXPECT_EQ(HexDigit(15), 'f');
    // 16 is the first value without a hex digit.
    EXPECT_EQ(HexDigit(16), '\0');
}

// Storage of its own: a second Allocate is refused, Clear zeroes everything.
TEST(GdbPacketBufferTest, AllocateOnlyOnceAndClear)
{
    GdbPacketBuffer buffer(4);
    EXPECT_EQ(buffer.Capacity(), 4u);
    EXPECT_FALSE(buffer.Allocate(8));
    Fill(buffer, "abc");
    buffer.Clear();
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(buffer.Checksum(0, 4), 0);
}

}  // namespace
