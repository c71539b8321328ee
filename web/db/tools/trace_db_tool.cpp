// trace_db_tool: one trace table database over a trace operation made from
// JSON requests, one object a line on standard input, each answered by one
// compact JSON line on standard output (docs/tools.md). Exits with 0 at the
// end of the input.
#include <json/json.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "itm_db.h"
#include "trace_db.h"
#include "web_db_testing/json_lines.h"
#include "web_db_testing/trace_fixture.h"
#include "web_operation.h"

namespace {

using WebDbTesting::RequestError;

struct ToolState {
    WebDbTesting::TraceFixture fixture;
    std::unique_ptr<TraceDB> database;
};

const Json::Value& Member(const Json::Value& object, const char* name)
{
    if (!object.isMember(name)) {
        throw RequestError(std::string("\"") + name + "\" is missing");
    }
    return object[name];
}

TraceDB& Database(ToolState& state)
{
    if (state.database == nullptr) {
        throw RequestError("no database: send \"create\" first");
    }
    return *state.database;
}

Json::Value Create(ToolState& state, const Json::Value& request)
{
    Json::Value reply(Json::objectValue);
    state.database.reset();
    try {
        state.database = CreateTraceDB(request.get("params", Json::Value()));
        reply["result"] = 0;
    } catch (const std::exception& error) {
        reply["error"] = error.what();
    }
    return reply;
}

Json::Value Layout(ToolState& state, const Json::Value& request)
{
    state.fixture.SetLayout(Member(request, "fields"), request.get("clockHz", Json::Value()),
                            request.get("objectFile", Json::Value()));
    Json::Value reply(Json::objectValue);
    reply["result"] = 0;
    return reply;
}

Json::Value Columns(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    state.fixture.SetColumns(Member(request, "columns"));
    Json::Value reply(Json::objectValue);
    reply["result"] = database.CreateSchema(state.fixture.Operation());
    reply["lastError"] = database.LastError();
    return reply;
}

Json::Value DeliveryReply(ToolState& state)
{
    Json::Value reply(Json::objectValue);
    reply["rowCount"] = Json::UInt64{state.database->RowCount()};
    reply["gapCount"] = state.fixture.Operation().gapCount.load();
    reply["lastError"] = state.database->LastError();
    return reply;
}

Json::Value Deliver(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    WebDbTesting::Delivery delivery = state.fixture.Pack(Member(request, "records"));
    database.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                              delivery.pool);
    return DeliveryReply(state);
}

Json::Value End(ToolState& state, const Json::Value&)
{
    Database(state).OnDecodedRecords(0, nullptr, nullptr, nullptr, std::string());
    return DeliveryReply(state);
}

Json::Value Exec(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    const Json::Value& sql = Member(request, "sql");
    if (!sql.isString()) {
        throw RequestError("\"sql\" must be a text");
    }
    Json::Value reply(Json::objectValue);
    reply["result"] = database.Exec(sql.asString());
    reply["lastError"] = database.LastError();
    return reply;
}

// The private database copied whole to a file by SQLite's backup.
Json::Value Dump(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    const Json::Value& file = Member(request, "file");
    if (!file.isString()) {
        throw RequestError("\"file\" must be a text");
    }
    sqlite3* target = nullptr;
    int result = sqlite3_open(file.asString().c_str(), &target);
    if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", database.Connection(), "main");
        if (backup == nullptr) {
            result = sqlite3_errcode(target);
        } else {
            sqlite3_backup_step(backup, -1);
            result = sqlite3_backup_finish(backup);
        }
    }
    sqlite3_close(target);
    Json::Value reply(Json::objectValue);
    reply["result"] = result;
    return reply;
}

std::string TextMember(const Json::Value& object, const char* name)
{
    const Json::Value& value = Member(object, name);
    if (!value.isString()) {
        throw RequestError(std::string("\"") + name + "\" must be a text");
    }
    return value.asString();
}

Json::Value Page(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    Json::Value reply(Json::objectValue);
    Json::Value rows;
    unsigned rowsRead = 0;
    reply["result"] = database.ReadPage(rows, Member(request, "after").asInt(), Member(request, "count").asInt(),
                                        rowsRead);
    reply["rows"] = rows;
    reply["rowsRead"] = rowsRead;
    reply["lastError"] = database.LastError();
    return reply;
}

// The reply of an operation that answers a result and a row number.
Json::Value RowReply(TraceDB& database, int result, const char* name, const Json::Value& row)
{
    Json::Value reply(Json::objectValue);
    reply["result"] = result;
    reply[name] = row;
    reply["lastError"] = database.LastError();
    return reply;
}

// The ITM views, reached as the engine reaches them: by a run-time type
// check of the trace's database.
ItmDB& Itm(ToolState& state)
{
    auto* const itm = dynamic_cast<ItmDB*>(&Database(state));
    if (itm == nullptr) {
        throw RequestError("no ITM database: \"create\" with \"traceType\" \"Itm\"");
    }
    return *itm;
}

Json::Value ViewReply(ItmDB& database, int result, const Json::Value& out, int entries)
{
    Json::Value reply(Json::objectValue);
    reply["result"] = result;
    reply["out"] = out;
    reply["entries"] = entries;
    reply["lastError"] = database.LastError();
    return reply;
}

Json::Value Filter(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    std::int64_t lastRow = 0;
    const int result = database.Filter(Member(request, "condition"), lastRow);
    return RowReply(database, result, "lastRow", Json::Int64{lastRow});
}

Json::Value ClearFilter(ToolState& state, const Json::Value&)
{
    Json::Value reply(Json::objectValue);
    std::uint64_t lastRow = 0;
    reply["result"] = Database(state).ClearFilter(lastRow);
    reply["lastRow"] = Json::UInt64{lastRow};
    return reply;
}

Json::Value Find(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    std::int64_t row = 0;
    const int result = database.Find(Member(request, "criteria"), row);
    return RowReply(database, result, "row", Json::Int64{row});
}

// The rows in force as comma-separated text into a file made anew.
Json::Value Csv(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    const std::string file = TextMember(request, "file");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw RequestError("cannot write \"" + file + "\"");
    }
    Json::Value reply(Json::objectValue);
    reply["result"] = database.WriteCsv(out);
    reply["lastError"] = database.LastError();
    return reply;
}

Json::Value SaveAs(ToolState& state, const Json::Value& request)
{
    TraceDB& database = Database(state);
    Json::Value reply(Json::objectValue);
    reply["result"] = database.SaveAs(TextMember(request, "path"));
    reply["lastError"] = database.LastError();
    return reply;
}

Json::Value ItmView(ToolState& state, const Json::Value& request)
{
    using PageView = int (ItmDB::*)(Json::Value&, std::uint32_t, int, int&);
    static const struct {
        const char* name;
        PageView read;
    } kViews[] = {
        {"logging", &ItmDB::ReadLoggingPage},
        {"variable", &ItmDB::ReadVariablePage},
        {"exception", &ItmDB::ReadExceptionPage},
    };
    ItmDB& database = Itm(state);
    const Json::Value& view = Member(request, "view");
    const Json::Value& after = Member(request, "after");
    const Json::Value& limit = Member(request, "limit");
    if (!after.isUInt() || !limit.isInt()) {
        throw RequestError("\"after\" must be an unsigned 32-bit and \"limit\" a signed 32-bit integer");
    }
    for (const auto& known : kViews) {
        if (view.isString() && view.asString() == known.name) {
            Json::Value out = request.get("out", Json::Value());
            int entries = 0;
            const int result = (database.*known.read)(out, after.asUInt(), limit.asInt(), entries);
            return ViewReply(database, result, out, entries);
        }
    }
    throw RequestError("\"view\" must be \"logging\", \"variable\" or \"exception\"");
}

Json::Value FunctionProfile(ToolState& state, const Json::Value& request)
{
    ItmDB& database = Itm(state);
    Json::Value out = request.get("out", Json::Value());
    int entries = 0;
    const int result = database.ReadFunctionProfile(out, entries);
    return ViewReply(database, result, out, entries);
}

constexpr WebDbTesting::ToolOperation<ToolState> kOperations[] = {
    {"create", Create}, {"layout", Layout}, {"columns", Columns}, {"deliver", Deliver},
    {"end", End},       {"exec", Exec},     {"dump", Dump},
    {"page", Page},     {"filter", Filter}, {"clearFilter", ClearFilter}, {"find", Find},
    {"csv", Csv},       {"saveAs", SaveAs},
    {"itmView", ItmView}, {"functionProfile", FunctionProfile},
};

}  // namespace

int main()
{
    ToolState state;
    return WebDbTesting::ServeOperations(state, kOperations);
}
