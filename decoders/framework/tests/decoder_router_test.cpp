/*
 * Drives a router with scripted decode units and checks which unit gets each record of a batch,
 * what lands in the output buffer and how bad unit output is handled. RouterFixture owns the
 * units, hands them to the router in the order they were added and routes a batch into a buffer of
 * a chosen size. A unit writes its own tag byte, so the output bytes show who decoded what, while
 * the recorded calls show what a unit was told and in which order. The RouterColumns tests use the
 * same fixture for column numbering, timestamp correction and reset.
 */
#include "decoder_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "decoder_errors.h"
#include "decoder_testing/scripted_decode_unit.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "routed_records.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using DecoderTesting::ScriptedColumn;
using DecoderTesting::ScriptedDecodeUnit;
using DecoderTesting::TraceLogCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Handed to Route as the message time; it shows up in the units' calls as "SetMessageTimestamp
// 77".
constexpr std::uint32_t kTime = 77;

// A router over named scripted units, in the order they were added. Each
// unit writes one row whose only byte names it.
class RouterFixture {
public:
    // Names must differ: adding a name again would destroy the earlier unit while order_ still
    // points to it.
    ScriptedDecodeUnit& Add(const std::string& name, std::vector<std::uint32_t> masters, std::uint32_t kind,
                            std::uint8_t tag)
    {
        auto unit = std::make_unique<ScriptedDecodeUnit>(std::move(masters), kind);
        unit->SetOutput({tag, kOutputEndOfRow});
        // The raw pointer has to be taken before the unit moves into the map. It stays valid,
        // since the move passes on ownership and leaves the unit where it is.
        order_.push_back(unit.get());
        return *(units_[name] = std::move(unit));
    }

    ScriptedDecodeUnit& Unit(const std::string& name) { return *units_.at(name); }

    CDecoderRouter& Router()
    {
        // The units are set again on each call, so units added since the last call take part in
        // the next one.
        router_.SetUnits(order_, &configuration_);
        return router_;
    }

    // Routes the batch into a buffer of exactly `space` bytes.
    Bytes Route(std::uint32_t count, const Bytes& batch, std::uint32_t space = 256, bool* noRow = nullptr)
    {
        CDecoderRouter& router = Router();
        Bytes out(space);
        std::uint32_t written = 0;
        bool flag = false;
        router.Route(count, batch.data(), space, out.data(), &written, &flag, kTime);
        if (noRow != nullptr) {
            *noRow = flag;
        }
        // Only the bytes the router reports as written are kept, so expected values need no
        // padding. When Route throws, this buffer is lost; a test that looks at partial output
        // calls the router itself.
        out.resize(written);
        return out;
    }

    // Public so that a test can change a setting, such as startMarker, before it routes.
    DecoderConfiguration configuration_;

private:
    // The map sorts by name, so the order of adding, which decides between units that claim the
    // same master, is kept separately in order_. Members are destroyed in reverse, so the router
    // goes before the units it points to.
    std::map<std::string, std::unique_ptr<ScriptedDecodeUnit>> units_;
    std::vector<CDecoderUnitIF*> order_;
    CDecoderRouter router_;
};

// Master units A {5} and B {5, 6}, one unit of each special kind but 5 (two
// of kind 9, the later one taking over), and the fallback unit of kind 5.
void AddUnits(RouterFixture& fixture, bool withSpecials, bool withFallback)
{
    // Both A and B claim master 5, which lets a test see that the first one added wins; 6 belongs
    // to B alone.
    fixture.Add("A", {5}, 0, 0xA1);
    fixture.Add("B", {5, 6}, 10, 0xB1);
    if (withSpecials) {
        for (std::uint32_t kind : {2u, 3u, 4u, 6u, 7u, 8u, 9u}) {
            // The tag is 0x20 plus the kind, so kind 7 writes 0x27. The second unit of kind 9
            // writes 0x39 instead of 0x29 to tell the two apart.
            fixture.Add("S" + std::to_string(kind), {}, kind, static_cast<std::uint8_t>(0x20 + kind));
        }
        fixture.Add("S9 later", {}, 9, 0x39);
    }
    if (withFallback) {
        fixture.Add("F", {}, 5, 0xF5);
    }
}

TEST(DecoderRouter, RoutesEachRecordToItsUnit)
{
    const Bytes timestamp = WordRecord(kRecordTimestamp, 0x1122);
    // Record kinds and unit kinds are numbered differently: records of kind 2 go to the unit of
    // kind 3, 3 to 2, 5 to 6, 6 to 4, 7 to 8, 8 and 9 to 9, and 10 to 7. Kinds 0 and 4 go to the
    // fallback, and without a fallback a record that needs it leaves no output. In the expected
    // bytes each tag is followed by 0xFE, the end of a row.
    const struct {
        const char* name;
        bool specials;
        bool fallback;
        std::uint32_t count;
        Bytes batch;
        Bytes expected;
    } cases[] = {
        {"master 5 stays with the first unit", true, true, 1, MessageRecord(1, 5), {0xA1, 0xFE}},
        {"master 6 of the second unit", true, true, 1, MessageRecord(1, 6), {0xB1, 0xFE}},
        {"unknown master to the fallback", true, true, 1, MessageRecord(1, 9), {0xF5, 0xFE}},
        {"unknown master without fallback", true, false, 1, MessageRecord(1, 9), {}},
        {"kind 0 to the fallback", true, true, 1, {0}, {0xF5, 0xFE}},
        {"kind 2 to the kind-3 unit", true, true, 1, {2, 1, 2}, {0x23, 0xFE}},
        {"kind 3 to the kind-2 unit", true, true, 1, {3, 1, 2}, {0x22, 0xFE}},
        {"kind 4 to the fallback", true, true, 1, WordRecord(4, 0x4000), {0xF5, 0xFE}},
        {"kind 4 without fallback is dropped", true, false, 1, WordRecord(4, 0x4000), {}},
        {"kind 5 to the kind-6 unit", true, true, 1, timestamp, {0x26, 0xFE}},
        {"kind 6 to the kind-4 unit", true, true, 1, {6, 1}, {0x24, 0xFE}},
        {"kind 7 to the kind-8 unit", true, true, 1, MessageRecord(7, 255), {0x28, 0xFE}},
        {"kind 8 to the later kind-9 unit", true, true, 1, {8, 5, 0, 3, 4, 0, 0, 0, 0}, {0x39, 0xFE}},
        {"kind 9 to the later kind-9 unit", true, true, 1, {9, 255, 0, 3, 4, 0, 0, 0, 0}, {0x39, 0xFE}},
        {"kind 10 to the kind-7 unit", true, true, 1, WordRecord(10, 3), {0x27, 0xFE}},
        {"special kind missing: the fallback", false, true, 1, {2, 1, 2}, {0xF5, 0xFE}},
        {"time stamp, then the message read at offset 9", true, true, 2, Join({timestamp, MessageRecord(1, 6)}),
         {0x26, 0xFE, 0xB1, 0xFE}},
        {"time stamp to the fallback without a kind-6 unit", false, true, 2,
         Join({timestamp, MessageRecord(1, 5)}), {0xF5, 0xFE, 0xA1, 0xFE}},
    };
    for (const auto& row : cases) {
        RouterFixture fixture;
        AddUnits(fixture, row.specials, row.fallback);
        EXPECT_EQ(fixture.Route(row.count, row.batch), row.expected) << row.name;
    }
}

TEST(DecoderRouter, UnitsOfMessagesAndTimeStampsGetTheTimeBeforeDecoding)
{
    RouterFixture fixture;
    AddUnits(fixture, true, true);
    // The time stamp record goes to S6 and the message to A; both must be told the time before
    // they decode.
    fixture.Route(2, Join({WordRecord(kRecordTimestamp, 1), MessageRecord(1, 5)}));
    fixture.Route(1, WordRecord(kRecordValue, 2));
    fixture.Route(1, MessageRecord(7, 255));

    EXPECT_THAT(fixture.Unit("S6").Calls(), ElementsAre("SetMessageTimestamp 77", "Decode 5 0x1"));
    EXPECT_THAT(fixture.Unit("A").Calls(), ElementsAre("SetMessageTimestamp 77", "Decode 1"));
    EXPECT_THAT(fixture.Unit("S7").Calls(), ElementsAre("SetMessageTimestamp 77", "Decode 10 0x2"));
    // A record of kind 7 is decoded without a time being set first.
    EXPECT_THAT(fixture.Unit("S8").Calls(), ElementsAre("Decode 7"));
}

TEST(DecoderRouter, StartMarkerPutsTheStartOfTraceRowFirst)
{
    RouterFixture fixture;
    AddUnits(fixture, false, true);
    fixture.configuration_.startMarker = 1;
    // The batch holds one record but gives two rows: the fallback first decodes a kind-4 record
    // with value 0x4000 that the router supplies itself, then A decodes the message.
    EXPECT_EQ(fixture.Route(1, MessageRecord(1, 5)), (Bytes{0xF5, 0xFE, 0xA1, 0xFE}));
    EXPECT_THAT(fixture.Unit("F").Calls(), ElementsAre("Decode 4 0x4000"));
}

TEST(DecoderRouter, RecordKindAbove10RaisesError22AfterTheEarlierOutput)
{
    RouterFixture fixture;
    AddUnits(fixture, false, true);
    CDecoderRouter& router = fixture.Router();
    // 11 is the first kind past the known ones. The time stamp before it is valid and goes to the
    // fallback, as there is no unit of kind 6 here.
    const Bytes batch = Join({WordRecord(kRecordTimestamp, 1), Bytes{11, 5}});
    Bytes out(64);
    std::uint32_t written = 0;
    bool noRow = false;
    try {
        router.Route(2, batch.data(), 64, out.data(), &written, &noRow, kTime);
        FAIL() << "no error";
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: STM router could not write to output.");
    }
    // The fallback's row, 0xF5 0xFE, stays counted and in the buffer, so a caller can still use
    // what was decoded before the error.
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(out[0], 0xF5);
}

TEST(DecoderRouter, BadUnitOutputGivesTheFallbacksStatusRowAndAnErrorRecord)
{
    // These two outputs lie on either side of a limit: with the no-row marker as last byte, 15
    // bytes still set the flag and 16 do not. The bytes are kept in both cases.
    Bytes fifteenBytes(14, 0x01);
    fifteenBytes.push_back(kOutputNoRow);
    Bytes sixteenBytes(15, 0x01);
    sixteenBytes.push_back(kOutputNoRow);
    // A unit's output must end in the end-of-row or the no-row marker. Output that ends otherwise
    // stays in the buffer and the fallback's row follows it; with no output at all, the fallback's
    // row stands alone.
    const struct {
        const char* name;
        Bytes unitOutput;
        Bytes expected;
        bool noRow;
        const char* record;  // null: none
    } cases[] = {
        {"nothing written", {}, {0xF5, 0xFE}, false, "Trace Decoder: Decoder unit added no ouput."},
        {"output not terminated", {0xA1, 0x01}, {0xA1, 0x01, 0xF5, 0xFE}, false,
         "Trace Decoder: Decoder unit did not terminate buffer correctly"},
        {"only the no-row marker", {0xFD}, {0xFD}, true, nullptr},
        {"no-row marker at 15 bytes", fifteenBytes, fifteenBytes, true, nullptr},
        {"no-row marker at 16 bytes", sixteenBytes, sixteenBytes, false, nullptr},
    };
    for (const auto& row : cases) {
        RouterFixture fixture;
        AddUnits(fixture, false, true);
        fixture.Unit("A").SetOutput(row.unitOutput);
        // A new capture for each row, started before routing, so that the count of one line below
        // covers this row only.
        const TraceLogCapture log;
        bool noRow = false;
        EXPECT_EQ(fixture.Route(1, MessageRecord(1, 5), 256, &noRow), row.expected) << row.name;
        EXPECT_EQ(noRow, row.noRow) << row.name;
        if (row.record != nullptr) {
            // The status row is requested like the start-of-trace row, as a kind-4 record for the
            // fallback, but with the value 0x200000000.
            EXPECT_THAT(fixture.Unit("F").Calls(), ElementsAre("Decode 4 0x200000000")) << row.name;
            ASSERT_EQ(log.Lines().size(), 1u) << row.name;
            EXPECT_THAT(log.Lines()[0], ::testing::StartsWith("    E ")) << row.name;
            EXPECT_THAT(log.Lines()[0], ::testing::EndsWith(row.record)) << row.name;
        } else {
            EXPECT_TRUE(fixture.Unit("F").Calls().empty()) << row.name;
            EXPECT_TRUE(log.Lines().empty()) << row.name;
        }
    }
}

// Each unit may write only into the room behind the output so far. The
// buffer is exactly `space` bytes, so that AddressSanitizer catches a write
// past it.
TEST(DecoderRouter, EachUnitGetsTheRoomThatIsLeft)
{
    RouterFixture fixture;
    AddUnits(fixture, true, true);
    // A fills whatever room it is given, so the output size shows the room it was really offered.
    fixture.Unit("A").QueueFillRoom();
    const Bytes out = fixture.Route(2, Join({WordRecord(kRecordTimestamp, 1), MessageRecord(1, 5)}), 20);

    EXPECT_THAT(fixture.Unit("S6").Rooms(), ElementsAre(20u));
    // S6 has written two bytes, its tag and the end of row, so 20 - 2 = 18 are left for A. A fills
    // them, which brings the output to exactly 20.
    EXPECT_THAT(fixture.Unit("A").Rooms(), ElementsAre(18u));
    EXPECT_EQ(out.size(), 20u);
    EXPECT_EQ(out.back(), kOutputEndOfRow);
}

TEST(DecoderRouter, UnitThatNeedsMoreRoomRaisesDecodeError)
{
    RouterFixture fixture;
    AddUnits(fixture, true, true);
    // Parentheses matter here: this is ten bytes of 0xFE, where braces would make two bytes, 10
    // and 0xFE.
    fixture.Unit("A").SetOutput(Bytes(10, 0xFE));
    const Bytes batch = Join({WordRecord(kRecordTimestamp, 1), MessageRecord(1, 5)});
    try {
        fixture.Route(2, batch, 11);
        FAIL() << "no error";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.code, kDecodeErrorNoRoom);
        // After the two bytes of S6 only 11 - 2 = 9 are left. The error carries the 10 bytes that
        // A needs, not the 9 that remain.
        EXPECT_EQ(error.value, 10u);
    }
}

TEST(DecoderRouter, UnitThatReportsMoreThanItsRoomRaisesError22)
{
    RouterFixture fixture;
    AddUnits(fixture, false, true);
    // The unit claims 300 bytes in a room of 256. The router must check the reported count, since
    // adding it to the output would move the end past the buffer.
    fixture.Unit("A").ReportWritten(300);
    EXPECT_THROW(fixture.Route(1, MessageRecord(1, 5), 256), Qx::Kel::Lumen::lumenToolsError);
}

// Unit 1 has the fixed columns "Bus" (0) and "Slave" (1), both entered in
// the registry; unit 2 looks up "Slave" (1) and has "Count" (2) of its own.
class RouterColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture_.Add("U1", {5}, 0, 0x01).SetColumns({{"Bus"}, {"Slave"}});
        ScriptedDecodeUnit& second = fixture_.Add("U2", {6}, 0, 0x02);
        ScriptedColumn slave{"Slave"};
        // A looked-up column takes the number already registered under its name: "Slave" gets 1
        // from U1. "Count" is not registered by U1, so it gets the next number, 2.
        slave.lookedUp = true;
        ScriptedColumn count{"Count", 125, 64};
        count.lookedUp = true;
        second.SetColumns({slave, count});
        fixture_.Unit("U1").SetTimestampCorrection(7);
        // Columns and correction are set before this call, because handing the units to the router
        // is what numbers their columns.
        router_ = &fixture_.Router();
    }

    // Reading also clears, so each check sees only the calls made since the previous one.
    std::vector<std::string> Calls(const std::string& unit)
    {
        std::vector<std::string> calls = fixture_.Unit(unit).Calls();
        fixture_.Unit(unit).ClearCalls();
        return calls;
    }

    RouterFixture fixture_;
    CDecoderRouter* router_ = nullptr;
};

TEST_F(RouterColumns, NumbersTheUnitsColumnsAndSharesThemByName)
{
    std::uint32_t count = 0;
    router_->GetColumnCount(&count);
    // The units declare four columns between them, but the shared "Slave" counts once.
    EXPECT_EQ(count, 3u);
    EXPECT_THAT(fixture_.Unit("U1").ColumnNumbers(), ElementsAre(0u, 1u));
    EXPECT_THAT(fixture_.Unit("U2").ColumnNumbers(), ElementsAre(1u, 2u));
}

TEST_F(RouterColumns, RegistryColumnReachesEveryUnitAndOwnColumnOnlyItsUnit)
{
    // Column 1 is in the registry, so both units are told; the flag arrives as "text" for true and
    // "value" for false.
    router_->AddColumn(1, true);
    EXPECT_THAT(Calls("U1"), ElementsAre("AddColumn 1 text"));
    EXPECT_THAT(Calls("U2"), ElementsAre("AddColumn 1 text"));

    router_->AddColumn(2, false);
    EXPECT_TRUE(Calls("U1").empty());
    EXPECT_THAT(Calls("U2"), ElementsAre("AddColumn 2 value"));

    // With three columns the numbers end at 2, so 3 is the first unknown one and is ignored
    // without an error.
    router_->AddColumn(3, false);
    EXPECT_TRUE(Calls("U1").empty());
    EXPECT_TRUE(Calls("U2").empty());
}

TEST_F(RouterColumns, ColumnInfoComesFromTheUnitThatNumberedIt)
{
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool text = true;
    std::string name, shortName, description;
    router_->GetColumnInfo(2, &input, &bits, &text, name, shortName, description);
    EXPECT_EQ(name, "Count");
    EXPECT_EQ(input, 125);
    EXPECT_EQ(bits, 64u);
    EXPECT_TRUE(Calls("U1").empty());
    EXPECT_THAT(Calls("U2"), ElementsAre("GetColumnInfo 2"));

    // For an unknown number no unit is asked and the outputs keep what they held, so a caller
    // cannot tell from them that the lookup found nothing.
    name = "untouched";
    router_->GetColumnInfo(3, &input, &bits, &text, name, shortName, description);
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(Calls("U2").empty());
}

TEST_F(RouterColumns, TimestampCorrectionOnlyFromAUnitThatAskedForIt)
{
    const struct {
        std::uint8_t master;
        std::int32_t correction;
        bool asked;
    } cases[] = {{5, 7, true}, {6, 0, false}, {9, 0, false}};
    // Master 5 belongs to U1, which set a correction of 7. U2 has master 6 but set none, and 9
    // belongs to no unit; both give 0 without a unit being asked.
    for (const auto& row : cases) {
        // Starting at -1 shows that the router writes the 0 itself rather than leaving the output
        // alone.
        std::int32_t correction = -1;
        const Bytes record = MessageRecord(1, row.master);
        router_->GetTimestampCorrection(record.data(), &correction);
        EXPECT_EQ(correction, row.correction) << int{row.master};
        EXPECT_EQ(!Calls("U1").empty(), row.asked) << int{row.master};
        EXPECT_TRUE(Calls("U2").empty());
    }
}

TEST_F(RouterColumns, ResetReachesEveryUnitInOrder)
{
    router_->Reset();
    // Each unit keeps its own list of calls, so this expects exactly one Reset per unit.
    EXPECT_THAT(Calls("U1"), ElementsAre("Reset"));
    EXPECT_THAT(Calls("U2"), ElementsAre("Reset"));
}

}  // namespace
