// TetherLib.so loaded by name on board A's simulated part: a 64 KiB image,
// all of SRAM, written in 16 blocks and read back whole, over each link.
#include <gtest/gtest.h>

#include <vector>

#include "on_the_part.h"

namespace {

constexpr uint32_t kSram = 0x20000000;
constexpr int32_t kBlock = 4096;
constexpr int32_t kImageBytes = 16 * kBlock;

using MemoryImage = TetherLibTesting::OnEveryLink;

TEST_P(MemoryImage, ReadsBackAsWrittenInSixteenBlocks)
{
    std::vector<uint8_t> image(kImageBytes);
    uint32_t seed = 0x5EED0000 | GetParam().mode << 4 | GetParam().accessCheckMode;
    for (uint8_t& byte : image) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    for (int32_t offset = 0; offset < kImageBytes; offset += kBlock) {
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram + offset, image.data() + offset, kBlock)) << offset;
    }
    std::vector<uint8_t> back(kImageBytes);
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadLargeBlock(kSram, back.data(), kImageBytes));
    EXPECT_EQ(image, back);
    std::vector<uint8_t> held(kImageBytes);
    ASSERT_EQ(0, SimTarget_Peek(target_, kSram, held.data(), kImageBytes));
    EXPECT_EQ(image, held);
}

INSTANTIATE_TEST_SUITE_P(EachLinkAndCheckMode, MemoryImage, TetherLibTesting::kEveryLink,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

}  // namespace
