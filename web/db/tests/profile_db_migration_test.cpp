// Files of versions 0, 1 and 2 (made by the sqlite3 program from the
// fixtures) brought to version 3, and upgrades that cannot be made leaving
// the file as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "profile_db.h"
#include "profile_db_test_support.h"

namespace {

using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;

struct Upgrade {
    const char* fixture;
    // Queries and what the sqlite3 program prints for them after the upgrade;
    // "IMAGE" stands for the image's path.
    std::vector<std::pair<std::string, std::string>> expected;
};

const Upgrade kUpgrades[] = {
    // One executable for everything, named with the image's path, dated with
    // the earliest run; instructions mapped to their lines, the one outside
    // every line dropped; each count both execution and cycle count.
    {"profile_v0.sql",
     {
         {"SELECT * FROM Executables;", "1|IMAGE|100|0"},
         {"SELECT id, name, directory, executable FROM Files;", "1|main.c|/src|1\n2|util.c|/src/lib|1"},
         {"SELECT id, date, comments, settings, executable FROM Runs;", "1|200|second|[]|1\n2|100|first||1"},
         {"SELECT * FROM Instructions ORDER BY address;",
          "4096|1|1|1|1\n4100|1|1|1|1\n4104|1|1|1|2\n8204|1|2|2|3"},
         {"SELECT * FROM Counts;", "1|1|4096|5|5\n2|1|8204|7|7\n3|2|4104|1|1"},
     }},
    {"profile_v1.sql",
     {
         {"SELECT * FROM Executables;", "1|app.out|50|a1b2"},
         {"SELECT * FROM Instructions ORDER BY address;", "4096|1|1|1|1\n4108|1|1|1|2"},
         {"SELECT * FROM Counts;", "1|1|4096|3|3\n2|1|4108|9|9"},
     }},
    {"profile_v2.sql",
     {
         {"SELECT * FROM Instructions ORDER BY address;", "4096|1|1|1|1\n4100|1|1|1|1"},
         {"SELECT * FROM Counts;", "1|1|4096|3|3\n2|1|4100|9|9\n3|2|4096|11|11"},
         {"SELECT id, date, comments FROM Runs;", "1|300|one\n2|400|two"},
     }},
};

TEST(ProfileDbMigration, OlderFilesAreBroughtToVersion3WithEveryRowKept)
{
    for (const Upgrade& upgrade : kUpgrades) {
        const ProfileFolder folder;
        ProfileDbTests::MakeFromFixture(folder.File(), upgrade.fixture);
        {
            ProfileDB database(folder.Image());
            ASSERT_EQ(database.GetLastError(), "") << upgrade.fixture;
        }
        EXPECT_EQ(Query(folder.File(), "PRAGMA user_version;"), "3") << upgrade.fixture;
        EXPECT_EQ(Query(folder.File(), "PRAGMA foreign_key_check;"), "") << upgrade.fixture;
        EXPECT_EQ(Query(folder.File(), "PRAGMA integrity_check;"), "ok") << upgrade.fixture;
        for (auto [query, rows] : upgrade.expected) {
            for (std::size_t at = rows.find("IMAGE"); at != std::string::npos; at = rows.find("IMAGE")) {
                rows.replace(at, 5, folder.Image());
            }
            EXPECT_EQ(Query(folder.File(), query), rows) << upgrade.fixture << ": " << query;
        }
        // The upgraded tables take new rows as a new file's do.
        ProfileDB database(folder.Image());
        std::uint32_t executable = 0;
        EXPECT_EQ(database.AddExecutable("next.out", 7, "77", executable), 0) << database.GetLastError();
        const std::uint64_t address = 4096, executions = 1, cycles = 2;
        EXPECT_EQ(database.AddRun("", "", 8, &address, &executions, &cycles, 1, executable), 0)
            << database.GetLastError();
    }
}

// A version the code does not know, and a version-1 file whose instructions
// lack the executable column, are refused; the upgrade's transaction is
// rolled back and the file's bytes stay as they were.
TEST(ProfileDbMigration, AnUpgradeThatCannotBeMadeLeavesTheFileUnchanged)
{
    struct Case {
        const char* fixture;
        const char* change;
        const char* error;
    };
    const Case cases[] = {
        {"profile_v2.sql", "PRAGMA user_version = 4;", "Unknown user version"},
        {"profile_v1.sql", "ALTER TABLE Instructions DROP COLUMN executable;", "no such column: I.executable"},
        {"profile_v0.sql", "DROP TABLE Instructions; CREATE TABLE Instructions (address UNSIGNED INTEGER, executable);",
         "Failed to migrate DB: duplicate column name: executable"},
    };
    for (const Case& c : cases) {
        const ProfileFolder folder;
        ProfileDbTests::MakeFromFixture(folder.File(), c.fixture);
        Query(folder.File(), c.change);
        const std::string before = QxTesting::ReadFile(folder.File());
        {
            ProfileDB database(folder.Image());
            EXPECT_EQ(database.GetLastError(), c.error) << c.fixture;
        }
        EXPECT_EQ(QxTesting::ReadFile(folder.File()), before) << c.fixture;
    }
}

}  // namespace
