// Filters and searches over the twelve rows of trace_db_rows.h: one table of
// conditions and the TraceTable rows each keeps, the same conditions written
// by hand in tests/data/filter_cases.sql and run by the sqlite3 program on
// the saved table, the conditions refused, and the searches.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sql_literal.h"
#include "trace_db.h"
#include "trace_db_rows.h"
#include "trace_db_test_support.h"
#include "web_db_testing/sqlite_program.h"

namespace {

using TraceDbTests::Parse;
using TraceDbTests::Rows;
using TraceDbTests::TraceRows;
using Numbers = std::vector<std::uint64_t>;

// A term of the condition language.
std::string Term(const std::string& column, const std::string& op, const std::string& valueJson)
{
    // The value goes in unquoted, so the caller passes JSON text: 4096 stays a number, while an
    // SQL text literal needs both kinds of quotes, as in "'main'", where the double ones belong to
    // JSON and the single ones to SQL.
    return R"({"term": {"column": ")" + column + R"(", "operator": ")" + op + R"(", "value": )" + valueJson + "}}";
}

// The TraceTable row numbers (the Row column) of the view in force.
Numbers RowNumbersInView(TraceDB& database)
{
    Json::Value page;
    unsigned rowsRead = 0;
    EXPECT_EQ(database.ReadPage(page, 0, 100, rowsRead), 0) << database.LastError();
    Numbers rows;
    for (const Json::Value& row : page) {
        // Element 0 is the Row column. Under a filter it is read from the stored c000, so it still
        // gives the TraceTable row number and not the position in the filter table.
        rows.push_back(row[0].asUInt64());
    }
    EXPECT_EQ(rowsRead, rows.size());
    return rows;
}

// The value SQLite itself gives the literal, beside the one bound from our
// parse, each as typeof and quote.
std::string AsSQLiteReadsIt(sqlite3* db, const std::string& sql, const WebDb::SqlLiteral* bound)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return std::string("prepare failed: ") + sqlite3_errmsg(db);
    }
    if (bound != nullptr) {
        // typeof and quote each have a parameter of their own, so the value is bound to both; with
        // a null bound the literal is already spelled in the SQL.
        WebDb::Bind(statement, 1, *bound);
        WebDb::Bind(statement, 2, *bound);
    }
    std::string text = "no row";
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // Neither function returns NULL, even for a NULL argument (quote gives the word NULL as
        // text), so both pointers can be read. The texts are copied here because finalizing the
        // statement releases them.
        text = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + " " +
               reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    return text;
}

TEST(TraceDbFilter, LiteralsAreTheValuesSQLiteReadsThemAs)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The integers sit at the edges of 64 bits: 9223372036854775807 stays an integer and one more
    // becomes a real. Hexadecimal is read as a bit pattern instead, so 0xFFFFFFFFFFFFFFFF is -1
    // and -0x8000000000000001 negates -9223372036854775807 to the largest integer. 1e999 overflows
    // to infinity.
    const char* const accepted[] = {
        "0", "42", "+42", "-42", " \t 7 \n", "9223372036854775807", "-9223372036854775808",
        "9223372036854775808", "-9223372036854775809", "123456789012345678901234567890", "0x0", "0x1A",
        "0X1a", "-0x10", "+0x10", "0xFFFFFFFFFFFFFFFF", "0x8000000000000000", "-0x8000000000000001",
        "1.5", "-1.5", "1.", ".5", "1e3", "1E-3", "-2.5e+2", "1e999", "'text'", "''", "'it''s'",
        "'with \"double\" quotes'", "NULL", "null", "NuLl",
    };
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        const std::optional<WebDb::SqlLiteral> literal = WebDb::ParseSqlLiteral(text);
        ASSERT_TRUE(literal.has_value());
        EXPECT_EQ(AsSQLiteReadsIt(db, "SELECT typeof(?1), quote(?2)", &*literal),
                  AsSQLiteReadsIt(db, std::string("SELECT typeof(") + text + "), quote(" + text + ")", nullptr));
    }
    // Several of these are good SQL, such as 1+1, abs(1), TRUE and X'00', and are refused since
    // only a single number, quoted text or NULL counts. 0x10000000000000000 needs a 65th bit, and
    // -0x8000000000000000 has no 64-bit result, as the negated smallest integer does not fit.
    const char* const refused[] = {
        "", " ", "0x", "0x10000000000000000", "-0x8000000000000000", "0xG", "1e", "1e+", ".", "-", "+-1", "- 1", "1 2", "'a", "'a'b'",
        "'a' 'b'", "X'00'", "x'00'", "TRUE", "false", "NULLS", "1+1", "abs(1)", "(1)", "rowid", "c001", "1) OR (1=1",
        "'a' OR 1=1", "1;", "1--", "\"text\"",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(WebDb::ParseSqlLiteral(text).has_value()) << text;
    }
    sqlite3_close(db);
}

struct FilterCase {
    const char* name;  // its hand-written WHERE clause in filter_cases.sql
    std::string condition;
    Numbers rows;
};

// Both the filter test and the command-line test walk this one list, so a case added here also
// needs a clause of the same name in filter_cases.sql.
const std::vector<FilterCase>& FilterCases()
{
    // Row 7 is kept neither by >= 4096 nor by < 4096, as a NULL address passes no ordering, yet !=
    // keeps it because that operator becomes "is not". Row 6 is likewise absent from both glob and
    // not glob. In the nested case the glob gives 2, 4, 9 and 11 and main adds 5 and 10. A term
    // wins over an "and" beside it, so the 8192 there has no effect, and an empty "and" gives way
    // to the "or".
    static const std::vector<FilterCase> cases = {
        {"address_is", Term("Address", "==", "4096"), {2}},
        {"address_is_not", Term("Address", "!=", "4096"), {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"address_above", Term("Address", ">", "8192"), {6, 9, 10, 12}},
        {"address_from", Term("Address", ">=", "4096"), {2, 3, 4, 5, 6, 9, 10, 11, 12}},
        {"address_below", Term("Address", "<", "4096"), {1, 8}},
        {"address_up_to", Term("Address", "<=", "4096"), {1, 2, 8}},
        {"function_glob", Term("Function", "glob", R"("'*init*'")"), {2, 4, 9, 11}},
        {"function_not_glob", Term("Function", "not glob", R"("'*init*'")"), {1, 3, 5, 7, 8, 10, 12}},
        {"note_is_null", Term("Note", "==", R"("NULL")"), {2, 6, 8, 10}},
        {"note_is_not_null", Term("Note", "!=", R"(" null ")"), {1, 3, 4, 5, 7, 9, 11, 12}},
        {"address_hex", Term("Address", "==", R"("0x1000")"), {2}},
        {"address_hex_negative", Term("Address", ">", R"("-0x1")"), {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}},
        {"time_real", Term("Time", ">", R"("13.5")"), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"time_json_real", Term("Time", "<=", "12.75"), {1}},
        {"time_exponent", Term("Time", "<", R"("1.4e1")"), {1, 2}},
        {"value_bit_63", Term("Value", "==", R"("0x8000000000000001")"), {1}},
        {"value_negative", Term("Value", "==", R"("-9223372036854775807")"), {1}},
        {"note_quoted", Term("Note", "==", R"("'''quoted'''")"), {9}},
        {"status_text", Term("Trace Status", "==", R"("'Trace Overflow'")"), {3}},
        {"nested", R"({"and": [)" + Term("Address", ">=", "4096") + R"(, {"or": [)" +
                       Term("Function", "glob", R"("'*init*'")") + ", " + Term("Function", "==", R"("'main'")") +
                       "]}]}",
         {2, 4, 5, 9, 10, 11}},
        {"term_beside_and", R"({"term": {"column": "Address", "operator": "==", "value": 4096}, "and": [)" +
                                Term("Address", "==", "8192") + "]}",
         {2}},
        {"empty_and_then_or", R"({"and": [], "or": [)" + Term("Byte", "==", "0") + ", " + Term("Word", "==", "1") + "]}",
         {3, 4}},
        {"row_number", Term("Row", "<=", "3"), {1, 2, 3}},
        {"no_match", Term("Address", "==", "1"), {}},
    };
    return cases;
}

TEST(TraceDbFilter, EachConditionKeepsItsRows)
{
    // One table serves all cases, which is why each case ends by clearing its filter; left in
    // force, it would narrow the next one.
    TraceRows rows;
    TraceDB& database = rows.Database();
    for (const FilterCase& filterCase : FilterCases()) {
        SCOPED_TRACE(filterCase.name);
        std::int64_t lastRow = -1;
        ASSERT_EQ(database.Filter(Parse(filterCase.condition), lastRow), 0) << database.LastError();
        EXPECT_EQ(lastRow, static_cast<std::int64_t>(filterCase.rows.size()));
        EXPECT_TRUE(database.FilterActive());
        EXPECT_EQ(RowNumbersInView(database), filterCase.rows);
        std::uint64_t highest = 0;
        EXPECT_EQ(database.ClearFilter(highest), 0);
        EXPECT_EQ(highest, 12u);
        EXPECT_FALSE(database.FilterActive());
    }
}

TEST(TraceDbFilter, FiltersNarrowOneAnother)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    std::int64_t lastRow = 0;
    ASSERT_EQ(database.Filter(Parse(Term("Address", ">=", "4096")), lastRow), 0);
    EXPECT_EQ(lastRow, 9);
    ASSERT_EQ(database.Filter(Parse(Term("Address", "<", "8192")), lastRow), 0);
    // Address < 8192 alone would also keep rows 1 and 8; four rows instead of six show that the
    // second condition ran over the rows the first had kept.
    EXPECT_EQ(lastRow, 4);
    EXPECT_EQ(RowNumbersInView(database), (Numbers{2, 3, 4, 11}));
    // The row-number column still compares the TraceTable row numbers.
    ASSERT_EQ(database.Filter(Parse(Term("Row", ">", "2")), lastRow), 0);
    // The view holds rows 2, 3, 4 and 11 at positions 1 to 4. Comparing positions would keep 4 and
    // 11; comparing row numbers keeps 3 as well.
    EXPECT_EQ(RowNumbersInView(database), (Numbers{3, 4, 11}));
    // A filter that keeps nothing: an empty view.
    ASSERT_EQ(database.Filter(Parse(Term("Address", "==", "1")), lastRow), 0);
    EXPECT_EQ(lastRow, 0);
    EXPECT_EQ(RowNumbersInView(database), Numbers{});

    std::uint64_t highest = 0;
    EXPECT_EQ(database.ClearFilter(highest), 0);
    EXPECT_EQ(highest, 12u);
    EXPECT_EQ(RowNumbersInView(database).size(), 12u);
    // Cleared twice: only the highest row number.
    EXPECT_EQ(database.ClearFilter(highest), 0);
    EXPECT_EQ(highest, 12u);
}

TEST(TraceDbFilter, ConditionsThatAreNotUsableChangeNothing)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    std::int64_t lastRow = 0;
    ASSERT_EQ(database.Filter(Parse(Term("Address", ">=", "4096")), lastRow), 0);
    // Fails on purpose to leave a known error text. A refused condition must neither clear nor
    // replace it.
    database.Exec("SELECT no_such_column FROM TraceTable");
    const std::string error = database.LastError();
    const std::string before = Rows(database.Connection(), "SELECT c000 FROM FilterTable");

    // One unusable part refuses the whole condition, so the good Address term beside {"nor": []}
    // does not help. An SQL NULL has to come as the string "NULL"; the JSON null is refused. The
    // raw string with the delimiter j is needed because abs(1) followed by a quote holds the )"
    // that would end a plain one.
    const std::vector<std::string> refused = {
        Term("Nowhere", "==", "1"),
        Term("Address", "=", "1"),
        Term("Address", "like", "1"),
        R"({"term": {"column": "Address", "operator": "=="}})",
        R"({"term": {"operator": "==", "value": 1}})",
        R"({"term": "Address == 1"})",
        R"({"and": []})",
        R"({"or": {}})",
        R"({"and": 5, "or": []})",
        R"({"and": [)" + Term("Address", "==", "1") + R"(, {"nor": []}]})",
        R"({})",
        R"([1])",
        R"("Address == 1")",
        // Values that are not one literal.
        Term("Address", "==", R"("1) OR (1=1")"),
        Term("Function", "==", R"("'a' OR 1=1")"),
        Term("Address", "==", R"j("abs(1)")j"),
        Term("Address", "==", R"("rowid")"),
        Term("Address", "==", R"("c001")"),
        Term("Address", "==", R"("1 2")"),
        Term("Address", "==", R"("X'00'")"),
        Term("Address", "==", R"("TRUE")"),
        Term("Address", "==", R"("'''")"),
        Term("Address", "==", R"("")"),
        Term("Address", "==", "true"),
        Term("Address", "==", "null"),
        // Members of the wrong JSON type.
        Term("Address", "==", "[1]"),
        Term("Address", "==", "{}"),
        R"({"term": {"column": ["Address"], "operator": "==", "value": 1}})",
        R"({"term": {"column": "Address", "operator": {}, "value": 1}})",
    };
    for (const std::string& condition : refused) {
        SCOPED_TRACE(condition);
        lastRow = 77;
        EXPECT_EQ(database.Filter(Parse(condition), lastRow), -1);
        EXPECT_EQ(lastRow, 77);
        std::int64_t found = 77;
        Json::Value criteria = Parse(condition);
        // Find also wants a direction, so one is added to leave the condition as the only reason
        // to refuse. JsonCpp takes a member name only on an object or a null value, so the array
        // and the string go in as they are.
        if (criteria.isObject()) {
            criteria["direction"] = "forward";
        }
        EXPECT_EQ(database.Find(criteria, found), -1);
        EXPECT_EQ(found, 77);
        EXPECT_TRUE(database.FilterActive());
        EXPECT_EQ(database.LastError(), error);
        EXPECT_EQ(Rows(database.Connection(), "SELECT c000 FROM FilterTable"), before);
    }
}

TEST(TraceDbFilter, ExpressionCarriesItsValuesInTermOrder)
{
    TraceRows rows;
    FilterExpression expression;
    // The last argument is the number of the first parameter: with 2, the three values take ?002
    // to ?004 and ?001 stays free for the caller.
    ASSERT_EQ(BuildFilterExpression(rows.Database(),
                                    Parse(R"({"or": [)" + Term("Row", "<", "3") + ", " +
                                          Term("Function", "glob", R"("'*init*'")") + ", " +
                                          Term("Note", "==", R"("NULL")") + "]}"),
                                    expression, 2),
              0);
    // Row turns into rowid while no filter is in force. Equality is written as "is" so that a NULL
    // value matches NULL cells, which = never does.
    EXPECT_EQ(expression.sql, "((rowid < ?002) OR (c007 glob ?003) OR (c009 is ?004))");
    ASSERT_EQ(expression.values.size(), 3u);
    EXPECT_EQ(expression.values[0], *WebDb::ParseSqlLiteral("3"));
    EXPECT_EQ(expression.values[1], *WebDb::ParseSqlLiteral("'*init*'"));
    EXPECT_EQ(expression.values[2], WebDb::SqlLiteral{});

    // Under a filter the row-number column is the stored "c000".
    std::int64_t lastRow = 0;
    ASSERT_EQ(rows.Database().Filter(Parse(Term("Row", ">", "0")), lastRow), 0);
    ASSERT_EQ(BuildFilterExpression(rows.Database(), Parse(Term("Row", "!=", "3")), expression, 1), 0);
    EXPECT_EQ(expression.sql, "(c000 is not ?001)");
}

TEST(TraceDbFilter, FindSearchesTheTableInForce)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    struct SearchCase {
        std::string criteria;
        int result;
        std::int64_t row;
    };
    const std::string init = R"("term": {"column": "Function", "operator": "glob", "value": "'*init*'"})";
    // The glob matches rows 2, 4, 9 and 11. The starting row itself is left out: forward from 2
    // finds 4, and backward from 2 finds nothing. No match is still a success, with row 0, a
    // number no row has. The direction is compared with its case, and a missing one is refused.
    const std::vector<SearchCase> unfiltered = {
        {R"({"direction": "forward", )" + init + "}", 0, 2},
        {R"({"direction": "forward", "starting": 2, )" + init + "}", 0, 4},
        {R"({"direction": "backward", )" + init + "}", 0, 11},
        {R"({"direction": "backward", "starting": 11, )" + init + "}", 0, 9},
        {R"({"direction": "backward", "starting": 2, )" + init + "}", 0, 0},
        {R"({"direction": "forward", "starting": 11, )" + init + "}", 0, 0},
        {R"({"direction": "Forward", )" + init + "}", -1, 77},
        {"{" + init + "}", -1, 77},
        {R"({"direction": 1, )" + init + "}", -1, 77},
        {R"({"direction": "forward", "starting": "two", )" + init + "}", -1, 77},
        {R"({"direction": "forward"})", -1, 77},
    };
    for (const SearchCase& search : unfiltered) {
        SCOPED_TRACE(search.criteria);
        std::int64_t row = 77;
        EXPECT_EQ(database.Find(Parse(search.criteria), row), search.result);
        EXPECT_EQ(row, search.row);
    }

    // Under a filter the rows found are positions in the filter table.
    std::int64_t lastRow = 0;
    ASSERT_EQ(database.Filter(Parse(Term("Address", ">=", "4096")), lastRow), 0);
    // The filter keeps rows 2, 3, 4, 5, 6, 9, 10, 11 and 12 at positions 1 to 9, so the matches 2,
    // 4, 9 and 11 stand at 1, 3, 6 and 8. The last search compares Row with the TraceTable number
    // 11 and still answers with the position, 8.
    const std::vector<SearchCase> filtered = {
        {R"({"direction": "forward", )" + init + "}", 0, 1},
        {R"({"direction": "backward", )" + init + "}", 0, 8},
        {R"({"direction": "forward", "starting": 1, )" + init + "}", 0, 3},
        {R"({"direction": "forward", "term": {"column": "Row", "operator": "==", "value": 11}})", 0, 8},
    };
    for (const SearchCase& search : filtered) {
        SCOPED_TRACE(search.criteria);
        std::int64_t row = 77;
        EXPECT_EQ(database.Find(Parse(search.criteria), row), search.result);
        EXPECT_EQ(row, search.row);
    }
}

TEST(TraceDbFilter, AFailedCopyLeavesTheViewAndNoHalfCopiedRows)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    std::int64_t lastRow = 0;
    ASSERT_EQ(database.Filter(Parse(Term("Address", ">=", "4096")), lastRow), 0);
    // A trigger refuses the third row copied while the table "refusing"
    // holds a row: the two rows before it stay in FilterTempTable with
    // journalling off, unless the failed copy's table is dropped.
    ASSERT_EQ(database.Exec("CREATE TEMP TABLE refusing AS SELECT 1 AS x"), 0);
    ASSERT_EQ(database.Exec(rows.Database().createFilterTempSql), 0);
    // Of the nine rows in view the condition below keeps 2, 3, 4 and 11, so the row with c000 = 4
    // is the third copied.
    ASSERT_EQ(database.Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON FilterTempTable "
                            "WHEN NEW.c000 = 4 AND EXISTS (SELECT 1 FROM temp.refusing) "
                            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"),
              0)
        << database.LastError();
    EXPECT_EQ(database.Filter(Parse(Term("Address", "<", "8192")), lastRow), -1);
    EXPECT_EQ(database.LastError(), "refused by the test");
    EXPECT_TRUE(database.FilterActive());
    EXPECT_EQ(RowNumbersInView(database), (Numbers{2, 3, 4, 5, 6, 9, 10, 11, 12}));
    // Emptying the table disarms the trigger. Had rows 2 and 3 stayed in FilterTempTable, the next
    // copy would be added behind them and the view would show them twice.
    ASSERT_EQ(database.Exec("DELETE FROM temp.refusing"), 0);
    ASSERT_EQ(database.Filter(Parse(Term("Address", "<", "8192")), lastRow), 0);
    EXPECT_EQ(RowNumbersInView(database), (Numbers{2, 3, 4, 11}));
}

TEST(TraceDbFilter, NothingToFilterWithoutASchema)
{
    TraceDB database;
    std::int64_t lastRow = 77;
    // No CreateSchema has run, so there are no columns to name: Filter fails, while ClearFilter
    // succeeds and writes 0 over the 77.
    EXPECT_EQ(database.Filter(Parse(Term("Address", "==", "1")), lastRow), -1);
    EXPECT_EQ(lastRow, 77);
    std::uint64_t highest = 77;
    EXPECT_EQ(database.ClearFilter(highest), 0);
    EXPECT_EQ(highest, 0u);
}

// The hand-written clauses, one statement per case printing its name and the
// rows it keeps, run by the sqlite3 program on the table SaveAs wrote.
TEST(TraceDbFilterCli, HandWrittenClausesKeepTheSameRows)
{
    TraceRows rows;
    const std::string saved = rows.Folder() / "saved.sqlite";
    ASSERT_TRUE(rows.Database().SaveAs(saved)) << rows.Database().LastError();
    const std::string output = ProfileDbTesting::RunSqlite3File(saved, TRACE_DB_TEST_DATA "/filter_cases.sql");

    std::map<std::string, std::string> cliRows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // A line reads like address_below|1 8: the name, the bar, the row numbers. Splitting at
        // the first bar is enough, since no case name holds one.
        const std::size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        cliRows[line.substr(0, bar)] = line.substr(bar + 1);
    }
    TraceDB& database = rows.Database();
    for (const FilterCase& filterCase : FilterCases()) {
        SCOPED_TRACE(filterCase.name);
        // Without this check operator[] below would add an empty entry for a missing clause, which
        // would pass for the empty result of no_match.
        ASSERT_EQ(cliRows.count(filterCase.name), 1u) << "no clause in filter_cases.sql";
        std::int64_t lastRow = 0;
        ASSERT_EQ(database.Filter(Parse(filterCase.condition), lastRow), 0);
        std::string ours;
        for (const std::uint64_t row : RowNumbersInView(database)) {
            ours += (ours.empty() ? "" : " ") + std::to_string(row);
        }
        EXPECT_EQ(cliRows[filterCase.name], ours);
        std::uint64_t highest = 0;
        database.ClearFilter(highest);
    }
}

}  // namespace
