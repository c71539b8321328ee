// profile_db_tool: one execution-profile database driven by JSON requests,
// one object a line on standard input, each answered by one compact JSON line
// on standard output (docs/tools.md). Exits with 0 at the end of the input.
#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_db.h"
#include "profile_handle.h"
#include "profile_processor.h"
#include "sql_parameters.h"
#include "web_db_testing/json_lines.h"
#include "web_db_testing/profile_load.h"
#include "web_db_testing/profile_rows.h"

namespace {

using ProfileDbTesting::Function;
using ProfileDbTesting::LineRecord;
using ProfileDbTesting::SourceFile;

using WebDbTesting::RequestError;

// What lasts from one request to the next. The handlers below read their request through the
// checking helpers, which throw RequestError on a bad member, and then act on this database. The
// handle operations leave it alone and work on the records that ProfileHandle keeps. The pointer
// is null before the first successful "open" and after a failed one, so handlers reach it through
// OpenDatabase or test it first.
struct ToolState {
    std::unique_ptr<ProfileDB> database;
    // Kept here as well as in the database so that a budget set before "open", or before a reopen,
    // still applies.
    int parameterBudget = WebDb::kParameterBudget;
};

std::string Quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

// The object test comes first because jsoncpp does not allow a member look-up on a number or a
// text. A member that is present but null passes here and is left to the caller's type check. The
// reference points into the request, so it must not outlive it.
const Json::Value& Member(const Json::Value& object, const char* name)
{
    if (!object.isObject() || !object.isMember(name)) {
        throw RequestError(Quoted(name) + " is missing");
    }
    return object[name];
}

// The type is checked because asString would also convert numbers and booleans, so an image of 5
// would become the name "5".
std::string Text(const Json::Value& object, const char* name)
{
    const Json::Value& value = Member(object, name);
    if (!value.isString()) {
        throw RequestError(Quoted(name) + " must be a text");
    }
    return value.asString();
}

// The value when it is a whole number in the range `fits` checks; numbers
// written with a fraction or an exponent are refused even where they are whole.
const Json::Value& WholeNumber(const Json::Value& value, bool (Json::Value::*fits)() const, const std::string& what,
                               const char* kind)
{
    // The second test is needed because jsoncpp's isInt and its relatives also accept a real
    // number without a fraction: 5.0 would pass `fits` alone.
    if (!(value.*fits)() || value.type() == Json::realValue) {
        throw RequestError(what + " must be " + kind);
    }
    return value;
}

// Takes the value itself, not an object and a name, because its callers read array elements and
// row values; `what` stands in the message instead of a quoted member name.
std::uint64_t Unsigned64(const Json::Value& value, const char* what)
{
    return WholeNumber(value, &Json::Value::isUInt64, what, "an unsigned 64-bit integer").asUInt64();
}

// Both -1 and 4294967296 are refused here, so nothing wraps on the way to 32 bits.
std::uint32_t Unsigned32(const Json::Value& object, const char* name)
{
    return WholeNumber(Member(object, name), &Json::Value::isUInt, Quoted(name), "an unsigned 32-bit integer").asUInt();
}

std::int32_t Signed32(const Json::Value& object, const char* name)
{
    return WholeNumber(Member(object, name), &Json::Value::isInt, Quoted(name), "a 32-bit integer").asInt();
}

std::int64_t Signed64(const Json::Value& object, const char* name)
{
    return WholeNumber(Member(object, name), &Json::Value::isInt64, Quoted(name), "a 64-bit integer").asInt64();
}

// Without the type check asBool would turn numbers into truth values, and a 1 would pass for true.
bool Boolean(const Json::Value& object, const char* name)
{
    const Json::Value& value = Member(object, name);
    if (!value.isBool()) {
        throw RequestError(Quoted(name) + " must be true or false");
    }
    return value.asBool();
}

// The callers loop over the result. jsoncpp would also loop over the members of an object, so
// without this check an object would be read as if it were a list.
const Json::Value& Array(const Json::Value& object, const char* name)
{
    const Json::Value& value = Member(object, name);
    if (!value.isArray()) {
        throw RequestError(Quoted(name) + " must be an array");
    }
    return value;
}

// [a, b, c] of unsigned 64-bit integers.
std::vector<std::uint64_t> Triple(const Json::Value& value, const char* what)
{
    // The size is checked before the elements are read, so a short array gets a message about its
    // length rather than one about a missing number, and a longer one is not cut silently.
    if (!value.isArray() || value.size() != 3) {
        throw RequestError(std::string(what) + " must be an array of three integers");
    }
    return {Unsigned64(value[0], what), Unsigned64(value[1], what), Unsigned64(value[2], what)};
}

// Handlers call this after they have read their members, so a malformed request is reported as
// such even while no database is open.
ProfileDB& OpenDatabase(ToolState& state)
{
    if (!state.database) {
        throw RequestError("no profile database is open");
    }
    return *state.database;
}

// Callers pass the database call itself as the first argument. It has finished before this body
// runs, so lastError is the text after that call, not before it.
Json::Value ResultReply(int result, const ProfileDB& database)
{
    Json::Value reply;
    reply["result"] = result;
    reply["lastError"] = database.GetLastError();
    return reply;
}

Json::Value Open(ToolState& state, const Json::Value& request)
{
    // The image is read before the old database is dropped, so a request without a valid one
    // leaves the open database in place.
    const std::string image = Text(request, "image");
    // The old database is closed before the new one is made, so the two are never open together,
    // even when both name the same file. If the new one fails, none is open.
    state.database.reset();
    auto database = std::make_unique<ProfileDB>(image);
    Json::Value reply;
    reply["lastError"] = database->GetLastError();
    // A database that failed to open is not used again.
    if (database->GetLastError().empty()) {
        // The budget is set before the database moves into the state, so no request runs a query
        // with another one.
        database->SetParameterBudget(state.parameterBudget);
        state.database = std::move(database);
    }
    return reply;
}

Json::Value FindExecutable(ToolState& state, const Json::Value& request)
{
    const std::string sha1 = Text(request, "sha1");
    ProfileDB& database = OpenDatabase(state);
    std::uint32_t id = 0;
    Json::Value reply;
    // The call stands in its own statement because it fills `id` and sets the error that the next
    // lines read. The initial 0 keeps the reply defined if the call leaves `id` untouched.
    reply["found"] = database.FindExecutable(sha1, id);
    reply["id"] = id;
    reply["lastError"] = database.GetLastError();
    return reply;
}

Json::Value AddExecutable(ToolState& state, const Json::Value& request)
{
    const std::string name = Text(request, "name");
    const std::int64_t date = Signed64(request, "date");
    const std::string sha1 = Text(request, "sha1");
    ProfileDB& database = OpenDatabase(state);
    std::uint32_t id = 0;
    // The add has finished when this statement ends, so the `id` read below is the one it filled
    // in.
    Json::Value reply = ResultReply(database.AddExecutable(name, date, sha1, id), database);
    reply["id"] = id;
    return reply;
}

// Reads one function of a "load" request. A line record is three numbers passed on in their given
// order; a range is a list of addresses of whatever length, even empty, as the length is not
// checked here.
Function ReadFunction(const Json::Value& object)
{
    Function function;
    function.name = Text(object, "name");
    for (const Json::Value& line : Array(object, "lines")) {
        const std::vector<std::uint64_t> values = Triple(line, "a line record");
        function.lines.push_back(LineRecord{values[0], values[1], values[2]});
    }
    for (const Json::Value& range : Array(object, "ranges")) {
        if (!range.isArray()) {
            throw RequestError("a range must be an array of addresses");
        }
        // The reference stays valid through the inner loop because nothing is appended to the
        // outer vector until the next range.
        std::vector<std::uint64_t>& addresses = function.ranges.emplace_back();
        for (const Json::Value& address : range) {
            addresses.push_back(Unsigned64(address, "an address"));
        }
    }
    return function;
}

Json::Value Load(ToolState& state, const Json::Value& request)
{
    const std::uint32_t executable = Unsigned32(request, "executable");
    std::vector<SourceFile> files;
    for (const Json::Value& object : Array(request, "files")) {
        // As long as `file` is in use, no further file is appended, which could move the elements
        // and leave the reference dangling.
        SourceFile& file = files.emplace_back();
        file.name = Text(object, "name");
        file.directory = Text(object, "directory");
        for (const Json::Value& function : Array(object, "functions")) {
            file.functions.push_back(ReadFunction(function));
        }
    }
    // By now the whole request has been read into plain structures, so a bad number in the last
    // function stops the load before anything reaches the database.
    ProfileDB& database = OpenDatabase(state);
    return ResultReply(ProfileDbTesting::LoadExecutable(database, executable, files), database);
}

Json::Value AddRun(ToolState& state, const Json::Value& request)
{
    const std::uint32_t executable = Unsigned32(request, "executable");
    const std::int64_t date = Signed64(request, "date");
    const std::string comments = Text(request, "comments");
    const std::string settings = Text(request, "settings");
    // AddRun takes three parallel arrays, so each entry is split by position: [4096, 3, 12] puts
    // 4096 into the addresses, 3 into the execution counts and 12 into the cycle counts, all at
    // the same index.
    std::vector<std::uint64_t> addresses, executionCounts, cycleCounts;
    for (const Json::Value& entry : Array(request, "counts")) {
        const std::vector<std::uint64_t> values = Triple(entry, "a count entry");
        addresses.push_back(values[0]);
        executionCounts.push_back(values[1]);
        cycleCounts.push_back(values[2]);
    }
    // The count is handed over in 32 bits. Without this check the cast below would turn 4294967296
    // entries into 0.
    if (addresses.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw RequestError("too many count entries");
    }
    ProfileDB& database = OpenDatabase(state);
    const int result = database.AddRun(comments, settings, date, addresses.data(), executionCounts.data(),
                                       cycleCounts.data(), static_cast<std::uint32_t>(addresses.size()), executable);
    return ResultReply(result, database);
}

Json::Value DeleteRun(ToolState& state, const Json::Value& request)
{
    // Ids are read as signed here, so a negative one passes the reading and DeleteRun answers it.
    const std::int32_t id = Signed32(request, "id");
    ProfileDB& database = OpenDatabase(state);
    return ResultReply(database.DeleteRun(id), database);
}

Json::Value DeleteExecutable(ToolState& state, const Json::Value& request)
{
    const std::int32_t id = Signed32(request, "id");
    ProfileDB& database = OpenDatabase(state);
    return ResultReply(database.DeleteExecutable(id), database);
}

// The budget holds for the open database and every one opened later.
Json::Value Budget(ToolState& state, const Json::Value& request)
{
    // Stored even when no database is open, for Open to apply later. Any 32-bit integer is
    // accepted, zero and negative ones included.
    state.parameterBudget = Signed32(request, "parameters");
    if (state.database) {
        state.database->SetParameterBudget(state.parameterBudget);
    }
    Json::Value reply;
    reply["result"] = 0;
    return reply;
}

// A query's answer: its result, the rows and the database's last error.
Json::Value QueryReply(int result, Json::Value data, const ProfileDB& database)
{
    Json::Value reply = ResultReply(result, database);
    reply["data"] = std::move(data);
    return reply;
}

// One of the open database's queries with the request's criteria.
template <int (ProfileDB::*query)(const Json::Value&, Json::Value&)>
Json::Value Query(ToolState& state, const Json::Value& request)
{
    // The query is a template argument, so each instance is a plain function with the signature
    // that the operation table needs, and a further query with these parameters takes just one
    // more table entry.
    const Json::Value& criteria = Member(request, "criteria");
    ProfileDB& database = OpenDatabase(state);
    Json::Value data;
    // Kept apart from the reply because the order in which arguments are evaluated is not fixed:
    // inside the call below, `data` could be moved from before the query had filled it.
    const int result = (database.*query)(criteria, data);
    return QueryReply(result, std::move(data), database);
}

// The record stays in the registry; one that failed to open goes.
Json::Value CreateHandle(ToolState&, const Json::Value& request)
{
    const std::uint32_t owner = Unsigned32(request, "owner");
    const std::string path = Text(request, "path");
    const std::shared_ptr<ProfileHandle> record = ProfileHandle::Create(owner, path);
    Json::Value reply;
    reply["handle"] = record->handle;
    // The error is read under the record's mutex. The guard is declared after the shared pointer,
    // so it unlocks first, while the record is still held.
    const std::lock_guard<std::mutex> use(record->inUse);
    reply["error"] = record->error;
    return reply;
}

// A query on the database of a registry record, held for as long as it runs.
Json::Value HandleData(ToolState&, const Json::Value& request)
{
    const std::int32_t handle = Signed32(request, "handle");
    const Json::Value& criteria = Member(request, "criteria");
    // This reply serves both early returns: a handle that is not found and a record whose database
    // is gone get the same answer, not an error.
    Json::Value reply;
    reply["found"] = false;
    const std::shared_ptr<ProfileHandle> record = ProfileHandle::Find(handle);
    if (!record) {
        return reply;
    }
    // Held until the function returns, so it covers the test of `db`, the query and the reading of
    // the last error. The shared pointer keeps the mutex itself alive for that time.
    const std::lock_guard<std::mutex> use(record->inUse);
    // Released since it was found.
    if (!record->db) {
        return reply;
    }
    Json::Value data;
    const int result = record->db->GetProfileData(criteria, data);
    // This replaces the whole reply, including the "found" set at the start, which is why that
    // member is written again below.
    reply = QueryReply(result, std::move(data), *record->db);
    reply["found"] = true;
    return reply;
}

Json::Value ReleaseHandle(ToolState&, const Json::Value& request)
{
    const std::shared_ptr<ProfileHandle> record = ProfileHandle::Find(Signed32(request, "handle"));
    ProfileHandle::Release(record);
    Json::Value reply;
    // Tells whether the look-up gave a record, not what the release did with it.
    reply["found"] = record != nullptr;
    return reply;
}

Json::Value ReleaseOwner(ToolState&, const Json::Value& request)
{
    // The reply is an empty object, so an owner with records and one without get the same answer.
    ProfileHandle::ReleaseOwner(Unsigned32(request, "owner"));
    return Json::Value(Json::objectValue);
}

Json::Value ReleaseAll(ToolState&, const Json::Value&)
{
    ProfileHandle::ReleaseAll();
    return Json::Value(Json::objectValue);
}

// {"column index": value, ...}: the columns a row holds.
std::map<std::uint32_t, std::uint64_t> ReadRow(const Json::Value& row, std::uint32_t columns)
{
    if (!row.isObject()) {
        throw RequestError("a row must be an object of column numbers and values");
    }
    std::map<std::uint32_t, std::uint64_t> values;
    for (const std::string& name : row.getMemberNames()) {
        // Nine digits at most keep the number below 2^32, so std::stoul cannot overflow. The digit
        // test refuses the signs and leading spaces that stoul would accept, and the empty name on
        // which it would throw.
        const bool digits = !name.empty() && name.size() <= 9 &&
                            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The digit test must come first, since stoul runs only when it has passed. With 3
        // columns, "2" is the last name accepted. "02" names the same column as "2", and the one
        // read later wins.
        if (!digits || std::stoul(name) >= columns) {
            throw RequestError("a row names no column \"" + name + "\"");
        }
        values[static_cast<std::uint32_t>(std::stoul(name))] = Unsigned64(row[name], "a column value");
    }
    return values;
}

// Rows in a layout of number columns of the given widths through one
// ProfileProcessor, and with "writeRun" its counts as a run of the open
// database.
Json::Value Accumulate(ToolState& state, const Json::Value& request)
{
    // Widths, options, packet lengths, rows and the run's members are all read before the first
    // row is processed, so a bad request is refused before any counting or writing.
    std::vector<std::uint32_t> widths;
    for (const Json::Value& width : Array(request, "widths")) {
        widths.push_back(WholeNumber(width, &Json::Value::isUInt, "a width", "an unsigned 32-bit integer").asUInt());
    }
    const ColumnInfo layout = ProfileDbTesting::BackToBackLayout(widths);
    // Without the member the column is -1. The number is read as signed, so a request may also
    // write -1 itself.
    const std::int32_t cycleColumn = request.isMember("cycleColumn") ? Signed32(request, "cycleColumn") : -1;
    // The first test lets the member be left out, which means false; once present it must be a
    // real boolean.
    const bool computeDelta = request.isMember("computeDelta") && Boolean(request, "computeDelta");
    ProfileProcessor processor(layout, Unsigned32(request, "pcColumn"), cycleColumn, computeDelta);
    if (request.isMember("packetLengths")) {
        for (const Json::Value& length : Array(request, "packetLengths")) {
            if (!length.isArray() || length.size() != 2) {
                throw RequestError("a packet length must be [address, words]");
            }
            // The word count is signed, unlike the address, and its range is left to the
            // processor. Lengths are set before ProcessRows runs below.
            const Json::Value& words =
                WholeNumber(length[1], &Json::Value::isInt, "the words of a packet", "a 32-bit integer");
            processor.SetPacketLength(Unsigned64(length[0], "a packet address"), words.asInt());
        }
    }
    ProfileDbTesting::TraceRows rows(layout);
    for (const Json::Value& row : Array(request, "rows")) {
        // The number of columns bounds the names a row may use. Columns that a row leaves out are
        // not in the map, which is how the row says that it holds no value there.
        rows.Add(ReadRow(row, layout.count));
    }
    struct Run {
        std::uint32_t executable;
        std::int64_t date;
        std::string comments;
        std::string settings;
    };
    // Stays null without "writeRun". The braces below read the members from left to right, so the
    // first bad one in that order is the one reported.
    std::unique_ptr<Run> run;
    ProfileDB* database = nullptr;
    if (request.isMember("writeRun")) {
        const Json::Value& member = Member(request, "writeRun");
        run.reset(new Run{Unsigned32(member, "executable"), Signed64(member, "date"), Text(member, "comments"),
                          Text(member, "settings")});
        // The open database is looked up now, not after the rows, so its absence refuses the
        // request before the processing starts.
        database = &OpenDatabase(state);
    }

    Json::Value reply;
    reply["result"] = processor.ProcessRows(rows.Count(), rows.Data(), rows.Valid(), nullptr, "");
    reply["error"] = processor.GetLastError();
    // The counts are copied into an ordered map so that the reply lists them by rising address,
    // whatever order the processor keeps them in.
    const std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> byAddress(processor.Counts().begin(),
                                                                                      processor.Counts().end());
    reply["counts"] = Json::Value(Json::arrayValue);
    for (const auto& [address, count] : byAddress) {
        // The array is appended empty and filled through the returned reference: address, then the
        // two counts, so an entry has the same shape as one in the "counts" of an "addRun"
        // request.
        Json::Value& entry = reply["counts"].append(Json::Value(Json::arrayValue));
        entry.append(Json::UInt64{address});
        entry.append(Json::UInt64{count.first});
        entry.append(Json::UInt64{count.second});
    }
    // The run is added whatever ProcessRows returned, and its own outcome stands in "runResult"
    // beside "result". It is given the processor's counts, not the sorted copy.
    if (database != nullptr) {
        reply["runResult"] = ProfileDbTesting::AddRunFromCounts(*database, processor.Counts(), run->comments,
                                                                run->settings, run->date, run->executable);
        reply["lastError"] = database->GetLastError();
    }
    return reply;
}

// Maps the "op" of a request to its handler. The handlers share one signature, which is why those
// that do not use the state still take it as an unnamed parameter.
constexpr WebDbTesting::ToolOperation<ToolState> kOperations[] = {
    {"open", Open},
    {"findExecutable", FindExecutable},
    {"addExecutable", AddExecutable},
    {"load", Load},
    {"addRun", AddRun},
    {"deleteRun", DeleteRun},
    {"deleteExecutable", DeleteExecutable},
    {"budget", Budget},
    {"profileData", Query<&ProfileDB::GetProfileData>},
    {"runs", Query<&ProfileDB::getRuns>},
    {"createHandle", CreateHandle},
    {"handleData", HandleData},
    {"releaseHandle", ReleaseHandle},
    {"releaseOwner", ReleaseOwner},
    {"releaseAll", ReleaseAll},
    {"accumulate", Accumulate},
};

}  // namespace

int main()
{
    // One state serves the whole input, so a database opened by one request is there for the next;
    // it is closed when the state goes at the end of main.
    ToolState state;
    return WebDbTesting::ServeOperations(state, kOperations);
}
