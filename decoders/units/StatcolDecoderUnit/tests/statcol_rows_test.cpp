// Counter groups in, rows out: the raw counters without use cases, each use
// case's results by kind, and the rows that stand in for a result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "statcol_fixture.h"

namespace StatcolTests {
namespace {

using ::testing::ElementsAre;

// The text stands in the class column of an overflow row, so Summary puts it first and adds the
// tested counter after " = ".
constexpr const char* kOverflow = "Counter Overflow. Try to decrease sample window size.";

// One message and the rows expected from it, in the short form of Summary, where "-" is a row not
// shown. The window comes last so that cases without a message window can leave it out.
struct RowsCase {
    const char* name;
    std::vector<std::string> useCases;
    Bytes record;
    std::vector<std::string> rows;
    std::uint32_t window = 0;
};

// Replaces the two default counters of UseCase, which leaves a ratio without its second operand:
// Ratio then returns kNoRow, not kUnable.
const std::string kOneCounter = "#0=only\n";

// The master used has a counter count of 1, which gives group 0 two values after its id. Most
// records therefore read as id 0, value of #0, value of #1. The thresholds default to 1000000000,
// so an overflow appears just where a case passes a smaller one; the test is "at or above", so 50
// overflows at 50, and a threshold of 0 turns even the value 0 into an overflow.
std::vector<RowsCase> RowsCases()
{
    // For "#1/#0" the characters compared are '1' and '0'; the later one is smaller, so the second
    // counter is divided by the first, 40 / 10 = 4. "#0/#1" gives 10 / 40, truncated to 0. A "/"
    // at either end compares with character 0: ":1#1/" gives second by first, "/#1:1" first by
    // second. Kind 4 is 50 * 100 / 200 = 25, kind 3 the remainder 75, kind 7 10 * 100 / (30 + 10)
    // = 25. Throughput is 4 bytes a tick at 200 MHz, 800 MBytes/sec.
    return {
        {"no use cases", {}, Group({0, 10, 20}), {"Counter 0 = 10", "Counter 1 = 20"}},
        // Kinds 1 and 9: the ratio's direction from the characters around "/".
        {"kind 1, #1/#0", {UseCase(0, Result("r", "#1/#0:1"))}, Group({0, 10, 40}), {"r (u) = 4"}},
        {"kind 1, #0/#1", {UseCase(0, Result("r", "#0/#1:1"))}, Group({0, 10, 40}), {"r (u) = 0"}},
        {"kind 9, a zero counter", {UseCase(0, Result("r", "#1/#0:9"))}, Group({0, 0, 40}), {"r (u) = 0"}},
        {"kind 1 without /", {UseCase(0, Result("r", "#1:1"))}, Group({0, 40, 10}), {"r (u) = 4"}},
        {"kind 1, / ends the formula", {UseCase(0, Result("r", ":1#1/"))}, Group({0, 10, 40}), {"r (u) = 4"}},
        {"kind 1, / starts the formula", {UseCase(0, Result("r", "/#1:1"))}, Group({0, 40, 10}), {"r (u) = 4"}},
        {"kind 1, one counter", {UseCase(0, Result("r", "#1/#0:1"), 200, false, kOneCounter)}, Group({0, 10, 40}),
         {"-"}},
        {"kind 1, a counter out of range", {UseCase(0, Result("r", "#1/#0:1") + Result("s", "#0:2"), 200, false,
                                                    "#0=a\n#5=b\n")},
         Group({0, 10, 40}), {"Unable to calculate the result for r,s", "s (u) = 10"}},
        {"kind 1, overflow of the second", {UseCase(0, Result("r", "#1/#0:1", 40))}, Group({0, 10, 40}),
         {std::string(kOverflow) + " = 40"}},
        // Kinds 3 to 6: percent of the sample window.
        {"kind 4", {UseCase(0, Result("r", "#0:4"))}, Group({0, 50, 1}), {"r (u) = 25"}},
        {"kind 3", {UseCase(0, Result("r", "#0:3"))}, Group({0, 50, 1}), {"r (u) = 75"}},
        {"kind 5, window 0", {UseCase(0, Result("r", "#0:5"), 0)}, Group({0, 50, 1}),
         {"Unable to calculate the result for r"}},
        {"kind 6 is not checked for overflow", {UseCase(0, Result("r", "#0:6", 0))}, Group({0, 50, 1}),
         {"r (u) = 25"}},
        {"kind 7", {UseCase(0, Result("r", "#1:7"))}, Group({0, 30, 10}), {"r (u) = 25"}},
        {"kind 7, sum 0", {UseCase(0, Result("r", "#1:7"))}, Group({0, 0, 0}), {"r (u) = 0"}},
        {"kind 7 without a digit", {UseCase(0, Result("r", ":7#"))}, Group({0, 30, 10}),
         {"Unable to calculate the result for r"}},
        {"kind 8 by position", {UseCase(0, Result("a", "#0:8") + Result("b", "#1:8"))}, Group({0, 5, 6}),
         {"a (u) = 5", "b (u) = 6"}},
        {"kind 10", {UseCase(0, Result("r", "#1:10"))}, Group({0, 5, 6}), {"r (u) = 6"}},
        {"another kind", {UseCase(0, Result("r", "#1:11"))}, Group({0, 5, 6}), {"-"}},
        {"threshold reached", {UseCase(0, Result("r", "#0:2", 50))}, Group({0, 50, 1}),
         {std::string(kOverflow) + " = 50"}},
        {"threshold 0", {UseCase(0, Result("r", "#0:10", 0))}, Group({0, 0, 1}), {std::string(kOverflow) + " = 0"}},
        // Kind 2: throughput over the message's window at the trace clock.
        {"kind 2 over a window", {UseCase(0, Result("r", "#0:2"))}, Group({0, 4000000, 1}),
         {"r (MBytes/sec) = 800 | 800.000  MBytes/sec"}, 1000000},
        {"kind 2 over a window of 255", {UseCase(0, Result("r", "#0:2"))}, Group({0, 4000000, 1}), {"-"}, 255},
        {"kind 2 without a window", {UseCase(0, Result("r", "#0:2"))}, Group({0, 4000000, 1}),
         {"r (u) = 4000000"}},
        {"suppress zero", {UseCase(0, Result("r", "#0:2") + Result("s", "#1:10"), 200, true)}, Group({0, 0, 7}),
         {"-", "s (u) = 7"}},
        {"no results", {UseCase(0, "")}, Group({0, 5, 6}), {"-"}},
        // Groups: a master's counter count says how many values follow the
        // group id; beyond the counts, up to five. A last group id alone
        // gives nothing.
        {"group id beyond the counter counts", {}, Group({0, 1, 2, 1, 3, 4, 5, 6, 7, 8}),
         {"Counter 0 = 1", "Counter 1 = 2", "Counter 0 = 3", "Counter 1 = 4", "Counter 2 = 5", "Counter 3 = 6",
          "Counter 4 = 7"}},
        {"use cases by remap id, use case 9 everywhere",
         {UseCase(1, Result("one", "#0:10")), UseCase(9, Result("nine", "#0:10"))}, Group({0, 10, 20, 1, 30}),
         {"nine (u) = 10", "one (u) = 30", "nine (u) = 30"}},
        {"no use case matches", {UseCase(1, Result("one", "#0:10"))}, Group({0, 10, 20}), {"-"}},
        {"an empty message", {UseCase(0, Result("r", "#0:10"))}, Group({}), {"-"}},
    };
}

// One host serves all the cases. The clock is set before any use case is loaded, since the
// throughput cases depend on it.
TEST(StatcolRows, UseCasesAndCatalogueMakeTheRowsOfAMessage)
{
    StatcolHost host;
    host.manager.SetNumber("STM_RIVO_fprocess_clock_hz", 200000000);
    host.Connect(&host.manager);
    for (const RowsCase& rows : RowsCases()) {
        SCOPED_TRACE(rows.name);
        // Resets the unit as well, so use cases loaded for the previous case cannot leak into this
        // one.
        host.SetUseCases(rows.useCases);
        EXPECT_EQ(host.Summaries(rows.record, rows.window), rows.rows);
    }
}

// A group holds one value more than the counter count. Group 0 takes 1, 2 and 3; the next word, 1,
// is then a group id and not a value. Group 1 lies beyond the counts and takes what is left, the
// single 4.
TEST(StatcolRows, ACounterCountOfTwoTakesThreeValuesAGroup)
{
    StatcolHost host;
    host.Connect(&host.manager, kTwoCounterMaster);
    EXPECT_THAT(host.Summaries(Group({0, 1, 2, 3, 1, 4}, kTwoCounterMaster)),
                ElementsAre("Counter 0 = 1", "Counter 1 = 2", "Counter 2 = 3", "Counter 0 = 4"));
}

// The name written depends on the use case's id and not on the master of the record: the same
// master is named in use case 0's rows and left unnamed in use case 1's.
TEST(StatcolRows, RowsCarryTheMasterAndTheUseCasesNamesAndTypes)
{
    StatcolHost host;
    host.Connect(&host.manager);
    // Counter rows, and use case 0's rows, name the first master.
    const auto counters = host.Rows(Group({0, 7}));
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_EQ(counters[0].Tags(), (std::vector<std::uint8_t>{kClassTag, kDataTag, kMasterIdTag, kMasterNameTag}));
    EXPECT_EQ(counters[0].Item(kMasterNameTag).text, "SC_DDR");

    host.SetUseCases({UseCase(0, Result("r", "#0:10")), UseCase(1, Result("s", "#0:10")),
                      UseCase(9, Result("t", "#0:10"))});
    // Group 1 has remap id 1, which selects use case 1 and leaves out use case 0; use case 9
    // applies to both groups, hence two rows here and two for group 0 below.
    const auto rows = host.Rows(Group({1, 7}));
    ASSERT_EQ(rows.size(), 2u);
    // Use case 1 has no master name: there is one master.
    EXPECT_EQ(rows[0].Tags(), (std::vector<std::uint8_t>{kMasterIdTag, kDomainTag, kModuleTag, kDataTag, kClassTag,
                                                         kTypeTag}));
    EXPECT_EQ(rows[0].Item(kMasterIdTag).number, kMaster);
    EXPECT_EQ(rows[0].Item(kDomainTag).text, "DDR");
    EXPECT_EQ(rows[0].Item(kModuleTag).text, "uc1");
    EXPECT_EQ(rows[0].Item(kTypeTag).text, "Value");
    const auto first = host.Rows(Group({0, 7}));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Item(kMasterNameTag).text, "SC_DDR");
    EXPECT_EQ(first[0].Item(kModuleTag).text, "uc0");
}

// The same counter and message window are decoded under different clock settings. Without a usable
// clock the result falls back to the plain counter value in the use case's own unit.
TEST(StatcolRows, TheThroughputClockComesFromTheManager)
{
    struct ClockCase {
        const char* name;
        bool fprocessKnown;
        std::uint32_t fprocess;
        bool zelKnown;
        std::uint32_t zel;
        std::string row;
    };
    const std::string throughput = "r (MBytes/sec) = 800 | 800.000  MBytes/sec";
    // A known fprocess clock decides alone: with the value 1 the row stays plain although
    // ZEL_Protocol is 1. ZEL_Protocol counts when the fprocess clock is unknown, and 0x101 against
    // 0x100 shows that its lowest bit matters, not whether it is nonzero. The row for 0x101 equals
    // that of a 200 MHz clock.
    const ClockCase cases[] = {
        {"fprocess clock", true, 200000000, true, 0, throughput},
        {"fprocess clock of 1", true, 1, true, 1, "r (u) = 4000000"},
        {"ZEL protocol", false, 0, true, 0x101, throughput},
        {"ZEL protocol off", false, 0, true, 0x100, "r (u) = 4000000"},
        {"neither", false, 0, false, 0, "r (u) = 4000000"},
    };
    StatcolHost host;
    host.Connect(&host.manager);
    for (const ClockCase& clock : cases) {
        SCOPED_TRACE(clock.name);
        if (clock.fprocessKnown) {
            host.manager.SetNumber("STM_RIVO_fprocess_clock_hz", clock.fprocess);
        } else {
            host.manager.SetUnknown("STM_RIVO_fprocess_clock_hz");
        }
        if (clock.zelKnown) {
            host.manager.SetNumber("ZEL_Protocol", clock.zel);
        } else {
            host.manager.SetUnknown("ZEL_Protocol");
        }
        // The clock is kept in the loaded use cases, so the manager's numbers are set first and
        // the reset then makes the next Decode load the use cases anew.
        host.SetUseCases({UseCase(0, Result("r", "#0:2"))});
        EXPECT_THAT(host.Summaries(Group({0, 4000000}), 1000000), ElementsAre(clock.row));
    }
}

// The changes go through SaveUseCases, which leaves the unit alone; SetUseCases would reset it and
// hide when the unit reloads by itself.
TEST(StatcolRows, UseCasesAreLoadedWhileThereAreNoneAndKeptUntilReset)
{
    StatcolHost host;
    host.Connect(&host.manager);
    EXPECT_THAT(host.Summaries(Group({0, 7})), ElementsAre("Counter 0 = 7"));
    // The list is read again at every Decode while it gave nothing.
    host.SaveUseCases({UseCase(0, Result("r", "#0:10"))});
    EXPECT_THAT(host.Summaries(Group({0, 7})), ElementsAre("r (u) = 7"));
    // Loaded use cases stay until Reset, whatever the manager holds now.
    host.SaveUseCases({});
    EXPECT_THAT(host.Summaries(Group({0, 7})), ElementsAre("r (u) = 7"));
    // The manager's list is already empty at this point, so the raw counter row returns as soon as
    // the kept use cases are dropped.
    host.unit->Reset();
    EXPECT_THAT(host.Summaries(Group({0, 7})), ElementsAre("Counter 0 = 7"));
}

// A malformed record raises an error, while a record kind the unit does not handle, or an empty
// batch, ends normally with the single byte 0xFD.
TEST(StatcolRows, MalformedRecordsAreRefused)
{
    StatcolHost host;
    host.Connect(&host.manager);
    // In the last record the two 32-bit words need 8 bytes, so a data length of 7 ends inside the
    // second one.
    const Bytes records[] = {
        Group({0, 1}, kTwoCounterMaster),                       // a master not configured
        MessageRecord(kMaster).Words({0}).Item(2, 1).Bytes(),  // an item that is not a value
        MessageRecord(kMaster).Words({0, 1}).DataLength(7).Bytes(),  // a value past the data
    };
    for (const Bytes& record : records) {
        // The error is caught by hand because both its code and its value are checked.
        try {
            host.Decode(record);
            ADD_FAILURE() << "no error";
        } catch (const Qx::Kel::Trace::DecodeError& error) {
            EXPECT_EQ(error.code, 2u);
            EXPECT_EQ(error.value, 0u);
        }
    }
    // Another record kind, or a batch of no records, gives no row.
    EXPECT_EQ(host.Decode(MessageRecord(kMaster, 0, 0, Qx::Kel::Trace::kRecordMessageNoMaster).Words({0, 1}).Bytes()),
              Bytes{0xFD});
    Bytes out(8);
    std::uint32_t written = 0;
    // A record is passed although the count is 0, so the result shows that the count decides. The
    // temporary Group lives until the call returns, which is long enough for its data pointer.
    host.unit->Decode(0, Group({0, 1}).data(), 8, out.data(), &written);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(out[0], 0xFD);
}

// Tries each output size from 0 up to one byte less than needed, so that running out of room is
// met at every point of the output.
TEST(StatcolRows, EveryRoomBelowTheRowsRaisesNoRoomAndTheFullRoomGivesTheSameBytes)
{
    StatcolHost host;
    host.manager.SetNumber("STM_RIVO_fprocess_clock_hz", 200000000);
    host.Connect(&host.manager);
    // The three results take different writing paths: r is a throughput row with its message text,
    // s overflows because 4000000 reaches its threshold of 5, and t has kind 11, which computes no
    // row.
    host.SetUseCases({UseCase(0, Result("r", "#0:2") + Result("s", "#1/#0:1", 5) + Result("t", "#0:11"))});
    const Bytes record = Group({0, 4000000, 6});
    const Bytes full = host.Decode(record, 4096, 1000000);
    for (std::uint32_t room = 0; room < full.size(); ++room) {
        try {
            host.Decode(record, room, 1000000);
            ADD_FAILURE() << "room " << room;
        } catch (const Qx::Kel::Trace::DecodeError& error) {
            // Code 0 is the lack of room, unlike code 2 of a malformed record; the value that
            // comes with it must not exceed the room given.
            EXPECT_EQ(error.code, 0u) << "room " << room;
            EXPECT_LE(error.value, room);
        }
    }
    // The exact size must be enough, with no spare byte asked for. Equal bytes also show that the
    // failed attempts before it left nothing behind in the unit that alters a later decode.
    EXPECT_EQ(host.Decode(record, static_cast<std::uint32_t>(full.size()), 1000000), full);
}

}  // namespace
}  // namespace StatcolTests
