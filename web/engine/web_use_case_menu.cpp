// The use-case menu: the entries of the host's menu database
// "usecasedb.sqlite3" under a top-level title, for a device, a core and use
// cases. Every value of the query is a bound parameter.
#include <json/value.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "sql_parameters.h"
#include "web_lumen_tools.h"

namespace {

constexpr int kMissingField = -1;
constexpr int kNoDatabase = -2;
constexpr int kBadStatement = -3;
constexpr int kQueryFailed = -4;

constexpr const char* kMenuDatabase = "usecasedb.sqlite3";

// The menu rows that descend from the rows titled ?001 (those included), of
// kind "ENTRY", with their device; the further conditions follow. UNION
// keeps a menu whose parents loop from running on.
constexpr const char* kMenuQuery =
    "WITH RECURSIVE Branch(ID) AS ("
    "SELECT ID FROM MenuTable WHERE Title = ?001 "
    "UNION SELECT M.ID FROM MenuTable AS M JOIN Branch AS B ON M.Parent = B.ID) "
    "SELECT M.URL, M.Title FROM MenuTable AS M "
    "JOIN Branch AS B ON M.ID = B.ID "
    "JOIN DeviceTable AS D ON M.DeviceTableID = D.ID "
    "WHERE M.EntryType = 'ENTRY'";

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The statement's text and the texts bound to ?001, ?002, ... in order.
struct MenuQuery {
    std::string text = kMenuQuery;
    std::vector<std::string> values;

    // The next parameter's mark, its value kept.
    std::string Parameter(std::string value)
    {
        values.push_back(std::move(value));
        return WebDb::ParameterMark(static_cast<unsigned>(values.size()));
    }
};

// The query of the fields; throws Json::Exception for a field that is no
// text.
MenuQuery QueryFor(const Json::Value& info)
{
    MenuQuery query;
    query.Parameter(info["topLevel"].asString());
    if (info.isMember("deviceId")) {
        query.text += " AND D.DeviceId = " + query.Parameter(info["deviceId"].asString());
    }
    if (info.isMember("coreType")) {
        const std::string mark = query.Parameter(info["coreType"].asString());
        query.text += " AND (M.CoreType = " + mark + " OR M.CoreType IS NULL)";
    }
    if (info.isMember("coreName")) {
        const std::string mark = query.Parameter(info["coreName"].asString());
        query.text += " AND (M.CoreName = " + mark + " OR M.CoreName IS NULL)";
    }
    const Json::Value& useCases = info["useCases"];
    if (useCases.isArray() && !useCases.empty()) {
        query.text += " AND M.UseCase IN (";
        for (Json::ArrayIndex index = 0; index < useCases.size(); ++index) {
            query.text += (index == 0 ? "" : ", ") + query.Parameter(useCases[index].asString());
        }
        query.text += ")";
    }
    // The menu's own order.
    query.text += " ORDER BY M.ID";
    return query;
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

}  // namespace

int WebLumenTools::GetUseCaseUrls(const Json::Value& info, Json::Value& urls)
{
    if (!info.isObject() || !info["topLevel"].isString()) {
        lastError_ = "Missing field 'topLevel' in info";
        return kMissingField;
    }
    std::string folder;
    if (WebJavaInterface::getInstance()->GetUsecaseDir(folder) != 0) {
        lastError_ = "Java interface failure";
        return kMissingField;
    }
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::string path = folder + kMenuDatabase;
    sqlite3* opened = nullptr;
    const int openResult = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, CloseDatabase> db(opened);
    if (openResult != SQLITE_OK) {
        lastError_ = "Unable to open usecase database";
        return kNoDatabase;
    }

    MenuQuery query;
    try {
        query = QueryFor(info);
    } catch (const Json::Exception& failure) {
        lastError_ = std::string("Error in SQL text bind: '") + failure.what() + "'";
        return kQueryFailed;
    }
    sqlite3_stmt* prepared = nullptr;
    const int prepareResult =
        sqlite3_prepare_v2(db.get(), query.text.c_str(), static_cast<int>(query.text.size()), &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(prepared);
    if (prepareResult != SQLITE_OK) {
        lastError_ = std::string("Error in SQL statement: '") + sqlite3_errmsg(db.get()) + "'";
        return kBadStatement;
    }
    for (std::size_t index = 0; index < query.values.size(); ++index) {
        if (WebDb::Bind(statement.get(), static_cast<int>(index + 1), query.values[index]) != SQLITE_OK) {
            lastError_ = std::string("Error in SQL text bind: '") + sqlite3_errmsg(db.get()) + "'";
            return kQueryFailed;
        }
    }
    int stepResult = SQLITE_ROW;
    while ((stepResult = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) {
            continue;
        }
        Json::Value entry(Json::objectValue);
        entry["url"] = ColumnText(statement.get(), 0);
        entry["title"] = ColumnText(statement.get(), 1);
        urls.append(entry);
    }
    if (stepResult != SQLITE_DONE) {
        lastError_ = "Error in query execution";
        return kQueryFailed;
    }
    return 0;
}
