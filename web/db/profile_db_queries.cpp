// The read side of the profile file: the criteria of the browser's queries,
// the six aggregate views, the runs and the executables, each answered as a
// JSON array.
#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>
#include <vector>

#include "profile_db.h"
#include "profile_views.h"
#include "sql_parameters.h"

namespace {

// Turns a JSON criteria object into one SQL query and its rows into a JSON array. GetProfileData
// chooses by "type". The six aggregate views share AggregateView, which reads the ids, builds the
// statement text and shapes each row from a table of members, while runs and executables fill
// their elements directly. All these queries run inside GuardedQuery, which turns an exception
// into -1 and lastError, and through ForEachRow, which prepares, binds, steps and finishes the
// statement. Columns are read by position, so a SELECT list and the code that reads it have to
// change together.
const char* const kRunsStatement =
    "SELECT R.id, R.date, R.comments, R.settings, E.name, E.date, E.sha1, E.id FROM Runs as R JOIN Executables as E "
    "ON R.executable = E.id ";

// What the aggregate views are restricted to: the first executable, file or
// function id, the file id they report, and the runs.
struct Selection {
    // Bound as parameter 1 of the view's statement, whichever kind of id the scope gives it.
    std::int32_t id = 0;
    // Stays 0 for the file views, whose member tables have no FileId entry and so never report it.
    std::int32_t fileId = 0;
    // Written into the SQL text as numbers, not bound.
    std::vector<std::uint32_t> runIds;
};

enum class Scope { File, Function, Line };

bool IsNonEmptyArray(const Json::Value& member, const char* name)
{
    // The tests stop at the first that fails, so a missing name, a value of another type and []
    // all give false.
    return member.isMember(name) && member[name].isArray() && member[name].size() > 0;
}

// The member object's checks in order, then its values; the failure text, or
// "" when the selection is read.
std::string ReadSelection(Scope scope, const Json::Value& member, Selection& selection)
{
    // File scope tells a missing list from a wrong one with two texts; the other scopes have one
    // text for both. The run ids are checked last, so criteria with several faults report the id
    // list first.
    if (scope == Scope::File) {
        if (!member.isMember("executableids")) {
            return "Criteria missing 'executableids'";
        }
        if (!IsNonEmptyArray(member, "executableids")) {
            return "Criteria executableids not an array or size == 0";
        }
    } else {
        if (!IsNonEmptyArray(member, "fileids")) {
            return "Criteria fileids not an array or size == 0";
        }
        if (scope == Scope::Line && !IsNonEmptyArray(member, "functionids")) {
            return "Criteria functionids not an array or size == 0";
        }
    }
    if (!IsNonEmptyArray(member, "runids")) {
        return "Criteria missing 'runids' or runids not an array > 0";
    }
    switch (scope) {
    case Scope::File:
        // asInt throws for a string or for a number outside 32 bits; the GuardedQuery around
        // AggregateView turns that into -1.
        selection.id = member["executableids"][0].asInt();
        break;
    case Scope::Function:
        // The file is both what the view selects by and what it reports: fileids [5] gives id 5
        // and fileId 5.
        selection.fileId = member["fileids"][0].asInt();
        selection.id = selection.fileId;
        break;
    case Scope::Line:
        // Here the function alone selects and the file id is only repeated in the elements:
        // fileids [5] with functionids [9] gives id 9 and fileId 5.
        selection.fileId = member["fileids"][0].asInt();
        selection.id = member["functionids"][0].asInt();
        break;
    }
    // Read as signed 32-bit numbers, written as unsigned ones.
    for (const Json::Value& run : member["runids"]) {
        // A run given as -1 becomes 4294967295 in the filter.
        selection.runIds.push_back(static_cast<std::uint32_t>(run.asInt()));
    }
    return "";
}

bool WantsCoverage(const Json::Value& member)
{
    // Without the member the counts are wanted. A number counts as true unless it is 0, and a
    // string makes asBool throw.
    return member.isMember("coverage") && member["coverage"].asBool();
}

Json::Value Unsigned(sqlite3_stmt* statement, int column)
{
    // The cast names the JSON library's own 64-bit type, so its unsigned constructor is chosen
    // whatever type the platform uses for 64 bits.
    return Json::Value(static_cast<Json::UInt64>(WebDb::ColumnUInt64(statement, column)));
}

Json::Value Unsigned(std::int64_t value)
{
    // A negative value wraps: -1 is reported as 18446744073709551615.
    return Json::Value(static_cast<Json::UInt64>(value));
}

std::string Text(sqlite3_stmt* statement, int column, const char* ifNull = "")
{
    // The text has to be fetched before its size: this call may convert the column to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes. SQL NULL arrives as a null pointer.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        return ifNull;
    }
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    // Copied because SQLite's pointer ends with the next step. The explicit length keeps text that
    // contains a zero byte whole.
    return std::string(reinterpret_cast<const char*>(text), bytes);
}

std::string Hexadecimal(sqlite3_stmt* statement, int column)
{
    // The longest result is "0x", 16 digits and the terminator, 19 bytes. 4096 gives "0x1000".
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(WebDb::ColumnUInt64(statement, column)));
    return text;
}

// Seconds since 1970 as local time in asctime's form without its line feed;
// "" for a date the conversion cannot represent.
std::string LocalTime(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The usual form takes 26 bytes with its line feed and terminator.
    char text[64];
    if (localtime_r(&time, &local) == nullptr || asctime_r(&local, text) == nullptr) {
        return "";
    }
    std::string result(text);
    if (!result.empty() && result.back() == '\n') {
        result.pop_back();
    }
    return result;
}

// A stored executable name split at its last "/" or "\" as it is stored: "a"
// gives ("a", ""), "/a" ("a", "/"), "C:\p\a" ("a", "C:\p").
void SplitStoredPath(const std::string& stored, std::string& name, std::string& folder)
{
    const std::size_t separator = stored.find_last_of("/\\");
    if (separator == std::string::npos) {
        name = stored;
        // Cleared because the caller's string may still hold an earlier folder.
        folder.clear();
        return;
    }
    name = stored.substr(separator + 1);
    // A separator in first place is kept, otherwise "/a" would give the same empty folder as "a".
    // A name that ends in a separator, such as "p/", gives an empty name and the folder "p".
    folder = separator == 0 ? stored.substr(0, 1) : stored.substr(0, separator);
}

// The members of an aggregate view's elements: a column read as an unsigned
// number, as text or as an address in hexadecimal, or the file id of the
// criteria.
enum class Field { Unsigned, Text, Address, FileId };
// How one column becomes one member of a JSON element; FillElement walks arrays of these.
struct Member {
    const char* name;
    Field field;
    // Counted from 0 in the view's SELECT list; not used for FileId.
    int column;
};
constexpr Member kFileCoverageMembers[] = {{"id", Field::Unsigned, 0},
                                           {"name", Field::Text, 1},
                                           {"dir", Field::Text, 2},
                                           {"total", Field::Unsigned, 3},
                                           {"covered", Field::Unsigned, 4}};
constexpr Member kFileCountsMembers[] = {{"id", Field::Unsigned, 0},
                                         {"name", Field::Text, 1},
                                         {"dir", Field::Text, 2},
                                         {"count", Field::Unsigned, 3},
                                         {"cycles", Field::Unsigned, 4}};
// The fileId entry takes no column, so the name after it is still column 1.
constexpr Member kFunctionCoverageMembers[] = {{"id", Field::Unsigned, 0},
                                               {"fileId", Field::FileId, 0},
                                               {"name", Field::Text, 1},
                                               {"total", Field::Unsigned, 2},
                                               {"covered", Field::Unsigned, 3}};
constexpr Member kFunctionCountsMembers[] = {{"id", Field::Unsigned, 0},
                                             {"fileId", Field::FileId, 0},
                                             {"name", Field::Text, 1},
                                             {"count", Field::Unsigned, 2},
                                             {"cycles", Field::Unsigned, 3}};
// The line is read as text, so an integer 42 in that column comes out as the string "42". The
// order of entries has no effect on the JSON, whose object members are kept sorted by name.
constexpr Member kLineCoverageMembers[] = {{"id", Field::Unsigned, 0},    {"addr", Field::Address, 1},
                                           {"line", Field::Text, 2},      {"total", Field::Unsigned, 3},
                                           {"covered", Field::Unsigned, 4}, {"fileId", Field::FileId, 0}};
constexpr Member kLineCountsMembers[] = {{"id", Field::Unsigned, 0},  {"addr", Field::Address, 1},
                                         {"line", Field::Text, 2},    {"count", Field::Unsigned, 3},
                                         {"sum", Field::Unsigned, 4}, {"cycles", Field::Unsigned, 5},
                                         {"fileId", Field::FileId, 0}};

// In ProfileView order: the member object each view reads, what it selects
// by, and the members of its elements.
struct AggregateShape {
    const char* member;
    Scope scope;
    const Member* members;
    // Carried along because the pointer does not know the length of its array.
    std::size_t memberCount;
};
// Both this array and kProfileViewStatements are indexed by the number of the view, so a view that
// is added or moved has to change in both at the same position.
const AggregateShape kAggregateShapes[] = {
    {"files", Scope::File, kFileCoverageMembers, std::size(kFileCoverageMembers)},
    {"files", Scope::File, kFileCountsMembers, std::size(kFileCountsMembers)},
    {"fcn", Scope::Function, kFunctionCoverageMembers, std::size(kFunctionCoverageMembers)},
    {"fcn", Scope::Function, kFunctionCountsMembers, std::size(kFunctionCountsMembers)},
    {"lines", Scope::Line, kLineCoverageMembers, std::size(kLineCoverageMembers)},
    {"lines", Scope::Line, kLineCountsMembers, std::size(kLineCountsMembers)},
};

// One element of an aggregate view from one row.
void FillElement(const AggregateShape& shape, sqlite3_stmt* statement, const Selection& selection,
                 Json::Value& element)
{
    for (std::size_t index = 0; index < shape.memberCount; ++index) {
        const Member& member = shape.members[index];
        switch (member.field) {
        case Field::Unsigned:
            element[member.name] = Unsigned(statement, member.column);
            break;
        case Field::Text:
            element[member.name] = Text(statement, member.column);
            break;
        case Field::Address:
            element[member.name] = Hexadecimal(statement, member.column);
            break;
        case Field::FileId:
            // Taken from the criteria, not the row, so it is the same in every element of one
            // answer.
            element[member.name] = Unsigned(selection.fileId);
            break;
        }
    }
}

}  // namespace

std::string ProfileRunFilter(const std::vector<std::uint32_t>& runIds)
{
    // Runs 3 and 7 give "runId = 3 OR runId = 7 ", and no runs give "". The terms have no
    // parentheses around them, so a statement that joins them to another condition with AND has to
    // supply its own.
    std::string filter;
    for (std::size_t index = 0; index < runIds.size(); ++index) {
        char term[32];
        // The format's "unId" is completed by the "r" that ends either prefix. The longest term,
        // "OR runId = 4294967295 ", takes 23 bytes with its terminator.
        std::snprintf(term, sizeof term, "%sunId = %" PRIu32 " ", index == 0 ? "r" : "OR r", runIds[index]);
        filter += term;
    }
    return filter;
}

std::string ProfileViewSql(ProfileView view, const std::vector<std::uint32_t>& runIds)
{
    const ProfileViewStatement& statement = kProfileViewStatements[static_cast<std::size_t>(view)];
    return statement.opening + ProfileRunFilter(runIds) + statement.closing;
}

int ProfileDB::GuardedQuery(const std::function<int()>& query)
{
    // Calls nest: GetProfileData guards the view it calls, which guards itself. The inner guard
    // catches first and the outer one just passes its -1 on. Rows appended before the exception
    // stay in the result.
    try {
        return query();
    } catch (const std::exception& error) {
        lastError = error.what();
        return -1;
    }
}

int ProfileDB::ForEachRow(const std::string& sql, const std::function<int(sqlite3_stmt*)>& bind,
                          const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* statement = nullptr;
    // A failed Prepare or bind skips the loop, and its code still reaches FinishStatement, so
    // failure and success end in the same place.
    int result = Prepare(sql, statement);
    if (result == SQLITE_OK) {
        result = bind(statement);
    }
    try {
        // SQLITE_OK lets the first step happen and SQLITE_ROW each further one; SQLITE_DONE or an
        // error code ends the loop.
        while (result == SQLITE_OK || result == SQLITE_ROW) {
            result = sqlite3_step(statement);
            if (result == SQLITE_ROW) {
                row(statement);
            }
        }
    } catch (...) {
        // The row callback builds JSON and strings and may throw. The statement is finalized
        // before the exception travels on, since nobody else holds it and an open statement would
        // keep the connection from closing.
        sqlite3_finalize(statement);
        throw;
    }
    return FinishStatement(statement, result);
}

// Criteria refused here leave result as the caller passed it; once a query is chosen, it starts by
// replacing result with an empty array.
int ProfileDB::GetProfileData(const Json::Value& criteria, Json::Value& result)
{
    using View = int (ProfileDB::*)(const Json::Value&, Json::Value&);
    struct Aggregate {
        const char* type;
        // Has to be the same name as in the view's kAggregateShapes entry, because AggregateView
        // looks the object up again by that one.
        const char* member;
        const char* named;  // the member's name in the failure text
        View coverage;
        View counts;
    };
    static const Aggregate kAggregates[] = {
        {"file", "files", "files", &ProfileDB::GetFileCoverage, &ProfileDB::GetFileCounts},
        {"function", "fcn", "function", &ProfileDB::GetFunctionCoverage, &ProfileDB::GetFunctionCounts},
        {"line", "lines", "line", &ProfileDB::GetLineCoverage, &ProfileDB::GetLineCounts},
    };
    return GuardedQuery([&] {
        if (!criteria.isObject()) {
            lastError = "criteria is not in object form";
            return -1;
        }
        if (!criteria.isMember("type")) {
            lastError = "criteria missing 'type'";
            return -1;
        }
        // asString turns a number into its digits, which then fail as an unknown type; an array or
        // object throws instead.
        const std::string type = criteria["type"].asString();
        if (type == "executable") {
            return GetExecutables(result);
        }
        if (type == "run") {
            // Reading an absent member of a const value gives null, so this one test covers both a
            // missing and a wrongly typed "run". An empty object passes and lists every run.
            if (!criteria["run"].isObject()) {
                lastError = "criteria missing member object 'run' for type = run";
                return -1;
            }
            // getRuns is given the inner object, while the aggregate views below are given the
            // whole criteria.
            return getRuns(criteria["run"], result);
        }
        for (const Aggregate& aggregate : kAggregates) {
            if (type == aggregate.type) {
                const Json::Value& member = criteria[aggregate.member];
                if (!member.isObject()) {
                    lastError = std::string("criteria missing member object '") + aggregate.named +
                                "' for type = " + type;
                    return -1;
                }
                return (this->*(WantsCoverage(member) ? aggregate.coverage : aggregate.counts))(criteria, result);
            }
        }
        lastError = "criteria has unknown type '" + type + "'";
        return -1;
    });
}

// This and the five methods after it only fix the view; they share one signature so that
// GetProfileData can keep them in a table of member pointers.
int ProfileDB::GetFileCoverage(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::FileCoverage, criteria, result);
}

int ProfileDB::GetFileCounts(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::FileCounts, criteria, result);
}

int ProfileDB::GetFunctionCoverage(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::FunctionCoverage, criteria, result);
}

int ProfileDB::GetFunctionCounts(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::FunctionCounts, criteria, result);
}

int ProfileDB::GetLineCoverage(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::LineCoverage, criteria, result);
}

int ProfileDB::GetLineCounts(const Json::Value& criteria, Json::Value& result)
{
    return AggregateView(ProfileView::LineCounts, criteria, result);
}

int ProfileDB::AggregateView(ProfileView view, const Json::Value& criteria, Json::Value& result)
{
    return GuardedQuery([&] {
        // Set before anything can fail, so a query without rows answers [] and not null.
        result = Json::Value(Json::arrayValue);
        const AggregateShape& shape = kAggregateShapes[static_cast<std::size_t>(view)];
        Selection selection;
        // Called directly with the member object absent, ReadSelection sees a null value and
        // reports its first id list as missing or not an array.
        const std::string failure = ReadSelection(shape.scope, criteria[shape.member], selection);
        if (!failure.empty()) {
            lastError = failure;
            return -1;
        }
        // The run ids are already in the text, so parameter 1 is the only one bound here.
        return ForEachRow(
            ProfileViewSql(view, selection.runIds),
            [&](sqlite3_stmt* statement) {
                // The executable id is bound as 32 bits, a file or function id
                // as 64.
                return shape.scope == Scope::File ? WebDb::Bind(statement, 1, selection.id)
                                                  : WebDb::Bind(statement, 1, std::int64_t{selection.id});
            },
            [&](sqlite3_stmt* statement) { FillElement(shape, statement, selection, result.append(Json::Value())); });
    });
}

int ProfileDB::getRuns(const Json::Value& criteria, Json::Value& result)
{
    return GuardedQuery([&] {
        result = Json::Value(Json::arrayValue);
        // Every condition compares one column with one bound text: the
        // executable names first, then the SHA-1 texts.
        struct Condition {
            const char* member;
            const char* column;
        };
        static const Condition kConditions[] = {{"names", "E.name"}, {"sha1", "E.sha1"}};
        // The text at index n belongs to parameter n + 1, in the order in which the conditions are
        // written.
        std::vector<std::string> texts;
        // All conditions are joined with OR, across both lists: names ["a"] and sha1 ["b"] give
        // "WHERE E.name = ?001 OR E.sha1 = ?002 ", which finds runs that match either. With both
        // lists absent or empty it stays "" and every run is returned.
        std::string where;
        for (const Condition& condition : kConditions) {
            if (!criteria.isMember(condition.member)) {
                continue;
            }
            const Json::Value& list = criteria[condition.member];
            if (!list.isArray()) {
                lastError = std::string("getRuns: criteria member ") + condition.member + " has to be an array";
                return -1;
            }
            for (const Json::Value& text : list) {
                // Added before the condition is written, because the new size is the number of its
                // parameter.
                texts.push_back(text.asString());
                where += (where.empty() ? "WHERE " : "OR ") + std::string(condition.column) + " = " +
                         WebDb::ParameterMark(static_cast<unsigned>(texts.size())) + " ";
            }
        }
        return ForEachRow(
            kRunsStatement + where + "ORDER BY R.date",
            [&](sqlite3_stmt* statement) {
                // Starts as SQLITE_OK so that a query without conditions binds nothing and still
                // runs; the first failed bind ends the loop and is what ForEachRow sees.
                int bound = SQLITE_OK;
                for (std::size_t index = 0; bound == SQLITE_OK && index < texts.size(); ++index) {
                    bound = WebDb::Bind(statement, static_cast<int>(index + 1), texts[index]);
                }
                return bound;
            },
            [&](sqlite3_stmt* statement) {
                // append returns the element inside the array, so the members are written in
                // place.
                Json::Value& run = result.append(Json::Value());
                run["id"] = Unsigned(statement, 0);
                // A NULL date reads as 0 and so gives the local time of the start of 1970, not "".
                run["time"] = LocalTime(sqlite3_column_int64(statement, 1));
                run["comments"] = Text(statement, 2);
                // NULL becomes the text "[]". The settings are passed on as a string and not
                // parsed into JSON.
                run["settings"] = Text(statement, 3, "[]");
                std::string name, folder;
                SplitStoredPath(Text(statement, 4), name, folder);
                run["file_name"] = name;
                run["file_dir"] = folder;
                // Columns 4 to 7 describe the executable, so this is its date and not the run's.
                run["file_time"] = LocalTime(sqlite3_column_int64(statement, 5));
                run["sha1"] = Text(statement, 6);
                run["executable_id"] = Unsigned(statement, 7);
            });
    });
}

int ProfileDB::GetExecutables(Json::Value& result)
{
    return GuardedQuery([&] {
        result = Json::Value(Json::arrayValue);
        // With no parameters, the bind step only returns SQLITE_OK so that stepping begins. The
        // statement has no ORDER BY, so callers cannot count on an order.
        return ForEachRow(
            "SELECT id, name, date, sha1 FROM Executables", [](sqlite3_stmt*) { return SQLITE_OK; },
            [&](sqlite3_stmt* statement) {
                Json::Value& executable = result.append(Json::Value());
                executable["id"] = Unsigned(statement, 0);
                // The stored name goes out whole here, while getRuns splits it into file_name and
                // file_dir.
                executable["name"] = Text(statement, 1);
                executable["time"] = LocalTime(sqlite3_column_int64(statement, 2));
                executable["sha1"] = Text(statement, 3);
            });
    });
}
