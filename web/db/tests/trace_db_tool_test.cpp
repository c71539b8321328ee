// trace_db_tool end to end: a trace table made through its JSON requests and
// dumped to a file, which the sqlite3 program reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db_test_support.h"
#include "web_db_testing/sqlite_program.h"

namespace {

using namespace TraceDbTests;

// The whole request list goes to the tool as one input, and the replies are compared by position.
// Requests that must fail stand among those that build the table, so the later replies also show
// that a refusal neither ends the tool nor loses the rows stored before it.
TEST(TraceDbTool, ATableMadeThroughTheToolReadsBackInTheSqlite3Program)
{
    const Program program;
    const QxTesting::TemporaryFolder folder;
    const std::string dump = folder / "trace.sqlite";
    // A "source" counts the layout's fields from 0: Cycles, Address, Trace Status. Row has source
    // -1 and gets no table column, yet it keeps its place in the list, so Time is stored as c001
    // and Status as c004.
    const std::string columns =
        R"([{"name":"Row","source":-1,"datatype":0,"format":0,"transform":6},)"
        R"({"name":"Time","source":0,"datatype":2,"format":2,"transform":7},)"
        R"({"name":"Address","source":1,"datatype":0,"format":1,"transform":8},)"
        R"({"name":"Function","source":1,"datatype":1,"format":0,"transform":1},)"
        R"({"name":"Status","source":2,"datatype":1,"format":0,"transform":8}])";
    // The order is part of the test: one delivery comes before "create", and one comes after
    // "layout" but before "columns", where it must store no row. The index request uses the
    // raw-string delimiter x because its SQL ends in a parenthesis followed by a quote, which
    // would close a plain raw string.
    const std::string requests =
        R"({"op":"deliver","records":[]})" "\n"
        R"({"op":"create","params":{"traceType":"Etm"}})" "\n"
        R"({"op":"layout","fields":[{"name":"Cycles","size":4},{"name":"Address","size":4},)"
        R"({"name":"Trace Status","size":6,"text":true}],"clockHz":1000,"objectFile":")" + program.Path() + R"("})" "\n"
        R"({"op":"deliver","records":[{"0":1}]})" "\n"
        R"({"op":"columns","columns":)" + columns + "}\n"
        R"({"op":"deliver","records":[{"0":1000,"1":4096,"2":"ok"},{"0":500,"1":4160,"2":"Trace Overflow"},)"
        R"({"1":99999,"2":{"offset":0,"length":2}}]})" "\n"
        R"({"op":"end"})" "\n"
        R"({"op":"columns","columns":[]})" "\n"
        R"x({"op":"exec","sql":"CREATE INDEX byAddress ON TraceTable (c002)"})x" "\n"
        R"({"op":"exec","sql":"SELECT 1 FROM nowhere"})" "\n"
        R"({"op":"deliver","records":[{"7":1}]})" "\n"
        R"({"op":"dump","file":")" + dump + R"("})" "\n"
        R"({"op":"compact"})" "\n"
        "[1]\n";
    const QxTesting::ProgramRun run = QxTesting::RunProgram(TRACE_DB_TOOL, requests);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // The last error stays after a later success: the index request answers result 0 but still
    // carries the text from the refused "columns" request before it.
    const std::vector<std::string> expected = {
        R"({"error":"no database: send \"create\" first"})",
        R"({"result":0})",
        R"({"result":0})",
        R"({"gapCount":0,"lastError":"","rowCount":0})",
        R"({"lastError":"","result":0})",
        R"({"gapCount":1,"lastError":"","rowCount":3})",
        R"({"gapCount":1,"lastError":"","rowCount":3})",
        R"({"lastError":"Trace table already set up with other columns","result":-1})",
        R"({"lastError":"Trace table already set up with other columns","result":0})",
        R"({"lastError":"no such table: nowhere","result":-1})",
        R"({"error":"no field 7 in the layout"})",
        R"({"result":0})",
        R"({"error":"unknown op \"compact\""})",
        R"({"error":"not a JSON object: [1]"})",
    };
    EXPECT_EQ(QxTesting::SplitLines(run.output), expected);

    // The declared type follows the datatype: none for 2, INTEGER for 0, TEXT for 1. The final
    // "ok" is the answer of integrity_check.
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(dump, "PRAGMA table_info(TraceTable);\nPRAGMA integrity_check;\n"),
              "0|c001||0||0\n"
              "1|c002|INTEGER|0||0\n"
              "2|c003|TEXT|0||0\n"
              "3|c004|TEXT|0||0\n"
              "4|sizes|BLOB|0||0\n"
              "5|fcnNameCount|INTEGER|0||0\n"
              "ok\n");
    // At 1000 Hz a cycle is a millisecond, so 1000 and then 500 cycles give 1000.0 and 1500.0, and
    // the row without Cycles has no time. Its status points at offset 0, length 2 of the text pool
    // and reads "ok". The sizes hold one byte per described column, Row included, with 04 for the
    // hexadecimal Address.
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(
                  dump, "SELECT rowid, c001, c002, c003, c004, hex(sizes), fcnNameCount FROM TraceTable;\n"),
              "1|1000.0|4096|main|ok|0000040000|1\n"
              "2|1500.0|4160|helper|Trace Overflow|0000040000|2\n"
              "3||99999|n/a|ok|0000040000|3\n");
}

}  // namespace
