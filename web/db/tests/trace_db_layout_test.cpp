// The table laid out from a column description: column names and types, the
// page selection, the parameters of a row and the rows of a batch (under the
// budget and under a lowered connection limit), the filter texts, and a
// second description equal or different.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sql_parameters.h"
#include "trace_db_test_support.h"
#include "web_operation.h"

namespace {

using namespace TraceDbTests;

// The text of the connection's prepared statement that begins with `head`.
std::string StatementText(sqlite3* db, const std::string& head)
{
    // A null statement asks SQLite for the first one of the connection, and each one then leads to
    // the next until null.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db, statement)) {
        const std::string text = sqlite3_sql(statement);
        if (text.rfind(head, 0) == 0) {
            return text;
        }
    }
    return "";
}

std::vector<Json::Value> ManyColumns(int count)
{
    std::vector<Json::Value> columns;
    for (int c = 0; c < count; ++c) {
        // Distinct names, col0 upwards, give each column its own entry in the column map.
        columns.push_back(Column("col" + std::to_string(c), 0, kNone));
    }
    return columns;
}

struct LayoutCase {
    const char* name;
    std::vector<Json::Value> columns;
    int variableLimit;  // 0: the connection's own
    std::map<std::string, std::string> columnMap;
    std::vector<std::string> tableColumns;  // empty: not checked
    std::vector<std::string> columnTypes;
    std::vector<std::string> selectColumns;
    std::uint32_t columnCount;
    // One for each stored column, plus sizes, plus fcnNameCount where a function column is
    // present; the row number takes none.
    std::uint32_t parametersPerRow;
    std::uint32_t rowsPerBatch;
    const char* lastMark;  // the batch statement's end
    const char* filterHead;
};

TEST(TraceDbLayout, LaysOutTheTableFromTheColumnDescription)
{
    const std::vector<Json::Value> fields = {Field("Cycles", 4), Field("Address", 4)};
    // The first case has four columns but stores three, as Row is the table's rowid; with sizes
    // and fcnNameCount that makes 5 parameters, and 199 rows end at ?995. c000 is kept for Row
    // even where there is none, so the second case starts at c001. Of two columns of one name both
    // are stored, but the map gives the first. 1000 columns need 1001 parameters for a single row,
    // more than the other batches reach, and still get a batch of one row. Under the limit of 100,
    // 19 rows use 95.
    const std::vector<LayoutCase> cases = {
        {"the worked example",
         {Column("Row", -1, kRowNumber, 2, 2), Column("Time", 0, kTimeMs, 2), Column("Address", 1, kNone, 0, 1),
          Column("Function", 1, kFunctionName, 1)},
         0,
         {{"Row", "c000"}, {"Time", "c001"}, {"Address", "c002"}, {"Function", "c003"}},
         {"c001", "c002", "c003", "sizes", "fcnNameCount"},
         {"", "INTEGER", "TEXT", "BLOB", "INTEGER"},
         {"rowid", "c001", "c002", "c003", "sizes", "fcnNameCount"},
         4,
         5,
         199,
         "?995)",
         "CREATE TABLE IF NOT EXISTS FilterTempTable ( c000 INTEGER,  c001 , c002 INTEGER"},
        {"no row number; a function number",
         {Column("Address", 1, kNone, 0, 1), Column("Index", 1, kFunctionInfoIndex)},
         0,
         {{"Address", "c001"}, {"Index", "c002"}},
         {"c001", "c002", "sizes", "fcnNameCount"},
         {"INTEGER", "INTEGER", "BLOB", "INTEGER"},
         {"c001", "c002", "sizes", "fcnNameCount"},
         2,
         4,
         249,
         "?996)",
         "CREATE TABLE IF NOT EXISTS FilterTempTable (  c001 INTEGER"},
        {"file and line columns add no function count",
         {Column("File", 1, kFileName, 1), Column("Line", 1, kLineNumber)},
         0,
         {{"File", "c001"}, {"Line", "c002"}},
         {"c001", "c002", "sizes"},
         {"TEXT", "INTEGER", "BLOB"},
         {"c001", "c002", "sizes"},
         2,
         3,
         332,
         "?996)",
         nullptr},
        {"two columns of one name",
         {Column("A", 0, kNone), Column("A", 1, kNone, 1)},
         0,
         {{"A", "c001"}},
         {"c001", "c002", "sizes"},
         {"INTEGER", "TEXT", "BLOB"},
         {"c001", "c002", "sizes"},
         2,
         3,
         332,
         nullptr,
         nullptr},
        {"1000 columns, one row a batch", ManyColumns(1000), 0, {{"col999", "c1000"}}, {}, {}, {}, 1000, 1001, 1,
         "?1001)", nullptr},
        {"a connection limit of 100",
         {Column("Row", -1, kRowNumber), Column("Time", 0, kTimeMs, 2), Column("Address", 1, kNone, 0, 1),
          Column("Function", 1, kFunctionName, 1)},
         100,
         {},
         {},
         {},
         {},
         4,
         5,
         19,
         "?095)",
         nullptr},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebDbTesting::TraceFixture fixture(Description(fields, c.columns));
        OpenTraceDB db;
        if (c.variableLimit != 0) {
            // The limit has to be lowered before CreateSchema, which works out the batch size from
            // it.
            sqlite3_limit(db.Connection(), SQLITE_LIMIT_VARIABLE_NUMBER, c.variableLimit);
        }
        ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
        EXPECT_TRUE(db.SchemaCreated());
        for (const auto& [display, table] : c.columnMap) {
            // at() throws on a missing name, so a column lost from the map fails the test.
            EXPECT_EQ(db.ColumnMap().at(display), table) << display;
        }
        // A case that gives no table columns checks just the names it lists, which spares the
        // 1000-column case its long lists.
        if (!c.tableColumns.empty()) {
            EXPECT_EQ(db.ColumnMap().size(), c.columnMap.size());
            EXPECT_EQ(db.TableColumns(), c.tableColumns);
            EXPECT_EQ(db.ColumnTypes(), c.columnTypes);
            EXPECT_EQ(db.SelectColumns(), c.selectColumns);
        }
        EXPECT_EQ(db.ColumnCount(), c.columnCount);
        EXPECT_EQ(db.ParametersPerRow(), c.parametersPerRow);
        EXPECT_EQ(db.RowsPerBatch(), c.rowsPerBatch);
        if (c.lastMark != nullptr) {
            const std::string batch = StatementText(db.Connection(), "INSERT INTO TraceTable (");
            // StatementText gives an empty text when nothing matches; without this stop the
            // subtraction below would wrap around and substr would throw.
            ASSERT_GE(batch.size(), std::strlen(c.lastMark));
            EXPECT_EQ(batch.substr(batch.size() - std::strlen(c.lastMark)), c.lastMark);
        }
        if (c.filterHead != nullptr) {
            EXPECT_EQ(db.createFilterTempSql.rfind(c.filterHead, 0), 0u) << db.createFilterTempSql;
        }
    }
}

TEST(TraceDbLayout, KeepsTheStatementTextsTheFilterUses)
{
    WebDbTesting::TraceFixture fixture(Description(
        {Field("Address", 4)}, {Column("Row", -1, kRowNumber), Column("Address", 0, kNone, 0, 1)}));
    OpenTraceDB db;
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    // The text stops after VALUES, since the groups of parameters are added for the number of rows
    // wanted. The blanks are part of the comparison.
    EXPECT_EQ(db.insertSql, "INSERT INTO TraceTable ( c001, sizes) VALUES ");
    // Row becomes a stored column c000 in the filter tables, because a copied row gets a new rowid
    // there and its TraceTable number would be lost; TraceTable itself reads rowid.
    EXPECT_EQ(db.createFilterTempSql, "CREATE TABLE IF NOT EXISTS FilterTempTable ( c000 INTEGER,  c001 INTEGER, sizes BLOB)");
    EXPECT_EQ(db.insertFilterSql, "INSERT INTO FilterTempTable (c000,  c001, sizes) ");
    // Paging goes by rowid, with ?002 the last row already passed and ?001 the number of rows.
    EXPECT_EQ(db.pageFilterSql, "SELECT  c000, c001, sizes FROM FilterTable WHERE rowid > ?002 LIMIT ?001");
    EXPECT_EQ(db.allFilterSql, "SELECT  c000, c001, sizes FROM FilterTable");
    EXPECT_EQ(StatementText(db.Connection(), "SELECT  rowid, c001, sizes FROM TraceTable WHERE"),
              "SELECT  rowid, c001, sizes FROM TraceTable WHERE rowid > ?002 LIMIT ?001");
    // This head also begins the paging statement above, so the answer depends on the order in
    // which the connection lists its statements.
    EXPECT_EQ(StatementText(db.Connection(), "SELECT  rowid, c001, sizes FROM TraceTable"),
              "SELECT  rowid, c001, sizes FROM TraceTable");
}

TEST(TraceDbLayout, ASecondDescriptionIsTakenWhenEqualAndRefusedWhenDifferent)
{
    const std::vector<Json::Value> fields = {Field("Address", 4)};
    WebDbTesting::TraceFixture fixture(Description(fields, {Column("Address", 0, kNone)}));
    OpenTraceDB db;
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    // The engine replaces the description it handed over; the copy stays.
    fixture.SetColumns(Parse(R"([{"name": "Address", "source": 0, "datatype": 0, "format": 0, "transform": 8}])"));
    // The same contents in a new JSON value count as equal, and the call succeeds without touching
    // the table or the error.
    EXPECT_EQ(db.CreateSchema(fixture.Operation()), 0);
    EXPECT_EQ(db.TableColumns(), (std::vector<std::string>{"c001", "sizes"}));
    EXPECT_EQ(db.LastError(), "");

    // One number differs, the format, and that is enough for a refusal. The columns of the first
    // description stay in force.
    fixture.SetColumns(Parse(R"([{"name": "Address", "source": 0, "datatype": 0, "format": 1, "transform": 8}])"));
    EXPECT_EQ(db.CreateSchema(fixture.Operation()), -1);
    EXPECT_EQ(db.LastError(), "Trace table already set up with other columns");
    EXPECT_EQ(db.TableColumns(), (std::vector<std::string>{"c001", "sizes"}));
}

TEST(TraceDbLayout, TheFactoryGivesATraceDatabaseForEveryParameter)
{
    // traceType may be in either case, of the wrong type or missing, and the parameters need not
    // be an object: each still gives a database.
    for (const char* params : {R"({"traceType": "Itm"})", R"({"traceType": "itm"})", R"({})", R"([1])", R"(7)",
                               R"({"traceType": 3})"}) {
        SCOPED_TRACE(params);
        const std::unique_ptr<TraceDB> db = CreateTraceDB(Parse(params));
        ASSERT_NE(db, nullptr);
        // The connection is open from the start, before any CreateSchema.
        EXPECT_NE(db->Connection(), nullptr);
    }
}

}  // namespace
