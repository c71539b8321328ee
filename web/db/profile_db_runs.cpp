// Loading an executable's debug information and recording profiling runs.
#include <sqlite3.h>

#include <algorithm>

#include "profile_db.h"
#include "sql_parameters.h"

namespace {

// One INSERT of `rows` counts of run runId: the run id is written into the
// text, the address and the two counts of every row are parameters. For run
// 7 and two rows: INSERT INTO Counts (runId, address, xcount, ccount) VALUES
// (7, ?001, ?002, ?003) ,(7, ?004, ?005, ?006) (two blanks after VALUES).
std::string CountsInsert(std::uint64_t runId, std::uint32_t rows)
{
    const std::string run = std::to_string(runId);
    std::string text = "INSERT INTO Counts (runId, address, xcount, ccount) VALUES ";
    text.reserve(text.size() + rows * (run.size() + 24));
    for (std::uint32_t row = 0; row < rows; ++row) {
        const unsigned first = 3 * row + 1;
        text += row == 0 ? " (" : ",(";
        text += run;
        text += ", " + WebDb::ParameterMark(first) + ", " + WebDb::ParameterMark(first + 1) + ", " +
                WebDb::ParameterMark(first + 2) + ") ";
    }
    return text;
}

}  // namespace

bool ProfileDB::FindExecutable(const std::string& sha1, std::uint32_t& executableId)
{
    executableId = 0xFFFFFFFF;
    sqlite3_stmt* statement = nullptr;
    int result = Prepare("SELECT * FROM Executables WHERE sha1 = ?001", statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, sha1);
    }
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
    }
    const bool found = result == SQLITE_ROW;
    if (found) {
        executableId = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 0));
    }
    return FinishStatement(statement, result) == 0 && found;
}

int ProfileDB::AddFile(const std::string& name, const std::string& directory, std::int32_t executableId,
                       std::uint64_t& fileId)
{
    fileId = 0;
    sqlite3_stmt* statement = nullptr;
    int result = addFileStatement.Prepare(
        db, "INSERT INTO Files (name, directory, executable) VALUES (?001, ?002, ?003)", statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, name, directory, executableId);
    }
    std::int64_t rowId = 0;
    result = FinishReused(addFileStatement, StepOnce(statement, result, &rowId));
    fileId = static_cast<std::uint64_t>(rowId);
    return result;
}

int ProfileDB::AddFunction(std::uint64_t fileId, const std::string& name, std::uint64_t& functionId)
{
    functionId = 0;
    sqlite3_stmt* statement = nullptr;
    int result =
        addFunctionStatement.Prepare(db, "INSERT INTO Functions (fileId, name) VALUES (?001, ?002)", statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, fileId, name);
    }
    std::int64_t rowId = 0;
    result = FinishReused(addFunctionStatement, StepOnce(statement, result, &rowId));
    functionId = static_cast<std::uint64_t>(rowId);
    return result;
}

int ProfileDB::AddLineNumber(std::uint64_t fileId, std::uint64_t functionId, std::uint64_t line, std::uint64_t start,
                             std::uint64_t stop)
{
    sqlite3_stmt* statement = nullptr;
    int result = addLineNumberStatement.Prepare(
        db, "INSERT INTO LineNumbers (fileId, functionId, line, start, stop) VALUES (?001, ?002, ?003, ?004, ?005)",
        statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, fileId, functionId, line, start, stop);
    }
    return FinishReused(addLineNumberStatement, StepOnce(statement, result, nullptr));
}

int ProfileDB::AddTempInstructions(const std::uint64_t* addresses, std::uint32_t count, std::uint32_t executableId)
{
    sqlite3_stmt* statement = nullptr;
    int result = addTempInstructionsStatement.Prepare(
        db, "INSERT INTO TempInstructions (address, executable) VALUES (?001, " + std::to_string(executableId) + ")",
        statement);
    for (std::uint32_t index = 0; result == SQLITE_OK && index < count; ++index) {
        result = WebDb::Bind(statement, 1, addresses[index]);
        if (result == SQLITE_OK) {
            result = sqlite3_step(statement);
        }
        if (result == SQLITE_DONE) {
            result = sqlite3_reset(statement);
        }
    }
    return FinishReused(addTempInstructionsStatement, result);
}

int ProfileDB::BuildInstructions()
{
    int result = Exec("CREATE INDEX TempInstIndex ON TempInstructions(executable, address)");
    if (result == 0) {
        result = Exec(
            "INSERT INTO Instructions SELECT I.address, I.executable, L.fileId as fileid, L.functionId as functionid, "
            "L.id as lineid FROM TempInstructions as I JOIN LineNumbers AS L ON I.address >= L.start AND I.address "
            "< L.stop JOIN Files AS F ON L.fileId = F.id AND I.executable = F.executable");
    }
    // The temporary table goes in every case, so that the next load starts
    // without it.
    Exec("DROP INDEX IF EXISTS TempInstIndex");
    Exec("DROP TABLE IF EXISTS TempInstructions");
    return result;
}

// The Runs row and its counts are written under one savepoint: a run that
// fails part way leaves nothing, and without a caller's transaction the run
// is one commit rather than one per statement.
int ProfileDB::AddRun(const std::string& comments, const std::string& settings, std::int64_t date,
                      const std::uint64_t* addresses, const std::uint64_t* executionCounts,
                      const std::uint64_t* cycleCounts, std::uint32_t count, std::uint32_t executableId)
{
    if (Exec("SAVEPOINT AddRun") != 0) {
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    int result = Prepare("INSERT INTO Runs (date, comments, settings, executable) VALUES (?001, ?002, ?003, ?004)",
                         statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, date, comments, settings, static_cast<std::int32_t>(executableId));
    }
    std::int64_t runId = 0;
    result = FinishStatement(statement, StepOnce(statement, result, &runId));
    if (result == 0) {
        result = AddCounts(static_cast<std::uint64_t>(runId), addresses, executionCounts, cycleCounts, count);
    }
    if (result == 0) {
        result = Exec("RELEASE AddRun");
    }
    if (result != 0) {
        const std::string reason = lastError;
        Exec("ROLLBACK TO AddRun");
        Exec("RELEASE AddRun");
        lastError = reason;
    }
    return result;
}

// The counts in statements of as many rows as the parameter budget allows,
// each statement reused for as many full batches as there are, then one for
// the rest: at most two statement texts for a run of any size.
int ProfileDB::AddCounts(std::uint64_t runId, const std::uint64_t* addresses, const std::uint64_t* executionCounts,
                         const std::uint64_t* cycleCounts, std::uint32_t count)
{
    const auto rowsPerStatement =
        static_cast<std::uint32_t>(std::max(1, (WebDb::ParameterLimit(db, parameterBudget) - 1) / 3));
    std::uint32_t remaining = count;
    std::uint32_t next = 0;
    while (remaining != 0) {
        const std::uint32_t rows = std::min(rowsPerStatement, remaining);
        sqlite3_stmt* statement = nullptr;
        int result = Prepare(CountsInsert(runId, rows), statement);
        for (std::uint32_t batch = remaining / rows; result == SQLITE_OK && batch != 0; --batch) {
            for (std::uint32_t row = 0; result == SQLITE_OK && row < rows; ++row, ++next) {
                const int first = static_cast<int>(3 * row + 1);
                result = WebDb::Bind(statement, first, addresses[next]);
                if (result == SQLITE_OK) {
                    result = WebDb::Bind(statement, first + 1, executionCounts[next]);
                }
                if (result == SQLITE_OK) {
                    result = WebDb::Bind(statement, first + 2, cycleCounts[next]);
                }
            }
            if (result == SQLITE_OK) {
                result = sqlite3_step(statement);
            }
            if (result == SQLITE_DONE) {
                result = sqlite3_reset(statement);
            }
        }
        if (FinishStatement(statement, result) != 0) {
            return -1;
        }
        remaining %= rows;
    }
    return 0;
}

int ProfileDB::DeleteRun(std::int32_t runId)
{
    return DeleteById("DELETE FROM Runs WHERE id = ?001", runId);
}

// The foreign keys take the executable's files, functions, line records,
// instructions, runs and counts with it.
int ProfileDB::DeleteExecutable(std::int32_t executableId)
{
    return DeleteById("DELETE FROM Executables WHERE id = ?001", executableId);
}

int ProfileDB::DeleteById(const char* sql, std::int32_t id)
{
    sqlite3_stmt* statement = nullptr;
    int result = Prepare(sql, statement);
    if (result == SQLITE_OK) {
        result = WebDb::BindAll(statement, id);
    }
    return FinishStatement(statement, StepOnce(statement, result, nullptr));
}
