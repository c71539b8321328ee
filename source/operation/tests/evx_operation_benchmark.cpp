// What the counter types of an event-triggering operation cost on a large
// property database: 10 event categories of 100 events each (10 groups of 9
// events per category), the last category being "System". Each call should
// stay well under 50 ms. Run by hand:
//
//     build/benchmarks/evx_operation_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "evx_operation.h"
#include "evx_operation_server_base.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "platform/environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxFrameworkTesting::RecordingDevice;

constexpr int kCategories = 10;
constexpr int kGroups = 10;
constexpr int kEventsPerGroup = 9;
constexpr double kBudgetMilliseconds = 50;
constexpr const char* kDatabase = "EVXT_property_benchmark.xml";

// The last index, 9, becomes "System". The generated database names that category as its default,
// so one choice must carry the name.
std::string CategoryName(int category)
{
    return category == kCategories - 1 ? "System" : "Category " + std::to_string(category);
}

std::string EventName(int category, int group, int event)
{
    return "Event " + std::to_string(category) + "." + std::to_string(group) + "." + std::to_string(event);
}

// The database, with event ids category * 1000 + event number.
std::string GenerateDatabase()
{
    std::string xml = "<propertydb root=\"Type\">\n"
                      "<property name=\"Type\" kind=\"string\" default=\"Count Event\">\n"
                      "<choice value=\"Count Event\">\n"
                      "<property name=\"Event Category\" kind=\"string\" default=\"System\">\n";
    for (int category = 0; category < kCategories; ++category) {
        xml += "<choice value=\"" + CategoryName(category) + "\">\n";
        for (int group = 0; group < kGroups; ++group) {
            xml += "<property name=\"Group " + std::to_string(category) + "." + std::to_string(group) +
                   "\" kind=\"boolean\" id=\"-1\"><choice value=\"true\">\n";
            for (int event = 0; event < kEventsPerGroup; ++event) {
                // The remainder keeps the thousands between 1 and 5, so categories 0 and 5 share
                // the ids 1000 to 1089, and only the names are unique. Event 8 of group 9 in
                // category 9 gets 5 * 1000 + 9 * 9 + 8 = 5089.
                const int id = (category % 5 + 1) * 1000 + group * kEventsPerGroup + event;
                xml += "<property name=\"" + EventName(category, group, event) + "\" kind=\"boolean\" id=\"" +
                       std::to_string(id) + "\"/>\n";
            }
            xml += "</choice></property>\n";
        }
        xml += "</choice>\n";
    }
    xml += "</property>\n"
           "<property name=\"Signal Type\" kind=\"string\" default=\"Level Low\">"
           "<choice value=\"Level High\"/><choice value=\"Level Low\"/></property>\n"
           "<property name=\"Current Count\" kind=\"integer\"/>\n"
           "</choice>\n"
           "</property>\n"
           "</propertydb>\n";
    return xml;
}

// A counting operation on the generated database, and what it needs.
struct CountingOperation {
    // The file, the LUMEN_XMLDB folder and the device's database name are set before the server is
    // constructed. If no server is made, the operation stays null, and callers must test for that.
    // The environment variable is not restored; the next object points it to its own folder.
    CountingOperation()
    {
        QxTesting::WriteFile(folder / kDatabase, GenerateDatabase());
        Platform::SetEnvironmentVariable("LUMEN_XMLDB", folder.Path().string());
        device.Target("Core 0").SetDatabaseFile(kDatabase);
        server.reset(EvxTrace::EvxOperationServerBase_t::Construct(&device, "Core 0"));
        if (server) {
            operation.reset(static_cast<EvxTrace::OperationEvx_t*>(server->CreateOperation()));
        }
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // operation goes before its server, the server before the device it was given by address, and
    // the folder goes last.
    QxTesting::TemporaryFolder folder;
    RecordingDevice device;
    std::unique_ptr<EvxTrace::EvxOperationServerBase_t> server;
    std::unique_ptr<EvxTrace::OperationEvx_t> operation;
};

// Times each call; the slowest one is reported and held against the budget.
class Budget {
public:
    template <typename Call>
    void Time(Call call)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        // Keeps the maximum and not the mean, so that one slow call cannot hide among many quick
        // ones.
        slowest_ = std::max(slowest_, took.count());
    }

    void Report(benchmark::State& state) const
    {
        state.counters["slowest_ms"] = slowest_;
        // A call of exactly 50 ms still passes. The counter is set first, so the slowest time is
        // recorded on the state before the run is marked as failed.
        if (slowest_ > kBudgetMilliseconds) {
            state.SkipWithError("a call took longer than the budget of 50 ms");
        }
    }

private:
    double slowest_ = 0;
};

// Lists the counter types of the default category, "System". Building the database and the
// operation happens before the loop and so is not timed.
void NumAvailableCounterTypes(benchmark::State& state)
{
    CountingOperation counting;
    if (!counting.operation) {
        state.SkipWithError("no operation on the generated database");
        // SkipWithError does not leave the function, so this return keeps the null operation from
        // being used.
        return;
    }
    Budget budget;
    unsigned types = 0;
    for (auto _ : state) {
        budget.Time([&] { types = counting.operation->NumAvailableCounterTypes(); });
        benchmark::DoNotOptimize(types);
    }
    // Groups are counted along with their events: 10 * (9 + 1) = 100 types. The check stands
    // outside the loop and looks at the last result.
    if (types != kGroups * (kEventsPerGroup + 1)) {
        state.SkipWithError("the system category's events were not all listed");
    }
    budget.Report(state);
}

// The worst case: the event lies in the last category, so every category is
// opened and searched.
void SetCounterType(benchmark::State& state)
{
    CountingOperation counting;
    if (!counting.operation) {
        state.SkipWithError("no operation on the generated database");
        return;
    }
    // Gives "Event 9.9.8", the last event of the last group in "System".
    const std::string event = EventName(kCategories - 1, kGroups - 1, kEventsPerGroup - 1);
    // Run once ahead of the loop, so that the cost of this listing is not part of the timed calls.
    counting.operation->NumAvailableCounterTypes();
    Budget budget;
    for (auto _ : state) {
        budget.Time([&] { counting.operation->SetCounterType(event.c_str()); });
    }
    // Read back after the timing, because a call that found nothing might be quick and would
    // otherwise pass as a good result.
    if (event != counting.operation->GetCounterType()) {
        state.SkipWithError("the event was not selected");
    }
    budget.Report(state);
}

BENCHMARK(NumAvailableCounterTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(SetCounterType)->Unit(benchmark::kMillisecond);

}  // namespace
