// The value each transform stores and the row's "sizes" bytes: fields absent
// and present, texts in and out of the pool, number widths, function, file,
// folder and line of an address with and without a program, the running
// time, the function-change count, trace-status gaps and a layout of more
// than 32 fields.
#include <string>
#include <vector>

#include "trace_app.h"
#include "trace_db_test_support.h"
#include "web_operation.h"

namespace {

using namespace TraceDbTests;

// The layout of most cases.
const std::vector<Json::Value>& Fields()
{
    // The position in this list is both the "source" of a column and the key in a record, so a
    // field added in the middle changes the meaning of the cases below. B3 and B6 have widths that
    // are not those of a plain integer type.
    static const std::vector<Json::Value> fields = {
        Field("Addr", 4),         Field("Text", 6, true), Field("B1", 1),     Field("B2", 2),     Field("B8", 8),
        Field("B3", 3),           Field("B6", 6),         Field("Trace Status", 6, true), Field("Cycles", 4)};
    return fields;
}

std::vector<Json::Value> FortyFields()
{
    // Forty fields put f35 beyond the first 32 presence bits, while f3 stays within them. The case
    // that uses this layout fills one of the two in each row, so a mix-up between their bits would
    // show.
    std::vector<Json::Value> fields;
    for (int f = 0; f < 40; ++f) {
        fields.push_back(Field("f" + std::to_string(f), 1));
    }
    return fields;
}

// One case is a layout, its columns, one delivery and the table expected from it. In `rows` the
// stored columns are joined by "|", then come the sizes with two digits per described column, and
// last the change count where the columns look up a function.
struct ValueCase {
    const char* name;
    std::vector<Json::Value> fields;
    std::vector<Json::Value> columns;
    Json::Value clockHz;  // null: no trace application
    bool program;
    const char* records;
    const char* rows;  // the table columns, "sizes" in hexadecimal
    // The gap count expected in the operation after the delivery. A status that stands in two
    // columns counts twice.
    int gaps;
};

// Each case runs the same path: description to fixture, schema, packed records, one delivery, then
// the table read back as text. Comparing the whole table also catches a value that lands in the
// wrong column.
TEST(TraceDbValues, StoresEachTransformsValueAndTheSizesBytes)
{
    const Program program;
    // Four look-ups share one address, so a row shows whether name, file, folder and number agree
    // on the same function.
    const std::vector<Json::Value> functionColumns = {
        Column("Name", 0, kFunctionName, 1), Column("File", 0, kFileName, 1), Column("Folder", 0, kDirectoryName, 1),
        Column("Index", 0, kFunctionInfoIndex)};
    const std::vector<ValueCase> cases = {
        {"absent field and no source field", Fields(), {Column("A", 0, kNone), Column("B", -1, kNone)}, {}, false,
         R"([{}, {"0": 5}])", "NULL|NULL|0000\n5|NULL|0400", 0},
        {"texts in and out of the pool",
         Fields(),
         {Column("Text", 1, kNone, 1)},
         {},
         false,
         R"([{"1": "hello"}, {"1": {"offset": 1, "length": 3}}, {"1": {"offset": 0, "length": 6}}, {"1": ""}])",
         "hello|00\nell|00\nNULL|00\nNULL|00",
         0},
        {"number widths",
         Fields(),
         {Column("B1", 2, kNone), Column("B2", 3, kNone), Column("B8", 4, kNone), Column("B3", 5, kNone),
          Column("B6", 6, kNone)},
         {},
         false,
         R"([{"2": 255, "3": 65535, "4": 18446744073709551615, "5": 7, "6": 9}])",
         "255|65535|-1|NULL|NULL|0102080000",
         0},
        {"lines hit and missed, a hex column of a derived value",
         Fields(),
         {Column("Line", 0, kLineNumber, 0, 1)},
         {},
         true,
         R"([{"0": 4098}, {"0": 4100}, {"0": 4170}, {"0": 9999}])",
         "10|00\n11|00\n20|00\nNULL|00",
         0},
        {"functions same, new and none, and the change count",
         Fields(),
         functionColumns,
         {},
         true,
         R"([{"0": 4096}, {"0": 4100}, {"0": 4160}, {"0": 99999}, {"0": 4170}, {}, {"0": 4112}])",
         "main|main.c|/src/app|1|00000000|1\n"
         "main|main.c|/src/app|1|00000000|1\n"
         "helper|util.c|/src/app|2|00000000|2\n"
         "n/a|n/a|n/a|0|00000000|3\n"
         "helper|util.c|/src/app|2|00000000|3\n"
         "NULL|NULL|NULL|NULL|00000000|4\n"
         "n/a|n/a|n/a|0|00000000|5",
         0},
        {"no program: names NULL and the count unchanged while the field is present",
         Fields(),
         {Column("Name", 0, kFunctionName, 1)},
         {},
         false,
         R"([{"0": 4096}, {"0": 4160}, {}, {"0": 4096}])",
         "NULL|00|0\nNULL|00|0\nNULL|00|1\nNULL|00|1",
         0},
        {"no program: a function number alone changes every row",
         Fields(),
         {Column("Index", 0, kFunctionInfoIndex)},
         {},
         false,
         R"([{"0": 4096}, {"0": 4096}])",
         "NULL|00|1\nNULL|00|2",
         0},
        {"running time at 100 MHz", Fields(), {Column("Time", 8, kTimeMs, 2)}, Json::Value(100e6), false,
         R"([{"8": 100000}, {"8": 50000}, {}, {"8": 0}])", "1.0|00\n1.5|00\nNULL|00\n1.5|00", 0},
        {"running time at clock 0", Fields(), {Column("Time", 8, kTimeMs, 2)}, Json::Value(0), false,
         R"([{"8": 100000}, {"8": 5}])", "0.0|00\n0.0|00", 0},
        {"running time without a trace application", Fields(), {Column("Time", 8, kTimeMs, 2)}, {}, false,
         R"([{"8": 100000}])", "0.0|00", 0},
        {"a 6-byte field is read as 48 bits", Fields(), {Column("Time", 6, kTimeMs, 2)}, Json::Value(1000), false,
         R"([{"6": 1099511627776}])", "1099511627776.0|00", 0},
        {"disassembly stores nothing", Fields(), {Column("Code", 0, kDisassemble, 1)}, {}, true,
         R"([{"0": 4096}])", "NULL|00", 0},
        {"trace-status gaps, per column and row",
         Fields(),
         {Column("Status", 7, kNone, 1), Column("Again", 7, kNone, 1)},
         {},
         false,
         R"([{"7": "Trace Overflow"}, {"7": "BAD PACKET"}, {"7": "gap"}, {"7": "ok"}, {}])",
         "Trace Overflow|Trace Overflow|0000\nBAD PACKET|BAD PACKET|0000\ngap|gap|0000\nok|ok|0000\nNULL|NULL|0000",
         6},
        {"presence of fields past 32", FortyFields(), {Column("f3", 3, kNone), Column("f35", 35, kNone)}, {}, false,
         R"([{"35": 7}, {"3": 1}])", "NULL|7|0001\n1|NULL|0100", 0},
    };
    // The fixture and the database are made anew for each case, because the running time, the
    // change count and the gap count carry over from row to row and would leak into the next case.
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebDbTesting::TraceFixture fixture(
            Description(c.fields, c.columns, c.clockHz, c.program ? Json::Value(program.Path()) : Json::Value()));
        TraceDB db;
        ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
        // The delivery owns the buffers whose pointers go into the call below, so it must be a
        // named object that outlives the call.
        WebDbTesting::Delivery delivery = fixture.Pack(Parse(c.records));
        EXPECT_EQ(db.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                                      delivery.pool),
                  0);
        EXPECT_EQ(db.LastError(), "");
        // In the case of seven function rows the count goes 1, 1, 2, 3, 3, 4, 5: an address in no
        // function raises it, but the return to helper right after that does not.
        EXPECT_EQ(StoredRows(db), c.rows);
        EXPECT_EQ(fixture.Operation().gapCount.load(), static_cast<std::uint32_t>(c.gaps));
    }
}

// The first delivery fixes the clock, and the test changes it before the second. With 1000 cycles
// in each, the times 1000.0 and 2000.0 show that both were reckoned at 1000 Hz; at 1 Hz the second
// would have added 1000000 ms.
TEST(TraceDbValues, TheClockIsReadOnceAtTheFirstDeliveryAfterTheSchema)
{
    WebDbTesting::TraceFixture fixture(Description(Fields(), {Column("Time", 8, kTimeMs, 2)}, Json::Value(1000)));
    TraceDB db;
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    WebDbTesting::Delivery first = fixture.Pack(Parse(R"([{"8": 1000}])"));
    db.OnDecodedRecords(first.count, first.records.data(), first.valid.data(), nullptr, first.pool);
    // A later clock of the trace application is not taken.
    CTraceApp::GetInstance(fixture.Operation().traceIndex)->m_clockFrequency = 1;
    // The same packed buffers are delivered again, so the two rows differ solely by what the
    // database carries from one delivery to the next.
    db.OnDecodedRecords(first.count, first.records.data(), first.valid.data(), nullptr, first.pool);
    EXPECT_EQ(StoredRows(db), "1000.0|00\n2000.0|00");
}

}  // namespace
