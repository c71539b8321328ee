// The profile file: its name beside the image, a new file's schema as the
// sqlite3 program reads it, reopening, the files it refuses, and a file
// another connection holds locked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "profile_db.h"
#include "profile_db_test_support.h"
#include "qx_testing/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;

// The seven tables as SQLite keeps their statements.
const char* const kStoredSchema =
    "CREATE TABLE Executables (id INTEGER PRIMARY KEY ASC, name TEXT, date INTEGER, sha1 TEXT);\n"
    "CREATE TABLE Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT, executable INTEGER, FOREIGN KEY "
    "(executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);\n"
    "CREATE TABLE Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, FOREIGN KEY (fileId) REFERENCES "
    "Files(id) ON DELETE CASCADE ON UPDATE CASCADE);\n"
    "CREATE TABLE LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, line INTEGER, start "
    "UNSIGNED INTEGER, stop UNSIGNED INTEGER, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE "
    "CASCADE, FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE);\n"
    "CREATE TABLE Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT, executable INTEGER, "
    "FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);\n"
    "CREATE TABLE Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, xcount UNSIGNED "
    "INTEGER, ccount UNSIGNED INTEGER, FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE "
    "CASCADE);\n"
    "CREATE TABLE Instructions ( address UNSIGNED INTEGER, executable INTEGER, fileid INTEGER, functionid INTEGER, "
    "lineid INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE, "
    "FOREIGN KEY (fileid) REFERENCES Files(id), FOREIGN KEY (functionid) REFERENCES Functions(id), FOREIGN KEY "
    "(lineid) REFERENCES LineNumbers(id));";

// Runs the test's body with the working folder set to a fresh folder.
class WorkingFolder {
public:
    // The initializer list saves the old folder before the body changes it. The working folder
    // belongs to the whole process, so code running at the same time would see the change too.
    WorkingFolder() : before_(fs::current_path()) { fs::current_path(folder_.Path()); }
    // Members are destroyed after this body, so the process has already left the temporary folder
    // when folder_ goes.
    ~WorkingFolder() { fs::current_path(before_); }
    const fs::path& Path() const { return folder_.Path(); }

private:
    QxTesting::TemporaryFolder folder_;
    fs::path before_;
};

// A file of the image with one executable and one run.
void MakeProfileWithARun(const std::string& image)
{
    // The connection closes on return, so callers find the run in the file. A failed ASSERT here
    // ends only this function; the caller's test goes on.
    ProfileDB database(image);
    ASSERT_EQ(database.GetLastError(), "");
    std::uint32_t executable = 0;
    ASSERT_EQ(database.AddExecutable(image, 10, "5a", executable), 0);
    // One sample: AddRun takes three parallel arrays and their length, here the addresses of
    // single values and 1.
    const std::uint64_t address = 0x1000, executions = 2, cycles = 9;
    ASSERT_EQ(database.AddRun("run", "[]", 20, &address, &executions, &cycles, 1, executable), 0);
}

// The part after the last dot is replaced: a.b.c gives a.b_profile.sqlite, while .hidden counts as
// a name without an extension and is kept whole. None of the images exists, so only the path
// matters.
TEST(ProfileDbFile, TheFileIsNamedAfterTheImagesStemInItsFolder)
{
    // Has to come first, since the relative paths below, dir included, resolve against it.
    const WorkingFolder working;
    fs::create_directory("dir");
    const std::string absolute = (working.Path() / "abs.elf").string();
    struct Case {
        std::string image;
        std::string file;
    };
    const Case cases[] = {
        {"dir/app.out", "dir/app_profile.sqlite"},
        {"app.out", "app_profile.sqlite"},
        {"a.b.c", "a.b_profile.sqlite"},
        {".hidden", ".hidden_profile.sqlite"},
        // A name beginning "file:" stays a file name, not a URI naming
        // web_profile.sqlite.
        {"file:web.out", "file:web_profile.sqlite"},
        {absolute, "abs_profile.sqlite"},
    };
    std::set<std::string> expected = {"dir"};
    for (const Case& c : cases) {
        ProfileDB database(c.image);
        EXPECT_EQ(database.GetLastError(), "") << c.image;
        EXPECT_TRUE(fs::is_regular_file(c.file)) << c.image;
        expected.insert(fs::path(c.file).begin()->string());
    }
    // The whole folder is compared, so a database under another name or a leftover journal beside
    // one would show up as an extra entry.
    std::set<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(working.Path())) {
        made.insert(entry.path().filename().string());
    }
    EXPECT_EQ(made, expected);
}

TEST(ProfileDbFile, ANewFileHasTheSevenTablesAtVersion3AndNoRows)
{
    const ProfileFolder folder;
    {
        // In a scope of its own, so the connection is closed before the sqlite3 program opens the
        // file.
        ProfileDB database(folder.Image());
        ASSERT_EQ(database.GetLastError(), "");
    }
    EXPECT_EQ(Query(folder.File(), "PRAGMA user_version;"), "3");
    // SQLite hands back the text given to CREATE TABLE, so spacing and letter case count: changing
    // either in the schema changes this result.
    EXPECT_EQ(Query(folder.File(), ".schema"), kStoredSchema);
    EXPECT_EQ(Query(folder.File(), "PRAGMA foreign_key_check;"), "");
    EXPECT_EQ(Query(folder.File(), "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(ProfileDbTests::AllRows(folder.File()), "");
}

// Comparing bytes also catches a write that leaves the rows alike, for instance a table rebuilt
// with the same content.
TEST(ProfileDbFile, AVersion3FileIsReopenedWithItsBytesUnchanged)
{
    const ProfileFolder folder;
    MakeProfileWithARun(folder.Image());
    const std::string before = QxTesting::ReadFile(folder.File());
    {
        ProfileDB database(folder.Image());
        EXPECT_EQ(database.GetLastError(), "");
    }
    EXPECT_EQ(QxTesting::ReadFile(folder.File()), before);
    EXPECT_EQ(Query(folder.File(), "SELECT comments, executable FROM Runs;"), "run|1");
}

// The message tells how far construction got: no path given, a file SQLite cannot open, or one
// that opens but cannot be turned into a profile.
TEST(ProfileDbFile, FilesThatCannotBeUsedAreRefusedAndLeftAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<std::string(const QxTesting::TemporaryFolder&)> image;  // makes what the case needs
        std::string error;
    };
    const Case cases[] = {
        {"empty path", [](const auto&) { return std::string(); }, "No filename given: ''"},
        {"missing folder", [](const auto& folder) { return folder / "missing/app.out"; },
         "Failure in opening database"},
        {"folder of the file's name",
         [](const auto& folder) {
             fs::create_directory(folder.Path() / "app_profile.sqlite");
             return folder / "app.out";
         },
         "Failure in opening database"},
        {"another program's database",
         [](const auto& folder) {
             // A valid SQLite file, but without the profile's tables; its row must survive the
             // attempt to clear the database.
             Query(folder / "app_profile.sqlite", "CREATE TABLE Notes (id INTEGER, text TEXT);\n"
                                                  "INSERT INTO Notes VALUES (1, 'kept');\n");
             return folder / "app.out";
         },
         "Failed to clear database"},
        {"not a database",
         [](const auto& folder) {
             // SQLite reads a file's header on first use, not on opening, so this one opens and
             // fails at the later step.
             QxTesting::WriteFile(folder.Path() / "app_profile.sqlite", std::string(4096, 'x'));
             return folder / "app.out";
         },
         "Failed to clear database"},
    };
    for (const Case& c : cases) {
        const QxTesting::TemporaryFolder folder;
        const std::string image = c.image(folder);
        const std::string file = folder / "app_profile.sqlite";
        // A missing file and a folder both read as empty, which lets the same comparison serve the
        // cases where no file was there.
        const auto bytes = [&] { return fs::is_regular_file(file) ? QxTesting::ReadFile(file) : std::string(); };
        const std::string before = bytes();
        {
            ProfileDB database(image);
            EXPECT_EQ(database.GetLastError(), c.error) << c.name;
        }
        // Compared after the scope has ended, so anything written on closing counts as well.
        EXPECT_EQ(bytes(), before) << c.name;
    }
}

// An empty file, as a creation that failed leaves it, is made anew; so is a
// file whose Runs table cannot answer, once its tables are emptied and gone.
TEST(ProfileDbFile, AnEmptyFileOrOneWithoutAUsableRunsTableIsMadeAnew)
{
    // The first setup keeps the zero-length file. The second lacks Instructions, and its Runs has
    // only an id, so a query for another column fails; its one run is expected to vanish.
    const char* const setups[] = {
        "",
        "CREATE TABLE Executables (id INTEGER); CREATE TABLE Files (id INTEGER); CREATE TABLE Functions (id INTEGER);"
        "CREATE TABLE LineNumbers (id INTEGER); CREATE TABLE Runs (id INTEGER); CREATE TABLE Counts (id INTEGER);"
        "INSERT INTO Runs VALUES (1);",
    };
    for (const char* setup : setups) {
        const ProfileFolder folder;
        // SQLite takes a zero-length file as an empty database, so the second setup can add its
        // tables to it.
        QxTesting::WriteFile(folder.File(), "");
        if (*setup != '\0') {
            Query(folder.File(), setup);
        }
        {
            ProfileDB database(folder.Image());
            EXPECT_EQ(database.GetLastError(), "") << setup;
        }
        EXPECT_EQ(Query(folder.File(), "PRAGMA user_version;"), "3") << setup;
        EXPECT_EQ(Query(folder.File(), ".schema"), kStoredSchema) << setup;
        EXPECT_EQ(ProfileDbTests::AllRows(folder.File()), "") << setup;
    }
}

// Another connection's exclusive lock outlasts the wait: construction fails
// with SQLite's message and the file keeps its runs.
TEST(ProfileDbFile, AFileLockedPastTheTimeoutIsLeftWithItsRuns)
{
    const ProfileFolder folder;
    MakeProfileWithARun(folder.Image());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder.File().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and in
    // rollback-journal mode it keeps other connections from reading too.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        ProfileDB database(folder.Image());
        // The lock is reported as it is and not treated like the unusable Runs table above, which
        // would have the file made anew.
        EXPECT_EQ(database.GetLastError(), "database is locked");
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(holder);
    ProfileDB database(folder.Image());
    EXPECT_EQ(database.GetLastError(), "");
    // Two statements, one output line each: the run and its single count are both still there.
    EXPECT_EQ(Query(folder.File(), "SELECT count(*) FROM Runs; SELECT count(*) FROM Counts;"), "1\n1");
}

}  // namespace
