/*
 * Tests CDataFlipper, which loads a whole capture from a packet manager in Bind and serves it
 * again with the nibbles of each packet turned round. A scripted manager replays (status, value)
 * items; Capture builds such a script, and Served reads the result back from a Seek until the
 * status is no longer 3. The tests cover the start taken from configuration, the serving order,
 * entries that open no packet, the codes of a failed load and random input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "data_flipper.h"
#include "decoder_testing/map_config_manager.h"

namespace {

using namespace Qx::Kel::Trace;

// A packet manager that hands out a scripted list of (status, value) items;
// past the list it repeats the last one.
class ScriptedPacketManager : public PacketManagerIF {
public:
    explicit ScriptedPacketManager(std::vector<std::pair<std::uint32_t, std::uint32_t>> items)
        : items_(std::move(items))
    {
    }
    // The seek arguments are ignored, so a seek leads back to the first item whatever it asks for.
    void Seek(std::uint32_t, std::uint32_t) override { index_ = 0; }
    void GetPosition(std::uint32_t* position, std::uint32_t* second) override
    {
        *position = index_;
        *second = 0;
    }
    void Next() override
    {
        // Stops at the last item, so a script that ends in status 7 reports the end however often
        // it is advanced.
        if (index_ + 1 < items_.size())
            ++index_;
    }
    void Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
             const std::uint8_t** payload) override
    {
        *status = items_[index_].first;
        *value = items_[index_].second;
        *runLength = 0;
        *payload = nullptr;
    }
    void NextAndGet(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                    const std::uint8_t** payload) override
    {
        Next();
        Get(status, value, runLength, payload);
    }
    void Reset() override { ++resets; }
    std::uint32_t Init(CDataSource*, std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t SetRunValues(std::uint32_t count, const std::uint32_t*) override { return count; }

    int resets = 0;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items_;
    std::size_t index_ = 0;
};

// Samples (status 3) of the given nibbles, then the end of data with value 0.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Capture(const std::vector<std::uint32_t>& nibbles)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    for (const std::uint32_t nibble : nibbles)
        items.emplace_back(3, nibble);
    items.emplace_back(7, 0);
    return items;
}

// Every nibble the flipper serves from a Seek to the end.
std::vector<std::uint32_t> Served(CDataFlipper& flipper)
{
    std::vector<std::uint32_t> nibbles;
    flipper.Seek(1, 0);
    for (;;) {
        std::uint32_t status = 0, value = 0;
        std::uint64_t run = 0;
        const std::uint8_t* payload = nullptr;
        flipper.Get(&status, &value, &run, &payload);
        if (status != 3)
            break;
        nibbles.push_back(value);
        flipper.Next();
    }
    return nibbles;
}

TEST(DataFlipper, CaptureHeadComesFromTheHeadProperties)
{
    auto number = [](std::uint32_t n) {
        TracePropertyValue value;
        value.kind = 2;
        value.number = n;
        return value;
    };
    // One flipper is used for all four configurations, so each ReadCaptureHead must replace the
    // start left by the one before: 0, 108, 12 and 0 again.
    CDataFlipper flipper;
    DecoderTesting::MapConfigManager none;
    flipper.ReadCaptureHead(&none);
    EXPECT_EQ(flipper.Start(), 0u);

    DecoderTesting::MapConfigManager second;
    second.SetTraceProperty("HEAD_Present_0", number(0));
    second.SetTraceProperty("HEAD_Present_1", number(1));
    // The second head's pointer comes out 8 higher, 100 giving 108, while the first head's 12
    // further down is used as it is.
    second.SetTraceProperty("HEAD_Pointer_1", number(100));
    flipper.ReadCaptureHead(&second);
    EXPECT_EQ(flipper.Start(), 108u);

    DecoderTesting::MapConfigManager first;
    first.SetTraceProperty("HEAD_Present_0", number(1));
    first.SetTraceProperty("HEAD_Pointer_0", number(12));
    flipper.ReadCaptureHead(&first);
    EXPECT_EQ(flipper.Start(), 12u);

    DecoderTesting::MapConfigManager unknownSecond;
    unknownSecond.SetTraceProperty("HEAD_Present_0", number(0));
    flipper.ReadCaptureHead(&unknownSecond);
    EXPECT_EQ(flipper.Start(), 0u);
}

TEST(DataFlipper, PutsReversedPacketsBackInOrderAndCountsDown)
{
    // Read from the back, 0 is a packet of its own and 4 opens a packet with payload 1, 2. Each
    // packet comes out opcode first while the packets keep their order, giving 4, 1, 2, 0.
    ScriptedPacketManager manager(Capture({2, 1, 4, 0}));
    CDataFlipper flipper;
    ASSERT_EQ(flipper.Bind(&manager), 0);
    EXPECT_EQ(flipper.Start(), 0u);
    EXPECT_EQ(flipper.Count(), 4u);

    flipper.Seek(1, 0);
    // The position is the number of entries left, 4 down to 1, and second starts at 7 so that the
    // 0 written to it shows.
    for (std::uint32_t expected = 4; expected >= 1; --expected) {
        std::uint32_t position = 0, second = 7;
        flipper.GetPosition(&position, &second);
        EXPECT_EQ(position, expected);
        EXPECT_EQ(second, 0u);
        std::uint32_t status = 0, value = 0;
        std::uint64_t run = 0;
        const std::uint8_t* payload = nullptr;
        flipper.NextAndGet(&status, &value, &run, &payload);  // never moves
        flipper.Next();
    }
    EXPECT_EQ(Served(flipper), (std::vector<std::uint32_t>{4, 1, 2, 0}));

    // A seek type other than 1, 4 and 5 leaves the reading where it is.
    flipper.Seek(2, 0);
    std::uint32_t status = 0, value = 0;
    std::uint64_t run = 0;
    const std::uint8_t* payload = nullptr;
    flipper.Get(&status, &value, &run, &payload);
    // Served has just read to the end, so an ignored seek still finds status 7.
    EXPECT_EQ(status, 7u);

    // Reset reaches the manager once but keeps the loaded capture, which can be served again
    // without a new Bind.
    flipper.Reset();
    EXPECT_EQ(manager.resets, 1);
    EXPECT_EQ(Served(flipper), (std::vector<std::uint32_t>{4, 1, 2, 0}));
}

TEST(DataFlipper, SkipsValuesThatOpenNoPacket)
{
    // A resync (status 1) is stored as 0xFD and skipped like a 12.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items = {{3, 2}, {3, 1}, {3, 4}, {1, 0}, {3, 0}, {7, 0}};
    ScriptedPacketManager manager(items);
    CDataFlipper flipper;
    ASSERT_EQ(flipper.Bind(&manager), 0);
    const std::vector<std::uint32_t> served = Served(flipper);
    // The skipped entry's place holds a NULL nibble; nothing is lost.
    EXPECT_EQ(served, (std::vector<std::uint32_t>{4, 1, 2, 0, 0}));

    // Seventeen values of 12 that open no packet are too many for one load, so Bind gives 28.
    std::vector<std::uint32_t> nibbles(17, 12);
    nibbles.push_back(0);
    ScriptedPacketManager tooMany(Capture(nibbles));
    CDataFlipper rejecting;
    EXPECT_EQ(rejecting.Bind(&tooMany), 28);
}

TEST(DataFlipper, NonZeroStartServesOnlyTheStoredEntries)
{
    TracePropertyValue present;
    present.kind = 2;
    present.number = 1;
    TracePropertyValue pointer = present;
    // A start of 5 is larger than the four nibbles stored; it must add no entries of its own to
    // what is served.
    pointer.number = 5;
    DecoderTesting::MapConfigManager config;
    config.SetTraceProperty("HEAD_Present_0", present);
    config.SetTraceProperty("HEAD_Pointer_0", pointer);

    ScriptedPacketManager manager(Capture({2, 1, 4, 0}));
    CDataFlipper flipper;
    flipper.ReadCaptureHead(&config);
    ASSERT_EQ(flipper.Bind(&manager), 0);
    EXPECT_EQ(flipper.Start(), 5u);
    EXPECT_EQ(Served(flipper), (std::vector<std::uint32_t>{4, 1, 2, 0}));
}

TEST(DataFlipper, ReaderStatusesStopTheLoadWithTheirCodes)
{
    // Each pair is a reader status and the code Bind gives for it; 6 and the unknown 99 share code
    // 25.
    const std::pair<std::uint32_t, int> cases[] = {{0, 45}, {4, 44}, {5, 44}, {8, 44}, {10, 44}, {13, 44},
                                                   {9, 41}, {11, 42}, {12, 43}, {6, 25}, {99, 25}};
    for (const auto& [status, code] : cases) {
        // One good sample comes first, so the status is met in the middle of a load.
        ScriptedPacketManager manager({{3, 1}, {status, 0}});
        CDataFlipper flipper;
        EXPECT_EQ(flipper.Bind(&manager), code) << status;
    }
    // Statuses 2 and 3 go on to the end.
    ScriptedPacketManager manager({{2, 0}, {3, 0}, {7, 0}});
    CDataFlipper flipper;
    EXPECT_EQ(flipper.Bind(&manager), 0);
}

TEST(DataFlipper, RandomCapturesStayInsideTheBuffers)
{
    std::mt19937 random(55);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
        const int length = int(random() % 3000);
        // About one item in eight is a resync, the others are samples of 0 to 15.
        for (int i = 0; i < length; ++i)
            items.emplace_back(random() % 8 == 0 ? 1 : 3, random() % 16);
        items.emplace_back(7, random() % 256);
        ScriptedPacketManager manager(items);
        CDataFlipper flipper;
        const int code = flipper.Bind(&manager);
        // With only statuses 1, 3 and 7 in the script, 28 is the one failure that is accepted.
        ASSERT_TRUE(code == 0 || code == 28) << code;
        if (code == 0) {
            // An item may take one entry at most, and the end item takes none.
            EXPECT_LE(Served(flipper).size(), std::size_t(length));
        }
    }
}

}  // namespace
