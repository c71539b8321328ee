// Filters and searches of the trace table: the browser's JSON condition made
// into an SQL condition over the table's generated column names, with every
// value bound; the filter table that narrows the view; the search for the
// next or previous matching row.
#include <json/json.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "one_off_statement.h"
#include "sql_literal.h"
#include "sql_parameters.h"
#include "trace_db.h"

namespace {

using WebDb::SqlLiteral;
using NameMap = std::map<std::string, std::string>;

// What a condition may name: the display names' table columns, the client
// operators' SQL operators, and whether the row-number column is the stored
// "c000" of the filter table.
struct ConditionNames {
    const NameMap& columns;
    const NameMap& operators;
    bool filterActive;
};

// Appends the condition of one JSON node; -1 when the node is no usable
// condition. A JsonCpp exception (a member of the wrong type) leaves to the
// caller.
int AppendCondition(const ConditionNames& names, const Json::Value& node, FilterExpression& out, int& nextParameter)
{
    if (!node.isObject()) {
        return -1;
    }
    if (node.isMember("term")) {
        const Json::Value& term = node["term"];
        if (!term.isObject() || !term.isMember("column") || !term.isMember("operator") || !term.isMember("value")) {
            return -1;
        }
        const auto column = names.columns.find(term["column"].asString());
        if (column == names.columns.end()) {
            return -1;
        }
        const auto sqlOperator = names.operators.find(term["operator"].asString());
        if (sqlOperator == names.operators.end()) {
            return -1;
        }
        // asString gives a JSON number's decimal text.
        std::optional<SqlLiteral> value = WebDb::ParseSqlLiteral(term["value"].asString());
        if (!value) {
            return -1;
        }
        // In TraceTable the row-number column is the row number itself.
        const std::string name = column->second == "c000" && !names.filterActive ? "rowid" : column->second;
        out.sql += "(" + name + " " + sqlOperator->second + " " + WebDb::ParameterMark(nextParameter++) + ")";
        out.values.push_back(std::move(*value));
        return 0;
    }
    const char* joiner = nullptr;
    const Json::Value* members = nullptr;
    if (node.isMember("and") && node["and"].isArray() && !node["and"].empty()) {
        joiner = " AND ";
        members = &node["and"];
    } else if (node.isMember("or") && node["or"].isArray() && !node["or"].empty()) {
        joiner = " OR ";
        members = &node["or"];
    } else {
        return -1;
    }
    out.sql += "(";
    for (Json::ArrayIndex index = 0; index < members->size(); ++index) {
        if (index != 0) {
            out.sql += joiner;
        }
        if (AppendCondition(names, (*members)[index], out, nextParameter) != 0) {
            return -1;
        }
    }
    out.sql += ")";
    return 0;
}

}  // namespace

int BuildFilterExpression(TraceDB& database, const Json::Value& condition, FilterExpression& out, int firstParameter)
{
    std::lock_guard<std::recursive_mutex> hold(database.lock);
    const ConditionNames names{database.columnMap, database.operatorMap, database.filterActive};
    FilterExpression built;
    int nextParameter = firstParameter;
    try {
        if (AppendCondition(names, condition, built, nextParameter) != 0) {
            return -1;
        }
    } catch (const Json::Exception&) {
        return -1;
    }
    out = std::move(built);
    return 0;
}

int TraceDB::Filter(const Json::Value& condition, std::int64_t& lastRow)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    FilterExpression expression;
    if (BuildFilterExpression(*this, condition, expression, 1) != 0) {
        return -1;
    }
    if (Exec(createFilterTempSql) != 0) {
        return -1;
    }
    const char* source = filterActive          ? " SELECT * FROM FilterTable WHERE "
                         : hasRowNumberColumn ? "SELECT rowid as c000, * FROM TraceTable WHERE "
                                              : " SELECT * FROM TraceTable WHERE ";
    bool copied = false;
    {
        WebDb::OneOffStatement copy(db, insertFilterSql + source + expression.sql);
        copied = copy.BindLiterals(1, expression.values) == SQLITE_OK && copy.Step() == SQLITE_DONE;
        if (!copied) {
            KeepConnectionMessage();
        }
    }
    if (!copied) {
        // With journalling off a failed copy keeps the rows it copied before
        // it failed; the next filter must not find them.
        KeepingLastError([this] { Exec(dropFilterTempSql); });
        return -1;
    }
    // From here on a failure leaves the view unfiltered: the old filter
    // table is dropped first.
    ReleaseFilterStatements();
    if (Exec(dropFilterSql) != 0 || Exec(renameFilterSql) != 0) {
        KeepingLastError([this] {
            Exec(dropFilterTempSql);
            Exec(dropFilterSql);
        });
        return -1;
    }
    if (PrepareFilterStatement(pageFilterSql, pageFilter) != 0 || PrepareFilterStatement(allFilterSql, allFilter) != 0) {
        KeepingLastError([this] { DropFilter(); });
        return -1;
    }
    pageCurrent = pageFilter;
    allCurrent = allFilter;
    filterActive = true;
    if (MaxRowId("SELECT MAX(rowid) FROM FilterTable", lastRow) != 0) {
        KeepingLastError([this] {
            std::uint64_t ignored = 0;
            ClearFilter(ignored);
        });
        return -1;
    }
    return 0;
}

int TraceDB::ClearFilter(std::uint64_t& lastRow)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (filterActive) {
        DropFilter();
    }
    std::int64_t highest = 0;
    lastRow = MaxRowId("SELECT MAX(rowid) FROM TraceTable", highest) == 0 ? static_cast<std::uint64_t>(highest) : 0;
    return 0;
}

int TraceDB::Find(const Json::Value& criteria, std::int64_t& row)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    bool forward = false;
    std::int64_t start = 0;
    try {
        if (!criteria.isObject() || !criteria.isMember("direction")) {
            return -1;
        }
        const std::string direction = criteria["direction"].asString();
        if (direction != "forward" && direction != "backward") {
            return -1;
        }
        forward = direction == "forward";
        start = criteria.isMember("starting") ? criteria["starting"].asInt64()
                : forward                     ? 0
                                              : std::numeric_limits<std::int64_t>::max();
    } catch (const Json::Exception&) {
        return -1;
    }
    FilterExpression expression;
    if (BuildFilterExpression(*this, criteria, expression, 2) != 0) {
        return -1;
    }
    const std::string sql = std::string("SELECT ") + (forward ? "MIN(rowid) " : "MAX(rowid) ") + "FROM " +
                            (filterActive ? "FilterTable " : "TraceTable ") + "WHERE " +
                            (forward ? "rowid > ?001 AND " : "rowid < ?001 AND ") + expression.sql;
    WebDb::OneOffStatement search(db, sql);
    if (search.Bind(1, start) != SQLITE_OK || search.BindLiterals(2, expression.values) != SQLITE_OK ||
        search.Step() != SQLITE_ROW) {
        KeepConnectionMessage();
        return -1;
    }
    // MIN and MAX of no rows are NULL, read as 0.
    row = sqlite3_column_int64(search.Get(), 0);
    return 0;
}

bool TraceDB::FilterActive() const
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return filterActive;
}

void TraceDB::KeepingLastError(const std::function<void()>& cleanup)
{
    const std::string kept = lastError;
    cleanup();
    lastError = kept;
}

void TraceDB::ReleaseFilterStatements()
{
    sqlite3_finalize(pageFilter);
    sqlite3_finalize(allFilter);
    pageFilter = nullptr;
    allFilter = nullptr;
    pageCurrent = pageTrace;
    allCurrent = allTrace;
    filterActive = false;
}

void TraceDB::DropFilter()
{
    ReleaseFilterStatements();
    Exec(dropFilterSql);
}

int TraceDB::PrepareFilterStatement(const std::string& sql, sqlite3_stmt*& statement)
{
    sqlite3_finalize(statement);
    statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        KeepConnectionMessage();
        statement = nullptr;
        return -1;
    }
    return 0;
}

int TraceDB::MaxRowId(const char* sql, std::int64_t& value)
{
    WebDb::OneOffStatement query(db, sql);
    if (query.Step() != SQLITE_ROW) {
        KeepConnectionMessage();
        return -1;
    }
    value = sqlite3_column_int64(query.Get(), 0);
    return 0;
}
