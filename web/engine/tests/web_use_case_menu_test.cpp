// The use-case menu over the fixture tests/data/usecasedb.sql, made a file by
// the sqlite3 program: each condition of the query fields, the NULLs, values
// written as SQL, and the failures with their codes and texts.
#include <gtest/gtest.h>

#include <json/value.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/sqlite_program.h"
#include "web_testing/json_text.h"

namespace {

using EngineTesting::Engine;
using ProfileDbTesting::RunSqlite3;
using WebTesting::ParsedJson;

struct MenuAnswer {
    int result = 0;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error;
};

MenuAnswer Menu(WebLumenTools& engine, const std::string& info)
{
    MenuAnswer answer;
    Json::Value urls(Json::arrayValue);
    const std::lock_guard<boost::mutex> hold(engine.EngineLock());
    answer.result = engine.GetUseCaseUrls(ParsedJson(info), urls);
    for (const Json::Value& url : urls) {
        EXPECT_EQ(url.getMemberNames(), (std::vector<std::string>{"title", "url"}));
        answer.entries.emplace_back(url["url"].asString(), url["title"].asString());
    }
    answer.error = engine.LastError();
    return answer;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

const Entries kTraceEntries{{"trace/pc.html", "PC trace"},
                            {"trace/cycles.html", "Cycle trace"},
                            {"trace/any.html", ""},
                            {"trace/dsp.html", "DSP trace"},
                            {"trace/vell3.html", "vell3 trace"}};

class UseCaseMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_ = Engine();
        ASSERT_NE(engine_, nullptr);
        RunSqlite3(database_, ".read " QX_ENGINE_TEST_DATA "/usecasedb.sql\n");
        WebJavaInterface::getInstance()->setUsecaseDir(folder_.Path().string());
    }

    QxTesting::TemporaryFolder folder_;
    const std::string database_ = folder_ / "usecasedb.sqlite3";
    WebLumenTools* engine_ = nullptr;
};

TEST_F(UseCaseMenu, AnswersTheEntriesThatMeetEveryField)
{
    const std::string vell2 = R"("topLevel": "Trace", "deviceId": "0x0C302001")";
    const struct {
        std::string info;
        Entries entries;
    } cases[] = {
        {R"({"topLevel": "Trace"})", kTraceEntries},
        {"{" + vell2 + "}", {kTraceEntries[0], kTraceEntries[1], kTraceEntries[2], kTraceEntries[3]}},
        {"{" + vell2 + R"(, "coreType": "Armv8a"})", {kTraceEntries[0], kTraceEntries[1], kTraceEntries[2]}},
        {"{" + vell2 + R"(, "coreType": "Armv8a", "coreName": "vell2/Armv8a_0"})",
         {kTraceEntries[0], kTraceEntries[1], kTraceEntries[2]}},
        {"{" + vell2 + R"(, "coreName": "vell2/Armv8a_1"})", {kTraceEntries[0], kTraceEntries[2]}},
        {"{" + vell2 + R"(, "useCases": ["Cycles"]})", {kTraceEntries[1]}},
        {"{" + vell2 + R"(, "useCases": ["PC", "Cycles"], "coreType": "Q5x"})", {kTraceEntries[2], kTraceEntries[3]}},
        {"{" + vell2 + R"(, "useCases": []})", {kTraceEntries[0], kTraceEntries[1], kTraceEntries[2], kTraceEntries[3]}},
        {R"({"topLevel": "Trace", "useCases": "PC"})", kTraceEntries},
        {R"({"topLevel": "Trace", "deviceId": "0x0C303001"})", {kTraceEntries[4]}},
        {R"({"topLevel": "Profile"})", {{"profile/hot.html", "Hot spots"}, {"profile/quote.html", "Quote's page"}}},
        {R"({"topLevel": "Hot spots"})", {{"profile/hot.html", "Hot spots"}}},
        {R"({"topLevel": "Quote's page"})", {{"profile/quote.html", "Quote's page"}}},
        {R"({"topLevel": "Loop A"})", {{"loop/a.html", "Loop A"}, {"loop/b.html", "Loop B"}}},
        {R"({"topLevel": "Core trace", "deviceId": "0x0C303001"})", {}},
        {R"({"topLevel": "Nothing"})", {}},
        // Values written as SQL are only values.
        {R"({"topLevel": "'; DROP TABLE MenuTable; --"})", {}},
        {R"({"topLevel": "Trace'"})", {}},
        {R"({"topLevel": "Trace", "deviceId": "x' OR '1'='1"})", {}},
        {R"({"topLevel": "Trace", "useCases": ["PC') OR 1=1 --"]})", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.info);
        const MenuAnswer answer = Menu(*engine_, row.info);
        EXPECT_EQ(answer.result, 0) << answer.error;
        EXPECT_EQ(answer.entries, row.entries);
    }
    EXPECT_EQ(RunSqlite3(database_, "PRAGMA integrity_check;\nSELECT count(*) FROM MenuTable;\n"), "ok\n14\n");
}

TEST_F(UseCaseMenu, RefusesWhatItCannotQuery)
{
    std::filesystem::create_directories(folder_ / "other");
    RunSqlite3(folder_ / "other/usecasedb.sqlite3", "CREATE TABLE MenuTable (ID INTEGER);\n");
    const QxTesting::TemporaryFolder empty;
    const struct {
        std::string folder;
        std::string info;
        int result;
        std::string error;
    } cases[] = {
        {folder_.Path().string(), R"({})", -1, "Missing field 'topLevel' in info"},
        {folder_.Path().string(), R"({"topLevel": 7})", -1, "Missing field 'topLevel' in info"},
        {folder_.Path().string(), R"(["Trace"])", -1, "Missing field 'topLevel' in info"},
        {empty.Path().string(), R"({"topLevel": "Trace"})", -2, "Unable to open usecase database"},
        {folder_ / "other", R"({"topLevel": "Trace"})", -3, "Error in SQL statement: 'no such table: DeviceTable'"},
        {folder_.Path().string(), R"({"topLevel": "Trace", "coreType": {}})", -4,
         "Error in SQL text bind: 'Type is not convertible to string'"},
        {folder_.Path().string(), R"({"topLevel": "Trace", "useCases": [["PC"]]})", -4,
         "Error in SQL text bind: 'Type is not convertible to string'"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.info + " in " + row.folder);
        WebJavaInterface::getInstance()->setUsecaseDir(row.folder);
        const MenuAnswer answer = Menu(*engine_, row.info);
        EXPECT_EQ(answer.result, row.result);
        EXPECT_EQ(answer.error, row.error);
        EXPECT_TRUE(answer.entries.empty());
    }
}

TEST_F(UseCaseMenu, AQueryFailingPartWayIsAnError)
{
    // A menu whose pages a view works out, one of them out of range.
    const std::string broken = folder_ / "broken";
    std::filesystem::create_directories(broken);
    RunSqlite3(broken + "/usecasedb.sqlite3",
               "CREATE TABLE DeviceTable (ID INTEGER PRIMARY KEY, DeviceId TEXT);\n"
               "INSERT INTO DeviceTable VALUES (1, 'd');\n"
               "CREATE TABLE Rows (ID INTEGER PRIMARY KEY, Parent INTEGER, Title TEXT);\n"
               "INSERT INTO Rows VALUES (1, NULL, 'Top'), (2, 1, 'Good'), (3, 1, 'Bad');\n"
               "CREATE VIEW MenuTable AS SELECT ID, Parent, Title,\n"
               "  CASE WHEN ID = 3 THEN abs(-9223372036854775807 - 1) ELSE 'page' || ID END AS URL,\n"
               "  'ENTRY' AS EntryType, 1 AS DeviceTableID, NULL AS CoreType, NULL AS CoreName,\n"
               "  NULL AS UseCase FROM Rows;\n");
    WebJavaInterface::getInstance()->setUsecaseDir(broken);
    const MenuAnswer answer = Menu(*engine_, R"({"topLevel": "Top"})");
    EXPECT_EQ(answer.result, -4);
    EXPECT_EQ(answer.error, "Error in query execution");
}

TEST(UseCaseMenuWithoutJava, WithoutTheHostsFolderIsAnError)
{
    QxTesting::InFreshProcess([] {
        WebLumenTools* const engine = Engine();
        QxTesting::ChildRequire(engine != nullptr, "the engine is made");
        const MenuAnswer answer = Menu(*engine, R"({"topLevel": "Trace"})");
        QxTesting::ChildRequire(answer.result == -1 && answer.error == "Java interface failure",
                                "no use-case folder: " + answer.error);
    });
}

}  // namespace
