// The road of a profile, end to end through profile_db_tool and read back by
// the sqlite3 program: decoded rows through the accumulator, its counts as a
// run, the file counts asked through a handle of the registry.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "profile_db_test_support.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "web_testing/json_text.h"

namespace {

using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;

// main.c: main, 16 instructions from 0x1000 on two lines; util.c: add, 8
// from 0x2000 on one line.
constexpr const char* kLoad =
    R"({"op":"load","executable":1,"files":[)"
    R"({"name":"main.c","directory":"/src","functions":[{"name":"main","lines":[[10,4096,4127],[11,4128,4159]],)"
    R"("ranges":[[4096,4100,4104,4108,4112,4116,4120,4124,4128,4132,4136,4140,4144,4148,4152,4156]]}]},)"
    R"({"name":"util.c","directory":"/src","functions":[{"name":"add","lines":[[5,8192,8223]],)"
    R"("ranges":[[8192,8196,8200,8204,8208,8212,8216,8220]]}]}]})";

// Both sums start at zero, so the first `expected[name]` for a file creates a pair that can be
// added to at once.
struct Sums {
    std::uint64_t executions = 0;
    std::uint64_t cycles = 0;
};

TEST(ProfileRoad, DecodedRowsBecomeTheRunTheBrowserReadsBack)
{
    const ProfileFolder folder;
    // The image has to be there as a file: createHandle refuses a path that does not exist, as the
    // request for none.out shows further down.
    QxTesting::WriteFile(folder.Image(), "image");
    // 3000 rows: a running cycle counter, each counted row charged its own
    // step; every tenth row has no PC and a counter of 0 that must be
    // ignored; some PCs lie in no source file.
    std::string rows;
    std::map<std::string, Sums> expected;
    std::uint64_t counter = 0;
    for (std::uint64_t row = 0; row < 3000; ++row) {
        rows += row == 0 ? "" : ",";
        // Rows 9, 19, 29 and so on, 300 of the 3000. They leave `counter` alone, so the next row's
        // step is still measured from the last counted row. If their 0 were taken as the previous
        // value, that next row would be charged the whole counter instead of its step.
        if (row % 10 == 9) {
            rows += R"({"1":0})";
            continue;
        }
        // A step lies between 1 and 13. Row 0 has step 1 and counter 1, row 1 has step 8 and
        // counter 9. Row 0 is expected to be charged its 1 as well, so the deltas must start from
        // 0.
        const std::uint64_t step = 1 + row * 7 % 13;
        counter += step;
        // 5 and 26 share no factor, so the picks go through all of 0 to 25: sixteen for main,
        // eight for add, and 24 and 25 both for 0x9000. Row 1 picks 5 and gets 0x1014, row 4 picks
        // 20 and gets 0x2010, row 5 picks 25 and gets 0x9000.
        const std::uint64_t pick = row * 5 % 26;
        const std::uint64_t address = pick < 16 ? 0x1000 + 4 * pick : pick < 24 ? 0x2000 + 4 * (pick - 16) : 0x9000;
        rows += R"({"0":)" + std::to_string(address) + R"(,"1":)" + std::to_string(counter) + "}";
        // Such a row has already moved the counter but enters neither file's sums. Its executions
        // are checked at the end, as what remains of the total.
        if (address != 0x9000) {
            Sums& sums = expected[address < 0x2000 ? "main.c" : "util.c"];
            ++sums.executions;
            sums.cycles += step;
        }
    }
    // Both ids are 1 because the folder's database is new: one executable is added and one run is
    // written. The text is a complete object; each request that uses it adds its own closing
    // brace.
    const std::string fileCounts = R"({"type":"file","files":{"executableids":[1],"runids":[1]}})";
    // One request to a line, thirteen in all, answered in the same order. The order counts: load
    // and writeRun refer to executable 1, so addExecutable comes first, and the run must be
    // written before the handle is asked for its counts. The same handleData request is sent
    // before and after the release to show the difference.
    const std::string requests =
        R"({"op":"open","image":")" + folder.Image() + R"("})" "\n"
        R"({"op":"addExecutable","name":")" + folder.Image() + R"(","date":1700000000,"sha1":"c0ffee"})" "\n" +
        kLoad + "\n"
        R"({"op":"accumulate","widths":[4,8],"pcColumn":0,"cycleColumn":1,"computeDelta":true,"rows":[)" + rows +
        R"(],"writeRun":{"executable":1,"date":1700000100,"comments":"road","settings":"[]"}})" "\n"
        R"({"op":"createHandle","owner":7,"path":")" + folder.Image() + R"("})" "\n"
        R"({"op":"handleData","handle":0,"criteria":)" + fileCounts + "}\n"
        R"({"op":"runs","criteria":{"sha1":["c0ffee"]}})" "\n"
        R"({"op":"releaseHandle","handle":0})" "\n"
        R"({"op":"handleData","handle":0,"criteria":)" + fileCounts + "}\n"
        R"({"op":"releaseHandle","handle":0})" "\n"
        R"({"op":"createHandle","owner":7,"path":")" + (folder.Folder() / "none.out") + R"("})" "\n"
        R"({"op":"releaseOwner","owner":7})" "\n"
        R"({"op":"releaseAll"})" "\n";
    const QxTesting::ProgramRun run = QxTesting::RunProgram(PROFILE_DB_TOOL, requests);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = QxTesting::SplitLines(run.output);
    // The checks below index the answers by the position of their request, so a missing line has
    // to stop the test here.
    ASSERT_EQ(lines.size(), 13U) << run.output;

    const Json::Value accumulated = ParsedJson(lines[3]);
    EXPECT_EQ(accumulated["result"].asInt(), 0) << lines[3].substr(0, 200);
    EXPECT_EQ(accumulated["runResult"].asInt(), 0) << accumulated["lastError"];
    // One entry for each distinct address: 16 in main.c, 8 in util.c and 0x9000.
    EXPECT_EQ(accumulated["counts"].size(), 25U);
    EXPECT_EQ(CompactJson(ParsedJson(lines[4])), R"({"error":"","handle":0})");

    // Most cycles first.
    const std::string main = std::to_string(expected["main.c"].executions) + "|" +
                             std::to_string(expected["main.c"].cycles);
    const std::string util = std::to_string(expected["util.c"].executions) + "|" +
                             std::to_string(expected["util.c"].cycles);
    // The expected text below puts main.c first, which holds only while the generated rows give it
    // more cycles. This checks the test's own data, not the tool.
    ASSERT_GT(expected["main.c"].cycles, expected["util.c"].cycles);
    const Json::Value answer = ParsedJson(lines[5]);
    ASSERT_TRUE(answer["found"].asBool()) << lines[5];
    ASSERT_EQ(answer["result"].asInt(), 0) << answer["lastError"];
    ASSERT_EQ(answer["data"].size(), 2U) << lines[5];
    std::string answered;
    for (const Json::Value& file : answer["data"]) {
        answered += file["name"].asString() + "|" + file["count"].asString() + "|" + file["cycles"].asString() + "\n";
    }
    EXPECT_EQ(answered, "main.c|" + main + "\nutil.c|" + util + "\n");
    // The sqlite3 program's sums over the Counts of each file.
    EXPECT_EQ(Query(folder.File(), "SELECT F.name, sum(C.xcount), sum(C.ccount) FROM Counts AS C JOIN Instructions "
                                   "AS I ON I.address = C.address JOIN Files AS F ON F.id = I.fileid GROUP BY F.name "
                                   "ORDER BY F.name;"),
              "main.c|" + main + "\nutil.c|" + util);
    // 36864 is 0x9000. Of the 2700 rows with a PC, the two files take 2492, which leaves 208
    // executions, all in one Counts row because both picks share the address.
    EXPECT_EQ(Query(folder.File(), "SELECT count(*), sum(xcount) FROM Counts WHERE address = 36864;"), "1|" +
              std::to_string(3000 - 300 - expected["main.c"].executions - expected["util.c"].executions));

    const Json::Value runs = ParsedJson(lines[6]);
    ASSERT_EQ(runs["data"].size(), 1U) << lines[6];
    EXPECT_EQ(runs["data"][0]["comments"].asString(), "road");
    EXPECT_EQ(runs["data"][0]["file_name"].asString(), "app.out");
    EXPECT_EQ(runs["data"][0]["file_dir"].asString(), folder.Folder().Path().string());
    // Answers 7 to 12. Handle 0 is found for its first release, then by neither the later
    // handleData nor the second release. A failed createHandle gives -1, and the last two releases
    // answer with an empty object although no handle is left.
    const std::vector<std::string> rest(lines.begin() + 7, lines.end());
    const std::vector<std::string> expectedRest = {
        R"({"found":true})",
        R"({"found":false})",
        R"({"found":false})",
        R"({"error":"File ')" + (folder.Folder() / "none.out") + R"(' does not exist","handle":-1})",
        "{}",
        "{}",
    };
    EXPECT_EQ(rest, expectedRest);
}

}  // namespace
