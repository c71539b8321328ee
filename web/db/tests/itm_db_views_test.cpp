// ItmDB's page views: software logging, data-watchpoint variables and
// exceptions.
#include <gtest/gtest.h>

#include <cmath>

#include "itm_db_test_support.h"

namespace {

using namespace ItmDbTesting;

// The numbers are columns: these tests put the channel in 1, the text or name in 2 and a numeric
// value in 3.
Json::Value Character(double at, int channel, const std::string& text)
{
    return Row(at, "Character", {{1, channel}, {2, text}});
}

// An entry keeps the time of its first write and grows until another channel writes. Channel 3
// gives "ab", "cd" and 258 as decimal digits, so "abcd258" at 10.0, and the PC sample in between
// does not split it. After channel 4 has written, "y" starts a new entry at 14.0.
TEST(ItmDbLogging, WritesOfOneChannelMergeIntoAnEntry)
{
    ItmTrace trace;
    // Binary values print as their low 32 bits: 4294967296 is 2^32 and gives "0", 4294967295 stays
    // whole, and the two merge into "04294967295".
    trace.Deliver({Character(10, 3, "ab"), Row(10, "PC Sample", {{3, 4096}}), Character(11, 3, "cd"),
                   Row(12, "Binary", {{1, 3}, {3, 258}}), Character(13, 4, "x\r\n"), Character(14, 3, "y"),
                   Row(15, "Binary", {{1, 2}, {3, Json::UInt64(4294967296ull)}}),
                   Row(16, "Binary", {{1, 2}, {3, Json::UInt64(4294967295ull)}})});
    const View view = trace.Logging();
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(Compact(view.out),
              R"([[10.0,3,"abcd258"],[13.0,4,"x\r\n"],[14.0,3,"y"],[15.0,2,"04294967295"]])");
    EXPECT_EQ(view.entries, 4);

    // Each call opens its own first entry, and a range read twice is the
    // same page.
    EXPECT_EQ(Compact(trace.Logging(2, 2).out), R"([[11.0,3,"cd258"]])");
    // The arguments are a start row and a row count over the whole trace, PC sample included: row
    // 2 is the write at 11.0, so the page holds "cd" and 258.
    EXPECT_EQ(Compact(trace.Logging(2, 2).out), R"([[11.0,3,"cd258"]])");
    EXPECT_EQ(Compact(trace.Logging(0, 1).out), R"([[10.0,3,"ab"]])");
    const View none = trace.Logging(8, 0);
    EXPECT_EQ(Compact(none.out), "[]");
    EXPECT_EQ(none.entries, 0);
}

// Length ends an entry even when the channel stays the same: 199 + 1 = 200 still accepts "c", and
// at 201 the "d" has to open the next one.
TEST(ItmDbLogging, AnEntryClosesOncePast200Bytes)
{
    ItmTrace trace;
    trace.Deliver({Character(1, 1, std::string(199, 'a')), Character(2, 1, "b"), Character(3, 1, "c"),
                   Character(4, 1, "d")});
    const View view = trace.Logging();
    ASSERT_EQ(view.out.size(), 2u);
    EXPECT_EQ(view.out[0][2].asString(), std::string(199, 'a') + "bc");  // 200 bytes stay open, 201 close
    EXPECT_EQ(Compact(view.out[1]), R"([4.0,1,"d"])");
}

// Each distinct address adds a Rd and a Wr column in order of first appearance. 4096 comes twice
// but gives one pair, named 1000 in hex without a prefix; an empty symbol name leaves just " Rd"
// and " Wr".
TEST(ItmDbVariables, AddressesAreNamedOnceBySymbolOrHexDigits)
{
    Program program;
    DescriptionOptions options;
    options.program = program.Path();
    ItmTrace trace(options);
    const char* address = "Data_WP Address Offset:";
    trace.Deliver({Row(1, address, {{3, 4096}}), Row(2, address, {{3, 255}}), Row(3, address, {{3, 4096}}),
                   Row(4, address, {{3, Json::UInt64(kCounter)}}), Row(5, address, {{3, Json::UInt64(kUnnamedSymbol)}})});
    EXPECT_EQ(Compact(trace.Variables().out["header"]),
              R"~(["Time(ms)","1000 Rd","1000 Wr","ff Rd","ff Wr","counter Rd","counter Wr"," Rd"," Wr"])~");
}

// Value rows carry no address, so the address row before them places them. With the time in cell
// 0, variable i reads into cell 1 + 2i and writes into 2 + 2i: the 7 follows b (i = 1) and lands
// in cell 3, the 5 follows a (i = 0) and lands in cell 2.
TEST(ItmDbVariables, ValueRowsFillTheCellOfTheVariableLastAddressed)
{
    ItmTrace trace;
    const char* address = "Data_WP Address Offset:";
    trace.Deliver({Row(1, address, {{3, 0xa}}), Row(2, address, {{3, 0xb}}), Row(3, "Data_WP Read Value", {{3, 7}}),
                   Row(4, "Data_WP Write Value", {{3, 9}}), Row(5, "Character", {{1, 1}, {2, "x"}}),
                   Row(6, address, {{3, 0xa}}), Row(7, "Data_WP Write Value", {{3, 5}})});
    View view = trace.Variables();
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(Compact(view.out["header"]), R"~(["Time(ms)","a Rd","a Wr","b Rd","b Wr"])~");
    EXPECT_EQ(Compact(view.out["data"]),
              "[[3.0,null,null,7,null],[4.0,null,null,null,9],[7.0,null,5,null,null]]");
    EXPECT_EQ(view.entries, 3);

    // A page that starts after the address rows: variable 0's cells.
    view = trace.Variables(2, 2);
    EXPECT_EQ(Compact(view.out["data"]), "[[3.0,7,null,null,null],[4.0,null,9,null,null]]");
}

TEST(ItmDbVariables, NoVariablesAndUnknownAddresses)
{
    ItmTrace trace;
    trace.Deliver({Row(1, "Data_WP Write Value", {{3, 9}}), Row(2, "Data_WP Read Value", {{3, 8}}),
                   // Selected as an address row, never registered.
                   Row(3, "Read Data_WP Address Offset:", {{3, 0x40}})});
    View view = trace.Variables(0, 2);
    EXPECT_EQ(Compact(view.out), R"~({"data":[[1.0],[2.0]],"header":["Time(ms)"]})~");
    EXPECT_EQ(view.entries, 2);

    // Kept to show that the failure below is reported by the result alone and leaves the error
    // text as it was.
    const std::string lastError = trace.Db().LastError();
    view = trace.Variables();
    EXPECT_EQ(view.result, -1);
    EXPECT_EQ(view.entries, 0);
    EXPECT_EQ(Compact(view.out["data"]), "[[1.0],[2.0]]");
    EXPECT_EQ(trace.Db().LastError(), lastError);
    // The failed call left the statement ready.
    EXPECT_EQ(trace.Variables(0, 1).result, 0);
}

Json::Value Exception(double at, const char* event, std::uint32_t number, const char* name = "")
{
    return Row(at, std::string(event) + " Exception", {{3, number}, {2, name}});
}

// In an event's pairs the first number is the exception's index in the order of excstats; the
// second is 1 for an entry, 2 for an exit, 3 for a return and 0 for another exception that is
// still active.
TEST(ItmDbExceptions, OneInvocationAndTheRateOfEntries)
{
    ItmTrace trace;
    trace.Deliver({Exception(10, "Entry to", 15, "SysTick"), Exception(12, "Exit from", 15)});
    View view = trace.Exceptions();
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(Compact(view.out["header"]), R"~(["Time(ms)","EventType","EventInfo"])~");
    EXPECT_EQ(Compact(view.out["data"]), "[[10.0,0,[[0,1]]],[12.0,0,[[0,2]]]]");
    EXPECT_EQ(Compact(view.out["timerange"]), "[0.0,12.0]");
    EXPECT_EQ(Compact(view.out["excstats"]), R"([["SysTick",15,1,0,0.0,2.0,2.0,2.0,2.0,2.0,2.0]])");
    EXPECT_EQ(Compact(view.out["exclist"]), R"([{"name":"SysTick","num":15}])");
    EXPECT_EQ(view.entries, 2);

    // Entries at 10 and 20 ms with two invocations give 1000 / (10 / 2) = 200 Hz. The name is left
    // out here because the first entry already supplied it.
    trace.Deliver({Exception(20, "Entry to", 15), Exception(21, "Exit from", 15)});
    view = trace.Exceptions();
    EXPECT_EQ(Compact(view.out["excstats"]), R"([["SysTick",15,2,0,200.0,1.0,2.0,1.5,1.0,2.0,1.5]])");
}

// SysTick lasts 16 - 10 = 6 ms, shown in cells 5 to 7 of its statistics; cells 8 to 10 leave out
// the 2 ms of PendSV, giving 4. Cell 3 counts the one preemption.
TEST(ItmDbExceptions, NestingMarksPreemptionAndListsTheOthersActive)
{
    ItmTrace trace;
    trace.Deliver({Exception(10, "Entry to", 15, "SysTick"), Exception(11, "Entry to", 16, "PendSV"),
                   Exception(13, "Exit from", 16), Exception(13, "Return to", 15), Exception(16, "Exit from", 15)});
    const View view = trace.Exceptions();
    EXPECT_EQ(Compact(view.out["data"]),
              "[[10.0,0,[[0,1]]],[11.0,0,[[1,1],[0,0]]],[13.0,0,[[1,2],[0,0]]],[13.0,0,[[0,3]]],[16.0,0,[[0,2]]]]");
    EXPECT_EQ(Compact(view.out["excstats"]), R"([["SysTick",15,1,1,0.0,6.0,6.0,6.0,4.0,4.0,4.0],)"
                                             R"(["PendSV",16,1,0,0.0,2.0,2.0,2.0,2.0,2.0,2.0]])");

    // The other active exceptions are stored with the row by number, four bytes each with the
    // lowest first: 15 is 0F000000. Rows without any hold NULL.
    EXPECT_EQ(TraceDbTests::Rows(trace.Db().Connection(), "SELECT group_concat(quote(itmcustom), ' ') FROM TraceTable"),
              "NULL X'0F000000' X'0F000000' NULL NULL");
}

// Had SysTick still been on the stack, the entry at 12.0 would also list [0,0].
TEST(ItmDbExceptions, NumberZeroEmptiesTheStackAndWritesNoRow)
{
    ItmTrace trace;
    trace.Deliver({Exception(10, "Entry to", 15, "SysTick"), Exception(11, "Entry to", 0),
                   Exception(12, "Entry to", 16, "PendSV")});
    const View view = trace.Exceptions();
    EXPECT_EQ(Compact(view.out["data"]), "[[10.0,0,[[0,1]]],[12.0,0,[[1,1]]]]");
    EXPECT_EQ(Compact(view.out["timerange"]), "[0.0,12.0]");
    EXPECT_EQ(view.entries, 2);
}

TEST(ItmDbExceptions, StatisticsAreCutNotRounded)
{
    // At 1 GHz: invocations of 0.123456 ms, entries 59.9 ms apart, so the
    // rate is 1000 / (59.9 / 2) = 33.389 Hz.
    DescriptionOptions options;
    options.clockHz = 1e9;
    ItmTrace trace(options);
    trace.Deliver({Exception(1, "Entry to", 15, "SysTick"), Exception(1.123456, "Exit from", 15),
                   Exception(60.9, "Entry to", 15), Exception(61.023456, "Exit from", 15)});
    const Json::Value stats = trace.Exceptions().out["excstats"][0];
    // Rounding would give 33.4 here and 0.1235 for the averages below.
    EXPECT_DOUBLE_EQ(stats[4].asDouble(), 33.3);
    EXPECT_DOUBLE_EQ(stats[7].asDouble(), 0.1234);
    EXPECT_DOUBLE_EQ(stats[10].asDouble(), 0.1234);
}

TEST(ItmDbExceptions, PagesWithoutEventsAndUnfinishedExceptions)
{
    ItmTrace trace;
    trace.Deliver({Exception(10, "Entry to", 15, "SysTick"), Character(11, 1, "x"),
                   // Selected by the page, never seen by the hook: index 0.
                   Row(12, "Entry to Exception ", {{3, 99}})});
    View view = trace.Exceptions(1, 1);
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(Compact(view.out["data"]), "[]");
    EXPECT_EQ(Compact(view.out["timerange"]), "[0.0,0.0]");
    EXPECT_EQ(Compact(view.out["exclist"]), R"([{"name":"SysTick","num":15}])");
    const Json::Value stats = view.out["excstats"][0];
    // Must come before the indexing: JsonCpp reads a missing element as null, which converts to 0
    // and would satisfy the next two checks.
    ASSERT_EQ(stats.size(), 11u);
    EXPECT_EQ(stats[2].asUInt(), 0u);
    EXPECT_EQ(stats[7].asDouble(), 0.0);
    // An invocation counts once it has exited, so no duration has yet lowered the two minimums
    // from infinity, which JsonCpp writes as 1e+9999.
    EXPECT_TRUE(std::isinf(stats[5].asDouble()) && stats[5].asDouble() > 0);
    EXPECT_TRUE(std::isinf(stats[8].asDouble()) && stats[8].asDouble() > 0);
    EXPECT_NE(Compact(stats).find("1e+9999"), std::string::npos) << Compact(stats);

    view = trace.Exceptions(2, 1);
    EXPECT_EQ(Compact(view.out["data"]), "[[12.0,0,[[0,1]]]]");
}

}  // namespace
