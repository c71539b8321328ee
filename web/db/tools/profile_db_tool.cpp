// profile_db_tool: one execution-profile database driven by JSON requests,
// one object a line on standard input, each answered by one compact JSON line
// on standard output (docs/tools.md). Exits with 0 at the end of the input.
#include <json/json.h>

#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_db.h"
#include "sql_parameters.h"
#include "web_db_testing/profile_load.h"

namespace {

using ProfileDbTesting::Function;
using ProfileDbTesting::LineRecord;
using ProfileDbTesting::SourceFile;

// A request that cannot be carried out; answered {"error": text}.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ToolState {
    std::unique_ptr<ProfileDB> database;
    int parameterBudget = WebDb::kParameterBudget;
};

std::string Quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

const Json::Value& Member(const Json::Value& object, const char* name)
{
    if (!object.isObject() || !object.isMember(name)) {
        throw RequestError(Quoted(name) + " is missing");
    }
    return object[name];
}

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
    if (!(value.*fits)() || value.type() == Json::realValue) {
        throw RequestError(what + " must be " + kind);
    }
    return value;
}

std::uint64_t Unsigned64(const Json::Value& value, const char* what)
{
    return WholeNumber(value, &Json::Value::isUInt64, what, "an unsigned 64-bit integer").asUInt64();
}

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
    if (!value.isArray() || value.size() != 3) {
        throw RequestError(std::string(what) + " must be an array of three integers");
    }
    return {Unsigned64(value[0], what), Unsigned64(value[1], what), Unsigned64(value[2], what)};
}

ProfileDB& OpenDatabase(ToolState& state)
{
    if (!state.database) {
        throw RequestError("no profile database is open");
    }
    return *state.database;
}

Json::Value ResultReply(int result, const ProfileDB& database)
{
    Json::Value reply;
    reply["result"] = result;
    reply["lastError"] = database.GetLastError();
    return reply;
}

Json::Value Open(ToolState& state, const Json::Value& request)
{
    const std::string image = Text(request, "image");
    state.database.reset();
    auto database = std::make_unique<ProfileDB>(image);
    Json::Value reply;
    reply["lastError"] = database->GetLastError();
    // A database that failed to open is not used again.
    if (database->GetLastError().empty()) {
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
    Json::Value reply = ResultReply(database.AddExecutable(name, date, sha1, id), database);
    reply["id"] = id;
    return reply;
}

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
        SourceFile& file = files.emplace_back();
        file.name = Text(object, "name");
        file.directory = Text(object, "directory");
        for (const Json::Value& function : Array(object, "functions")) {
            file.functions.push_back(ReadFunction(function));
        }
    }
    ProfileDB& database = OpenDatabase(state);
    return ResultReply(ProfileDbTesting::LoadExecutable(database, executable, files), database);
}

Json::Value AddRun(ToolState& state, const Json::Value& request)
{
    const std::uint32_t executable = Unsigned32(request, "executable");
    const std::int64_t date = Signed64(request, "date");
    const std::string comments = Text(request, "comments");
    const std::string settings = Text(request, "settings");
    std::vector<std::uint64_t> addresses, executionCounts, cycleCounts;
    for (const Json::Value& entry : Array(request, "counts")) {
        const std::vector<std::uint64_t> values = Triple(entry, "a count entry");
        addresses.push_back(values[0]);
        executionCounts.push_back(values[1]);
        cycleCounts.push_back(values[2]);
    }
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
    state.parameterBudget = Signed32(request, "parameters");
    if (state.database) {
        state.database->SetParameterBudget(state.parameterBudget);
    }
    Json::Value reply;
    reply["result"] = 0;
    return reply;
}

struct Operation {
    const char* name;
    Json::Value (*handler)(ToolState&, const Json::Value&);
};

constexpr Operation kOperations[] = {
    {"open", Open},
    {"findExecutable", FindExecutable},
    {"addExecutable", AddExecutable},
    {"load", Load},
    {"addRun", AddRun},
    {"deleteRun", DeleteRun},
    {"deleteExecutable", DeleteExecutable},
    {"budget", Budget},
};

Json::Value Handle(ToolState& state, const std::string& line)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value request;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &request, &errors) || !request.isObject()) {
        throw RequestError("not a JSON object: " + line);
    }
    const std::string op = Text(request, "op");
    for (const Operation& operation : kOperations) {
        if (op == operation.name) {
            return operation.handler(state, request);
        }
    }
    throw RequestError("unknown op \"" + op + "\"");
}

}  // namespace

int main()
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    ToolState state;
    for (std::string line; std::getline(std::cin, line);) {
        Json::Value reply;
        try {
            reply = Handle(state, line);
        } catch (const std::exception& error) {
            reply = Json::Value(Json::objectValue);
            reply["error"] = error.what();
        }
        std::cout << Json::writeString(writer, reply) << '\n' << std::flush;
    }
    return 0;
}
