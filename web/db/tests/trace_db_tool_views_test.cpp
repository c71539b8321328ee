// trace_db_tool's pages, filters, searches and exports end to end: the rows
// of trace_db_rows.h made through the tool's requests, then filtered, paged,
// searched, written as text and saved, the saved file read by the sqlite3
// program.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db_rows.h"
#include "trace_db_test_support.h"
#include "web_db_testing/sqlite_program.h"

namespace {

using TraceDbTests::Parse;

// An empty indentation makes the writer put the whole value on one line, which the tool needs
// because a line break ends a request.
std::string Line(const Json::Value& request)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, request) + "\n";
}

// Replies are checked by their index, so a request added or removed in the middle shifts the
// numbers below. The filter set early stays in force for the search, the second page, the export
// and the save, until the refused filter and "clearFilter" follow.
TEST(TraceDbTool, FiltersPagesSearchesAndSavesThroughTheTool)
{
    const QxTesting::TemporaryFolder folder;
    const std::string program = folder / "rows.out";
    TraceDbTests::WriteTraceRowsProgram(program);
    const Json::Value description = TraceDbTests::TraceRowsDescription(program);
    const std::string csv = folder / "rows.csv";
    const std::string saved = folder / "saved.sqlite";

    // The tool takes in two requests what the description holds in one object: the fields, clock
    // and program go to "layout", the columns to "columns".
    Json::Value layout = Parse(R"({"op": "layout"})");
    layout["fields"] = description["fields"];
    layout["clockHz"] = description["clockHz"];
    layout["objectFile"] = description["objectFile"];
    Json::Value columns = Parse(R"({"op": "columns"})");
    columns["columns"] = description["columns"];
    Json::Value deliver = Parse(R"({"op": "deliver"})");
    deliver["records"] = TraceDbTests::TraceRowRecords();
    // The search below reuses this condition through substr(9), which drops the nine characters up
    // to the inner object. The outer closing brace stays in the text and closes "criteria" there,
    // so a change to the spacing here breaks that request.
    const std::string init = R"({"term": {"column": "Function", "operator": "glob", "value": "'*init*'"}})";
    const std::string requests =
        Line(Parse(R"({"op": "create", "params": {}})")) + Line(layout) + Line(columns) + Line(deliver) +
        R"({"op": "page", "after": 10, "count": 5})" "\n"
        R"({"op": "filter", "condition": {"term": {"column": "Address", "operator": ">=", "value": 4096}}})" "\n"
        R"({"op": "find", "criteria": {"direction": "backward", "term": )" + init.substr(9) + "}\n"
        R"({"op": "page", "after": 0, "count": 2})" "\n"
        R"({"op": "csv", "file": ")" + csv + R"("})" "\n"
        R"({"op": "saveAs", "path": ")" + saved + R"("})" "\n"
        R"({"op": "filter", "condition": {"term": {"column": "Address", "operator": "==", "value": "1) OR (1=1"}}})" "\n"
        R"({"op": "clearFilter"})" "\n"
        R"({"op": "saveAs", "path": ")" + (folder / "missing/saved.sqlite") + R"("})" "\n"
        R"({"op": "csv", "file": ")" + (folder / "missing/rows.csv") + R"("})" "\n"
        R"({"op": "saveAs", "path": 5})" "\n";
    const QxTesting::ProgramRun run = QxTesting::RunProgram(TRACE_DB_TOOL, requests);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<Json::Value> replies;
    for (const std::string& line : QxTesting::SplitLines(run.output)) {
        replies.push_back(Parse(line));
    }
    ASSERT_EQ(replies.size(), 15u) << run.output;
    EXPECT_EQ(replies[2]["result"], 0) << replies[2];
    EXPECT_EQ(replies[3]["rowCount"], 12);
    // Five rows are asked for after row 10, but two remain. Hexadecimal texts are padded to the
    // field's width: 5120 in four bytes is "00001400", and Value in eight bytes has sixteen
    // digits, while Count shows the same field as a plain number.
    EXPECT_EQ(replies[4], Parse(R"({"result": 0, "rowsRead": 2, "lastError": "", "rows": [
        [11, 22.75, "00001400", "70", "0700", "0000000000000001", 1, "reinit_all", "ok", "tail", null],
        [12, 23.75, "00006000", "80", "0800", "0000000000000009", 9, "exit", "ok", "end", null]]})"));
    // Nine rows have an address of at least 4096. Rows 1 and 8 lie below it, and the NULL of row 7
    // does not compare as true.
    EXPECT_EQ(replies[5], Parse(R"({"result": 0, "lastRow": 9, "lastError": ""})"));
    // The answer is a position among the filtered rows, not a stored row number: reinit_all is
    // stored row 11 but eighth of the nine. The ninth, exit, does not match, so the backward
    // search ends there.
    EXPECT_EQ(replies[6], Parse(R"({"result": 0, "row": 8, "lastError": ""})"));
    EXPECT_EQ(replies[7]["rowsRead"], 2);
    // The Row column keeps the stored number, so the second filtered row still shows 3.
    EXPECT_EQ(replies[7]["rows"][1][0], 3);
    EXPECT_EQ(replies[8], Parse(R"({"result": 0, "lastError": ""})"));
    EXPECT_EQ(replies[9], Parse(R"({"result": true, "lastError": ""})"));
    // The value is SQL text where a number is compared, and the filter is refused with -1, no rows
    // and an empty lastError.
    EXPECT_EQ(replies[10], Parse(R"({"result": -1, "lastRow": 0, "lastError": ""})"));
    EXPECT_EQ(replies[11], Parse(R"({"result": 0, "lastRow": 12})"));
    EXPECT_EQ(replies[12]["result"], false);
    EXPECT_EQ(replies[12]["lastError"], "unable to open database: " + (folder / "missing/saved.sqlite"));
    // A file that cannot be written gives an "error" reply for "csv", whereas "saveAs" above
    // answers result false with a lastError.
    EXPECT_EQ(replies[13], Parse(R"({"error": "cannot write \")" + (folder / "missing/rows.csv") + R"(\""})"));
    EXPECT_EQ(replies[14], Parse(R"({"error": "\"path\" must be a text"})"));

    // The export has no heading line and starts with stored row 2, the first that passes the
    // filter. Its time of 13.75 ms is written as 13.
    EXPECT_EQ(QxTesting::ReadFile(csv).substr(0, 19), "2,13,0x00001000,0xF");
    // The saved table uses the display names, with the space in Trace Status turned into an
    // underscore, and has Row as a real column. It holds the nine rows of the filter in force when
    // it was saved.
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(saved, ".schema TraceTable\nSELECT group_concat(Row, ' ') FROM TraceTable;\n"),
              "CREATE TABLE TraceTable(\n  \"Row\" INT,\n  Time,\n  Address INT,\n  Byte INT,\n  Word INT,\n"
              "  Value INT,\n  Count INT,\n  Function TEXT,\n  Trace_Status TEXT,\n  Note,\n  \"Index\" INT\n);\n"
              "2 3 4 5 6 9 10 11 12\n");
}

}  // namespace
