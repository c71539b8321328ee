// Profiling runs: their counts in statements of the parameter budget's size,
// a run that fails or is rolled back leaving nothing, deleting runs and
// executables, and finding an executable by its SHA-1.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "profile_db.h"
#include "profile_db_test_support.h"
#include "sql_parameters.h"
#include "web_db_testing/profile_load.h"

namespace {

using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;
using Counts = std::vector<std::array<std::uint64_t, 3>>;

// count entries whose values reach past 2^63, so that each must come back
// with its unsigned value.
Counts MakeCounts(std::uint32_t count)
{
    Counts counts;
    for (std::uint64_t index = 0; index < count; ++index) {
        counts.push_back({0x8000000000001000ULL + 4 * index, index + 1, ~index});
    }
    return counts;
}

class ProfileDbRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(database_.GetLastError(), "");
        executable_ = AddExecutable("e1");
    }

    std::uint32_t AddExecutable(const std::string& sha1)
    {
        std::uint32_t executable = 0;
        EXPECT_EQ(database_.AddExecutable("app.out", 1, sha1, executable), 0) << database_.GetLastError();
        return executable;
    }

    int AddRun(const Counts& counts, std::uint32_t executable, const std::string& comments = "run")
    {
        std::vector<std::uint64_t> addresses, executions, cycles;
        for (const auto& [address, execution, cycle] : counts) {
            addresses.push_back(address);
            executions.push_back(execution);
            cycles.push_back(cycle);
        }
        return database_.AddRun(comments, "{\"pc\":1}", 1700000000, addresses.data(), executions.data(),
                                cycles.data(), static_cast<std::uint32_t>(counts.size()), executable);
    }

    ProfileFolder folder_;
    ProfileDB database_{folder_.Image()};
    std::uint32_t executable_ = 0;
};

// Counts that fill a statement exactly, one entry past it, several full
// statements and a rest; a budget of 30 gives nine rows a statement, one of
// 32766 parameter numbers past 999 (?1000 and on).
TEST_F(ProfileDbRuns, EveryCountIsStoredWithItsValuesWhateverTheStatementSize)
{
    struct Case {
        std::uint32_t count;
        int budget;
    };
    const Case cases[] = {{0, 999}, {1, 999}, {332, 999}, {333, 999}, {700, 999}, {20, 30}, {400, 32766}};
    Counts all;
    int runs = 0;
    for (const Case& c : cases) {
        database_.SetParameterBudget(c.budget);
        const Counts counts = MakeCounts(c.count);
        ASSERT_EQ(AddRun(counts, executable_), 0) << c.count << ": " << database_.GetLastError();
        all.insert(all.end(), counts.begin(), counts.end());
        ++runs;
        EXPECT_EQ(ProfileDbTests::ReadCounts(folder_.File()), all) << c.count << " at " << c.budget;
        EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Counts WHERE runId = " + std::to_string(runs) + ";"),
                  std::to_string(c.count));
    }
    EXPECT_EQ(Query(folder_.File(), "SELECT date, comments, settings, executable FROM Runs WHERE id = 1;"),
              "1700000000|run|{\"pc\":1}|1");
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Runs;"), std::to_string(runs));
}

TEST(SqlParameters, MarksAreThreeDigitsAtLeastAndTheLimitIsTheSmallerOne)
{
    EXPECT_EQ(WebDb::ParameterMark(1), "?001");
    EXPECT_EQ(WebDb::ParameterMark(999), "?999");
    EXPECT_EQ(WebDb::ParameterMark(1000), "?1000");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const int connectionLimit = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    EXPECT_EQ(WebDb::ParameterLimit(db, WebDb::kParameterBudget), 999);
    EXPECT_EQ(WebDb::ParameterLimit(db, connectionLimit + 1), connectionLimit);
    sqlite3_close(db);
}

// A count the file refuses part way (the 400th, by a trigger), and a run in
// a transaction of the caller's that is rolled back: no Runs row, no counts.
TEST_F(ProfileDbRuns, ARunThatFailsOrIsRolledBackLeavesNothing)
{
    const Counts counts = MakeCounts(700);
    ASSERT_EQ(database_.Exec("CREATE TRIGGER Refuse BEFORE INSERT ON Counts WHEN NEW.address = " +
                             std::to_string(static_cast<std::int64_t>(counts[399][0])) +
                             " BEGIN SELECT RAISE(ABORT, 'count refused'); END"),
              0)
        << database_.GetLastError();
    EXPECT_EQ(AddRun(counts, executable_), -1);
    EXPECT_EQ(database_.GetLastError(), "count refused");
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Runs; SELECT count(*) FROM Counts;"), "0\n0");
    ASSERT_EQ(database_.Exec("DROP TRIGGER Refuse"), 0);

    ASSERT_EQ(database_.Exec("BEGIN TRANSACTION;"), 0);
    EXPECT_EQ(AddRun(counts, executable_), 0) << database_.GetLastError();
    ASSERT_EQ(database_.Exec("ROLLBACK TRANSACTION;"), 0);
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Runs; SELECT count(*) FROM Counts;"), "0\n0");

    // A run for an executable that does not exist is refused by its foreign key.
    EXPECT_EQ(AddRun(counts, 99), -1);
    EXPECT_EQ(database_.GetLastError(), "FOREIGN KEY constraint failed");
}

TEST_F(ProfileDbRuns, DeletingARunKeepsTheOtherRunsCounts)
{
    ASSERT_EQ(AddRun(MakeCounts(3), executable_, "first"), 0);
    ASSERT_EQ(AddRun(MakeCounts(2), executable_, "second"), 0);
    EXPECT_EQ(database_.DeleteRun(1), 0) << database_.GetLastError();
    EXPECT_EQ(Query(folder_.File(), "SELECT id, comments FROM Runs;"), "2|second");
    EXPECT_EQ(Query(folder_.File(), "SELECT DISTINCT runId FROM Counts; SELECT count(*) FROM Counts;"), "2\n2");
    EXPECT_EQ(database_.DeleteRun(1), 0);
    EXPECT_EQ(database_.DeleteRun(77), 0);
}

// Deleting an executable takes its files, functions, line records,
// instructions, runs and counts; the other executable keeps all of its own.
TEST_F(ProfileDbRuns, DeletingAnExecutableLeavesNoRowReferringToIt)
{
    const std::vector<ProfileDbTesting::SourceFile> program = {
        {"main.c", "/src", {{"main", {{10, 4096, 4103}}, {{4096, 4100}}}}},
    };
    const std::uint32_t other = AddExecutable("e2");
    for (const std::uint32_t executable : {executable_, other}) {
        ASSERT_EQ(ProfileDbTesting::LoadExecutable(database_, executable, program), 0) << database_.GetLastError();
        ASSERT_EQ(AddRun(MakeCounts(2), executable), 0) << database_.GetLastError();
    }
    EXPECT_EQ(database_.DeleteExecutable(static_cast<std::int32_t>(executable_)), 0) << database_.GetLastError();
    EXPECT_EQ(Query(folder_.File(),
                    "SELECT count(*) FROM Executables WHERE id = 1;"
                    "SELECT count(*) FROM Files WHERE executable = 1;"
                    "SELECT count(*) FROM Functions WHERE fileId = 1;"
                    "SELECT count(*) FROM LineNumbers WHERE fileId = 1 OR functionId = 1;"
                    "SELECT count(*) FROM Runs WHERE executable = 1;"
                    "SELECT count(*) FROM Counts WHERE runId = 1;"
                    "SELECT count(*) FROM Instructions WHERE executable = 1 OR fileid = 1 OR lineid = 1;"),
              "0\n0\n0\n0\n0\n0\n0");
    EXPECT_EQ(Query(folder_.File(),
                    "SELECT count(*) FROM Files; SELECT count(*) FROM Functions; SELECT count(*) FROM LineNumbers;"
                    "SELECT count(*) FROM Runs; SELECT count(*) FROM Counts; SELECT count(*) FROM Instructions;"),
              "1\n1\n1\n1\n2\n2");
    EXPECT_EQ(Query(folder_.File(), "PRAGMA foreign_key_check;"), "");
    EXPECT_EQ(database_.DeleteExecutable(42), 0);
}

TEST_F(ProfileDbRuns, AnExecutableIsFoundByItsSha1)
{
    std::uint32_t id = 0;
    EXPECT_TRUE(database_.FindExecutable("e1", id));
    EXPECT_EQ(id, executable_);

    EXPECT_EQ(database_.Exec("no statement"), -1);
    const std::string error = database_.GetLastError();
    EXPECT_NE(error, "");
    id = 0;
    EXPECT_FALSE(database_.FindExecutable("ffff", id));
    EXPECT_EQ(id, 0xFFFFFFFFu);
    EXPECT_EQ(database_.GetLastError(), error);
}

}  // namespace
