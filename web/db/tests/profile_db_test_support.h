// What the profile database's tests share: the fixtures, the sqlite3 program
// as the file's reader, and the counts read back as unsigned numbers.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_db.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/sqlite_program.h"

namespace ProfileDbTests {

inline std::string Fixture(const std::string& name)
{
    return std::string(PROFILE_DB_TEST_DATA) + "/" + name;
}

// What the sqlite3 program prints for the script, without the last line end.
inline std::string Query(const std::string& file, const std::string& script)
{
    std::string output = ProfileDbTesting::RunSqlite3(file, script);
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// The profile file made by the sqlite3 program from a fixture script.
inline void MakeFromFixture(const std::string& file, const std::string& fixture)
{
    ProfileDbTesting::RunSqlite3File(file, Fixture(fixture));
}

// The address, execution count and cycle count of every count row in id
// order, read as the unsigned numbers they were written as.
inline std::vector<std::array<std::uint64_t, 3>> ReadCounts(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open " + file);
    }
    sqlite3_stmt* statement = nullptr;
    std::vector<std::array<std::uint64_t, 3>> counts;
    if (sqlite3_prepare_v2(db, "SELECT address, xcount, ccount FROM Counts ORDER BY id", -1, &statement, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            counts.push_back({static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0)),
                              static_cast<std::uint64_t>(sqlite3_column_int64(statement, 1)),
                              static_cast<std::uint64_t>(sqlite3_column_int64(statement, 2))});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return counts;
}

// The rows of every table of the profile schema, as the sqlite3 program
// prints them: what a test compares to see a file's content unchanged or
// emptied.
inline std::string AllRows(const std::string& file)
{
    return Query(file,
                 "SELECT 'Executables', * FROM Executables;\n"
                 "SELECT 'Files', * FROM Files;\n"
                 "SELECT 'Functions', * FROM Functions;\n"
                 "SELECT 'LineNumbers', * FROM LineNumbers;\n"
                 "SELECT 'Runs', * FROM Runs;\n"
                 "SELECT 'Counts', * FROM Counts;\n"
                 "SELECT 'Instructions', * FROM Instructions;\n");
}

// A temporary folder with the profile of its image "app.out".
class ProfileFolder {
public:
    std::string Image() const { return folder_ / "app.out"; }
    std::string File() const { return folder_ / "app_profile.sqlite"; }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    QxTesting::TemporaryFolder folder_;
};

}  // namespace ProfileDbTests
