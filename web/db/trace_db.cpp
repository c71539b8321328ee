#include "trace_db.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "itm_db.h"
#include "sql_parameters.h"
#include "web_operation.h"

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;

// Transform codes of the column description.
constexpr int kFunctionInfoIndex = 0;
constexpr int kFunctionName = 1;
constexpr int kRowNumber = 6;

std::string TableColumnName(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "c%03d", n);
    return text;
}

const char* TypeOfDatatype(int datatype)
{
    switch (datatype) {
    case 0:
        return "INTEGER";
    case 1:
        return "TEXT";
    default:
        return "";
    }
}

// " a, b, c" of the names alone, or with each name's type after it.
std::string ColumnList(const std::vector<std::string>& names, const std::vector<std::string>* types)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? " " : ", ";
        text += names[i];
        if (types != nullptr) {
            text += ' ';
            text += (*types)[i];
        }
    }
    return text;
}

void Finalize(sqlite3_stmt*& statement)
{
    sqlite3_finalize(statement);
    statement = nullptr;
}

bool SameColumns(const ColumnProcessingTable& a, const ColumnProcessingTable& b)
{
    return a.count == b.count && a.names == b.names && a.source == b.source && a.datatype == b.datatype &&
           a.format == b.format && a.transform == b.transform;
}

bool SameLayout(const ColumnInfo& a, const ColumnInfo& b)
{
    return a.count == b.count && a.names == b.names && a.byteSizes == b.byteSizes && a.textFlags == b.textFlags &&
           a.offsets == b.offsets;
}

}  // namespace

TraceDB::TraceDB() : parameterBudget(WebDb::kParameterBudget)
{
    operatorMap = {{"==", "is"}, {"!=", "is not"}, {">", ">"},       {">=", ">="},
                   {"<", "<"},   {"<=", "<="},     {"glob", "glob"}, {"not glob", "not glob"}};
    Open();
}

void TraceDB::Open()
{
    rowCount = 0;
    if (sqlite3_open_v2("", &db, kOpenFlags, nullptr) != SQLITE_OK) {
        CloseAfterFailure();
        throw std::runtime_error("Unable to open trace database");
    }
    static const char* const kPragmas[] = {"PRAGMA synchronous = OFF", "PRAGMA journal_mode = OFF",
                                           "PRAGMA cache_size = -10000"};
    for (const char* pragma : kPragmas) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) != SQLITE_OK) {
            KeepConnectionMessage();
            CloseAfterFailure();
            throw std::runtime_error("Pragma Failure");
        }
        const int step = sqlite3_step(statement);
        const bool stepped = step == SQLITE_ROW || step == SQLITE_DONE || step == SQLITE_OK;
        if (sqlite3_finalize(statement) != SQLITE_OK || !stepped) {
            KeepConnectionMessage();
            CloseAfterFailure();
            throw std::runtime_error("Pragma Failure");
        }
    }
}

void TraceDB::CloseAfterFailure()
{
    sqlite3_close(db);
    db = nullptr;
}

TraceDB::~TraceDB()
{
    if (db == nullptr) {
        return;
    }
    sqlite3_interrupt(db);
    Finalize(insertBatch);
    Finalize(pageTrace);
    Finalize(allTrace);
    Finalize(pageFilter);
    Finalize(allFilter);
    pageCurrent = nullptr;
    allCurrent = nullptr;
    if (sqlite3_close(db) != SQLITE_OK) {
        KeepConnectionMessage();
    } else {
        db = nullptr;
    }
}

void TraceDB::KeepConnectionMessage()
{
    lastError = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
}

std::string TraceDB::LastError() const
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return lastError;
}

bool TraceDB::SchemaCreated() const
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return schemaCreated;
}

void TraceDB::SetParameterBudget(int budget)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    parameterBudget = budget;
}

int TraceDB::Exec(const std::string& sql)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        return -1;
    }
    const int step = statement != nullptr ? sqlite3_step(statement) : SQLITE_DONE;
    if (step != SQLITE_DONE) {
        KeepConnectionMessage();
        sqlite3_finalize(statement);
        return -1;
    }
    if (sqlite3_finalize(statement) != SQLITE_OK) {
        KeepConnectionMessage();
        return -1;
    }
    return 0;
}

bool TraceDB::SameDescription(const WebOperation& other) const
{
    return other.columnProcessing != nullptr && SameColumns(columns, *other.columnProcessing) &&
           (other.columnInfo == nullptr ? recordLayout.count == 0 : SameLayout(recordLayout, *other.columnInfo));
}

int TraceDB::CreateSchema(WebOperation& target)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (schemaCreated) {
        if (!SameDescription(target)) {
            lastError = "Trace table already set up with other columns";
            return -1;
        }
        if (objectFile != target.objectFile) {
            objectFile = target.objectFile;
            lastFunction = nullptr;
        }
        return 0;
    }
    // A failed earlier attempt left its lists behind.
    columnMap.clear();
    tableColumns.clear();
    selectColumns.clear();
    columnTypes.clear();
    Finalize(insertBatch);
    Finalize(pageTrace);
    Finalize(allTrace);

    LayOutColumns(target);
    int result = CreateTables();
    if (result == 0) {
        result = PrepareInsert();
    }
    if (result == 0) {
        result = PreparePages();
        if (result != 0) {
            Finalize(insertBatch);
        }
    }
    if (result == 0) {
        schemaCreated = true;
    }
    return result;
}

void TraceDB::LayOutColumns(WebOperation& target)
{
    operation = &target;
    recordLayout = target.columnInfo != nullptr ? *target.columnInfo : ColumnInfo{};
    columns = target.columnProcessing != nullptr ? *target.columnProcessing : ColumnProcessingTable{};
    objectFile = target.objectFile;
    lastFunction = nullptr;
    // A table whose lists are shorter than its count is read as far as
    // they reach.
    columns.count = std::min({columns.count, static_cast<std::uint32_t>(columns.names.size()),
                              static_cast<std::uint32_t>(columns.source.size()),
                              static_cast<std::uint32_t>(columns.datatype.size()),
                              static_cast<std::uint32_t>(columns.transform.size())});
    recordLayout.count = std::min({recordLayout.count, static_cast<std::uint32_t>(recordLayout.names.size()),
                                   static_cast<std::uint32_t>(recordLayout.byteSizes.size()),
                                   static_cast<std::uint32_t>(recordLayout.textFlags.size()),
                                   static_cast<std::uint32_t>(recordLayout.offsets.size())});

    hasFunctionColumns = false;
    hasRowNumberColumn = false;
    for (std::uint32_t c = 0; c < columns.count; ++c) {
        const int transform = columns.transform[c];
        hasFunctionColumns = hasFunctionColumns || transform == kFunctionInfoIndex || transform == kFunctionName;
        hasRowNumberColumn = hasRowNumberColumn || transform == kRowNumber;
    }

    int n = 1;
    for (std::uint32_t c = 0; c < columns.count; ++c) {
        if (columns.transform[c] == kRowNumber) {
            columnMap.emplace(columns.names[c], "c000");
            selectColumns.push_back("rowid");
            continue;
        }
        const std::string name = TableColumnName(n);
        columnMap.emplace(columns.names[c], name);
        tableColumns.push_back(name);
        selectColumns.push_back(name);
        columnTypes.push_back(TypeOfDatatype(columns.datatype[c]));
        ++n;
    }
    columnCount = columns.count;
    tableColumns.push_back("sizes");
    selectColumns.push_back("sizes");
    columnTypes.push_back("BLOB");
    ++n;
    AddExtraColumns(n);
    parametersPerRow = static_cast<std::uint32_t>(n - 1);
}

int TraceDB::AddExtraColumns(int& nextColumnNumber)
{
    if (hasFunctionColumns) {
        tableColumns.push_back("fcnNameCount");
        selectColumns.push_back("fcnNameCount");
        columnTypes.push_back("INTEGER");
        ++nextColumnNumber;
    }
    return 0;
}

int TraceDB::CreateTables()
{
    const std::string definitions = ColumnList(tableColumns, &columnTypes);
    const std::string names = ColumnList(tableColumns, nullptr);
    const std::string sql = "CREATE TABLE IF NOT EXISTS TraceTable (" + definitions + ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        return -1;
    }
    const int step = sqlite3_step(statement);
    const bool stepped = step == SQLITE_DONE || step == SQLITE_OK;
    if (sqlite3_finalize(statement) != SQLITE_OK || !stepped) {
        KeepConnectionMessage();
        return -2;
    }
    const std::string rowNumberDefinition = hasRowNumberColumn ? "c000 INTEGER, " : "";
    const std::string rowNumberName = hasRowNumberColumn ? "c000, " : "";
    createFilterTempSql = "CREATE TABLE IF NOT EXISTS FilterTempTable ( " + rowNumberDefinition + definitions + ")";
    dropFilterSql = "DROP TABLE IF EXISTS FilterTable";
    dropFilterTempSql = "DROP TABLE IF EXISTS FilterTempTable";
    renameFilterSql = "ALTER TABLE FilterTempTable RENAME TO FilterTable";
    insertFilterSql = "INSERT INTO FilterTempTable (" + rowNumberName + names + ") ";
    insertSql = "INSERT INTO TraceTable (" + names + ") VALUES ";
    return 0;
}

int TraceDB::PrepareInsert()
{
    // One row always fits, however wide.
    const int budget = std::max(parameterBudget, static_cast<int>(parametersPerRow) + 1);
    const int limit = WebDb::ParameterLimit(db, budget);
    rowsPerBatch = limit > 0 ? static_cast<std::uint32_t>(limit - 1) / parametersPerRow : 0;
    rowSizes.assign(static_cast<std::size_t>(rowsPerBatch) * columnCount, 0);
    const std::string sql = insertSql + WebDb::ValuesGroups(rowsPerBatch, parametersPerRow);
    if (rowsPerBatch == 0 || sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                                SQLITE_PREPARE_PERSISTENT, &insertBatch, nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        insertBatch = nullptr;
        return -4;
    }
    return 0;
}

int TraceDB::PreparePages()
{
    const std::string select = ColumnList(selectColumns, nullptr);
    std::vector<std::string> filterColumns = selectColumns;
    for (std::string& name : filterColumns) {
        if (name == "rowid") {
            name = "c000";
        }
    }
    const std::string filterSelect = ColumnList(filterColumns, nullptr);
    const std::string page = "SELECT " + select + " FROM TraceTable WHERE rowid > ?002 LIMIT ?001";
    if (sqlite3_prepare_v3(db, page.c_str(), static_cast<int>(page.size()), SQLITE_PREPARE_PERSISTENT, &pageTrace,
                           nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        pageTrace = nullptr;
        return -4;
    }
    const std::string all = "SELECT " + select + " FROM TraceTable";
    if (sqlite3_prepare_v3(db, all.c_str(), static_cast<int>(all.size()), SQLITE_PREPARE_PERSISTENT, &allTrace,
                           nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        allTrace = nullptr;
        Finalize(pageTrace);
        return -5;
    }
    pageFilterSql = "SELECT " + filterSelect + " FROM FilterTable WHERE rowid > ?002 LIMIT ?001";
    allFilterSql = "SELECT " + filterSelect + " FROM FilterTable";
    pageCurrent = pageTrace;
    allCurrent = allTrace;
    filterActive = false;
    return 0;
}

std::unique_ptr<TraceDB> CreateTraceDB(const Json::Value& params)
{
    bool itm = false;
    try {
        itm = params.isObject() && params["traceType"].asString() == "Itm";
    } catch (const std::exception&) {
        // A "traceType" that reads as no text: a plain trace.
    }
    if (itm) {
        return std::make_unique<ItmDB>();
    }
    return std::make_unique<TraceDB>();
}
