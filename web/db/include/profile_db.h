// The execution-profile database of one program image: an SQLite file beside
// the image ("app.out" keeps "app_profile.sqlite") holding the executables
// that were profiled, their source files, functions, line ranges and
// instruction map, and the execution and cycle counts of every profiling run.
//
// Every operation that can fail answers 0 (or true) on success and -1 (or
// false) on failure, with the reason in GetLastError(): SQLite's message or a
// fixed text. Success never clears the last error. Construction reports only
// through GetLastError(): an object whose text is not empty right after
// construction is destroyed unused. One object is used by one thread at a
// time; several objects may have the same file open, and SQLite's file locks
// govern them (a lock is waited for at most kBusyTimeoutMs).
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "profile_views.h"
#include "reused_statement.h"

class ProfileDB {
public:
    // How long a statement waits for another connection's lock.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens or creates the profile file of the image at executablePath and
    // brings it to the current schema version.
    explicit ProfileDB(const std::string& executablePath);
    virtual ~ProfileDB();
    ProfileDB(const ProfileDB&) = delete;
    ProfileDB& operator=(const ProfileDB&) = delete;

    std::string GetLastError() const;

    // One statement that returns no rows: prepared, stepped once, finished.
    int Exec(const std::string& sql);
    // Closes a statement given the last result of preparing, binding or
    // stepping it; a result other than OK, ROW or DONE is a failure.
    int FinishStatement(sqlite3_stmt* statement, int lastResult);

    // The schema.
    int Clear();
    int CreateTables();
    int GetUserVersion(std::int32_t& version);
    int SetUserVersion();
    // Upgrades a file of version 0, 1 or 2 inside the caller's transaction.
    int Migrate(int version, const std::string& executablePath, std::int64_t firstRunDate);

    // Executables and their debug information.
    int AddExecutable(const std::string& name, std::int64_t date, const std::string& sha1,
                      std::uint32_t& executableId);
    // False, with the id 0xFFFFFFFF and the last error as it was, when no
    // executable has that SHA-1.
    bool FindExecutable(const std::string& sha1, std::uint32_t& executableId);
    int AddFile(const std::string& name, const std::string& directory, std::int32_t executableId,
                std::uint64_t& fileId);
    int AddFunction(std::uint64_t fileId, const std::string& name, std::uint64_t& functionId);
    int AddLineNumber(std::uint64_t fileId, std::uint64_t functionId, std::uint64_t line, std::uint64_t start,
                      std::uint64_t stop);
    // Collects instruction addresses in the load's temporary table.
    int AddTempInstructions(const std::uint64_t* addresses, std::uint32_t count, std::uint32_t executableId);
    // Maps the collected addresses to their line records, then drops the
    // temporary table in every case.
    int BuildInstructions();

    // Profiling runs: the three arrays are parallel, count entries each. A
    // run is written whole or not at all.
    int AddRun(const std::string& comments, const std::string& settings, std::int64_t date,
               const std::uint64_t* addresses, const std::uint64_t* executionCounts, const std::uint64_t* cycleCounts,
               std::uint32_t count, std::uint32_t executableId);
    int DeleteRun(std::int32_t runId);
    int DeleteExecutable(std::int32_t executableId);

    // The browser's queries: a criteria object picks the executables, the
    // runs, or the coverage or execution counts per file, function or source
    // line, and the answer is a JSON array of one object per row (integers
    // as unsigned 64-bit values, a null text as ""). Each view starts the
    // result as an empty array; a criteria error fails before any statement
    // runs, and so does a member of the wrong JSON type (JsonCpp's text).
    int GetProfileData(const Json::Value& criteria, Json::Value& result);
    // The runs of the executables whose name or SHA-1 the criteria's arrays
    // "names" and "sha1" list (every run without either), oldest first.
    int getRuns(const Json::Value& criteria, Json::Value& result);
    int GetExecutables(Json::Value& result);
    // The aggregate views, each reading its own member object of the whole
    // criteria ("files", "fcn" or "lines").
    int GetFileCoverage(const Json::Value& criteria, Json::Value& result);
    int GetFileCounts(const Json::Value& criteria, Json::Value& result);
    int GetFunctionCoverage(const Json::Value& criteria, Json::Value& result);
    int GetFunctionCounts(const Json::Value& criteria, Json::Value& result);
    int GetLineCoverage(const Json::Value& criteria, Json::Value& result);
    int GetLineCounts(const Json::Value& criteria, Json::Value& result);

    // The number of parameters a multi-row insert aims at
    // (WebDb::kParameterBudget unless a test or benchmark sets another).
    void SetParameterBudget(int budget);

private:
    bool Open(const std::string& fileName, bool& isNew);
    int QueryInteger(const char* sql, std::int64_t& value, std::string& message);
    void UpgradeExisting(const std::string& executablePath, std::int64_t firstRunDate);
    void CreateNew();
    void RollBack();
    int MigrateFromVersion0(const std::string& executablePath, std::int64_t firstRunDate);
    int ExecAll(const char* const* statements, std::size_t count);
    int Prepare(const std::string& sql, sqlite3_stmt*& statement);
    int StepOnce(sqlite3_stmt* statement, int result, std::int64_t* insertedId);
    int FinishReused(WebDb::ReusedStatement& statement, int lastResult);
    int DeleteById(const char* sql, std::int32_t id);
    int AddCounts(std::uint64_t runId, const std::uint64_t* addresses, const std::uint64_t* executionCounts,
                  const std::uint64_t* cycleCounts, std::uint32_t count);
    void KeepConnectionMessage();
    // A query's body, with a JSON value of the wrong type failing it instead
    // of escaping.
    int GuardedQuery(const std::function<int()>& query);
    int AggregateView(ProfileView view, const Json::Value& criteria, Json::Value& result);
    // Prepares the statement, binds it, hands every row to `row` and finishes
    // it.
    int ForEachRow(const std::string& sql, const std::function<int(sqlite3_stmt*)>& bind,
                   const std::function<void(sqlite3_stmt*)>& row);

    sqlite3* db = nullptr;
    std::string lastError;
    int parameterBudget;
    // The statements a load runs once per file, function, line record and
    // address range.
    WebDb::ReusedStatement addFileStatement;
    WebDb::ReusedStatement addFunctionStatement;
    WebDb::ReusedStatement addLineNumberStatement;
    WebDb::ReusedStatement addTempInstructionsStatement;
};
