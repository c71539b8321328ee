// Writing a profile against the sqlite3 program's own CSV import of the same
// rows into the same schema, foreign keys on, each side into a file of its
// own made anew for every round:
// - AddRunAgainstImport: one run of 1 M counts through ProfileDB::AddRun
//   beside ".import --csv" of the same rows (ids included) into Counts;
// - LoadAgainstImport: 100 k instruction addresses over 25 k line records
//   loaded in the object-file reader's order (temporary table, instruction
//   map, commit) beside the sqlite3 program doing the same with ".import";
// - AddRunBudget/N: a run of 200 k counts with a parameter budget of N, to
//   show why the budget is 999 and not the connection's limit.
// Both sides of a case run by turns, the order turning every round; the
// counters are each side's rows per second over its median time and the
// median of the rounds' ratios (import time over ours: above 1 is faster).
// The CSV files are written before the clock starts; the import's time is
// the whole sqlite3 process, started through the shell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_bench_support.h"
#include "profile_db.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/profile_load.h"

namespace {

using ProfileBench::ByTurns;
using ProfileBench::Median;
using ProfileBench::NewProfile;
using ProfileBench::ProfileFile;
using ProfileBench::SecondsOf;
using ProfileBench::WriteText;

struct RunCounts {
    std::vector<std::uint64_t> addresses, executions, cycles;
};

RunCounts MakeCounts(std::uint32_t count)
{
    RunCounts counts;
    for (std::uint64_t index = 0; index < count; ++index) {
        counts.addresses.push_back(0x80000000 + 4 * index);
        counts.executions.push_back(1 + index % 97);
        counts.cycles.push_back(3 + index % 1013);
    }
    return counts;
}

// Both sides by turns; each side's rows per second over its median time and
// the median of the rounds' ratios.
void ImportByTurns(benchmark::State& state, double rows, const std::function<double()>& oursRound,
                   const std::function<double()>& importRound)
{
    std::vector<double> ours, imports;
    if (!ByTurns(state, oursRound, importRound, ours, imports)) {
        return;
    }
    state.counters["ours_rows_per_second"] = rows / Median(ours);
    state.counters["import_rows_per_second"] = rows / Median(imports);
    state.counters["ratio"] = ProfileBench::MedianRatio(ours, imports);
}

void AddRunAgainstImport(benchmark::State& state)
{
    constexpr std::uint32_t kCounts = 1000000;
    const QxTesting::TemporaryFolder folder;
    const RunCounts counts = MakeCounts(kCounts);
    std::string csv;
    for (std::uint32_t index = 0; index < kCounts; ++index) {
        csv += std::to_string(index + 1) + ",1," + std::to_string(counts.addresses[index]) + "," +
               std::to_string(counts.executions[index]) + "," + std::to_string(counts.cycles[index]) + "\n";
    }
    WriteText(folder / "counts.csv", csv);
    WriteText(folder / "import.sql", "PRAGMA foreign_keys = ON;\n.import --csv '" + (folder / "counts.csv") +
                                         "' Counts\n");
    const std::string oursImage = folder / "ours.out";
    const std::string importImage = folder / "import.out";
    ImportByTurns(
        state, kCounts,
        [&] {
            const auto database = NewProfile(oursImage, false);
            const double seconds = SecondsOf([&] {
                if (database->AddRun("", "", 2, counts.addresses.data(), counts.executions.data(),
                                     counts.cycles.data(), kCounts, 1) != 0) {
                    throw std::runtime_error("AddRun failed: " + database->GetLastError());
                }
            });
            return seconds;
        },
        [&] {
            NewProfile(importImage, true);
            return SecondsOf([&] { ProfileBench::RunSqlite3Script(ProfileFile(importImage), folder / "import.sql"); });
        });
}
BENCHMARK(AddRunAgainstImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same rows as CSV files and the script that imports them the way the
// load writes them.
void WriteLoadImport(const QxTesting::TemporaryFolder& folder, const std::vector<ProfileDbTesting::SourceFile>& files)
{
    std::string fileRows, functionRows, lineRows, addressRows;
    std::uint64_t fileId = 0, functionId = 0, lineId = 0;
    for (const ProfileDbTesting::SourceFile& file : files) {
        fileRows += std::to_string(++fileId) + "," + file.name + "," + file.directory + ",1\n";
        for (const ProfileDbTesting::Function& function : file.functions) {
            functionRows += std::to_string(++functionId) + "," + std::to_string(fileId) + "," + function.name + "\n";
            for (const ProfileDbTesting::LineRecord& line : function.lines) {
                lineRows += std::to_string(++lineId) + "," + std::to_string(fileId) + "," +
                            std::to_string(functionId) + "," + std::to_string(line.line) + "," +
                            std::to_string(line.first) + "," + std::to_string(line.last + 1) + "\n";
            }
            for (const std::vector<std::uint64_t>& range : function.ranges) {
                for (const std::uint64_t address : range) {
                    addressRows += std::to_string(address) + ",1\n";
                }
            }
        }
    }
    WriteText(folder / "files.csv", fileRows);
    WriteText(folder / "functions.csv", functionRows);
    WriteText(folder / "lines.csv", lineRows);
    WriteText(folder / "addresses.csv", addressRows);
    WriteText(folder / "load.sql",
              "PRAGMA foreign_keys = ON;\n"
              "BEGIN TRANSACTION;\n"
              "CREATE TEMP TABLE TempInstructions (address UNSIGNED INTEGER, executable INTEGER, UNIQUE (address, "
              "executable) ON CONFLICT IGNORE);\n"
              ".import --csv '" + (folder / "files.csv") + "' Files\n"
              ".import --csv '" + (folder / "functions.csv") + "' Functions\n"
              ".import --csv '" + (folder / "lines.csv") + "' LineNumbers\n"
              ".import --csv '" + (folder / "addresses.csv") + "' TempInstructions\n"
              "CREATE INDEX TempInstIndex ON TempInstructions(executable, address);\n"
              "INSERT INTO Instructions SELECT I.address, I.executable, L.fileId as fileid, L.functionId as "
              "functionid, L.id as lineid FROM TempInstructions as I JOIN LineNumbers AS L ON I.address >= L.start "
              "AND I.address < L.stop JOIN Files AS F ON L.fileId = F.id AND I.executable = F.executable;\n"
              "DROP INDEX IF EXISTS TempInstIndex;\n"
              "DROP TABLE IF EXISTS TempInstructions;\n"
              "COMMIT TRANSACTION;\n");
}

void LoadAgainstImport(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    // 50 files of 50 functions, each function ten line records of four
    // instructions: 25 k line records, 100 k addresses.
    const std::vector<ProfileDbTesting::SourceFile> program = ProfileBench::MakeProgram(50, 50, 10, 4);
    WriteLoadImport(folder, program);
    const std::string oursImage = folder / "ours.out";
    const std::string importImage = folder / "import.out";
    ImportByTurns(
        state, 100000,
        [&] {
            const auto database = NewProfile(oursImage, false);
            return SecondsOf([&] {
                if (ProfileDbTesting::LoadExecutable(*database, 1, program) != 0) {
                    throw std::runtime_error("the load failed: " + database->GetLastError());
                }
            });
        },
        [&] {
            NewProfile(importImage, false);
            return SecondsOf([&] { ProfileBench::RunSqlite3Script(ProfileFile(importImage), folder / "load.sql"); });
        });
    state.counters["line_records"] = 25000;
}
BENCHMARK(LoadAgainstImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void AddRunBudget(benchmark::State& state)
{
    constexpr std::uint32_t kCounts = 200000;
    const QxTesting::TemporaryFolder folder;
    const RunCounts counts = MakeCounts(kCounts);
    const std::string image = folder / "budget.out";
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto database = NewProfile(image, false);
        database->SetParameterBudget(static_cast<int>(state.range(0)));
        seconds.push_back(SecondsOf([&] {
            if (database->AddRun("", "", 2, counts.addresses.data(), counts.executions.data(), counts.cycles.data(),
                                 kCounts, 1) != 0) {
                state.SkipWithError(database->GetLastError().c_str());
            }
        }));
        state.SetIterationTime(seconds.back());
    }
    state.counters["rows_per_second"] = kCounts / Median(seconds);
}
// At the connection's own limit one run takes well over a minute: once.
BENCHMARK(AddRunBudget)->Arg(999)->Arg(32766)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AddRunBudget)->Arg(250000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
