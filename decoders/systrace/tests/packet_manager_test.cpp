/*
 * Tests how PacketManager turns buffers of capture records into items of status, value, position
 * and run length. Records writes the bytes, a scripted source hands the buffers out and logs its
 * calls, and ReadItems collects what a reader sees after a Seek. A table covers the record kinds
 * and their edges; later tests follow the overrun count, run values, payloads and reset. Random
 * records then go through the manager alone and through CDataFlipper, which loads from it in Bind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "data_flipper.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "little_endian.h"
#include "lumenToolsError.h"
#include "packet_manager.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::ScriptedDataSource;
using Records = DecoderTesting::StpRecordWriter;

constexpr std::uint32_t kAtbId = 26;
// The bytes the manager offers the source for one buffer. A record that would pass this end counts
// as an overrun.
constexpr std::uint32_t kRoom = PacketManager::kOfferedBytes;

// Sample bits that select each width code.
constexpr std::uint32_t kNibbleWords = 0;  // width code 0
constexpr std::uint32_t kBytes = 4;        // width code 1
constexpr std::uint32_t kWords = 16;       // width code 2

// What one step of reading shows. The tables write it as {status, value, position, runLength}, so
// {5, 0, 1, 150} is a run of 150 zeros at position 1.
struct Item {
    std::uint32_t status;
    std::uint32_t value;
    std::uint32_t position;
    std::uint64_t runLength;  // compared for the run statuses only
};

bool operator==(const Item& a, const Item& b)
{
    return a.status == b.status && a.value == b.value && a.position == b.position && a.runLength == b.runLength;
}

std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << "{" << item.status << ", " << item.value << ", " << item.position << ", " << item.runLength << "}";
}

Item Current(PacketManager& manager)
{
    Item item{};
    const std::uint8_t* payload = nullptr;
    manager.Get(&item.status, &item.value, &item.runLength, &payload);
    std::uint32_t second = 0;
    manager.GetPosition(&item.position, &second);
    // The run length is not compared for other statuses, and a 0 here lets whole items be checked
    // against the tables.
    if (item.status != PacketStatusRun && item.status != PacketStatusLongPattern)
        item.runLength = 0;
    return item;
}

// The item after a Seek from the start and the count - 1 items after it.
std::vector<Item> ReadItems(PacketManager& manager, std::size_t count)
{
    std::vector<Item> items;
    manager.Seek(DataSeekStart, 0);
    for (;;) {
        items.push_back(Current(manager));
        // Returning before another Next matters for the read counts: one more step could ask the
        // source for a further buffer.
        if (items.size() >= count)
            return items;
        manager.Next();
    }
}

std::size_t Reads(const ScriptedDataSource& source)
{
    const std::vector<std::string>& calls = source.Calls();
    // rfind from position 0 only tests for the prefix, so calls such as Init are not counted.
    return std::count_if(calls.begin(), calls.end(),
                         [](const std::string& call) { return call.rfind("SeekReadTraceData", 0) == 0; });
}

std::vector<std::uint16_t> Repeated(std::size_t count, std::uint16_t value)
{
    return std::vector<std::uint16_t>(count, value);
}

// One row of the table: the buffers the source hands out in turn, the setup of the manager, the
// items expected from a Seek on, and how many buffers that reading requests.
struct ReadCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::uint32_t sampleBits;
    std::vector<std::uint32_t> runValues;
    std::vector<Item> expected;
    std::size_t reads;  // buffers asked for
};

// The middle samples share one position because the items of a pattern do not advance it one by
// one. The first item and the end are given whole, since their values and positions differ.
std::vector<Item> SamplesThenEnd(std::size_t count, std::uint32_t value, std::uint32_t position, Item first, Item end)
{
    std::vector<Item> items{first};
    items.insert(items.end(), count, Item{PacketStatusSample, value, position, 0});
    items.push_back(end);
    return items;
}

// The rows share some rules. A sample moves the position by one, while the patterns here move it
// by one as a whole. The end keeps the last value and reports the position lowered by one, which
// is that of the last item; each further step lowers it again, but not below 0. Rows with a
// continuation or a record cut by the room expect two reads.
std::vector<ReadCase> ReadCases()
{
    // Used by the row that pads its buffer to 20 bytes before the end of the room, where a pattern
    // record with all ten items no longer fits.
    const std::vector<std::uint16_t> tenItems = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Some rows traced: 0x1234 at width 0 gives 1, 2, 3, 4 at positions 10 to 13. Three zeros
    // repeated 50 times after a sample 0 are a run of 150, but after a 5 they are 150 samples. For
    // {1, 2} repeated 30000 times the long pattern carries 1 and 30000, and a sample 2 follows;
    // for the single item 6 it carries 29999, and the last 6 follows as a sample.
    return {
        {"width 0 hands out four nibbles per word, bits 15-12 first",
         {Records().Position(10).Samples(0, {0x1234, 0xABCD}).End().buffer()},
         kNibbleWords,
         {},
         {{3, 1, 10, 0}, {3, 2, 11, 0}, {3, 3, 12, 0}, {3, 4, 13, 0}, {3, 0xA, 14, 0}, {3, 0xB, 15, 0},
          {3, 0xC, 16, 0}, {3, 0xD, 17, 0},
          // The end is sticky and lowers the position by one each time.
          {7, 0xD, 17, 0}, {7, 0xD, 16, 0}, {7, 0xD, 15, 0}},
         1},
        {"the end lowers the position no further than 0",
         {Records().Position(1).End().buffer()},
         kBytes,
         {},
         {{7, 0, 0, 0}, {7, 0, 0, 0}},
         1},
        {"width 1: a data record without elements gives nothing",
         {Records().Position(5).Samples(1, {}).Samples(1, {7, 8}).End().buffer()},
         kBytes,
         {},
         {{3, 7, 5, 0}, {3, 8, 6, 0}, {7, 8, 6, 0}},
         1},
        {"width 2 words, the trailer skipped after each record",
         {Records().Samples(2, {0x1234, 0xBEEF}).Samples(2, {0x0042}).End().buffer()},
         kWords,
         {},
         {{3, 0x1234, 0, 0}, {3, 0xBEEF, 1, 0}, {3, 0x42, 2, 0}, {7, 0x42, 2, 0}},
         1},
        {"a uniform pattern of a run value after that value is one run",
         {Records().Samples(1, {0}).Pattern(1, 1, 50, {0, 0, 0}).Samples(1, {9}).End().buffer()},
         kBytes,
         {0},
         {{3, 0, 0, 0}, {5, 0, 1, 150}, {3, 9, 2, 0}, {7, 9, 2, 0}},
         1},
        {"the same pattern after another value is handed out item by item",
         {Records().Samples(1, {5}).Pattern(1, 1, 50, {0, 0, 0}).End().buffer()},
         kBytes,
         {0},
         SamplesThenEnd(150, 0, 1, {3, 5, 0, 0}, {7, 0, 1, 0}),
         1},
        {"a pattern of more than 20000 repeats is one long pattern",
         {Records().Pattern(1, 1, 30000, {1, 2}).End().buffer()},
         kBytes,
         {0},
         {{13, 1, 0, 30000}, {3, 2, 0, 0}, {7, 2, 0, 0}},
         1},
        {"a one-item pattern of more than 20000 repeats is one long pattern too",
         {Records().Pattern(1, 1, 30000, {6}).End().buffer()},
         kBytes,
         {},
         {{13, 6, 0, 29999}, {3, 6, 0, 0}, {7, 6, 0, 0}},
         1},
        {"an empty pattern gives nothing",
         {Records().Pattern(1, 1, 0, {4}).Pattern(1, 1, 3, {}).Samples(1, {7}).End().buffer()},
         kBytes,
         {},
         {{3, 7, 0, 0}, {7, 7, 0, 0}},
         1},
        {"a pattern of 129 items is skipped as unknown data",
         {Records().Samples(1, {1}).Pattern(1, 1, 2, Repeated(129, 3)).Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {10, 1, 1, 0}, {3, 2, 2, 0}, {7, 2, 2, 0}},
         1},
        {"a pattern cut by the room is an overrun",
         {Records().PadTo(kRoom - 20).Pattern(1, 1, 2, tenItems).buffer(), Records().Samples(1, {7}).End().buffer()},
         kBytes,
         {},
         {{11, 0, 0, 0}, {3, 7, 0, 0}},
         2},
        {"a data record cut by the room is an overrun",
         {Records().Samples(1, {4}).PadTo(kRoom - 12).Samples(1, Repeated(10, 1)).buffer(),
          Records().Samples(1, {7}).End().buffer()},
         kBytes,
         {},
         {{3, 4, 0, 0}, {11, 4, 1, 0}, {3, 7, 1, 0}},
         2},
        {"a continuation reads on in the next buffer",
         {Records().Samples(1, {1, 2}).More().buffer(), Records().Samples(1, {3}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {3, 2, 1, 0}, {3, 3, 2, 0}, {7, 3, 2, 0}},
         2},
        {"a continuation takes the next buffer's leading position",
         {Records().Samples(1, {1, 2}).More().buffer(),
          Records().Position(100).Samples(1, {3}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {3, 2, 1, 0}, {3, 3, 100, 0}, {7, 3, 100, 0}},
         2},
        {"an error record is reported and reading goes on",
         {Records().Samples(1, {1}).Error(3).Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {0, 1, 1, 0}, {3, 2, 2, 0}, {7, 2, 2, 0}},
         1},
        {"a resynchronisation record",
         {Records().Samples(1, {1}).Resync().Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {1, 1, 1, 0}, {3, 2, 2, 0}, {7, 2, 2, 0}},
         1},
        {"an unknown type 20 of 8 bytes is skipped",
         {Records().Samples(1, {1}).Opaque(20, 8).Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {10, 1, 1, 0}, {3, 2, 2, 0}, {7, 2, 2, 0}},
         1},
        {"an unknown type 50 is an overrun that reads on past its head",
         {Records().Samples(1, {1}).Opaque(50, 0).Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {11, 1, 1, 0}, {3, 2, 2, 0}, {7, 2, 2, 0}},
         1},
        {"an unknown type 20 of 101 bytes is an overrun",
         {Records().Samples(1, {1}).Opaque(20, 101).buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {11, 1, 1, 0}},
         1},
        {"a continuation in the last bytes of the room is its type byte alone",
         {Records().Samples(1, {1}).PadTo(kRoom - 1).More().buffer(), Records().Samples(1, {2}).End().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {3, 2, 1, 0}, {7, 2, 1, 0}},
         2},
        {"a source that writes nothing more ends the data",
         {Records().Samples(1, {1}).More().buffer()},
         kBytes,
         {},
         {{3, 1, 0, 0}, {7, 1, 0, 0}},
         2},
    };
}

TEST(PacketManager, HandsOutTheItemsOfTheRecords)
{
    for (const ReadCase& row : ReadCases()) {
        SCOPED_TRACE(row.name);
        ScriptedDataSource source;
        for (const auto& buffer : row.buffers)
            source.AddBuffer(0, buffer);
        PacketManager manager;
        EXPECT_EQ(manager.Init(&source, 0, row.sampleBits, kAtbId), 0u);
        manager.SetRunValues(std::uint32_t(row.runValues.size()), row.runValues.data());
        EXPECT_EQ(ReadItems(manager, row.expected.size()), row.expected);
        EXPECT_EQ(Reads(source), row.reads);
    }
}

TEST(PacketManager, WidthCodeFollowsTheSampleBits)
{
    // The bit counts stand on both sides of each limit: 2 and 3 part codes 0 and 1, 8 and 9 part
    // codes 1 and 2.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {2, 0}, {3, 1}, {4, 1}, {8, 1}, {9, 2}, {16, 2}};
    for (const auto& [bits, widthCode] : cases) {
        ScriptedDataSource source;
        PacketManager manager;
        manager.Init(&source, 0, bits, kAtbId);
        EXPECT_EQ(manager.WidthCode(), widthCode) << bits;
        EXPECT_EQ(source.Calls(), std::vector<std::string>{"Init " + std::to_string(bits) + " 26"});
    }
}

TEST(PacketManager, ReceiverRecordsAndLongPatternsCarryTheirPayload)
{
    ScriptedDataSource source;
    // The first argument of Receiver chooses the status: 4 arrives as PacketStatusReceiver and 8
    // as PacketStatusReceiverAux. The last one is the position increment, 3 for the first record
    // and 0 for the second.
    source.AddBuffer(0, Records()
                            .Receiver(4, {0xFB, 0xAA, 0xBB}, 3)
                            .Samples(1, {1})
                            .Receiver(8, {0xFF, 0x01, 0x02}, 0)
                            .Pattern(1, 1, 20001, {5, 6})
                            .End()
                            .buffer());
    PacketManager manager;
    manager.Init(&source, 3, kBytes, kAtbId);
    manager.Seek(DataSeekStart, 0);

    std::uint32_t status = 0, value = 0;
    std::uint64_t run = 0;
    const std::uint8_t* payload = nullptr;
    manager.Get(&status, &value, &run, &payload);
    ASSERT_EQ(status, PacketStatusReceiver);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(payload, payload + 3), (std::vector<std::uint8_t>{0xFB, 0xAA, 0xBB}));

    // The receiver record's increment moves the position of the next sample.
    manager.NextAndGet(&status, &value, &run, &payload);
    EXPECT_EQ(status, PacketStatusSample);
    std::uint32_t position = 0, second = 0;
    manager.GetPosition(&position, &second);
    EXPECT_EQ(position, 3u);

    manager.NextAndGet(&status, &value, &run, &payload);
    ASSERT_EQ(status, PacketStatusReceiverAux);
    EXPECT_EQ(payload[0], 0xFF);

    manager.NextAndGet(&status, &value, &run, &payload);
    ASSERT_EQ(status, PacketStatusLongPattern);
    // 20001 is just above the 20000 repeats beyond which a pattern becomes one long pattern.
    EXPECT_EQ(run, 20001u);
    // The payload of a long pattern opens with a 32-bit little-endian item count, here 2, and the
    // items follow as one byte each at width code 1.
    EXPECT_EQ(ReadU32(payload), 2u);
    EXPECT_EQ(payload[4], 5);
    EXPECT_EQ(payload[5], 6);
}

TEST(PacketManager, KeepsAtMostSixteenRunValues)
{
    // Of the values 0 to 19 the first sixteen are kept, so 15 is the last that counts and 16 the
    // first that is dropped.
    std::vector<std::uint32_t> values(20);
    for (std::uint32_t i = 0; i < 20; ++i)
        values[i] = i;
    // A uniform pattern after its own value is a run only for a kept value.
    for (const std::uint16_t value : {15, 16}) {
        ScriptedDataSource source;
        source.AddBuffer(0, Records().Samples(1, {value}).Pattern(1, 1, 4, {value}).End().buffer());
        PacketManager manager;
        manager.Init(&source, 0, kBytes, kAtbId);
        EXPECT_EQ(manager.SetRunValues(20, values.data()), 16u);
        const std::vector<Item> items = ReadItems(manager, 2);
        EXPECT_EQ(items[1].status, value == 15 ? PacketStatusRun : PacketStatusSample) << value;
    }
}

TEST(PacketManager, RoomEndsAtTheOfferedBytes)
{
    ScriptedDataSource source;
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    // A record may end exactly at the last offered byte; one byte more fails and counts as an
    // overrun.
    EXPECT_TRUE(manager.CheckRoom(kRoom));
    EXPECT_EQ(manager.OverrunCount(), 0u);
    EXPECT_FALSE(manager.CheckRoom(kRoom + 1));
    EXPECT_EQ(manager.OverrunCount(), 1u);
}

TEST(PacketManager, TwoHundredOverrunsInARowReachTheLimit)
{
    ScriptedDataSource source;
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    source.ClearCalls();
    Item item{};
    // Runs 199 times: the limit is 200, and the failure that reaches it is made separately below.
    for (std::uint32_t overrun = 1; overrun < PacketManager::kOverrunLimit; ++overrun) {
        ASSERT_FALSE(manager.CheckRoom(kRoom + 1));
        item = Current(manager);
        ASSERT_EQ(item.status, PacketStatusOverrun);
        ASSERT_EQ(manager.OverrunCount(), overrun);
    }
    EXPECT_EQ(Reads(source), 199u);
    EXPECT_EQ(source.Calls().back(), "SeekReadTraceData 6 0 0 26");

    // The 200th failure changes the status, sets the count back to 0 and requests no buffer, so
    // the reads stay at 199.
    EXPECT_FALSE(manager.CheckRoom(kRoom + 1));
    EXPECT_EQ(Current(manager).status, PacketStatusOverrunLimit);
    EXPECT_EQ(manager.OverrunCount(), 0u);
    EXPECT_EQ(Reads(source), 199u);
}

TEST(PacketManager, OverrunsCountAcrossDamagedBuffersUntilARecordReadsWhole)
{
    // Each buffer opens with a data record far larger than the room.
    const std::vector<std::uint8_t> damaged = Records().RawData(8, 0x100000, {}).buffer();
    ScriptedDataSource source;
    for (int i = 0; i < 201; ++i)
        source.AddBuffer(0, damaged);
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    const std::vector<Item> items = ReadItems(manager, 200);
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        ASSERT_EQ(items[i].status, PacketStatusOverrun) << i;
    EXPECT_EQ(items.back().status, PacketStatusOverrunLimit);
    EXPECT_EQ(Reads(source), 200u);  // the seek and 199 refills

    // A seek starts a new series: its damaged first buffer counts one.
    manager.CheckRoom(kRoom + 1);
    manager.CheckRoom(kRoom + 1);
    manager.Seek(DataSeekStart, 0);
    EXPECT_EQ(manager.OverrunCount(), 1u);
    manager.Reset();
    EXPECT_EQ(manager.OverrunCount(), 0u);

    // A record read whole ends the series.
    ScriptedDataSource mixed;
    const std::vector<std::uint8_t> goodThenDamaged = Records().Samples(1, {1}).RawData(8, 0x100000, {}).buffer();
    mixed.AddBuffer(0, goodThenDamaged);
    mixed.AddBuffer(0, goodThenDamaged);
    PacketManager reader;
    reader.Init(&mixed, 0, kBytes, kAtbId);
    const std::vector<Item> mixedItems = ReadItems(reader, 4);
    EXPECT_EQ(mixedItems[0].status, PacketStatusSample);
    EXPECT_EQ(mixedItems[1].status, PacketStatusOverrun);
    EXPECT_EQ(mixedItems[2].status, PacketStatusSample);
    EXPECT_EQ(mixedItems[3].status, PacketStatusOverrun);
    // Two overruns occurred, but the sample between them was read whole and restarted the count,
    // which therefore is 1 and not 2.
    EXPECT_EQ(reader.OverrunCount(), 1u);
}

TEST(PacketManager, ReportsTheEndBeforeAnyData)
{
    // There has been no Init and so there is no source; Get, Next and Seek must still work and
    // report the end.
    PacketManager fresh;
    EXPECT_EQ(Current(fresh).status, PacketStatusEnd);
    fresh.Next();  // no buffer yet: nothing to read
    fresh.Seek(DataSeekStart, 0);
    EXPECT_EQ(Current(fresh).status, PacketStatusEnd);

    // After a reset the buffered records are forgotten.
    ScriptedDataSource source;
    source.AddBuffer(0, Records().Samples(1, {1, 2, 3}).End().buffer());
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    // Init alone reads no records; the first buffer arrives with Seek.
    EXPECT_EQ(Current(manager).status, PacketStatusEnd);
    manager.Seek(DataSeekStart, 0);
    EXPECT_EQ(Current(manager).status, PacketStatusSample);
    manager.Reset();
    // Two samples of the buffer are still unread here, so a Next that went on with old data would
    // show a sample.
    manager.Next();
    EXPECT_EQ(Current(manager).status, PacketStatusEnd);
}

TEST(PacketManager, FeedsTheFlipper)
{
    // Reversed packets across two buffers; the resync between them is
    // skipped by the flipper.
    ScriptedDataSource source;
    source.AddBuffer(0, Records().Samples(1, {2, 1, 4}).Resync().More().buffer());
    source.AddBuffer(0, Records().Position(50).Samples(1, {0, 3, 1}).End().buffer());
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    CDataFlipper flipper;
    ASSERT_EQ(flipper.Bind(&manager), 0);
    // Six samples and one entry for the resync; the end takes none.
    EXPECT_EQ(flipper.Count(), 7u);
    std::vector<std::uint32_t> served;
    flipper.Seek(DataSeekStart, 0);
    for (std::uint32_t i = 0; i < flipper.Count(); ++i) {
        std::uint32_t status = 0, value = 0;
        std::uint64_t run = 0;
        const std::uint8_t* payload = nullptr;
        flipper.Get(&status, &value, &run, &payload);
        ASSERT_EQ(status, PacketStatusSample);
        served.push_back(value);
        flipper.Next();
    }
    // Opcode 4 with payload 1, 2; the resync's place as a NULL; opcode 1
    // with payload 3, 0. The capture's last nibble is an opcode, not a NULL.
    EXPECT_EQ(served, (std::vector<std::uint32_t>{4, 1, 2, 0, 1, 3, 0}));
}

// Random records, garbage and cut records, some buffers filling the room.
std::vector<std::uint8_t> RandomBuffer(std::mt19937& random, std::uint32_t widthCode, bool boundedRepeats)
{
    Records records;
    // One buffer in four is filled up to between 5 and 64 bytes before the end of the room, so
    // that the records added next can run across that end.
    if (random() % 4 == 0)
        records.PadTo(kRoom - 5 - random() % 60);
    const int count = 1 + int(random() % 12);
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint16_t> values(random() % 40);
        for (auto& value : values)
            value = std::uint16_t(random());
        // Bounded repeats stay at 49 or fewer, so no pattern becomes a long pattern, at which the
        // flipper's load would stop. Unbounded ones reach just under 2 to the power of 52.
        const std::uint64_t repeats = boundedRepeats ? random() % 50 : (std::uint64_t(random()) << 20) | random();
        switch (random() % 11) {
            case 0: records.Error(random() % 20); break;
            case 1: records.Resync(); break;
            case 2: records.Position(random()); break;
            case 3: records.Samples(widthCode, values); break;
            case 4: records.Receiver(random() % 2 ? 4 : 8, {1, 2, 3, 4}, std::uint16_t(random())); break;
            case 5: records.Pattern(widthCode, 1, repeats, values); break;
            // Types 10 to 69 with up to 199 bytes cover both outcomes the table shows, unknown
            // records that are skipped and ones that count as overruns.
            case 6: records.Opaque(std::uint8_t(10 + random() % 60), random() % 200); break;
            // About one raw record in four claims an arbitrary size, which can be far more than
            // the three bytes given with it.
            case 7: records.RawData(random(), random() % 4 ? random() % 100 : random(), {1, 2, 3}); break;
            case 8: {
                std::vector<std::uint8_t> garbage(random() % 30);
                for (auto& byte : garbage)
                    byte = std::uint8_t(random());
                records.Bytes(garbage);
                break;
            }
            case 9: records.Skip(random() % 30); break;
            default: records.More(); break;
        }
    }
    if (random() % 2)
        records.End();
    return records.buffer();
}

TEST(PacketManager, RandomRecordsStayInsideTheRecordBuffer)
{
    std::mt19937 random(59);
    const std::uint32_t sampleBits[] = {kNibbleWords, kBytes, kWords};
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t bits = sampleBits[round % 3];
        ScriptedDataSource source;
        const int buffers = 1 + int(random() % 4);
        for (int i = 0; i < buffers; ++i)
            source.AddBuffer(0, RandomBuffer(random, bits == kNibbleWords ? 0 : bits == kBytes ? 1 : 2, false));
        PacketManager manager;
        manager.Init(&source, random() % 9, bits, kAtbId);
        const std::uint32_t runValue = 0;
        manager.SetRunValues(1, &runValue);
        manager.Seek(DataSeekStart, 0);
        // The step limit ends a round whose patterns would keep giving items for very long.
        for (int step = 0; step < 3000; ++step) {
            std::uint32_t status = 0, value = 0;
            std::uint64_t run = 0;
            const std::uint8_t* payload = nullptr;
            manager.NextAndGet(&status, &value, &run, &payload);
            // Accepts the statuses 0, 1, 3 to 5, 7, 8 and 10 to 13; a 2, 6 or 9 or a number above
            // 13 fails the test.
            ASSERT_TRUE(status <= 1 || (status >= 3 && status <= 5) || (status >= 7 && status <= 8) ||
                        (status >= 10 && status <= 13))
                << status;
            if (status == PacketStatusEnd || status == PacketStatusOverrunLimit)
                break;
        }
    }
}

TEST(PacketManager, RandomRecordsThroughTheFlipper)
{
    std::mt19937 random(5559);
    for (int round = 0; round < 40; ++round) {
        ScriptedDataSource source;
        const int buffers = 1 + int(random() % 4);
        for (int i = 0; i < buffers; ++i)
            source.AddBuffer(0, RandomBuffer(random, 1, true));
        PacketManager manager;
        manager.Init(&source, 4, kBytes, kAtbId);
        CDataFlipper flipper;
        const int code = flipper.Bind(&manager);
        // Damaged records may make the load fail, but only with one of the codes the flipper gives
        // for reader statuses or with 28.
        EXPECT_TRUE(code == 0 || code == 25 || code == 28 || (code >= 41 && code <= 45)) << code;
        // Reading goes on after a failed Bind as well, so serving is also tried on whatever state
        // that left.
        flipper.Seek(DataSeekStart, 0);
        // Allows one Get more than there are entries, so that the end itself is reached too.
        for (std::uint32_t served = 0; served <= flipper.Count(); ++served) {
            std::uint32_t status = 0, value = 0;
            std::uint64_t run = 0;
            const std::uint8_t* payload = nullptr;
            flipper.Get(&status, &value, &run, &payload);
            if (status != PacketStatusSample)
                break;
            // A served value has to fit a byte even though the records are made from random 16-bit
            // numbers.
            EXPECT_LT(value, 256u);
            flipper.Next();
        }
    }
}

TEST(PacketManager, ScriptedCaptureReadsBackAsSamplesWithTheirPositions)
{
    // Position, data, pattern, continuation and end records across two
    // buffers, nibble by nibble.
    ScriptedDataSource source;
    // The pattern's items 3, 4, 3, 4 all stand at 1002, the position after samples 1 and 2. The
    // position record of the next buffer then sets 2000 for the 5.
    source.AddBuffer(0, Records().Position(1000).Samples(1, {1, 2}).Pattern(1, 1, 2, {3, 4}).More().buffer());
    source.AddBuffer(0, Records().Position(2000).Samples(1, {5}).End().buffer());
    PacketManager manager;
    manager.Init(&source, 0, kBytes, kAtbId);
    // A run value is set, but the pattern 3, 4 is not uniform and so stays four separate samples.
    const std::uint32_t runValue = 0;
    manager.SetRunValues(1, &runValue);
    const std::vector<Item> expected = {{3, 1, 1000, 0}, {3, 2, 1001, 0}, {3, 3, 1002, 0}, {3, 4, 1002, 0},
                                        {3, 3, 1002, 0}, {3, 4, 1002, 0}, {3, 5, 2000, 0}, {7, 5, 2000, 0}};
    EXPECT_EQ(ReadItems(manager, expected.size()), expected);
}

}  // namespace
