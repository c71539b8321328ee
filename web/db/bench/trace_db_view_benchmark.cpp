// Reading a stored trace of 2 M rows back through TraceDB:
// - PageSeek/first, PageSeek/last: one 100-row page at the table's start and
//   at its end; the page statement seeks its start by row number, so both
//   cost the same;
// - FilterCopy: a filter that keeps half the rows, its rows per second
//   (scanned and kept);
// - WriteCsvAgainstCli: WriteCsv into a file beside the sqlite3 program
//   writing the same rows as CSV from the file SaveAs made ("sqlite3 -csv"
//   with a SELECT that formats the cells alike; the two files are checked
//   byte for byte once), by turns, the order turning every round; the
//   counters are each side's MB/s over its median time and the median of
//   the rounds' ratios (the program's time over ours: above 1 is faster).
//   The program's time is the whole sqlite3 process, started through the
//   shell.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_bench_support.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db.h"
#include "web_db_testing/trace_fixture.h"

namespace {

using ProfileBench::Median;
using ProfileBench::SecondsOf;

constexpr int kRows = 2000000;
constexpr int kDeliveryRows = 32768;
constexpr int kPageRows = 100;

Json::Value ViewDescription()
{
    std::istringstream text(R"({
        "fields": [{"name": "Cycles", "size": 4}, {"name": "Address", "size": 4}, {"name": "Data", "size": 8},
                   {"name": "Function", "size": 6, "text": true}, {"name": "Status", "size": 6, "text": true}],
        "columns": [{"name": "Row", "source": -1, "datatype": 0, "format": 0, "transform": 6},
                    {"name": "Time", "source": 0, "datatype": 2, "format": 2, "transform": 7},
                    {"name": "Address", "source": 1, "datatype": 0, "format": 1, "transform": 8},
                    {"name": "Data", "source": 2, "datatype": 0, "format": 0, "transform": 8},
                    {"name": "Function", "source": 3, "datatype": 1, "format": 0, "transform": 8},
                    {"name": "Status", "source": 4, "datatype": 1, "format": 0, "transform": 8}],
        "clockHz": 100e6})");
    Json::Value description;
    text >> description;
    return description;
}

// The sqlite3 program's SELECT over the saved table that writes the cells as
// WriteCsv does.
constexpr char kCliSelect[] =
    "SELECT Row, CAST(Time AS INTEGER), printf('0x%08X', Address), Data, Function, Status FROM TraceTable;";

// One table of kRows rows, built once for every case, and its saved copy.
struct ViewTable {
    QxTesting::TemporaryFolder folder;
    WebDbTesting::TraceFixture fixture{ViewDescription()};
    TraceDB database;
    std::string saved = folder / "saved.sqlite";

    ViewTable()
    {
        if (database.CreateSchema(fixture.Operation()) != 0) {
            throw std::runtime_error("CreateSchema failed: " + database.LastError());
        }
        for (int first = 0; first < kRows; first += kDeliveryRows) {
            Json::Value records(Json::arrayValue);
            for (int r = first; r < kRows && r < first + kDeliveryRows; ++r) {
                Json::Value& record = records.append(Json::Value(Json::objectValue));
                record["0"] = 100 + r % 900;
                record["1"] = Json::UInt64{0x10000 + 4u * static_cast<std::uint64_t>(r % 65536)};
                record["2"] = Json::UInt64{static_cast<std::uint64_t>(r) * 2654435761u};
                record["3"] = "function_" + std::to_string(r % 64);
                record["4"] = r % 1000 == 0 ? "Trace_Overflow" : "ok";
            }
            WebDbTesting::Delivery delivery = fixture.Pack(records);
            database.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                                      delivery.pool);
        }
        if (!database.LastError().empty() || !database.SaveAs(saved)) {
            throw std::runtime_error("the table could not be made: " + database.LastError());
        }
    }
};

ViewTable& Table()
{
    static ViewTable table;
    return table;
}

void PageSeek(benchmark::State& state, bool atEnd)
{
    TraceDB& database = Table().database;
    const int afterRow = atEnd ? kRows - kPageRows : 0;
    Json::Value rows;
    unsigned rowsRead = 0;
    for (auto _ : state) {
        if (database.ReadPage(rows, afterRow, kPageRows, rowsRead) != 0 || rowsRead != kPageRows) {
            state.SkipWithError(("the page failed: " + database.LastError()).c_str());
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK_CAPTURE(PageSeek, first, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageSeek, last, true)->Unit(benchmark::kMicrosecond);

void FilterCopy(benchmark::State& state)
{
    TraceDB& database = Table().database;
    // The addresses run through 64 Ki words from 0x10000: the upper half.
    const Json::Value condition = [] {
        Json::Value term;
        term["term"]["column"] = "Address";
        term["term"]["operator"] = ">=";
        term["term"]["value"] = "0x30000";
        return term;
    }();
    std::vector<double> seconds;
    std::int64_t kept = 0;
    for (auto _ : state) {
        seconds.push_back(SecondsOf([&] {
            if (database.Filter(condition, kept) != 0) {
                state.SkipWithError(("the filter failed: " + database.LastError()).c_str());
            }
        }));
        state.SetIterationTime(seconds.back());
        std::uint64_t lastRow = 0;
        database.ClearFilter(lastRow);
    }
    state.counters["kept_rows"] = static_cast<double>(kept);
    state.counters["scanned_rows_per_second"] = kRows / Median(seconds);
    state.counters["kept_rows_per_second"] = static_cast<double>(kept) / Median(seconds);
}
BENCHMARK(FilterCopy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void WriteCsvAgainstCli(benchmark::State& state)
{
    ViewTable& table = Table();
    const std::string ours = table.folder / "ours.csv";
    const std::string cli = table.folder / "cli.csv";
    const std::string script = table.folder / "csv.sql";
    ProfileBench::WriteText(script, ".mode csv\n.separator , \"\\n\"\n.output '" + cli + "'\n" + kCliSelect + "\n");
    const auto writeOurs = [&] {
        std::ofstream out(ours, std::ios::binary | std::ios::trunc);
        if (table.database.WriteCsv(out) != 0 || !out.flush()) {
            throw std::runtime_error("WriteCsv failed: " + table.database.LastError());
        }
    };
    writeOurs();
    ProfileBench::RunSqlite3Script(table.saved, script);
    const double bytes = static_cast<double>(std::filesystem::file_size(ours));
    std::ifstream oursFile(ours, std::ios::binary), cliFile(cli, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(oursFile), {}) !=
        std::string(std::istreambuf_iterator<char>(cliFile), {})) {
        state.SkipWithError("the two CSV files differ");
        return;
    }
    std::vector<double> oursSeconds, cliSeconds;
    if (!ProfileBench::ByTurns(
            state, [&] { return SecondsOf(writeOurs); },
            [&] { return SecondsOf([&] { ProfileBench::RunSqlite3Script(table.saved, script); }); }, oursSeconds,
            cliSeconds)) {
        return;
    }
    state.counters["ours_MBps"] = bytes / 1e6 / Median(oursSeconds);
    state.counters["cli_MBps"] = bytes / 1e6 / Median(cliSeconds);
    state.counters["ratio"] = ProfileBench::MedianRatio(oursSeconds, cliSeconds);
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(WriteCsvAgainstCli)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
