// An ITM trace for the ItmDB tests: the sample layout of the ITM decoder's
// rows (0 cycles, 1 channel, 2 text, 3 value, 4 flags, 5 event type), the
// browser's columns over it, a stand-in program with functions and data
// symbols, and rows written by their time in milliseconds.
#pragma once

#include <json/json.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "itm_db.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db_test_support.h"
#include "web_db_testing/trace_fixture.h"

namespace ItmDbTesting {

inline std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

using TraceDbTests::Parse;

// The program's functions (main, Reset_Handler, abc, and helper in two
// files) and data symbols (counter, and one without a name).
inline Json::Value ProgramDescription()
{
    return Parse(R"({"functions": [
        {"name": "main", "source": ["/src", "main.c"], "ranges": [[8192, 8448]]},
        {"name": "Reset_Handler", "source": ["/src", "startup.c"], "ranges": [[8448, 8704]]},
        {"name": "abc", "source": ["/src", "abc.c"], "ranges": [[8704, 8960]]},
        {"name": "helper", "source": ["/src/a", "a.c"], "ranges": [[8960, 9216]]},
        {"name": "helper", "source": ["/src/b", "b.c"], "ranges": [[9216, 9472]]}],
      "symbols": [
        {"name": "counter", "address": 536870912, "size": 4, "value": 536870912},
        {"address": 536870928, "size": 4, "value": 536870928}]})");
}

// Function addresses of the program.
constexpr std::uint64_t kMain = 0x2010;
constexpr std::uint64_t kMainLast = 0x20FF;
constexpr std::uint64_t kResetHandler = 0x2110;
constexpr std::uint64_t kAbc = 0x2210;
constexpr std::uint64_t kHelperA = 0x2310;
constexpr std::uint64_t kHelperB = 0x2410;
constexpr std::uint64_t kCounter = 0x20000000;
constexpr std::uint64_t kUnnamedSymbol = 0x20000010;

struct DescriptionOptions {
    std::string program;        // "" for none
    int valueSize = 8;          // bytes of field 3
    bool channelColumn = true;  // a column of field 1
    double clockHz = 1000;      // one cycle a millisecond
    bool functionColumn = false;
};

inline Json::Value ItmDescription(const DescriptionOptions& options = DescriptionOptions())
{
    Json::Value description = Parse(R"({"fields": [
        {"name": "Cycles", "size": 4}, {"name": "Channel", "size": 1}, {"name": "Text", "size": 6, "text": true},
        {"name": "Value", "size": 8}, {"name": "Flags", "size": 1}, {"name": "Event Type", "size": 6, "text": true}],
      "columns": [
        {"name": "Time", "source": 0, "datatype": 2, "format": 2, "transform": 7},
        {"name": "Type", "source": 5, "datatype": 1, "format": 2, "transform": 8},
        {"name": "Channel", "source": 1, "datatype": 0, "format": 0, "transform": 8},
        {"name": "Value", "source": 3, "datatype": 0, "format": 1, "transform": 8},
        {"name": "Text", "source": 2, "datatype": 1, "format": 2, "transform": 8}]})");
    description["fields"][3]["size"] = options.valueSize;
    description["clockHz"] = options.clockHz;
    description["objectFile"] = options.program.empty() ? Json::Value() : Json::Value(options.program);
    if (!options.channelColumn) {
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& column : description["columns"]) {
            if (column["source"].asInt() != 1) {
                kept.append(column);
            }
        }
        description["columns"] = kept;
    }
    if (options.functionColumn) {
        description["columns"].append(
            Parse(R"({"name": "Function", "source": 3, "datatype": 1, "format": 2, "transform": 1})"));
    }
    return description;
}

// One ITM row at a time in milliseconds with the given fields (index,
// value); the event type is field 5.
inline Json::Value Row(double atMs, const std::string& type,
                       std::initializer_list<std::pair<int, Json::Value>> fields = {})
{
    Json::Value row(Json::objectValue);
    row["at"] = atMs;
    row["5"] = type;
    for (const auto& field : fields) {
        row[std::to_string(field.first)] = field.second;
    }
    return row;
}

// The rows as a delivery's records: "at" (milliseconds from the start,
// never going back; lastMs the row before) becomes the cycle field at the
// clock.
inline Json::Value CycleRecords(std::vector<Json::Value> rows, double clockHz, double& lastMs)
{
    Json::Value records(Json::arrayValue);
    for (Json::Value& row : rows) {
        const double at = row["at"].asDouble();
        row.removeMember("at");
        row["0"] = Json::UInt64((at - lastMs) * clockHz / 1000 + 0.5);
        lastMs = at;
        records.append(row);
    }
    return records;
}

// What a view answered.
struct View {
    int result = 0;
    int entries = 0;
    Json::Value out;
};

// An ItmDB over the fixture's operation, its schema made.
class ItmTrace {
public:
    explicit ItmTrace(const DescriptionOptions& options = DescriptionOptions())
        : fixture_(ItmDescription(options)), clockHz_(options.clockHz)
    {
        Json::Value params;
        params["traceType"] = "Itm";
        std::unique_ptr<TraceDB> made = CreateTraceDB(params);
        db_.reset(dynamic_cast<ItmDB*>(made.get()));
        if (db_ == nullptr) {
            throw std::logic_error("CreateTraceDB made no ItmDB");
        }
        made.release();
        schemaResult = db_->CreateSchema(fixture_.Operation());
    }

    ItmDB& Db() { return *db_; }
    WebDbTesting::TraceFixture& Fixture() { return fixture_; }

    // Stores the rows in one delivery.
    void Deliver(const std::vector<Json::Value>& rows)
    {
        WebDbTesting::Delivery delivery = fixture_.Pack(CycleRecords(rows, clockHz_, lastMs_));
        db_->OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr, delivery.pool);
    }

    // A page view over the rows after `after`, up to the last row by default
    // (as the engine asks).
    using PageView = int (ItmDB::*)(Json::Value&, std::uint32_t, int, int&);
    View Page(PageView view, std::uint32_t after = 0, int limit = -1)
    {
        View answer;
        const int rows = limit >= 0 ? limit : static_cast<int>(db_->RowCount() - after);
        answer.result = (db_.get()->*view)(answer.out, after, rows, answer.entries);
        return answer;
    }
    View Logging(std::uint32_t after = 0, int limit = -1) { return Page(&ItmDB::ReadLoggingPage, after, limit); }
    View Variables(std::uint32_t after = 0, int limit = -1) { return Page(&ItmDB::ReadVariablePage, after, limit); }
    View Exceptions(std::uint32_t after = 0, int limit = -1) { return Page(&ItmDB::ReadExceptionPage, after, limit); }
    View Profile()
    {
        View answer;
        answer.result = db_->ReadFunctionProfile(answer.out, answer.entries);
        return answer;
    }

    int schemaResult = 0;

private:
    WebDbTesting::TraceFixture fixture_;
    double clockHz_;
    double lastMs_ = 0;
    std::unique_ptr<ItmDB> db_;
};

// The stand-in program in a folder of its own.
class Program {
public:
    Program() { WebDbTesting::TraceFixture::WriteProgram(Path(), ProgramDescription()); }
    std::string Path() const { return folder_ / "app.out"; }

private:
    QxTesting::TemporaryFolder folder_;
};

// The profile's rows as "Function|Count|Percentage|File|Directory".
inline std::vector<std::string> ProfileRows(const View& view)
{
    std::vector<std::string> rows;
    for (const Json::Value& row : view.out["data"]) {
        rows.push_back(row["Function"].asString() + "|" + std::to_string(row["Count"].asUInt()) + "|" +
                       row["Percentage"].asString() + "|" + row["File"].asString() + "|" +
                       row["Directory"].asString());
    }
    return rows;
}

}  // namespace ItmDbTesting
