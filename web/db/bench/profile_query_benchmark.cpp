// The browser's queries and the accumulator:
// - ViewsAgainstCli/<view>: each aggregate view over a profile of 336 k
//   instructions (100 files of 48 functions of ten seven-instruction lines)
//   and three runs counting every one of them (1 M counts), through
//   ProfileDB::GetProfileData on an open connection beside the sqlite3
//   program running the same statement on the same file (the whole process,
//   started through the shell, its rows printed to /dev/null), by turns;
//   counters: each side's median latency, the median of the rounds' ratios
//   (the program's time over ours) and the rows of the answer.
// - ProcessRows: 1 M decoded rows (a 4-byte PC over 4096 addresses and an
//   8-byte running cycle counter) through one ProfileProcessor; rows/s.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile_bench_support.h"
#include "profile_db.h"
#include "profile_processor.h"
#include "profile_views.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/profile_load.h"
#include "web_db_testing/profile_rows.h"

namespace {

using ProfileBench::Median;
using ProfileBench::SecondsOf;

// The profile every view reads, made once for the program's run.
class ViewProfile {
public:
    static ViewProfile& Get()
    {
        static ViewProfile profile;
        return profile;
    }

    ProfileDB& Database() { return *database_; }
    std::string File() const { return ProfileBench::ProfileFile(image_); }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    ViewProfile() : image_(folder_ / "views.out")
    {
        database_ = ProfileBench::NewProfile(image_, false);
        const auto program = ProfileBench::MakeProgram(100, 48, 10, 7);
        if (ProfileDbTesting::LoadExecutable(*database_, 1, program) != 0) {
            throw std::runtime_error("the load failed: " + database_->GetLastError());
        }
        std::vector<std::uint64_t> addresses, executions, cycles;
        for (const auto& file : program) {
            for (const auto& function : file.functions) {
                addresses.insert(addresses.end(), function.ranges[0].begin(), function.ranges[0].end());
            }
        }
        for (std::uint64_t index = 0; index < addresses.size(); ++index) {
            executions.push_back(index % 5);
            cycles.push_back(3 + index % 101);
        }
        for (int run = 0; run < 3; ++run) {
            if (database_->AddRun("", "[]", 10 + run, addresses.data(), executions.data(), cycles.data(),
                                  static_cast<std::uint32_t>(addresses.size()), 1) != 0) {
                throw std::runtime_error("AddRun failed: " + database_->GetLastError());
            }
        }
    }

    QxTesting::TemporaryFolder folder_;
    std::string image_;
    std::unique_ptr<ProfileDB> database_;
};

// The criteria of a view, its ?001 and the runs: executable 1, file 1 and
// function 1 of runs 1 to 3.
struct ViewQuery {
    const char* criteria;
    int parameter;
};

ViewQuery QueryOf(ProfileView view)
{
    switch (view) {
    case ProfileView::FileCoverage:
        return {R"({"type":"file","files":{"executableids":[1],"runids":[1,2,3],"coverage":true}})", 1};
    case ProfileView::FileCounts:
        return {R"({"type":"file","files":{"executableids":[1],"runids":[1,2,3]}})", 1};
    case ProfileView::FunctionCoverage:
        return {R"({"type":"function","fcn":{"fileids":[1],"runids":[1,2,3],"coverage":true}})", 1};
    case ProfileView::FunctionCounts:
        return {R"({"type":"function","fcn":{"fileids":[1],"runids":[1,2,3]}})", 1};
    case ProfileView::LineCoverage:
        return {R"({"type":"line","lines":{"fileids":[1],"functionids":[1],"runids":[1,2,3],"coverage":true}})", 1};
    case ProfileView::LineCounts:
        return {R"({"type":"line","lines":{"fileids":[1],"functionids":[1],"runids":[1,2,3]}})", 1};
    }
    return {"", 0};
}

Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        throw std::runtime_error(errors);
    }
    return value;
}

void ViewsAgainstCli(benchmark::State& state, ProfileView view)
{
    const ViewQuery query = QueryOf(view);
    std::vector<double> ours, program;
    Json::Value::ArrayIndex rows = 0;
    try {
        ViewProfile& profile = ViewProfile::Get();
        const Json::Value criteria = Parsed(query.criteria);
        const std::string script = profile.Folder() / "view.sql";
        ProfileBench::WriteText(script, ".parameter init\n.parameter set ?001 " + std::to_string(query.parameter) +
                                            "\n" + ProfileViewSql(view, {1, 2, 3}) + ";\n");
        if (!ProfileBench::ByTurns(
                state,
                [&] {
                    Json::Value result;
                    const double seconds = SecondsOf([&] {
                        if (profile.Database().GetProfileData(criteria, result) != 0) {
                            throw std::runtime_error("the view failed: " + profile.Database().GetLastError());
                        }
                    });
                    rows = result.size();
                    return seconds;
                },
                [&] { return SecondsOf([&] { ProfileBench::RunSqlite3Script(profile.File(), script); }); }, ours,
                program)) {
            return;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["ours_ms"] = 1000 * Median(ours);
    state.counters["cli_ms"] = 1000 * Median(program);
    state.counters["ratio"] = ProfileBench::MedianRatio(ours, program);
    state.counters["rows"] = rows;
}

[[maybe_unused]] const bool kViewsRegistered = [] {
    for (const ProfileViewStatement& statement : kProfileViewStatements) {
        benchmark::RegisterBenchmark((std::string("ViewsAgainstCli/") + statement.name).c_str(), ViewsAgainstCli,
                                     statement.view)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

void ProcessRows(benchmark::State& state)
{
    constexpr int kRows = 1000000;
    const ColumnInfo layout = ProfileDbTesting::BackToBackLayout({4, 8});
    ProfileDbTesting::TraceRows rows(layout);
    std::uint64_t counter = 0;
    for (std::uint64_t row = 0; row < kRows; ++row) {
        counter += 1 + row % 7;
        rows.Add({{0, 0x80000000 + 4 * (row * 2654435761U % 4096)}, {1, counter}});
    }
    for (auto _ : state) {
        ProfileProcessor processor(layout, 0, 1, true);
        if (processor.ProcessRows(rows.Count(), rows.Data(), rows.Valid(), nullptr, "") != 0) {
            state.SkipWithError(processor.GetLastError().c_str());
            return;
        }
        benchmark::DoNotOptimize(processor.Counts().size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(ProcessRows)->Unit(benchmark::kMillisecond);

}  // namespace
