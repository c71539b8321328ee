// Pages, the comma-separated text and the SQLite file of the twelve rows of
// trace_db_rows.h: the cells of a page by column, the text read back by
// python3's csv module and by the sqlite3 program's CSV import, the saved
// file read by the sqlite3 program, and the failures.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db.h"
#include "trace_db_rows.h"
#include "trace_db_test_support.h"
#include "web_db_testing/sqlite_program.h"
#include "web_db_testing/trace_fixture.h"

namespace {

using ProfileDbTesting::RunSqlite3;
using TraceDbTests::Column;
using TraceDbTests::Description;
using TraceDbTests::Field;
using TraceDbTests::kTraceRowColumns;
using TraceDbTests::kTraceRowCount;
using TraceDbTests::Parse;
using TraceDbTests::TraceRows;

constexpr int kColumns = sizeof kTraceRowColumns / sizeof kTraceRowColumns[0];

// Gives the position of a column's cell within a page row. An unknown name throws, so a misspelt
// column fails the test instead of reading some other cell.
int ColumnIndex(const std::string& name)
{
    for (int index = 0; index < kColumns; ++index) {
        if (name == kTraceRowColumns[index]) {
            return index;
        }
    }
    throw std::invalid_argument("no column " + name);
}

// Reads one page and checks that the reported row count matches the array, which must be an array
// even when no row qualifies. The checks are EXPECTs because googletest's fatal ones cannot be
// used in a function that returns a value.
Json::Value Page(TraceDB& database, int afterRow, int rowCount)
{
    Json::Value rows;
    unsigned rowsRead = 0;
    EXPECT_EQ(database.ReadPage(rows, afterRow, rowCount, rowsRead), 0) << database.LastError();
    EXPECT_TRUE(rows.isArray());
    EXPECT_EQ(rowsRead, rows.size());
    return rows;
}

TEST(TraceDbPages, CellsFollowTheColumnsDatatypeFormatAndWidth)
{
    TraceRows rows;
    const Json::Value page = Page(rows.Database(), 0, 100);
    ASSERT_EQ(page.size(), static_cast<unsigned>(kTraceRowCount));
    // One expected cell. `row` counts from 1 as the Row column does, and an empty Json::Value
    // stands for NULL. Hexadecimal cells are text padded to the field's width, so the same number
    // 0x1A reads "1A" under Byte and "001A" under Word. Count holds 2^63 + 1, which fits only an
    // unsigned 64-bit value.
    struct Cell {
        int row;
        const char* column;
        Json::Value expected;
    };
    const Cell cells[] = {
        {1, "Row", Json::UInt64(1)},
        {12, "Row", Json::UInt64(12)},
        {1, "Time", 12.75},
        {2, "Time", 13.75},
        {1, "Address", "00000800"},
        {1, "Byte", "1A"},
        {1, "Word", "001A"},
        {2, "Word", "BEEF"},
        {1, "Value", "8000000000000001"},
        {5, "Value", "0000000000001000"},
        {1, "Count", Json::UInt64(9223372036854775809u)},
        {4, "Count", Json::UInt64(0)},
        {1, "Function", "main"},
        {3, "Trace Status", "Trace Overflow"},
        {1, "Note", "plain"},
        {4, "Note", "say \"hi\""},
        {5, "Note", "line1\r\nline2"},
        // NULLs, and a derived value without a width.
        {3, "Byte", Json::Value()},
        {4, "Word", Json::Value()},
        {6, "Function", Json::Value()},
        {2, "Note", Json::Value()},
        {7, "Address", Json::Value()},
        {1, "Index", Json::Value()},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.row) + " " + cell.column);
        const Json::Value& value = page[cell.row - 1][ColumnIndex(cell.column)];
        // The type is compared as well, so a NULL cannot pass for an empty text or a zero.
        EXPECT_EQ(value.type(), cell.expected.type());
        EXPECT_EQ(value, cell.expected);
    }
    // NULL cells keep their place: row 1 has no Index value and still has eleven cells.
    EXPECT_EQ(page[0].size(), static_cast<unsigned>(kColumns));
}

TEST(TraceDbPages, PagesStartAfterTheirRowInTheTableInForce)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    // `afterRow` is the last row already seen, so {10, 5} starts at row 11 and gets the two rows
    // left. Starting at or past the end gives an empty page, a row count of zero or less gives
    // none, and a negative start reads from row 1.
    struct PageCase {
        int afterRow, rowCount;
        std::vector<unsigned> rowNumbers;
    };
    const PageCase unfiltered[] = {
        {0, 3, {1, 2, 3}}, {10, 5, {11, 12}}, {12, 5, {}}, {100, 5, {}}, {0, 0, {}}, {0, -1, {}}, {-5, 2, {1, 2}},
    };
    // Cell 0 is the Row column, the row's number in TraceTable whether or not a filter is in
    // force.
    const auto rowNumbers = [](const Json::Value& page) {
        std::vector<unsigned> numbers;
        for (const Json::Value& row : page) {
            numbers.push_back(row[0].asUInt());
        }
        return numbers;
    };
    for (const PageCase& pageCase : unfiltered) {
        SCOPED_TRACE(std::to_string(pageCase.afterRow) + " " + std::to_string(pageCase.rowCount));
        EXPECT_EQ(rowNumbers(Page(database, pageCase.afterRow, pageCase.rowCount)), pageCase.rowNumbers);
    }
    // Filtered pages count the filter's rows and show TraceTable's numbers.
    std::int64_t lastRow = 0;
    // The filter keeps nine rows: 2, 3, 4, 5, 6, 9, 10, 11 and 12. Starting after 8 therefore
    // gives its ninth row, number 12; had 8 meant a TraceTable number, the page would begin with
    // row 9.
    ASSERT_EQ(database.Filter(Parse(R"({"term": {"column": "Address", "operator": ">=", "value": 4096}})"), lastRow),
              0);
    EXPECT_EQ(rowNumbers(Page(database, 0, 3)), (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(rowNumbers(Page(database, 3, 3)), (std::vector<unsigned>{5, 6, 9}));
    EXPECT_EQ(rowNumbers(Page(database, 8, 3)), (std::vector<unsigned>{12}));
    EXPECT_EQ(Page(database, 3, 1)[0][ColumnIndex("Address")], "00002000");
}

TEST(TraceDbPages, NothingWithoutASchema)
{
    TraceDB database;
    // Both outputs start with recognisable values, which shows that a refused read leaves them
    // untouched.
    Json::Value rows = "kept";
    unsigned rowsRead = 7;
    EXPECT_EQ(database.ReadPage(rows, 0, 10, rowsRead), -1);
    EXPECT_EQ(rows, "kept");
    EXPECT_EQ(rowsRead, 7u);
    std::ostringstream text;
    EXPECT_EQ(database.WriteCsv(text), -1);
    EXPECT_EQ(text.str(), "");
    EXPECT_FALSE(database.SaveAs(testing::TempDir() + "/never.sqlite"));
    EXPECT_EQ(database.LastError(), "No schema created");
}

// The text cell the export writes for a page cell: hexadecimal with "0x",
// the running time in whole milliseconds, nothing for a null.
std::string TextCell(const Json::Value& cell, int column)
{
    // Has to come first: a null is not a string and would otherwise reach the last line and come
    // out as "0".
    if (cell.isNull()) {
        return "";
    }
    // The cast cuts the fraction off and does not round: 12.75 becomes "12".
    if (cell.type() == Json::realValue) {
        return std::to_string(static_cast<long long>(cell.asDouble()));
    }
    // Hexadecimal cells and names both arrive as strings, so only the column tells whether "0x"
    // belongs in front.
    if (cell.isString()) {
        const std::string name = kTraceRowColumns[column];
        const bool hex = name == "Address" || name == "Byte" || name == "Word" || name == "Value";
        return (hex ? "0x" : "") + cell.asString();
    }
    return std::to_string(cell.asUInt64());
}

// The page's rows as the text export should hold them, cell by cell.
std::vector<std::vector<std::string>> ExpectedTextRows(TraceDB& database)
{
    std::vector<std::vector<std::string>> expected;
    // 100 is more than the twelve rows, so one page holds the whole table. The export is thus
    // compared with what ReadPage returns, and the page tests above pin down those cells.
    for (const Json::Value& row : Page(database, 0, 100)) {
        expected.emplace_back();
        for (int column = 0; column < kColumns; ++column) {
            expected.back().push_back(TextCell(row[column], column));
        }
    }
    return expected;
}

// Turns an array of arrays into plain strings, so the rows python3 read compare with the expected
// ones in a single step.
std::vector<std::vector<std::string>> FromJsonRows(const Json::Value& rows)
{
    std::vector<std::vector<std::string>> cells;
    for (const Json::Value& row : rows) {
        cells.emplace_back();
        for (const Json::Value& cell : row) {
            cells.back().push_back(cell.isNull() ? "" : cell.asString());
        }
    }
    return cells;
}

TEST(TraceDbExport, TextLinesSplitIntoThePageCells)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    const std::string csv = rows.Folder() / "rows.csv";
    {
        std::ofstream file(csv, std::ios::binary);
        ASSERT_EQ(database.WriteCsv(file), 0) << database.LastError();
    }
    const std::string text = QxTesting::ReadFile(csv);
    // Cutting at the first line feed works because no cell of row 1 contains one. The comma at the
    // end of the line belongs to the empty Index cell.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "1,12,0x00000800,0x1A,0x001A,0x8000000000000001,9223372036854775809,main,ok,plain,\n");
    // Quotes inside a cell are doubled, and a cell holding a quote, a line break or a comma is
    // enclosed in quotes. In row 7 the null Address leaves nothing between its commas, not even
    // "0x".
    EXPECT_NE(text.find(",\"say \"\"hi\"\"\",\n"), std::string::npos);
    EXPECT_NE(text.find(",\"line1\r\nline2\",\n"), std::string::npos);
    EXPECT_NE(text.find(",\"a,b\",\n"), std::string::npos);
    EXPECT_NE(text.find("\n7,18,,0x30,0x0300,0x0000000000000064,100,idle,ok,x,\n"), std::string::npos);
    const auto expected = ExpectedTextRows(database);

    // python3's csv module.
    const std::string script = rows.Folder() / "read.py";
    // Opening with newline='' stops Python from translating line ends, so the CR LF inside row 5's
    // note reaches the csv module unchanged.
    QxTesting::WriteFile(script, "import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n");
    const QxTesting::ProgramRun python = QxTesting::RunProgram("/usr/bin/python3 '" + script + "' '" + csv + "'");
    // 127 is the shell's status for a command it cannot find, reported apart from a script that
    // ran and failed.
    ASSERT_NE(python.exitStatus, 127) << "python3 not found (scripts/setup.sh installs it)";
    ASSERT_EQ(python.exitStatus, 0) << python.errors;
    EXPECT_EQ(FromJsonRows(Parse(python.output)), expected);

    // The sqlite3 program's CSV import into a table of as many columns.
    std::string columns;
    // The columns have no type, so SQLite keeps the imported text as it is: "0x001A" is not
    // converted, and an empty cell stays an empty string.
    for (int column = 0; column < kColumns; ++column) {
        columns += (column == 0 ? "c" : ", c") + std::to_string(column);
    }
    // The table exists before the import, so the first line of the text is taken as data and not
    // as column names.
    const std::string imported = RunSqlite3(rows.Folder() / "import.sqlite",
                                            "CREATE TABLE Imported (" + columns + ");\n.import --csv '" + csv +
                                                "' Imported\n.mode json\nSELECT * FROM Imported ORDER BY rowid;\n");
    std::vector<std::vector<std::string>> importedRows;
    for (const Json::Value& row : Parse(imported)) {
        importedRows.emplace_back();
        for (int column = 0; column < kColumns; ++column) {
            // Looked up by name, since jsoncpp iterates an object's members in key order, where
            // c10 comes before c2.
            importedRows.back().push_back(row["c" + std::to_string(column)].asString());
        }
    }
    EXPECT_EQ(importedRows, expected);
}

TEST(TraceDbExport, TextOfTheFilteredRows)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    std::int64_t lastRow = 0;
    ASSERT_EQ(database.Filter(Parse(R"({"term": {"column": "Function", "operator": "glob", "value": "'*init*'"}})"),
                              lastRow),
              0);
    std::ostringstream text;
    ASSERT_EQ(database.WriteCsv(text), 0);
    std::vector<std::string> rowNumbers;
    std::istringstream lines(text.str());
    // Splitting at line feeds is enough here: the one note with a line break is in row 5, which
    // the filter leaves out.
    for (std::string line; std::getline(lines, line);) {
        rowNumbers.push_back(line.substr(0, line.find(',')));
    }
    EXPECT_EQ(rowNumbers, (std::vector<std::string>{"2", "4", "9", "11"}));
}

TEST(TraceDbExport, AStreamThatFailsFailsTheExport)
{
    TraceRows rows;
    // A stream that was never opened fails on the first write. The export then returns -2,
    // distinct from the -1 given without a schema.
    std::ofstream closed;
    EXPECT_EQ(rows.Database().WriteCsv(closed), -2);
    EXPECT_EQ(rows.Database().LastError(), "Failed to write the comma-separated text");
    // The statement was reset: the next export writes every row.
    std::ostringstream text;
    EXPECT_EQ(rows.Database().WriteCsv(text), 0);
    EXPECT_EQ(text.str().substr(0, 2), "1,");
}

TEST(TraceDbExport, SavedFileHoldsTheTableInForce)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    const std::string saved = rows.Folder() / "saved.sqlite";
    // The target already is a database with a table of its own, so the checks can tell replacing
    // TraceTable from replacing the file.
    RunSqlite3(saved, "CREATE TABLE Notes (text); INSERT INTO Notes VALUES ('kept');\n");
    ASSERT_TRUE(database.SaveAs(saved)) << database.LastError();
    // The saved columns take the display names, with the space in "Trace Status" turned into an
    // underscore.
    EXPECT_EQ(RunSqlite3(saved, "SELECT group_concat(name, ' ') FROM pragma_table_info('TraceTable');\n"),
              "Row Time Address Byte Word Value Count Function Trace_Status Note Index\n");
    // Numbers are saved as integers, not as the text of a page: Address 00000800 is 2048. SQLite
    // integers are signed, so Count 9223372036854775809 shows as -9223372036854775807, the same 64
    // bits.
    EXPECT_EQ(RunSqlite3(saved, "SELECT Row, Address, Count, Function, Note FROM TraceTable WHERE Row IN (1, 7);\n"),
              "1|2048|-9223372036854775807|main|plain\n7||100|idle|x\n");
    // The times keep their fractions here. They run from 12.75 in steps of 1, so their sum is 12 *
    // 12.75 + 66 = 219; whole milliseconds as in the text export would give 210.
    EXPECT_EQ(RunSqlite3(saved, "SELECT count(*), sum(Time) FROM TraceTable;\n"), "12|219.0\n");

    // Saved again while filtered: TraceTable replaced, the other table kept.
    std::int64_t lastRow = 0;
    // Five of the twelve rows have an Address of 8192 or more, and the second save must hold just
    // those.
    ASSERT_EQ(database.Filter(Parse(R"({"term": {"column": "Address", "operator": ">=", "value": 8192}})"), lastRow),
              0);
    ASSERT_TRUE(database.SaveAs(saved)) << database.LastError();
    EXPECT_EQ(RunSqlite3(saved, "SELECT group_concat(Row, ' ') FROM TraceTable;\nSELECT * FROM Notes;\n"
                                "PRAGMA integrity_check;\n"),
              "5 6 9 10 12\nkept\nok\n");
}

TEST(TraceDbExport, PathsSQLiteWouldReadAsSomethingElseStayFileNames)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    const std::filesystem::path before = std::filesystem::current_path();
    // The names are relative, so the working directory moves to the temporary folder for these
    // saves. It belongs to the whole process, hence the EXPECTs up to the line that restores it:
    // an ASSERT would return and leave later tests in a folder that is gone.
    std::filesystem::current_path(rows.Folder().Path());
    EXPECT_TRUE(database.SaveAs("file:x?mode=memory")) << database.LastError();
    EXPECT_TRUE(database.SaveAs(":memory:")) << database.LastError();
    // SQLite itself would open a temporary database for an empty name. Here the name becomes "./",
    // a directory, and the save fails.
    EXPECT_FALSE(database.SaveAs(""));
    const std::string emptyPathError = database.LastError();
    std::filesystem::current_path(before);
    // Read back by full path, which begins with a slash and is thus an ordinary file name to the
    // sqlite3 program too.
    EXPECT_EQ(RunSqlite3(rows.Folder() / "file:x?mode=memory", "SELECT count(*) FROM TraceTable;\n"), "12\n");
    EXPECT_EQ(RunSqlite3(rows.Folder() / ":memory:", "SELECT count(*) FROM TraceTable;\n"), "12\n");
    EXPECT_EQ(emptyPathError, "unable to open database: ./");
}

TEST(TraceDbExport, FailedSavesSayWhyAndLeaveNothingAttached)
{
    TraceRows rows;
    TraceDB& database = rows.Database();
    const std::string notDatabase = rows.Folder() / "text.sqlite";
    // Plain text in place of a database. The failed save must leave all 4096 bytes as they were.
    QxTesting::WriteFile(notDatabase, std::string(4096, 'x'));
    struct Failure {
        std::string path;
        std::string error;
    };
    const Failure failures[] = {
        {rows.Folder() / "missing/saved.sqlite", "unable to open database: " + (rows.Folder() / "missing/saved.sqlite")},
        {notDatabase, "file is not a database"},
    };
    const std::string good = rows.Folder() / "good.sqlite";
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.path);
        EXPECT_FALSE(database.SaveAs(failure.path));
        EXPECT_EQ(database.LastError(), failure.error);
        EXPECT_EQ(QxTesting::ReadFile(notDatabase), std::string(4096, 'x'));
        // A save that works straight after each failure shows that nothing of the failed one
        // stands in its way. The second time round it replaces the TraceTable it wrote before.
        EXPECT_TRUE(database.SaveAs(good)) << database.LastError();
    }

    // A display name holding a NUL byte cannot be a column name.
    WebDbTesting::TraceFixture fixture(
        Description({Field("Address", 4)}, {Column(std::string("Add\0ress", 8), 0, TraceDbTests::kNone)}));
    TraceDB named;
    // The schema accepts the name; only saving makes it a column name. The explicit length of 8
    // keeps the part after the NUL in the string.
    ASSERT_EQ(named.CreateSchema(fixture.Operation()), 0) << named.LastError();
    EXPECT_FALSE(named.SaveAs(rows.Folder() / "named.sqlite"));
    // SQLite reads the statement up to the NUL, so the quoted name is never closed and the error
    // shows just its beginning.
    EXPECT_EQ(named.LastError(), "unrecognized token: \"\"Add\"");
    EXPECT_EQ(TraceDbTests::Rows(named.Connection(), "SELECT name FROM pragma_database_list"), "main");
}

}  // namespace
