// Storing decoded trace rows through TraceDB against the sqlite3 program's
// own CSV import of the same stored rows into the same table:
// - InsertAgainstImport: 1 M rows in deliveries of 32768 records, eight
//   columns (running time, address, its function name and line over a
//   program's description, and four plain fields, a text among them), each
//   round a new TraceDB (opened, laid out, filled) beside ".import --csv"
//   into a new file with the same three pragmas;
// - InsertBudget/N: 200 k rows at a parameter budget of N, to show why the
//   budget is 999 and not the connection's limit;
// - InsertOneRowLoop: the same 200 k rows with batches of one row, each row
//   one step of a one-row prepared insert in the delivery's one transaction;
// - ItmInsertAgainstImport: 1 M ITM rows (software writes, PC samples, sleep
//   samples, nested exceptions) through an ItmDB and its row hook beside the
//   import of the same stored rows;
// - ItmHookCost: the same ITM rows into a plain TraceDB and into an ItmDB.
// The two sides of InsertAgainstImport run by turns, the order turning every
// round; the counters are each side's rows per second over its median time
// and the median of the rounds' ratios (import time over ours: above 1 is
// faster). The deliveries and the CSV file are made before the clock starts;
// the import's time is the whole sqlite3 process, started through the shell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_bench_support.h"
#include "qx_testing/temporary_folder.h"
#include "sql_parameters.h"
#include "trace_db.h"
#include "web_db_testing/trace_fixture.h"
#include "web_operation.h"

namespace {

using ProfileBench::Median;
using ProfileBench::SecondsOf;
using ProfileBench::WriteText;

constexpr int kDeliveryRows = 32768;
constexpr std::uint64_t kProgramBase = 0x10000;
constexpr int kFunctions = 64;
constexpr int kFunctionBytes = 1024;

// 64 functions of 1 KiB, a line record every 16 bytes.
Json::Value ProgramDescription()
{
    Json::Value description;
    Json::Value& lines = description["sourceFiles"][0]["lines"];
    description["sourceFiles"][0]["texts"].append("/src/bench");
    description["sourceFiles"][0]["texts"].append("loop.c");
    for (int f = 0; f < kFunctions; ++f) {
        const std::uint64_t start = kProgramBase + static_cast<std::uint64_t>(f) * kFunctionBytes;
        Json::Value function;
        function["name"] = "function_" + std::to_string(f);
        function["source"].append("/src/bench");
        function["source"].append("loop.c");
        function["ranges"][0].append(Json::UInt64{start});
        function["ranges"][0].append(Json::UInt64{start + kFunctionBytes});
        description["functions"].append(function);
        for (int l = 0; l < kFunctionBytes / 16; ++l) {
            Json::Value line(Json::arrayValue);
            line.append(1 + f * 100 + l);
            line.append(0);
            line.append(Json::UInt64{start + 16u * l});
            line.append(Json::UInt64{start + 16u * (l + 1)});
            lines.append(line);
        }
    }
    return description;
}

struct BenchField {
    const char* name;
    int size;
    bool text;
};
struct BenchColumn {
    const char* name;
    int source, datatype, format, transform;
};

// A fixture description: the fields back to back, the columns, a trace
// application at 100 MHz and the program.
template <std::size_t Fields, std::size_t Columns>
Json::Value Describe(const BenchField (&fields)[Fields], const BenchColumn (&columns)[Columns],
                     const std::string& program)
{
    Json::Value description;
    for (const BenchField& field : fields) {
        Json::Value entry;
        entry["name"] = field.name;
        entry["size"] = field.size;
        entry["text"] = field.text;
        description["fields"].append(entry);
    }
    for (const BenchColumn& column : columns) {
        Json::Value entry;
        entry["name"] = column.name;
        entry["source"] = column.source;
        entry["datatype"] = column.datatype;
        entry["format"] = column.format;
        entry["transform"] = column.transform;
        description["columns"].append(entry);
    }
    description["clockHz"] = 100e6;
    description["objectFile"] = program;
    return description;
}

Json::Value TraceDescription(const std::string& program)
{
    const BenchField fields[] = {{"Cycles", 4, false}, {"Address", 4, false}, {"Data", 8, false},
                                 {"Kind", 1, false},   {"Context", 2, false}, {"Trace Status", 6, true}};
    // name, source, datatype, format, transform
    const BenchColumn columns[] = {{"Time", 0, 2, 2, 7},    {"Address", 1, 0, 1, 8}, {"Function", 1, 1, 0, 1},
                                   {"Line", 1, 0, 0, 5},    {"Data", 2, 0, 1, 8},    {"Kind", 3, 0, 0, 8},
                                   {"Context", 4, 0, 1, 8}, {"Status", 5, 1, 0, 8}};
    return Describe(fields, columns, program);
}

// Rows through the program's functions, 4 bytes apart, in deliveries of
// deliveryRows.
std::vector<WebDbTesting::Delivery> MakeDeliveries(const WebDbTesting::TraceFixture& fixture, int rows,
                                                   int deliveryRows = kDeliveryRows)
{
    std::vector<WebDbTesting::Delivery> deliveries;
    for (int first = 0; first < rows; first += deliveryRows) {
        Json::Value records(Json::arrayValue);
        for (int r = first; r < rows && r < first + deliveryRows; ++r) {
            Json::Value& record = records.append(Json::Value(Json::objectValue));
            record["0"] = 1 + r % 7;
            record["1"] = Json::UInt64{kProgramBase + (4u * static_cast<std::uint64_t>(r)) % (kFunctions * kFunctionBytes)};
            record["2"] = Json::UInt64{0x1234567800000000u + static_cast<std::uint64_t>(r)};
            record["3"] = r % 3;
            if (r % 5 != 0) {
                record["4"] = r % 65536;
            }
            record["5"] = r % 1000 == 0 ? "Trace Overflow" : "ok";
        }
        deliveries.push_back(fixture.Pack(records));
    }
    return deliveries;
}

// One new database for the parameters (an ItmDB for "traceType" "Itm"),
// filled with the deliveries.
std::unique_ptr<TraceDB> Fill(WebDbTesting::TraceFixture& fixture, const std::vector<WebDbTesting::Delivery>& deliveries,
                              int budget, const Json::Value& params = Json::Value())
{
    std::unique_ptr<TraceDB> db = CreateTraceDB(params);
    db->SetParameterBudget(budget);
    if (db->CreateSchema(fixture.Operation()) != 0) {
        throw std::runtime_error("CreateSchema failed: " + db->LastError());
    }
    for (const WebDbTesting::Delivery& delivery : deliveries) {
        db->OnDecodedRecords(delivery.count, const_cast<unsigned char*>(delivery.records.data()),
                             const_cast<unsigned char*>(delivery.valid.data()), nullptr, delivery.pool);
    }
    if (!db->LastError().empty()) {
        throw std::runtime_error("a delivery failed: " + db->LastError());
    }
    return db;
}

// The stored rows as CSV, the blobs ("sizes", "itmcustom") as hexadecimal
// text, and the statement that makes the same table.
void WriteImport(TraceDB& db, const std::string& csvFile, const std::string& scriptFile)
{
    std::string select;
    std::string definitions;
    for (std::size_t c = 0; c < db.TableColumns().size(); ++c) {
        const std::string& name = db.TableColumns()[c];
        select += (c == 0 ? "" : ", ") + (db.ColumnTypes()[c] == "BLOB" ? "hex(" + name + ")" : name);
        definitions += (c == 0 ? "" : ", ") + name + " " + db.ColumnTypes()[c];
    }
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT " + select + " FROM TraceTable ORDER BY rowid";
    if (sqlite3_prepare_v2(db.Connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.Connection()));
    }
    std::ofstream csv(csvFile, std::ios::binary);
    const int count = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < count; ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            csv << (c == 0 ? "" : ",") << (text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        csv << '\n';
    }
    sqlite3_finalize(statement);
    WriteText(scriptFile, "PRAGMA synchronous = OFF;\nPRAGMA journal_mode = OFF;\nPRAGMA cache_size = -10000;\n"
                          "CREATE TABLE TraceTable (" + definitions + ");\n"
                          ".import --csv '" + csvFile + "' TraceTable\n");
}

// ITM rows as the ITM decoder gives them: 0 cycles, 1 channel, 2 text,
// 3 value, 4 flags, 5 event type; the columns the browser shows of them.
Json::Value ItmTraceDescription(const std::string& program)
{
    const BenchField fields[] = {{"Cycles", 4, false}, {"Channel", 1, false}, {"Text", 6, true},
                                 {"Value", 8, false},  {"Flags", 1, false},   {"Event Type", 6, true}};
    const BenchColumn columns[] = {{"Time", 0, 2, 2, 7},  {"Type", 5, 1, 0, 8}, {"Channel", 1, 0, 0, 8},
                                   {"Value", 3, 0, 1, 8}, {"Text", 2, 1, 0, 8}};
    return Describe(fields, columns, program);
}

// A cycle of ten rows: a "Character" and a "Binary" write, two PC samples
// walking the program (every ninth outside it), a sleep sample and one
// exception preempted by another: entry, entry, exit, return, exit.
std::vector<WebDbTesting::Delivery> MakeItmDeliveries(const WebDbTesting::TraceFixture& fixture, int rows)
{
    std::vector<WebDbTesting::Delivery> deliveries;
    for (int first = 0; first < rows; first += kDeliveryRows) {
        Json::Value records(Json::arrayValue);
        for (int r = first; r < rows && r < first + kDeliveryRows; ++r) {
            Json::Value& record = records.append(Json::Value(Json::objectValue));
            record["0"] = 1 + r % 7;
            const std::uint64_t pc = kProgramBase + (4u * static_cast<std::uint64_t>(r)) % (kFunctions * kFunctionBytes);
            switch (r % 10) {
            case 0:
                record["5"] = "Character";
                record["1"] = r % 4;
                record["2"] = "log line ";
                break;
            case 1:
                record["5"] = "Binary";
                record["1"] = r % 4;
                record["3"] = r;
                break;
            case 2:
            case 3:
                record["5"] = "PC Sample";
                record["3"] = Json::UInt64{r % 9 == 0 ? 0x100u + r % 64 : pc};
                break;
            case 4:
                record["5"] = "Core is in sleep";
                break;
            default: {
                static const char* const events[] = {"Entry to Exception", "Entry to Exception",
                                                     "Exit from Exception", "Return to Exception",
                                                     "Exit from Exception"};
                static const int numbers[] = {15, 16, 16, 15, 15};
                record["5"] = events[r % 10 - 5];
                record["3"] = numbers[r % 10 - 5];
                record["2"] = numbers[r % 10 - 5] == 15 ? "SysTick" : "PendSV";
                break;
            }
            }
        }
        deliveries.push_back(fixture.Pack(records));
    }
    return deliveries;
}

struct BenchTrace {
    QxTesting::TemporaryFolder folder;
    std::string program = folder / "loop.out";
    std::unique_ptr<WebDbTesting::TraceFixture> fixture;
    std::vector<WebDbTesting::Delivery> deliveries;

    explicit BenchTrace(int rows, bool itm = false)
    {
        WebDbTesting::TraceFixture::WriteProgram(program, ProgramDescription());
        fixture = std::make_unique<WebDbTesting::TraceFixture>(itm ? ItmTraceDescription(program)
                                                                   : TraceDescription(program));
        deliveries = itm ? MakeItmDeliveries(*fixture, rows) : MakeDeliveries(*fixture, rows);
    }
};

// Each round a new database of the parameters filled with the trace's
// deliveries, beside the sqlite3 program's import of what the first fill
// stored.
void AgainstImport(benchmark::State& state, BenchTrace& trace, const Json::Value& params)
{
    const std::string csv = trace.folder / "rows.csv";
    const std::string script = trace.folder / "import.sql";
    const std::string importFile = trace.folder / "import.sqlite";
    const std::unique_ptr<TraceDB> first = Fill(*trace.fixture, trace.deliveries, WebDb::kParameterBudget, params);
    const double rows = static_cast<double>(first->RowCount());
    WriteImport(*first, csv, script);
    std::vector<double> ours, imports;
    const bool done = ProfileBench::ByTurns(
        state,
        [&] { return SecondsOf([&] { Fill(*trace.fixture, trace.deliveries, WebDb::kParameterBudget, params); }); },
        [&] {
            std::filesystem::remove(importFile);
            return SecondsOf([&] { ProfileBench::RunSqlite3Script(importFile, script); });
        },
        ours, imports);
    if (!done) {
        return;
    }
    state.counters["ours_rows_per_second"] = rows / Median(ours);
    state.counters["import_rows_per_second"] = rows / Median(imports);
    state.counters["ratio"] = ProfileBench::MedianRatio(ours, imports);
}

void InsertAgainstImport(benchmark::State& state)
{
    BenchTrace trace(1000000);
    AgainstImport(state, trace, Json::Value());
}
BENCHMARK(InsertAgainstImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

Json::Value ItmParams()
{
    Json::Value params;
    params["traceType"] = "Itm";
    return params;
}

void ItmInsertAgainstImport(benchmark::State& state)
{
    BenchTrace trace(1000000, true);
    AgainstImport(state, trace, ItmParams());
}
BENCHMARK(ItmInsertAgainstImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The hook's cost: the ITM rows into a plain TraceDB and into an ItmDB by
// turns, three rounds each.
void ItmHookCost(benchmark::State& state)
{
    constexpr int kRows = 1000000;
    constexpr int kRounds = 3;
    BenchTrace trace(kRows, true);
    std::vector<double> plain, itm;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            plain.push_back(SecondsOf([&] { Fill(*trace.fixture, trace.deliveries, WebDb::kParameterBudget); }));
            itm.push_back(
                SecondsOf([&] { Fill(*trace.fixture, trace.deliveries, WebDb::kParameterBudget, ItmParams()); }));
        }
    }
    state.counters["tracedb_rows_per_second"] = kRows / Median(plain);
    state.counters["itmdb_rows_per_second"] = kRows / Median(itm);
    state.counters["hook_ns_per_row"] = (Median(itm) - Median(plain)) * 1e9 / kRows;
}
BENCHMARK(ItmHookCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void TimeFills(benchmark::State& state, int budget, int deliveryRows)
{
    constexpr int kRows = 200000;
    BenchTrace trace(0);
    const std::vector<WebDbTesting::Delivery> deliveries = MakeDeliveries(*trace.fixture, kRows, deliveryRows);
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds.push_back(SecondsOf([&] { Fill(*trace.fixture, deliveries, budget); }));
        state.SetIterationTime(seconds.back());
    }
    state.counters["rows_per_second"] = kRows / Median(seconds);
}

void InsertBudget(benchmark::State& state)
{
    TimeFills(state, static_cast<int>(state.range(0)), kDeliveryRows);
}
// At the connection's own limit one fill takes tens of seconds: once.
BENCHMARK(InsertBudget)->Arg(999)->Arg(32766)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InsertBudget)->Arg(250000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void InsertOneRowLoop(benchmark::State& state)
{
    // A budget of 1 leaves room for one row a statement; one delivery is one
    // transaction.
    TimeFills(state, 1, 200000);
}
BENCHMARK(InsertOneRowLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
