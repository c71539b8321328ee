// trace_db_tool's ITM views end to end with their real readers: every view's
// value parsed by jq and by python's json module, and the stored table,
// dumped to a file, read by the sqlite3 program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itm_db_test_support.h"
#include "qx_testing/run_program.h"
#include "web_db_testing/sqlite_program.h"

namespace {

using namespace ItmDbTesting;
using ProfileDbTesting::ShellQuoted;

// A request line from a JSON value.
std::string Line(const Json::Value& request)
{
    return Compact(request) + "\n";
}

// One delivery at one cycle a millisecond.
std::string Records(const std::vector<Json::Value>& rows)
{
    Json::Value request;
    request["op"] = "deliver";
    double lastMs = 0;
    request["records"] = CycleRecords(rows, 1000, lastMs);
    return Line(request);
}

// What a reader printed for the file, or why it failed.
std::string Read(const std::string& command)
{
    const QxTesting::ProgramRun run = QxTesting::RunProgram(command);
    return run.exitStatus == 0 ? run.output : "exit " + std::to_string(run.exitStatus) + ": " + run.errors;
}

TEST(ItmDbTool, ViewsReadByJqAndPythonAndTheTableBySqlite3)
{
    const Program program;
    const QxTesting::TemporaryFolder folder;
    const std::string dump = folder / "itm.sqlite";
    const Json::Value description = ItmDescription();
    Json::Value layout;
    layout["op"] = "layout";
    layout["fields"] = description["fields"];
    layout["clockHz"] = 1000;
    layout["objectFile"] = program.Path();
    Json::Value columns;
    columns["op"] = "columns";
    columns["columns"] = description["columns"];
    const char* address = "Data_WP Address Offset:";
    const std::string requests =
        R"({"op":"create","params":{"traceType":"Itm"}})" "\n" + Line(layout) + Line(columns) +
        Records({Row(1, "Character", {{1, 0}, {2, "boot \"ok\",\n"}}), Row(2, "Binary", {{1, 0}, {3, 7}}),
                 Row(3, "PC Sample", {{3, Json::UInt64(kMain)}}), Row(4, "PC Sample", {{3, 4096}}),
                 Row(5, "Core is in sleep"), Row(6, address, {{3, Json::UInt64(kCounter)}}),
                 Row(7, "Data_WP Read Value", {{3, 41}}), Row(10, "Entry to Exception", {{3, 15}, {2, "SysTick"}}),
                 Row(11, "Entry to Exception", {{3, 16}, {2, "PendSV"}}), Row(13, "Exit from Exception", {{3, 16}}),
                 Row(13, "Return to Exception", {{3, 15}}), Row(16, "Exit from Exception", {{3, 15}}),
                 Row(17, "Entry to Exception", {{3, 11}, {2, "SVCall"}})}) +
        R"({"op":"itmView","view":"logging","after":0,"limit":13})" "\n"
        R"({"op":"itmView","view":"variable","after":0,"limit":13,"out":{"kept":true}})" "\n"
        R"({"op":"itmView","view":"exception","after":0,"limit":13})" "\n"
        R"({"op":"functionProfile"})" "\n"
        R"({"op":"itmView","view":"pages","after":0,"limit":1})" "\n"
        R"({"op":"dump","file":")" + dump + R"("})" "\n"
        R"({"op":"create","params":{"traceType":"itm"}})" "\n"
        R"({"op":"functionProfile"})" "\n";
    const QxTesting::ProgramRun run = QxTesting::RunProgram(TRACE_DB_TOOL, requests);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = QxTesting::SplitLines(run.output);
    ASSERT_EQ(lines.size(), 12u) << run.output;
    EXPECT_EQ(lines[2], R"({"lastError":"","result":0})");
    EXPECT_EQ(lines[3], R"({"gapCount":0,"lastError":"","rowCount":13})");
    EXPECT_EQ(lines[8], R"({"error":"\"view\" must be \"logging\", \"variable\" or \"exception\""})");
    EXPECT_EQ(lines[9], R"({"result":0})");
    EXPECT_EQ(lines[11], R"({"error":"no ITM database: \"create\" with \"traceType\" \"Itm\""})");

    // Each view's reply and its value as jq and python read them.
    const struct {
        std::size_t line;
        int entries;
        const char* jq;      // a jq filter over "out"
        const char* python;  // an expression over v, the parsed "out"
        const char* read;    // what both print
    } views[] = {
        {4, 1, R"(.[0][2])", R"(json.dumps(v[0][2]))", "\"boot \\\"ok\\\",\\n7\"\n"},
        {5, 1, R"([.kept, .header[1], .data[0][1]] | tostring)",
         R"(json.dumps(json.dumps([v["kept"], v["header"][1], v["data"][0][1]], separators=(",", ":"))))",
         "\"[true,\\\"counter Rd\\\",41]\"\n"},
        {6, 6, R"(.data[1][2] | tostring)", R"(json.dumps(json.dumps(v["data"][1][2], separators=(",", ":"))))",
         "\"[[1,1],[0,0]]\"\n"},
        {7, 3, R"(.data[0].Function + " " + .data[0].Percentage)",
         R"(json.dumps(v["data"][0]["Function"] + " " + v["data"][0]["Percentage"]))", "\"main 33.33\"\n"},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(lines[view.line]);
        // JsonCpp's reader refuses the 1e+9999 its writer wrote: the reply
        // is read by its text and by the two readers only.
        const std::string& reply = lines[view.line];
        EXPECT_EQ(reply.rfind("{\"entries\":" + std::to_string(view.entries) + ",\"lastError\":\"\",\"out\":", 0), 0u);
        EXPECT_EQ(reply.substr(reply.size() - 12), ",\"result\":0}");
        const std::string out = folder / ("view" + std::to_string(view.line) + ".json");
        QxTesting::WriteFile(out, reply);
        EXPECT_EQ(Read("jq -e . " + ShellQuoted(out) + " > /dev/null && jq " +
                       ShellQuoted(std::string(".out | ") + view.jq) + " " + ShellQuoted(out)),
                  view.read);
        EXPECT_EQ(Read("/usr/bin/python3 -c " +
                       ShellQuoted(std::string("import json, sys\nv = json.load(open(sys.argv[1]))[\"out\"]\nprint(") +
                                   view.python + ")") +
                       " " + ShellQuoted(out)),
                  view.read);
    }

    // SVCall never completed: its minima are written 1e+9999, which python
    // reads as infinity and jq 1.6 as the largest double.
    const std::string exceptions = folder / "view6.json";
    EXPECT_NE(lines[6].find(R"(["SVCall",11,0,0,0.0,1e+9999,0.0,0.0,1e+9999,0.0,0.0])"), std::string::npos)
        << lines[6];
    EXPECT_EQ(Read("/usr/bin/python3 -c " +
                   ShellQuoted("import json, sys\nprint(json.load(open(sys.argv[1]))['out']['excstats'][2][5])") + " " +
                   ShellQuoted(exceptions)),
              "inf\n");
    EXPECT_EQ(Read("jq '.out.excstats[2][5]' " + ShellQuoted(exceptions)), "1.7976931348623157e+308\n");

    // The stored rows: the event types with their "itmcustom" lists.
    EXPECT_EQ(ProfileDbTesting::RunSqlite3(
                  dump, "SELECT rowid, c002, c004, hex(itmcustom) FROM TraceTable WHERE c002 LIKE '%Exception%';\n"
                        "SELECT count(*) FROM TraceTable WHERE itmcustom IS NULL;\n"
                        "PRAGMA integrity_check;\n"),
              "8|Entry to Exception|15|\n"
              "9|Entry to Exception|16|0F000000\n"
              "10|Exit from Exception|16|0F000000\n"
              "11|Return to Exception|15|\n"
              "12|Exit from Exception|15|\n"
              "13|Entry to Exception|11|\n"
              "11\n"
              "ok\n");
}

}  // namespace
