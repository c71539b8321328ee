// The profile file: its name, opening or creating it, the schema, its version
// and the upgrade of older files, and the statement routines every operation
// uses.
#include "profile_db.h"

#include <sqlite3.h>

#include <filesystem>
#include <iterator>

#include "sql_parameters.h"

namespace {

constexpr unsigned kSchemaVersion = 3;

// The schema of version 3, in the order the tables are created.
const char* const kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS Executables (id INTEGER PRIMARY KEY ASC, name TEXT, date INTEGER, sha1 TEXT)",
    "CREATE TABLE IF NOT EXISTS Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT, executable INTEGER, "
    "FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE TABLE IF NOT EXISTS Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, "
    "FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE TABLE IF NOT EXISTS LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, "
    "line INTEGER, start UNSIGNED INTEGER, stop UNSIGNED INTEGER, "
    "FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE, "
    "FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE TABLE IF NOT EXISTS Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT, "
    "executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE TABLE IF NOT EXISTS Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, "
    "xcount UNSIGNED INTEGER, ccount UNSIGNED INTEGER, "
    "FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE TABLE IF NOT EXISTS Instructions ( address UNSIGNED INTEGER, executable INTEGER, fileid INTEGER, "
    "functionid INTEGER, lineid INTEGER, "
    "FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE, "
    "FOREIGN KEY (fileid) REFERENCES Files(id), FOREIGN KEY (functionid) REFERENCES Functions(id), "
    "FOREIGN KEY (lineid) REFERENCES LineNumbers(id))",
};
const char* const kCreateCounts = kCreateTables[5];
const char* const kCreateInstructions = kCreateTables[6];

// The permanent tables that Clear empties and drops, Instructions left out.
const char* const kClearedTables[] = {"Executables", "Files", "Functions", "LineNumbers", "Runs", "Counts"};

// From version 0: the executables and the columns that point to them.
const char* const kAddExecutableColumns[] = {
    kCreateTables[0],
    "ALTER TABLE Files ADD COLUMN executable INTEGER REFERENCES Executables (id) ON DELETE CASCADE ON UPDATE CASCADE",
    "ALTER TABLE Runs ADD COLUMN executable INTEGER REFERENCES Executables (id) ON DELETE CASCADE ON UPDATE CASCADE",
    "ALTER TABLE Instructions ADD COLUMN executable INTEGER REFERENCES Executables (id) ON DELETE CASCADE ON "
    "UPDATE CASCADE",
};
const char* const kPointToExecutable[] = {
    "UPDATE Files SET executable = ",
    "UPDATE Runs SET executable = ",
    "UPDATE Instructions SET executable = ",
};

// From version 1: every instruction mapped to the line records that hold it.
const char* const kRebuildInstructions[] = {
    "ALTER TABLE Instructions RENAME TO OldInstructions",
    kCreateInstructions,
    "INSERT INTO Instructions SELECT I.address, I.executable, L.fileId as fileid, L.functionId as functionid, "
    "L.id as lineid FROM OldInstructions as I JOIN LineNumbers AS L ON I.address >= L.start AND I.address < "
    "L.stop JOIN Files AS F ON L.fileId = F.id AND I.executable = F.executable",
    "DROP TABLE OldInstructions",
};

// From version 2: the single count becomes both the execution and the cycle
// count.
const char* const kSplitCounts[] = {
    "ALTER TABLE Counts RENAME TO OldCounts",
    kCreateCounts,
    "INSERT INTO Counts SELECT id, runId, address, count as xcount, count as ccount from OldCounts",
    "DROP TABLE OldCounts",
};

// The image's stem followed by "_profile.sqlite", in the image's folder. A
// stem can only be empty where the path has no file name ("dir/"); the whole
// path then stands in for it, as the file's name has always been formed.
std::string ProfileFileName(const std::string& executablePath)
{
    const std::filesystem::path image(executablePath);
    std::string base = image.stem().string();
    if (base.empty()) {
        base = executablePath;
    }
    std::string name = (image.parent_path() / (base + "_profile.sqlite")).string();
    // SQLite reads a name beginning "file:" as a URI, whose query could change
    // how the file is opened ("mode=memory", "vfs="); "./" keeps it a file name.
    if (name.compare(0, 5, "file:") == 0) {
        name.insert(0, "./");
    }
    return name;
}

// Results after which the file may well be sound and only out of reach for
// now: another connection's lock, a failed read, no memory.
bool IsTransient(int result)
{
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

}  // namespace

ProfileDB::ProfileDB(const std::string& executablePath) : parameterBudget(WebDb::kParameterBudget)
{
    if (executablePath.empty()) {
        lastError = "No filename given: '" + executablePath + "'";
        return;
    }
    bool isNew = false;
    if (!Open(ProfileFileName(executablePath), isNew)) {
        return;
    }
    if (Exec("PRAGMA foreign_keys = ON") != 0) {
        lastError = "Failed to enable foreign keys";
        return;
    }
    std::int64_t firstRunDate = 0;
    if (!isNew) {
        std::string message;
        const int probe = QueryInteger("SELECT min(date) FROM Runs", firstRunDate, message);
        if (probe != SQLITE_ROW) {
            // A file that is only locked or unreadable for now is left alone:
            // emptying it would lose every run it holds.
            if (IsTransient(probe)) {
                lastError = message;
                return;
            }
            // No usable Runs table. A file with nothing in it at all (left
            // empty by a creation that failed) is simply made anew.
            std::int64_t schemaEntries = -1;
            const int count = QueryInteger("SELECT count(*) FROM sqlite_master", schemaEntries, message);
            if (IsTransient(count)) {
                lastError = message;
                return;
            }
            if ((count != SQLITE_ROW || schemaEntries != 0) && Clear() != 0) {
                lastError = "Failed to clear database";
                return;
            }
            isNew = true;
        }
    }
    if (isNew) {
        CreateNew();
    } else {
        UpgradeExisting(executablePath, firstRunDate);
    }
}

ProfileDB::~ProfileDB()
{
    for (WebDb::ReusedStatement* statement :
         {&addFileStatement, &addFunctionStatement, &addLineNumberStatement, &addTempInstructionsStatement}) {
        statement->Finalize();
    }
    if (db != nullptr) {
        sqlite3_close_v2(db);
    }
}

std::string ProfileDB::GetLastError() const
{
    return lastError;
}

void ProfileDB::SetParameterBudget(int budget)
{
    parameterBudget = budget;
}

bool ProfileDB::Open(const std::string& fileName, bool& isNew)
{
    // The name's bytes go to SQLite as they are.
    if (sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        if (sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
            lastError = "Failure in opening database";
            return false;
        }
        isNew = true;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return true;
}

int ProfileDB::QueryInteger(const char* sql, std::int64_t& value, std::string& message)
{
    sqlite3_stmt* statement = nullptr;
    int result = Prepare(sql, statement);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
    }
    if (result == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    } else {
        message = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return result;
}

void ProfileDB::UpgradeExisting(const std::string& executablePath, std::int64_t firstRunDate)
{
    std::int32_t version = 0;
    if (GetUserVersion(version) != 0 || version == static_cast<std::int32_t>(kSchemaVersion)) {
        return;
    }
    // Without its transaction a failed upgrade could not be undone.
    if (Exec("BEGIN TRANSACTION;") != 0) {
        return;
    }
    if (Migrate(version, executablePath, firstRunDate) != 0) {
        RollBack();
    } else if (Exec("COMMIT TRANSACTION;") != 0) {
        RollBack();
    }
}

void ProfileDB::CreateNew()
{
    if (Exec("BEGIN TRANSACTION;") != 0) {
        return;
    }
    if (CreateTables() != 0) {
        RollBack();
        lastError = "Failed to create tables";
    } else if (SetUserVersion() != 0) {
        RollBack();
        lastError = "Failed to set DB user version";
    } else if (Exec("COMMIT TRANSACTION;") != 0) {
        RollBack();
    }
}

// Rolls the open transaction back, keeping the reason it failed.
void ProfileDB::RollBack()
{
    const std::string reason = lastError;
    Exec("ROLLBACK TRANSACTION;");
    lastError = reason;
}

int ProfileDB::Prepare(const std::string& sql, sqlite3_stmt*& statement)
{
    statement = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), 0, &statement, nullptr);
}

// Steps a prepared and bound statement once, unless preparing or binding it
// failed already: the last result. A step that is done leaves the new row's
// id in insertedId when one is asked for.
int ProfileDB::StepOnce(sqlite3_stmt* statement, int result, std::int64_t* insertedId)
{
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
        if (result == SQLITE_DONE && insertedId != nullptr) {
            *insertedId = sqlite3_last_insert_rowid(db);
        }
    }
    return result;
}

int ProfileDB::Exec(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    const int result = Prepare(sql, statement);
    return FinishStatement(statement, StepOnce(statement, result, nullptr));
}

int ProfileDB::ExecAll(const char* const* statements, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (Exec(statements[index]) != 0) {
            return -1;
        }
    }
    return 0;
}

int ProfileDB::FinishStatement(sqlite3_stmt* statement, int lastResult)
{
    bool failed = false;
    if (lastResult != SQLITE_OK && lastResult != SQLITE_ROW && lastResult != SQLITE_DONE) {
        KeepConnectionMessage();
        failed = true;
    }
    if (sqlite3_finalize(statement) != SQLITE_OK && !failed) {
        KeepConnectionMessage();
        failed = true;
    }
    return failed ? -1 : 0;
}

// FinishStatement for a statement kept for the next call: reset, not
// finalized.
int ProfileDB::FinishReused(WebDb::ReusedStatement& statement, int lastResult)
{
    bool failed = false;
    if (lastResult != SQLITE_OK && lastResult != SQLITE_ROW && lastResult != SQLITE_DONE) {
        KeepConnectionMessage();
        failed = true;
    }
    if (statement.Reset() != SQLITE_OK && !failed) {
        KeepConnectionMessage();
        failed = true;
    }
    return failed ? -1 : 0;
}

void ProfileDB::KeepConnectionMessage()
{
    lastError = sqlite3_errmsg(db);
}

int ProfileDB::Clear()
{
    for (const char* table : kClearedTables) {
        if (Exec(std::string("DELETE FROM ") + table) != 0 || Exec(std::string("DROP TABLE IF EXISTS ") + table) != 0) {
            return -1;
        }
    }
    return 0;
}

int ProfileDB::CreateTables()
{
    return ExecAll(kCreateTables, std::size(kCreateTables));
}

int ProfileDB::GetUserVersion(std::int32_t& version)
{
    sqlite3_stmt* statement = nullptr;
    int result = Prepare("PRAGMA user_version", statement);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            version = sqlite3_column_int(statement, 0);
        }
    }
    return FinishStatement(statement, result);
}

int ProfileDB::SetUserVersion()
{
    return Exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

int ProfileDB::AddExecutable(const std::string& name, std::int64_t date, const std::string& sha1,
                             std::uint32_t& executableId)
{
    sqlite3_stmt* statement = nullptr;
    int result = Prepare("INSERT INTO Executables(name, date, sha1) VALUES (?001, ?002, ?003)", statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, name, date, sha1);
    }
    std::int64_t rowId = 0;
    if (FinishStatement(statement, StepOnce(statement, result, &rowId)) != 0) {
        return -1;
    }
    executableId = static_cast<std::uint32_t>(rowId);
    return 0;
}

int ProfileDB::Migrate(int version, const std::string& executablePath, std::int64_t firstRunDate)
{
    switch (version) {
    case 0:
        if (MigrateFromVersion0(executablePath, firstRunDate) != 0) {
            return -1;
        }
        [[fallthrough]];
    case 1:
        if (ExecAll(kRebuildInstructions, std::size(kRebuildInstructions)) != 0) {
            return -1;
        }
        [[fallthrough]];
    case 2:
        if (ExecAll(kSplitCounts, std::size(kSplitCounts)) != 0) {
            return -1;
        }
        return SetUserVersion();
    default:
        lastError = "Unknown user version";
        return -1;
    }
}

// A version-0 file profiled one image and never said which: it gets one
// executable, named with the path it is opened for and dated with its
// earliest run, and everything in it belongs to that one.
int ProfileDB::MigrateFromVersion0(const std::string& executablePath, std::int64_t firstRunDate)
{
    std::uint32_t executableId = 0;
    int result = ExecAll(kAddExecutableColumns, std::size(kAddExecutableColumns));
    if (result == 0) {
        result = AddExecutable(executablePath, firstRunDate, "0", executableId);
    }
    for (const char* update : kPointToExecutable) {
        if (result == 0) {
            result = Exec(update + std::to_string(executableId));
        }
    }
    if (result != 0) {
        lastError = "Failed to migrate DB: " + lastError;
    }
    return result;
}
