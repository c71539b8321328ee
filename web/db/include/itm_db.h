// The trace table database of an ITM trace (Cortex-M software stimulus
// writes, PC and sleep samples, data-watchpoint hits, exception events): the
// rows go into the same TraceTable as any trace's, with one extra column
// "itmcustom", and a row hook keeps running statistics while they are stored.
// Four views fill a JSON value for the browser: the software-logging page,
// the data-watchpoint variable page, the exception page with its statistics
// and the PC-sample function profile.
//
// ITM rows use five roles of the sample layout, by field index: 1 the
// stimulus channel, 2 the text (a "Character" write's characters, an
// exception's name), 3 the value (written value, sampled PC, watched address
// or value, exception number), 5 the event type (text); the time is the
// column of transform timeMs whose source is none of 1, 2, 3, 5 and 10.
//
// Threads: the reading worker stores rows (and runs the hook) holding
// TraceDB's lock; the hook changes the statistics under the operation's
// `lock` inside it. A view takes TraceDB's lock for its whole call and the
// operation's `lock` inside it only while it copies the statistics it reads,
// so both threads take the two locks in the same order and a view's copy
// agrees with the rows it steps through.
#pragma once

#include <json/json.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "trace_db.h"

// The statistics of one exception number.
struct ItmExceptionStats {
    std::uint32_t completed = 0;  // exits counted
    std::uint32_t preempted = 0;  // exits of invocations preempted at least once
    double rateHz = 0;            // 1000 / (mean gap between entries)
    double minMs = std::numeric_limits<double>::max();
    double maxMs = 0;
    double meanMs = 0;
    double totalMs = 0;
    double minOwnMs = std::numeric_limits<double>::max();  // own: less the time preempted
    double maxOwnMs = 0;
    double meanOwnMs = 0;
    double totalOwnMs = 0;
};

// The running state of one exception number's current invocation.
struct ItmExceptionState {
    double lastEntryMs = 0;
    double entryGapsMs = 0;  // sum of the gaps between successive entries
    bool preempted = false;
    double preemptedAtMs = 0;
    double preemptedMs = 0;
};

class ItmDB : public TraceDB {
public:
    ItmDB();
    // Interrupts the connection and finalizes the three view statements; the
    // base then closes the connection.
    ~ItmDB() override;

    // The base schema, then the three view statements: 0; the base's code
    // unchanged; -4 with SQLite's message when a view statement cannot be
    // prepared (a role without a column, say), the table and the base's
    // statements staying usable. A second call the base accepts keeps the
    // statements it already has.
    int CreateSchema(WebOperation& operation) override;

    // The views. Each sets entries to 0 first and answers 0 without touching
    // `out` before CreateSchema. The page views read the rows afterRow + 1 to
    // afterRow + rowLimit: 0; -2 a step fails (or the statement was never
    // prepared); -4 the reset after a good loop fails; -3 (logging) a row of
    // another type; -1 (variables) an address row of an unknown address. On
    // a failure `out` keeps what was built and entries stays 0.
    //
    // Logging: `out` becomes [[time, channel, text], ...], consecutive writes
    // of one channel merged until the text passes 200 bytes.
    virtual int ReadLoggingPage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries);
    // Variables: "header" ("Time(ms)", "<name> Rd", "<name> Wr" per variable)
    // and "data" ([time, read/write cells...] per value row).
    virtual int ReadVariablePage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries);
    // Exceptions: "header", "data" (per event [time, 0, [[index, kind],
    // [index, 0]...]]), "timerange", "excstats" and "exclist".
    virtual int ReadExceptionPage(Json::Value& out, std::uint32_t afterRow, int rowLimit, int& entries);
    // The PC-sample profile: "header" and "data" (per function, per
    // unattributed PC, then the sleep samples); always 0.
    virtual int ReadFunctionProfile(Json::Value& out, int& entries);

protected:
    // Adds "itmcustom" BLOB, for every trace (never "fcnNameCount").
    int AddExtraColumns(int& nextColumnNumber) override;
    // The row hook: dispatches on the event type and binds "itmcustom".
    int BindRowExtras(sqlite3_stmt* statement, int firstParameter, const unsigned char* record,
                      const FieldPresence& presence, const std::string& stringPool) override;

private:
    // The event type of a row that registers a watched address begins so.
    static constexpr char kWatchAddressPrefix[] = "Data_WP Address Offset:";

    // A function's samples and the place of its file and folder in
    // functionFiles and functionDirectories, written when it was first
    // counted.
    struct FunctionSamples {
        std::uint32_t count = 0;
        std::uint32_t order = 0;
    };
    // What the views copy under the operation's lock.
    struct VariableSnapshot;
    struct ExceptionSnapshot;
    struct ProfileSnapshot;

    int PrepareItmStatements();
    void FinalizeItmStatements();

    // Fields of the record being stored, by the sample layout; a field that
    // is not wholly inside the record reads as 0 or empty.
    bool FieldInRecord(std::uint32_t field) const;
    std::uint64_t FieldValue(const unsigned char* record, std::uint32_t field) const;
    // The field's text in the pool; empty when the field is no text field,
    // is absent or lies outside the pool.
    std::string_view FieldText(const unsigned char* record, std::uint32_t field, const FieldPresence& presence,
                               const std::string& stringPool) const;

    int CountPcSample(const unsigned char* record);
    int RegisterWatchAddress(const unsigned char* record);
    int TrackException(sqlite3_stmt* statement, int firstParameter, const unsigned char* record,
                       std::string_view eventType, const FieldPresence& presence, const std::string& stringPool);

    // Binds the range to a view statement and steps it at most rowLimit
    // times, handing each row to onRow, which answers 0 to go on or the
    // view's failure code: 0 after a loop that ended normally, onRow's code,
    // or -2 (a failing step; a statement never prepared).
    template <typename OnRow>
    int StepRange(sqlite3_stmt* statement, std::uint32_t afterRow, int rowLimit, OnRow&& onRow);
    // Resets the statement after StepRange: its result, or -4 when the reset
    // after a normal loop fails.
    int FinishRange(sqlite3_stmt* statement, int result);

    sqlite3_stmt* loggingQuery = nullptr;
    sqlite3_stmt* variableQuery = nullptr;
    sqlite3_stmt* exceptionQuery = nullptr;

    // Guarded by the operation's lock.
    std::map<std::string, FunctionSamples> functionSamples;
    std::map<std::uint64_t, std::uint32_t> unmatchedPcSamples;
    std::vector<std::string> functionFiles;
    std::vector<std::string> functionDirectories;
    std::uint32_t sleepSamples = 0;
    std::uint32_t totalSamples = 0;
    std::vector<std::string> variableNames;
    std::map<std::uint64_t, std::uint32_t> variableIndex;
    std::vector<std::string> exceptionNames;
    std::map<std::uint32_t, std::uint32_t> exceptionIndex;
    std::vector<std::uint32_t> activeExceptions;
    std::vector<ItmExceptionStats> exceptionStats;
    std::vector<ItmExceptionState> exceptionStates;

    // The row's "itmcustom" value being bound (SQLite copies it).
    std::vector<unsigned char> otherExceptions;
};
