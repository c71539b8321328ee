/*
 * Fetches one execute packet through a fake program-image reader and checks the result code, the
 * packet and the call the reader received. The fake holds bytes by address and can be told to fail
 * or to report another byte count than it copied. FetchExecutePacket makes a single read of 64
 * bytes, then decodes as many words as the packet has. The tests see 0 for a decoded packet, 129
 * when the bytes needed could not be had, and 130 when the words do not form a valid packet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "execute_packet_fetch.h"

namespace {

using q8x::ExecutePacket;
using q8x::FetchExecutePacket;

constexpr uint32_t kReturn = 0x00000C1E;             // RET__BRO, bit 0 clear
constexpr uint32_t kConstantExtension = 0x0000001F;  // bit 0 set
constexpr uint32_t kInvalid = 0x00000018;

std::vector<uint8_t> LittleEndian(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words) {
        // The lowest byte goes first, so 0x00000C1E becomes 1E 0C 00 00, the bytes that the last
        // case of the table spells out by hand.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

// A program-image reader that holds the bytes found at each address, answers
// as a test sets it and records every call.
class FakeReader : public q8x::MemoryAccess_t {
public:
    struct Call {
        uint64_t address;
        uint32_t vmid;
        uint32_t context;
        uint32_t size;
    };

    bool Read(uint64_t address, uint32_t vmid, uint32_t context, uint32_t size, uint64_t* imageLocation,
              uint64_t* byteCount, uint8_t* buffer) override
    {
        // Recorded before the outcome is decided, so that a failed read is counted as well.
        calls.push_back({address, vmid, context, size});
        const auto found = bytesAt.find(address);
        if (!succeeds || found == bytesAt.end()) {
            return false;
        }
        // Copies no more than was asked for and leaves the rest of the buffer alone. The count
        // reported may differ from the bytes copied: with reportedCount 7, eight bytes arrive but
        // only one whole word may be used.
        std::memcpy(buffer, found->second.data(), std::min<std::size_t>(size, found->second.size()));
        *imageLocation = location;
        *byteCount = reportedCount ? *reportedCount : found->second.size();
        return true;
    }

    std::map<uint64_t, std::vector<uint8_t>> bytesAt;
    bool succeeds = true;
    std::optional<uint64_t> reportedCount;  // else the size of the bytes held
    uint64_t location = 0x500;
    std::vector<Call> calls;
};

// Fills every byte of the packet with a pattern, so that a write to any field shows up when the
// packet is compared with a copy taken earlier.
ExecutePacket Marked()
{
    ExecutePacket packet;
    std::memset(static_cast<void*>(&packet), 0xA5, sizeof(packet));
    return packet;
}

bool SameBytes(const ExecutePacket& a, const ExecutePacket& b)
{
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(a)) == 0;
}

TEST(FetchExecutePacket, ResultsByWhatTheReaderGives)
{
    const std::vector<uint32_t> sixteenInParallel(16, kConstantExtension);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool succeeds;
        std::optional<uint64_t> reportedCount;
        int32_t result;
        uint32_t wordCount;  // for result 0
    };
    // What matters is whether the packet ends within the bytes reported. Two parallel words with 8
    // bytes reported run past the end and give 129, while sixteen parallel words fill the whole
    // read and give 130, as no longer packet exists. An invalid word within a short read gives
    // 130, not 129. In the cases of a word of no row, a valid parallel word of the same unit comes
    // first, so the failure lies with the second word.
    const Case cases[] = {
        {"a reader that fails", LittleEndian({kReturn}), false, std::nullopt, 129, 0},
        {"a one-word packet", LittleEndian({kReturn, kInvalid}), true, std::nullopt, 0, 1},
        {"an invalid word", LittleEndian({kConstantExtension, kInvalid, kReturn}), true, std::nullopt, 130, 0},
        {"sixteen words in parallel", LittleEndian(sixteenInParallel), true, std::nullopt, 130, 0},
        {"an L-unit word of no row", LittleEndian({0x00000121, 0x00000100, kReturn}), true, std::nullopt, 130, 0},
        {"a lookup-table word of no row", LittleEndian({0x00000811, 0x000008B0, kReturn}), true, std::nullopt, 130,
         0},
        {"a C-unit word of no row", LittleEndian({0x0000032F, 0x0000000E, kReturn}), true, std::nullopt, 130, 0},
        {"an M-unit word of no row", LittleEndian({0x00000129, 0x00000008, kReturn}), true, std::nullopt, 130, 0},
        {"an N-unit word of no row", LittleEndian({0x00003009, 0x00002108, kReturn}), true, std::nullopt, 130, 0},
        {"a P-unit word of no row", LittleEndian({0x0000001B, 0x0020001A, kReturn}), true, std::nullopt, 130, 0},
        {"L-, C-, M-, N- and P-unit words",
         LittleEndian({0x00000121, 0x0000032F, 0x00000129, 0x00003009, 0x0000001B, kReturn}), true, std::nullopt, 0,
         6},
        {"a short read that holds the packet", LittleEndian({kConstantExtension, kReturn}), true, 8, 0, 2},
        {"a short read the packet runs past", LittleEndian({kConstantExtension, kConstantExtension}), true, 8,
         129, 0},
        {"a short read ending inside a word", LittleEndian({kConstantExtension, kReturn}), true, 7, 129, 0},
        {"a short read holding an invalid packet", LittleEndian({kInvalid}), true, 4, 130, 0},
        {"the words as bytes, little-endian", {0x1E, 0x0C, 0x00, 0x00}, true, std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q8x::OpcodeTable table;
        FakeReader reader;
        reader.bytesAt[0x2000] = c.bytes;
        reader.succeeds = c.succeeds;
        reader.reportedCount = c.reportedCount;
        ExecutePacket packet = Marked();
        const ExecutePacket before = packet;

        EXPECT_EQ(FetchExecutePacket(table, &reader, 7, 9, 0x2000, &packet), c.result);

        // One read of sixteen words of 4 bytes, whatever the packet's length, with the vmid and
        // context handed on unchanged.
        ASSERT_EQ(reader.calls.size(), 1u);
        EXPECT_EQ(reader.calls[0].address, 0x2000u);
        EXPECT_EQ(reader.calls[0].vmid, 7u);
        EXPECT_EQ(reader.calls[0].context, 9u);
        EXPECT_EQ(reader.calls[0].size, 64u);
        // Only 129 promises an untouched packet. For 130 nothing is checked, since decoding has by
        // then begun to write slots.
        if (c.result == 129) {
            EXPECT_TRUE(SameBytes(packet, before)) << "the packet is left as it was";
        }
        if (c.result == 0) {
            EXPECT_EQ(packet.wordCount, c.wordCount);
            EXPECT_EQ(packet.startAddress, 0x2000u);
            EXPECT_EQ(packet.endAddress, 0x2000u + 4 * c.wordCount);
            for (uint32_t i = 0; i < c.wordCount; ++i) {
                // The image address starts from the location that the reader gave back, not from
                // the address asked for: slot 2 lies at 0x508.
                EXPECT_EQ(packet.slots[i].imageAddress, 0x500u + 4 * i);
            }
            EXPECT_EQ(packet.slots[c.wordCount - 1].word, kReturn);
        }
    }
}

// A null reader is an accepted argument and counts as a failed read.
TEST(FetchExecutePacket, WithoutAReaderNothingIsRead)
{
    q8x::OpcodeTable table;
    ExecutePacket packet = Marked();
    const ExecutePacket before = packet;
    EXPECT_EQ(FetchExecutePacket(table, nullptr, 0, 0, 0x2000, &packet), 129);
    EXPECT_TRUE(SameBytes(packet, before));
}

// A std::logic_error from the reader is not turned into a result code but reaches the caller.
TEST(FetchExecutePacket, OtherExceptionsPassThrough)
{
    class ThrowingReader : public q8x::MemoryAccess_t {
    public:
        bool Read(uint64_t, uint32_t, uint32_t, uint32_t, uint64_t*, uint64_t*, uint8_t*) override
        {
            throw std::logic_error("reader fault");
        }
    };
    q8x::OpcodeTable table;
    ThrowingReader reader;
    ExecutePacket packet;
    EXPECT_THROW(FetchExecutePacket(table, &reader, 0, 0, 0x2000, &packet), std::logic_error);
}

}  // namespace
