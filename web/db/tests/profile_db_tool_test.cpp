// profile_db_tool end to end: a profile made through its JSON requests, then
// read by the sqlite3 program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile_db_test_support.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;

// Drives the tool as a separate program with one script of fourteen JSON lines and compares its
// answers with the expected ones, line by line. The requests build on one another: a profile has
// to be opened first, and ids such as executable 1 are those that earlier requests gave. The
// resulting file is then read without the tool, so the stored rows are checked apart from the
// answers.
TEST(ProfileDbTool, AProfileMadeThroughTheToolReadsBackInTheSqlite3Program)
{
    const ProfileFolder folder;
    // The first request comes before the open and the last four are refused as well. Both runs
    // count address 4096, with 3 executions and 30 cycles, then 2 and 20, which makes the grouped
    // sums 5 and 50 below.
    const std::string requests =
        R"({"op":"addExecutable","name":"app.out","date":1,"sha1":"ab"})" "\n"
        R"({"op":"open","image":")" + folder.Image() + R"("})" "\n"
        R"({"op":"findExecutable","sha1":"ab"})" "\n"
        R"({"op":"addExecutable","name":"app.out","date":1700000000,"sha1":"ab"})" "\n"
        R"({"op":"load","executable":1,"files":[{"name":"main.c","directory":"/src","functions":[)"
        R"({"name":"main","lines":[[10,4096,4103],[11,4104,4111]],"ranges":[[4096,4100,4104,4108]]}]}]})" "\n"
        R"({"op":"budget","parameters":30})" "\n"
        R"({"op":"addRun","executable":1,"date":1700000100,"comments":"first","settings":"[]",)"
        R"("counts":[[4096,3,30],[4100,1,7],[18446744073709551615,2,2]]})" "\n"
        R"({"op":"addRun","executable":1,"date":1700000200,"comments":"second","settings":"[]",)"
        R"("counts":[[4096,2,20],[4108,5,50]]})" "\n"
        R"({"op":"findExecutable","sha1":"ab"})" "\n"
        R"({"op":"deleteRun","id":9})" "\n"
        R"({"op":"addRun","executable":7,"date":1,"comments":"","settings":"","counts":[]})" "\n"
        R"({"op":"compact"})" "\n"
        R"({"op":"deleteRun","id":"1"})" "\n"
        "not json\n";
    const QxTesting::ProgramRun run = QxTesting::RunProgram(PROFILE_DB_TOOL, requests);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // One answer per request, in order; a refused request does not end the program, whose exit
    // status stays 0.
    const std::vector<std::string> expected = {
        R"({"error":"no profile database is open"})",
        R"({"lastError":""})",
        R"({"found":false,"id":4294967295,"lastError":""})",
        R"({"id":1,"lastError":"","result":0})",
        R"({"lastError":"","result":0})",
        R"({"result":0})",
        R"({"lastError":"","result":0})",
        R"({"lastError":"","result":0})",
        R"({"found":true,"id":1,"lastError":""})",
        R"({"lastError":"","result":0})",
        R"({"lastError":"FOREIGN KEY constraint failed","result":-1})",
        R"({"error":"unknown op \"compact\""})",
        R"({"error":"\"id\" must be a 32-bit integer"})",
        R"({"error":"not a JSON object: not json"})",
    };
    EXPECT_EQ(QxTesting::SplitLines(run.output), expected);

    EXPECT_EQ(Query(folder.File(), "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(Query(folder.File(), "PRAGMA foreign_key_check;"), "");
    // The largest count address reads back as the signed integer of its bits.
    EXPECT_EQ(Query(folder.File(), "SELECT address, sum(xcount), sum(ccount) FROM Counts GROUP BY address "
                                   "ORDER BY address;"),
              "-1|2|2\n4096|5|50\n4100|1|7\n4108|5|50");
    EXPECT_EQ(Query(folder.File(), "SELECT address, lineid FROM Instructions ORDER BY address;"),
              "4096|1\n4100|1\n4104|2\n4108|2");
}

}  // namespace
