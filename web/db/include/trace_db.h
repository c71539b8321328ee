// The trace table database of one trace: the decoded rows of the trace, kept
// in a private SQLite database (no file the user sees; gone when the object
// is destroyed) so that the browser can page, filter, search and export them
// while the trace is still being read.
//
// The table TraceTable is laid out from the browser's column description:
// one column "c001", "c002", ... per displayed column except the row number
// (which is the table's rowid), then "sizes" (one byte per displayed column:
// the byte width of a plain number, else 0), then the extra columns of the
// class (TraceDB: "fcnNameCount" when some column names a function; ItmDB
// adds its own through the two virtual hooks).
//
// Rows arrive on the engine's reading worker (OnDecodedRecords) while the
// commands run on the command thread. The connection is serialized by
// SQLite, and `lock` is held for a whole delivery and for every command-side
// operation, so that a command's statements never land inside a delivery's
// transaction. Lock order: `lock`, then the operation's own `lock`, the
// object file's and the trace application table's, never the reverse: a
// caller never calls a TraceDB while it holds the operation's lock.
//
// Operations answer 0 on success and a negative code on failure, with the
// reason in LastError() (SQLite's message or a fixed text); success never
// clears it.
#pragma once

#include <json/json.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "object_file_info.h"
#include "sql_literal.h"
#include "trace_columns.h"
#include "trace_position.h"

struct WebOperation;

// The presence flags of one decoded record: field k is present when bit
// k % 8 of byte k / 8 is set; a field past the flags is absent.
struct FieldPresence {
    const unsigned char* flags = nullptr;
    std::uint32_t length = 0;

    bool Has(std::uint32_t field) const
    {
        return field / 8 < length && (flags[field / 8] >> (field % 8) & 1u) != 0;
    }
};

// A filter's condition in SQL: parenthesised comparisons of the table's own
// column names with numbered parameter marks, and the values of those marks
// in their order, to be bound.
struct FilterExpression {
    std::string sql;
    std::vector<WebDb::SqlLiteral> values;
};

class TraceDB {
public:
    // Opens the private connection with journalling and synchronous writes
    // off; throws std::runtime_error "Unable to open trace database" or
    // "Pragma Failure".
    TraceDB();
    // Interrupts the connection, finalizes every statement and closes it. A
    // derived class finalizes its own statements first.
    virtual ~TraceDB();
    TraceDB(const TraceDB&) = delete;
    TraceDB& operator=(const TraceDB&) = delete;

    // Lays the table out from the operation's sample layout and column
    // description (both copied) and prepares the statements. 0; -1 the table
    // statement cannot be prepared (or the object has a schema of other
    // columns: "Trace table already set up with other columns"); -2 it fails
    // to run; -4 an insert statement or the page statement cannot be
    // prepared; -5 the statement of all rows cannot be. A second call with
    // an equal description answers 0, keeps the table and takes the
    // operation's current object file.
    virtual int CreateSchema(WebOperation& operation);

    // The record sink the engine binds into the operation: stores a delivery
    // (the end-of-data notice, 0 rows and null buffers, stores nothing);
    // always 0.
    int OnDecodedRecords(int count, unsigned char* records, unsigned char* validFlags,
                         Qx::Kel::Trace::TracePosition* positions, const std::string& stringPool);
    // Stores one delivery in one transaction: -1 without a schema (nothing
    // stored); 0, also after a failure kept in LastError(), except -1 after a
    // failure that is no std::runtime_error.
    int InsertRecords(int count, const unsigned char* records, const unsigned char* validFlags,
                      const std::string& stringPool);

    // One statement that returns no rows: prepared, run to its end,
    // finalized; 0, or -1 with SQLite's message.
    int Exec(const std::string& sql);

    // The rows bound for storing since the connection opened.
    std::uint64_t RowCount() const { return rowCount.load(std::memory_order_relaxed); }
    std::string LastError() const;
    bool SchemaCreated() const;

    // The parameters one batch statement aims at (WebDb::kParameterBudget
    // unless a test or benchmark sets another); takes effect at CreateSchema.
    void SetParameterBudget(int budget);

    // The connection, for tests and the tool only.
    sqlite3* Connection() const { return db; }

    // The layout, read by tests and the tool after CreateSchema.
    const std::map<std::string, std::string>& ColumnMap() const { return columnMap; }
    const std::vector<std::string>& TableColumns() const { return tableColumns; }
    const std::vector<std::string>& SelectColumns() const { return selectColumns; }
    const std::vector<std::string>& ColumnTypes() const { return columnTypes; }
    std::uint32_t ColumnCount() const { return columnCount; }
    std::uint32_t ParametersPerRow() const { return parametersPerRow; }
    std::uint32_t RowsPerBatch() const { return rowsPerBatch; }

protected:
    // Binds the extra columns of one row from parameter firstParameter on, in
    // the order AddExtraColumns added them; 0 or SQLite's bind result.
    // TraceDB's binds "fcnNameCount" when some column names a function.
    virtual int BindRowExtras(sqlite3_stmt* statement, int firstParameter, const unsigned char* record,
                              const FieldPresence& presence, const std::string& stringPool);
    // Appends the extra columns to tableColumns, selectColumns and
    // columnTypes, adding 1 to the counter per column; 0.
    virtual int AddExtraColumns(int& nextColumnNumber);

    // Binds one record as row `row` (from 0) of a multi-row insert; throws
    // std::runtime_error "SQLITE binding error" when SQLite refuses a value.
    void BindRow(sqlite3_stmt* statement, int row, const unsigned char* record, const FieldPresence& presence,
                 const std::string& stringPool);

    // Keeps SQLite's message for the connection in lastError.
    void KeepConnectionMessage();

    // Held for a whole delivery and for every command-side operation.
    mutable std::recursive_mutex lock;

    WebOperation* operation = nullptr;
    sqlite3* db = nullptr;
    // A display name to its table column ("c001"...; "c000" for the row
    // number); the first of two columns of one name wins.
    std::map<std::string, std::string> columnMap;
    std::string lastError;
    // The sample layout and the column description, as CreateSchema found
    // them in the operation.
    ColumnInfo recordLayout;
    std::vector<std::string> tableColumns;
    std::vector<std::string> selectColumns;
    std::vector<std::string> columnTypes;
    double elapsedMs = 0;
    // -1 until the first delivery after CreateSchema reads the trace's clock.
    double clockHz = -1;
    // A filter operator a client may name to the SQL operator it stands for.
    std::map<std::string, std::string> operatorMap;

    // Statements, null when not prepared. pageCurrent and allCurrent point to
    // the pair in force (TraceTable's, or FilterTable's under a filter) and
    // are not finalized on their own.
    sqlite3_stmt* insertBatch = nullptr;
    sqlite3_stmt* pageTrace = nullptr;
    sqlite3_stmt* allTrace = nullptr;
    sqlite3_stmt* pageCurrent = nullptr;
    sqlite3_stmt* allCurrent = nullptr;
    sqlite3_stmt* pageFilter = nullptr;
    sqlite3_stmt* allFilter = nullptr;

    // The filter's statement texts.
    std::string pageFilterSql;
    std::string allFilterSql;
    std::string createFilterTempSql;
    std::string renameFilterSql;
    std::string dropFilterSql;
    std::string dropFilterTempSql;
    std::string insertFilterSql;

    bool filterActive = false;
    // Columns of the description; also the position of "sizes" in
    // selectColumns.
    std::uint32_t columnCount = 0;
    bool hasFunctionColumns = false;
    bool hasRowNumberColumn = false;
    std::uint64_t functionChangeCount = 0;
    bool schemaCreated = false;
    ColumnProcessingTable columns;
    // Not owned; may be null.
    ObjectFileInfo* objectFile = nullptr;
    std::uint32_t parametersPerRow = 0;
    std::uint32_t rowsPerBatch = 0;
    int parameterBudget;
    // "INSERT INTO TraceTable (<names>) VALUES ".
    std::string insertSql;
    std::atomic<std::uint64_t> rowCount{0};
    // One byte per description column for each row of the batch being
    // stored: rowsPerBatch x columnCount bytes.
    std::vector<unsigned char> rowSizes;
    // The last function lookup of the row being bound found the function of
    // the lookup before it.
    bool sameFunction = false;
    // The function this database's own last lookup found; null before any.
    const ObjectFileInfo::FunctionRecord* lastFunction = nullptr;

private:
    void Open();
    void CloseAfterFailure();
    void LayOutColumns(WebOperation& operation);
    int CreateTables();
    int PrepareInsert();
    int PreparePages();
    bool SameDescription(const WebOperation& operation) const;
    void ReadClockOnce();
    // Lets go of the statements of a failed delivery.
    void AfterFailedInsert(sqlite3_stmt* remainder);

    // Filters, searches, pages and exports of the table in force: TraceTable,
    // or FilterTable while a filter is in force (trace_db_filter.cpp,
    // trace_db_export.cpp). Each holds the lock for its whole run.
public:
    // Narrows the view to the rows of the table in force that match the
    // condition (a "term", or "and"/"or" arrays of conditions). 0 with
    // lastRow = the rows kept (0 for none); -1 when the condition is not
    // usable (nothing changed, the last error as it was) or a statement
    // fails (SQLite's message; after the old filter table was dropped the
    // view is unfiltered).
    int Filter(const Json::Value& condition, std::int64_t& lastRow);
    // Back to the whole table; always 0, lastRow = the highest row number
    // of TraceTable (0 when empty or when the query fails).
    int ClearFilter(std::uint64_t& lastRow);
    // The first row after (or the last row before) "starting" that matches
    // the criteria's condition, by "direction" "forward" or "backward"; row
    // = its number in the table in force, 0 when none matches. -1 for
    // unusable criteria or a failed statement.
    int Find(const Json::Value& criteria, std::int64_t& row);
    bool FilterActive() const;

    // Up to rowCount rows after row number afterRow as JSON cells, one array
    // per row. 0; -1 without a schema; -2 when a step fails (the rows read
    // before it stay in rows).
    int ReadPage(Json::Value& rows, int afterRow, int rowCount, unsigned& rowsRead);
    // Every row as a line of comma-separated cells, no header. 0; -1 without
    // a schema (nothing written); -2 when a step or the stream fails.
    int WriteCsv(std::ostream& out);
    // The table as TraceTable of the SQLite file at path, columns named by
    // their display names; other tables of the file stay. False with the
    // reason in LastError().
    bool SaveAs(const std::string& path);

private:
    friend int BuildFilterExpression(TraceDB& database, const Json::Value& condition, FilterExpression& out,
                                     int firstParameter);
    // Runs the clean-up of a failure without losing the failure's message.
    void KeepingLastError(const std::function<void()>& cleanup);
    // Finalizes the filter statements and puts TraceTable's pair in force.
    void ReleaseFilterStatements();
    void DropFilter();
    int PrepareFilterStatement(const std::string& sql, sqlite3_stmt*& statement);
    int MaxRowId(const char* sql, std::int64_t& value);
};

// A new trace database for the command's parameters: an ItmDB when the
// object's "traceType" reads as "Itm", else a TraceDB. Constructor failures
// propagate.
std::unique_ptr<TraceDB> CreateTraceDB(const Json::Value& params);

// The condition as SQL over the database's column names, its parameter marks
// numbered from firstParameter: 0, or -1 when the JSON is no usable
// condition (an unknown column or operator, a missing member, an empty or
// malformed "and"/"or", a value that is not one SQL literal, a member of the
// wrong JSON type). The row-number column is "rowid" while no filter is in
// force, the stored "c000" under one.
int BuildFilterExpression(TraceDB& database, const Json::Value& condition, FilterExpression& out, int firstParameter);
