// ItmDB's table, row hook, function profile and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "itm_db_test_support.h"

namespace {

using namespace ItmDbTesting;

using TraceDbTests::Rows;

// With the function column the description has six columns, stored as c001 to c006. "sizes" and
// "itmcustom" come after them, so a row binds eight parameters.
TEST(ItmDbTable, EndsWithSizesAndItmcustomWithoutTheFunctionCount)
{
    DescriptionOptions options;
    options.functionColumn = true;
    ItmTrace trace(options);
    ASSERT_EQ(trace.schemaResult, 0) << trace.Db().LastError();
    const std::vector<std::string> expected = {"c001", "c002", "c003", "c004", "c005", "c006", "sizes", "itmcustom"};
    EXPECT_EQ(trace.Db().TableColumns(), expected);
    EXPECT_EQ(trace.Db().ColumnTypes().back(), "BLOB");
    EXPECT_EQ(trace.Db().ParametersPerRow(), 8u);

    // "itmcustom" follows each row's "sizes" (the value column is 8 bytes
    // wide; channel 2 has one byte).
    trace.Deliver({Row(10, "Entry to Exception", {{3, 15}, {2, "SysTick"}}),
                   Row(11, "Entry to Exception", {{3, 16}, {2, "PendSV"}, {1, 2}})});
    // "sizes" holds one byte for each of the six columns. Both rows have 08 in the fourth, the
    // 8-byte Value, and just the second row has 01 in the third, since it alone carries a channel.
    // quote() tells NULL from a blob: nothing was active when exception 15 entered, while 16
    // entered on top of 15, kept as the four little-endian bytes 0F000000.
    EXPECT_EQ(Rows(trace.Db().Connection(), "SELECT hex(sizes), quote(itmcustom) FROM TraceTable"),
              "000000080000|NULL\n000001080000|X'0F000000'");
}

// The match is exact in case, length and JSON type. Parameters that miss it, even an array instead
// of an object, neither throw nor answer null: they give a TraceDB that is not an ItmDB.
TEST(ItmDbTable, OnlyTheTraceTypeItmMakesAnItmDb)
{
    const struct {
        const char* params;
        bool itm;
    } cases[] = {
        {R"({"traceType": "Itm"})", true},    {R"({"traceType": "itm"})", false}, {R"({"traceType": "ITM"})", false},
        {R"({"traceType": 1})", false},        {R"({})", false},                   {R"(["Itm"])", false},
        {R"({"traceType": "Itm "})", false},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TraceDB> db = CreateTraceDB(Parse(c.params));
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(dynamic_cast<ItmDB*>(db.get()) != nullptr, c.itm) << c.params;
    }
}

TEST(ItmDbTable, ViewsBeforeTheSchemaLeaveTheirValueAlone)
{
    const std::unique_ptr<TraceDB> made = CreateTraceDB(Parse(R"({"traceType": "Itm"})"));
    // The reference cast throws std::bad_cast if the factory made another type; `made` keeps the
    // ownership.
    ItmDB& db = dynamic_cast<ItmDB&>(*made);
    for (int view = 0; view < 4; ++view) {
        // "kept" and 7 are values no view would produce here, so the checks can tell a value left
        // alone from one that was written. The entry count has to be reset to 0 although the
        // result reports success.
        Json::Value out("kept");
        int entries = 7;
        const int result = view == 0   ? db.ReadLoggingPage(out, 0, 10, entries)
                           : view == 1 ? db.ReadVariablePage(out, 0, 10, entries)
                           : view == 2 ? db.ReadExceptionPage(out, 0, 10, entries)
                                       : db.ReadFunctionProfile(out, entries);
        EXPECT_EQ(result, 0) << view;
        EXPECT_EQ(entries, 0) << view;
        EXPECT_EQ(out, Json::Value("kept")) << view;
    }
}

// A schema without the channel column creates the table but fails to prepare the views'
// statements. Storing rows and counting samples go on without them, so the database is still
// partly usable after -4.
TEST(ItmDbTable, WithoutAChannelColumnRowsAreStoredAndOnlyTheProfileAnswers)
{
    DescriptionOptions options;
    options.channelColumn = false;
    ItmTrace trace(options);
    EXPECT_EQ(trace.schemaResult, -4);
    // Kept to compare after the views have been refused: their -2 must leave the reason for the
    // failed preparation in place.
    const std::string prepareMessage = trace.Db().LastError();
    EXPECT_NE(prepareMessage.find("syntax error"), std::string::npos) << prepareMessage;

    trace.Deliver({Row(1, "Character", {{2, "hi"}}), Row(2, "PC Sample", {{3, 4096}}),
                   Row(3, "Entry to Exception", {{3, 15}})});
    EXPECT_EQ(trace.Db().RowCount(), 3u);
    EXPECT_EQ(Rows(trace.Db().Connection(), "SELECT count(*) FROM TraceTable"), "3");
    for (const View& view : {trace.Logging(), trace.Variables(), trace.Exceptions()}) {
        EXPECT_EQ(view.result, -2);
        EXPECT_EQ(view.entries, 0);
    }
    EXPECT_EQ(trace.Db().LastError(), prepareMessage);
    // The profile comes from the samples counted as rows arrive, so it answers where the page
    // views cannot. 4096 is 0x1000, and without a program it is listed by its address.
    EXPECT_EQ(ProfileRows(trace.Profile()),
              (std::vector<std::string>{"0x00001000|1|100.00|_unknown_|_unknown_", "_core_is_in_sleep_|0|0.00||"}));

    // The same columns again: refused by nothing, still without statements.
    EXPECT_EQ(trace.Db().CreateSchema(trace.Fixture().Operation()), -4);
}

TEST(ItmDbTable, AnEqualSecondSchemaKeepsTheStatements)
{
    ItmTrace trace;
    ASSERT_EQ(trace.schemaResult, 0);
    trace.Deliver({Row(1, "Character", {{1, 1}, {2, "a"}})});
    // Repeating the same columns succeeds and leaves the stored row readable.
    EXPECT_EQ(trace.Db().CreateSchema(trace.Fixture().Operation()), 0);
    EXPECT_EQ(Compact(trace.Logging().out), R"([[1.0,1,"a"]])");

    // Dropping the channel column makes the description differ from the existing table. That is
    // refused with -1, and the logging page must go on answering from the first schema.
    trace.Fixture().SetColumns(ItmDescription(DescriptionOptions{"", 8, false})["columns"]);
    EXPECT_EQ(trace.Db().CreateSchema(trace.Fixture().Operation()), -1);
    EXPECT_EQ(Compact(trace.Logging().out), R"([[1.0,1,"a"]])");
}

// One table of rows and the statistics they leave: the profile's rows and
// the variable page's header.
TEST(ItmDbHook, RowsAndTheStatisticsTheyLeave)
{
    // The row that ends every profile in this table except that of the sleep case, where two of
    // the three samples are sleep: 2 / 3 gives 66.67 and main gets 33.33.
    const std::string sleep0 = "_core_is_in_sleep_|0|0.00||";
    const struct {
        const char* name;
        bool program;
        int valueSize;
        // The event type decides what a row counts for. "PC Sample" has to match in full, so a
        // trailing blank loses the sample, while the data address text has to match just at its
        // start, so "Offset: 2" still names a variable.
        std::vector<Json::Value> rows;
        std::vector<std::string> profile;
        // An address row that hits a symbol adds a read and a write column for it after the time,
        // which is how the header shows whether the row was recognised.
        const char* variableHeader;
    } cases[] = {
        {"a PC in main", true, 8, {Row(1, "PC Sample", {{3, Json::UInt64(kMain)}})},
         {"main|1|100.00|main.c|/src", sleep0}, R"~(["Time(ms)"])~"},
        {"a PC outside every function", true, 8, {Row(1, "PC Sample", {{3, 4096}})},
         {"0x00001000|1|100.00|_unknown_|_unknown_", sleep0}, R"~(["Time(ms)"])~"},
        {"a PC without program", false, 8, {Row(1, "PC Sample", {{3, Json::UInt64(kMain)}})},
         {"0x00002010|1|100.00|_unknown_|_unknown_", sleep0}, R"~(["Time(ms)"])~"},
        {"a PC above 32 bits", false, 8, {Row(1, "PC Sample", {{3, Json::UInt64(0x123456789ull)}})},
         {"0x123456789|1|100.00|_unknown_|_unknown_", sleep0}, R"~(["Time(ms)"])~"},
        {"\"PC Sample \" with a blank", true, 8, {Row(1, "PC Sample ", {{3, Json::UInt64(kMain)}})}, {sleep0},
         R"~(["Time(ms)"])~"},
        {"sleep rows", true, 8,
         {Row(1, "Core is in sleep"), Row(2, "PC Sample", {{3, Json::UInt64(kMain)}}), Row(3, "Core is in sleep")},
         {"main|1|33.33|main.c|/src", "_core_is_in_sleep_|2|66.67||"}, R"~(["Time(ms)"])~"},
        {"an address row with more text", true, 8,
         {Row(1, "Data_WP Address Offset: 2", {{3, Json::UInt64(kCounter)}})}, {sleep0},
         R"~(["Time(ms)","counter Rd","counter Wr"])~"},
        {"Data_WP not at the start", true, 8, {Row(1, "Read Data_WP Address Offset:", {{3, Json::UInt64(kCounter)}})},
         {sleep0}, R"~(["Time(ms)"])~"},
        // A 4-byte value field is read in its 4 bytes, not with the flags
        // and the event type behind it.
        {"a 4-byte value field", true, 4, {Row(1, "PC Sample", {{3, Json::UInt64(kMain)}, {4, 255}})},
         {"main|1|100.00|main.c|/src", sleep0}, R"~(["Time(ms)"])~"},
        {"no event type, an empty one, one outside the pool", true, 8,
         {Json::Value(Parse(R"({"at": 1, "3": 8208})")), Row(2, "", {{3, Json::UInt64(kMain)}}),
          Parse(R"({"at": 3, "3": 8208, "5": {"offset": 4096, "length": 9}})")},
         {sleep0}, R"~(["Time(ms)"])~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the trace, because the trace's constructor reads the program from this
        // folder, which has to exist by then.
        Program program;
        DescriptionOptions options;
        options.program = c.program ? program.Path() : "";
        options.valueSize = c.valueSize;
        // A new database for each case, so that no samples or variables carry over from the one
        // before.
        ItmTrace trace(options);
        ASSERT_EQ(trace.schemaResult, 0) << trace.Db().LastError();
        trace.Deliver(c.rows);
        // Rows that the statistics pass over are stored all the same, including those whose event
        // type is missing or points outside the pool.
        EXPECT_EQ(trace.Db().RowCount(), c.rows.size());
        EXPECT_EQ(ProfileRows(trace.Profile()), c.profile);
        EXPECT_EQ(Compact(trace.Variables().out["header"]), c.variableHeader);
        EXPECT_EQ(Compact(trace.Exceptions().out["exclist"]), "[]");
    }
}

TEST(ItmDbHook, DataWatchRowsOutsideThePrefixAreStillValueRows)
{
    ItmTrace trace;
    trace.Deliver({Row(1, "Read Data_WP", {{3, 5}})});
    const View view = trace.Variables();
    EXPECT_EQ(view.result, 0);
    // The row appears on the page with its time alone. No address row came before it, so there is
    // no variable column to hold the 5.
    EXPECT_EQ(Compact(view.out["data"]), "[[1.0]]");
    EXPECT_EQ(view.entries, 1);
}

// Named functions come first in byte order of their names, then addresses without a function in
// ascending order, then the sleep row, which is present even with a count of 0. Counts play no
// part in the order: 0x00000008 with two samples still follows abc with one.
TEST(ItmDbFunctionProfile, SamplesByFunctionThenByPcThenSleep)
{
    const struct {
        const char* name;
        // A range's end is exclusive: main is [8192, 8448), so kMainLast (8447) counts for main
        // and the address after it for Reset_Handler.
        std::vector<std::uint64_t> pcs;  // 0 is a sleep sample
        // Samples are merged by function name alone, so the two helpers share one row with a count
        // of 3 under a.c. Percentages are of all samples, sleep included: for 4096, 8, 8 and abc
        // they are 25.00, 50.00 and 25.00.
        std::vector<std::string> rows;
    } cases[] = {
        {"main 3 and one sleep", {kMain, kMain, 0, kMain}, {"main|3|75.00|main.c|/src", "_core_is_in_sleep_|1|25.00||"}},
        // Byte order of the names; Reset_Handler, counted second, keeps its
        // own file.
        {"three functions", {kMain, kResetHandler, kAbc},
         {"Reset_Handler|1|33.33|startup.c|/src", "abc|1|33.33|abc.c|/src", "main|1|33.33|main.c|/src",
          "_core_is_in_sleep_|0|0.00||"}},
        {"no samples", {}, {"_core_is_in_sleep_|0|0.00||"}},
        {"one name in two files", {kHelperA, kHelperB, kHelperB},
         {"helper|3|100.00|a.c|/src/a", "_core_is_in_sleep_|0|0.00||"}},
        {"the last address of a range", {kMainLast, kMainLast + 1},
         {"Reset_Handler|1|50.00|startup.c|/src", "main|1|50.00|main.c|/src", "_core_is_in_sleep_|0|0.00||"}},
        {"rows not sorted by count", {4096, 8, 8, kAbc},
         {"abc|1|25.00|abc.c|/src", "0x00000008|2|50.00|_unknown_|_unknown_",
          "0x00001000|1|25.00|_unknown_|_unknown_", "_core_is_in_sleep_|0|0.00||"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        DescriptionOptions options;
        options.program = program.Path();
        ItmTrace trace(options);
        std::vector<Json::Value> rows;
        for (const std::uint64_t pc : c.pcs) {
            rows.push_back(pc == 0 ? Row(1, "Core is in sleep") : Row(1, "PC Sample", {{3, Json::UInt64(pc)}}));
        }
        // In the "no samples" case this is a delivery of zero records, and the profile must then
        // answer 0.00 despite a total of 0.
        trace.Deliver(rows);
        const View view = trace.Profile();
        EXPECT_EQ(view.result, 0);
        EXPECT_EQ(ProfileRows(view), c.rows);
        // The sleep row counts as an entry too.
        EXPECT_EQ(view.entries, static_cast<int>(c.rows.size()));
        EXPECT_EQ(Compact(view.out["header"]), R"(["Function","Count","Percentage","File","Directory"])");
    }
}

TEST(ItmDbFunctionProfile, KeepsTheOtherMembersOfItsValue)
{
    ItmTrace trace;
    View view;
    // Turns the null value into an object with a member of the caller's, which the view has to add
    // to and not replace.
    view.out["mine"] = 1;
    EXPECT_EQ(trace.Db().ReadFunctionProfile(view.out, view.entries), 0);
    EXPECT_EQ(view.out["mine"], 1);
    EXPECT_EQ(view.entries, 1);
}

// A thread stores rows of every kind while the views read, for a bounded
// time: a range read twice gives the same page, the statistics only grow and
// neither side waits for ever on the other.
TEST(ItmDbConcurrency, ViewsReadWhileRowsAreStored)
{
    Program program;
    DescriptionOptions options;
    options.program = program.Path();
    ItmTrace trace(options);
    ASSERT_EQ(trace.schemaResult, 0);
    constexpr int kDeliveries = 100;
    constexpr int kRepeats = 10;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int d = 0; d < kDeliveries; ++d) {
            std::vector<Json::Value> rows;
            for (int r = 0; r < kRepeats; ++r) {
                // Each repeat has its own 10 ms window with its rows at offsets 1 to 7, so time
                // never goes back. CycleRecords needs that, as it stores the difference to the
                // previous row as an unsigned number.
                const double t = (d * kRepeats + r) * 10.0;
                rows.push_back(Row(t + 1, "Character", {{1, d % 3}, {2, "log "}}));
                rows.push_back(Row(t + 2, "PC Sample", {{3, Json::UInt64(d % 2 != 0 ? kMain : kAbc)}}));
                // The addresses run from 0x20000000 to 0x20000010 in steps of 4, so they cover the
                // counter, the symbol without a name and addresses that no symbol starts at.
                rows.push_back(Row(t + 3, "Data_WP Address Offset:", {{3, Json::UInt64(kCounter + 4 * (d % 5))}}));
                rows.push_back(Row(t + 4, "Data_WP Write Value", {{3, d}}));
                // The entry and the exit below use the same number, 15 to 18 depending on the
                // delivery, so every repeat completes exactly one exception.
                rows.push_back(Row(t + 5, "Entry to Exception", {{3, 15 + d % 4}, {2, "Irq"}}));
                rows.push_back(Row(t + 6, "Core is in sleep"));
                rows.push_back(Row(t + 7, "Exit from Exception", {{3, 15 + d % 4}}));
            }
            trace.Deliver(rows);
        }
        // Set after the last delivery has returned, so a round that begins once the flag is seen
        // reads the final totals.
        done = true;
    });
    std::uint32_t lastSamples = 0;
    std::uint32_t lastCompleted = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    // Rounds are counted only once the writer is done. The first of them may have begun before
    // that, but the later ones did not, and the exact totals checked at the end depend on this.
    // The deadline ends the reading even if the writer never finishes.
    while ((!done || rounds < 3) && std::chrono::steady_clock::now() < deadline) {
        // Taken once a round, before the views: rows stored later fall outside the range, so both
        // reads cover the same rows.
        const std::uint32_t rows = static_cast<std::uint32_t>(trace.Db().RowCount());
        for (const ItmTrace::PageView view : {&ItmDB::ReadLoggingPage, &ItmDB::ReadExceptionPage}) {
            const View first = trace.Page(view, 0, static_cast<int>(rows));
            const View second = trace.Page(view, 0, static_cast<int>(rows));
            ASSERT_EQ(first.result, 0);
            ASSERT_EQ(second.result, 0);
            const bool logging = view == &ItmDB::ReadLoggingPage;
            // The logging page is itself the array of rows. The exception page also carries
            // statistics, which may grow between the two reads, so just its "data" is compared.
            EXPECT_EQ(logging ? first.out : first.out["data"], logging ? second.out : second.out["data"]);
        }
        const View variables = trace.Variables(0, static_cast<int>(rows));
        ASSERT_EQ(variables.result, 0) << trace.Db().LastError();

        std::uint32_t samples = 0;
        const View profile = trace.Profile();
        for (const Json::Value& row : profile.out["data"]) {
            // The sum includes the sleep row, so it is the number of all samples so far.
            samples += row["Count"].asUInt();
        }
        EXPECT_GE(samples, lastSamples);
        lastSamples = samples;
        std::uint32_t completed = 0;
        // A limit of 0 asks for no rows; the statistics are answered regardless of the range.
        const View exceptions = trace.Exceptions(0, 0);
        for (const Json::Value& stats : exceptions.out["excstats"]) {
            // Index 2 of a statistics row is the number of completed runs of that exception.
            completed += stats[2].asUInt();
        }
        EXPECT_GE(completed, lastCompleted);
        lastCompleted = completed;
        rounds += done ? 1 : 0;
    }
    // The writer uses the trace and this function's locals by reference, so it has to end before
    // they go out of scope and before the row count is final.
    writer.join();
    EXPECT_EQ(trace.Db().RowCount(), 7u * kRepeats * kDeliveries) << trace.Db().LastError();
    // Each repeat stores one PC sample and one sleep row: 2 * 10 * 100 = 2000.
    EXPECT_EQ(lastSamples, 2u * kRepeats * kDeliveries);
    EXPECT_EQ(lastCompleted, static_cast<std::uint32_t>(kRepeats * kDeliveries));
}

}  // namespace
