// Loading an executable's debug information in the object-file reader's
// order: files, functions, line records and the instruction map, and a load
// that fails leaving nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile_db.h"
#include "profile_db_test_support.h"
#include "web_db_testing/profile_load.h"

namespace {

using ProfileDbTesting::SourceFile;
using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;

// Two files; 4104 is given in two ranges, 8192 lies in no line range.
const std::vector<SourceFile> kProgram = {
    {"main.c", "/src", {{"main", {{10, 4096, 4103}, {11, 4104, 4111}}, {{4096, 4100, 4104}, {4104, 4108, 8192}}}}},
    {"util.c", "/src/lib", {{"helper", {{5, 12288, 12303}}, {{12288, 12292}}}}},
};

class ProfileDbLoad : public ::testing::Test {
protected:
    std::uint32_t AddExecutable(const std::string& sha1)
    {
        std::uint32_t executable = 0;
        EXPECT_EQ(database_.AddExecutable("app.out", 1, sha1, executable), 0) << database_.GetLastError();
        return executable;
    }

    ProfileFolder folder_;
    ProfileDB database_{folder_.Image()};
};

TEST_F(ProfileDbLoad, FilesFunctionsLinesAndEachAddressOnceUnderItsLineAreStored)
{
    const std::uint32_t executable = AddExecutable("e1");
    ASSERT_EQ(ProfileDbTesting::LoadExecutable(database_, executable, kProgram), 0) << database_.GetLastError();
    EXPECT_EQ(Query(folder_.File(), "SELECT * FROM Files;"), "1|main.c|/src|1\n2|util.c|/src/lib|1");
    EXPECT_EQ(Query(folder_.File(), "SELECT * FROM Functions;"), "1|1|main\n2|2|helper");
    EXPECT_EQ(Query(folder_.File(), "SELECT * FROM LineNumbers;"),
              "1|1|1|10|4096|4104\n2|1|1|11|4104|4112\n3|2|2|5|12288|12304");
    EXPECT_EQ(Query(folder_.File(), "SELECT * FROM Instructions ORDER BY address;"),
              "4096|1|1|1|1\n4100|1|1|1|1\n4104|1|1|1|2\n4108|1|1|1|2\n12288|1|2|2|3\n12292|1|2|2|3");
    // The temporary table went with the load.
    EXPECT_EQ(database_.Exec("SELECT * FROM TempInstructions"), -1);
    EXPECT_EQ(database_.GetLastError(), "no such table: TempInstructions");
}

// A second executable at the same addresses: each address maps to the line
// records of its own executable only.
TEST_F(ProfileDbLoad, AnAddressMapsOnlyToTheLinesOfItsOwnExecutable)
{
    const std::uint32_t first = AddExecutable("e1");
    ASSERT_EQ(ProfileDbTesting::LoadExecutable(database_, first, kProgram), 0) << database_.GetLastError();
    const std::uint32_t second = AddExecutable("e2");
    ASSERT_EQ(ProfileDbTesting::LoadExecutable(database_, second, {kProgram[1]}), 0) << database_.GetLastError();
    EXPECT_EQ(Query(folder_.File(), "SELECT * FROM Instructions WHERE executable = 2 ORDER BY address;"),
              "12288|2|3|3|4\n12292|2|3|3|4");
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Instructions;"), "8");
}

// A statement the file refuses part way (a trigger stands in for any refusal)
// rolls the whole load back, the temporary table with it, and the next load
// goes through.
TEST_F(ProfileDbLoad, AFailedLoadLeavesNoRow)
{
    struct Case {
        const char* trigger;
        const char* error;
    };
    const Case cases[] = {
        {"CREATE TRIGGER Refuse BEFORE INSERT ON Functions WHEN NEW.name = 'helper' "
         "BEGIN SELECT RAISE(ABORT, 'function refused'); END;",
         "function refused"},
        {"CREATE TRIGGER Refuse BEFORE INSERT ON Instructions BEGIN SELECT RAISE(ABORT, 'map refused'); END;",
         "map refused"},
    };
    const std::uint32_t executable = AddExecutable("e1");
    for (const Case& c : cases) {
        ASSERT_EQ(database_.Exec(c.trigger), 0) << database_.GetLastError();
        EXPECT_EQ(ProfileDbTesting::LoadExecutable(database_, executable, kProgram), -1) << c.error;
        EXPECT_EQ(database_.GetLastError(), c.error);
        EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Files; SELECT count(*) FROM Functions;"
                                        "SELECT count(*) FROM LineNumbers; SELECT count(*) FROM Instructions;"),
                  "0\n0\n0\n0")
            << c.error;
        ASSERT_EQ(database_.Exec("DROP TRIGGER Refuse"), 0) << database_.GetLastError();
    }
    EXPECT_EQ(ProfileDbTesting::LoadExecutable(database_, executable, kProgram), 0) << database_.GetLastError();
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Instructions;"), "6");
}

}  // namespace
