// What one host call of the system-trace sub-operations costs: the edited
// tree taken (ApplyProperties), the job enabled and disabled again, on the
// simulated system-profiling target with its settings file in a folder of
// its own, beside one plain depth-first walk of the same tree in the same
// iterations (walks_per_call: the call's wall time over the walk's). Two
// cases over their installed databases: a performance-probe statistic with
// both filter groups, and a bus-traffic monitor's job with both thresholds'
// masters shown. Run by hand:
//
//     build/benchmarks/evx_systrace_benchmarks [benchmark options]
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "EvxPropertyKit.h"
#include "bus_watch_operation.h"
#include "ppf_environment.h"
#include "ppf_operation.h"
#include "property_tree_helpers.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::OperationServer;
using TargetOperations::SubOperation;

constexpr const char* kProcessor = "SystraceBenchmark/ocp";

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Chooses a string's value and rebuilds what it shows.
void Choose(std::int32_t database, IProperty* below, const char* name, const char* value)
{
    IProperty* property = EvxTrace::FindProperty(below, name);
    const Held<TargetOperations::IStringProperty> text{CastIString(property)};
    if (text != nullptr && text->SetValue(value)) {
        UpdateSubProperties(database, property);
    }
}

// Ticks a boolean and rebuilds what it shows.
void Tick(std::int32_t database, IProperty* below, const char* name)
{
    IProperty* property = EvxTrace::FindProperty(below, name);
    if (property != nullptr && EvxTrace::SetBooleanValue(property, true)) {
        UpdateSubProperties(database, property);
    }
}

std::size_t WalkAll(IProperty* tree)
{
    std::size_t nodes = 0;
    EvxTrace::FindFirstProperty(tree, [&nodes](IProperty&) {
        ++nodes;
        return false;
    });
    return nodes;
}

// One case: the module code and database the factory makes the
// sub-operation with, the sub-operation made over the server, and the host's
// edits of the database's tree.
struct Case {
    std::uint32_t code;
    const char* database;
    SubOperation* (*make)(OperationServer* server);
    void (*edit)(std::int32_t database, IProperty* tree);
};

// The throughput statistic, its two filter groups selecting by value and by
// type.
const Case kStatistic = {
    TargetOperations::kPerformanceProbeFunction,
    "EVX_PropertyPPF.xml",
    [](OperationServer* server) -> SubOperation* { return new TargetOperations::PPFOperation(server); },
    [](std::int32_t database, IProperty* tree) {
        Choose(database, tree, "Use Cases", "Throughput");
        Choose(database, tree, "Second Filter", "On");
        Choose(database, tree, "Filter By", "Initiator Value");
        Choose(database, EvxTrace::FindProperty(tree, "Filter 1"), "Filter By", "Responder Type");
    },
};

// Module 0 measuring throughput, with both thresholds' 128 masters (one
// ticked) and a filter code.
const Case kBusWatch = {
    TargetOperations::kBusWatchModuleCode,
    "EVX_PropertyBusWatch.xml",
    [](OperationServer* server) -> SubOperation* { return new TargetOperations::BusWatchOperation(server); },
    [](std::int32_t database, IProperty* tree) {
        Choose(database, tree, "Usage Mode", "Throughput");
        Choose(database, tree, "Bus Watch Module", "Module 0");
        Tick(database, tree, "Threshold 1");
        Tick(database, tree, "Master 3");
        Choose(database, EvxTrace::FindProperty(tree, "Qualifier Filter A"), "Filter Code", "Code 2");
    },
};

// The statistics tests' device data, simulated system-profiling target and
// server (which serve the bus watch as well), the case's operation over its
// database, and a host tree of that database with the case's edits.
class HostCallBench {
public:
    explicit HostCallBench(const Case& run) : environment_(kProcessor, settings_.Path().string())
    {
        const std::int32_t database = CreatePropertyDBByName(run.database, 0);
        if (database < 0) {
            return;
        }
        operation_.reset(run.make(environment_.Server()));
        operation_->SetModuleId(run.code);
        operation_->InitFromPropertyDatabase(database);
        // As the operation hands its sub-operation the system-profiling
        // target before the tree.
        operation_->AttachAdapter(&environment_.Target());
        host_ = GetRootProperty(database);
        if (host_ == nullptr) {
            return;
        }
        host_->AddRef();
        run.edit(database, host_);
        own_ = TargetOperations::CloneTree(host_);
    }

    ~HostCallBench()
    {
        TargetOperations::ReleaseTree(own_);
        TargetOperations::ReleaseTree(host_);
    }

    HostCallBench(const HostCallBench&) = delete;
    HostCallBench& operator=(const HostCallBench&) = delete;

    bool Ready() const { return own_ != nullptr; }
    IProperty* Tree() const { return host_; }

    // One host call: the tree taken, the job enabled and disabled; false
    // with the error text when either fails.
    bool Call(std::string& error)
    {
        operation_->ApplyProperties(host_, own_);
        std::int32_t job = -1;
        if (!operation_->ProgramJob(true, operation_->RootProperty(), error, job)) {
            error = "not enabled: " + error;
            return false;
        }
        if (!operation_->ProgramJob(false, operation_->RootProperty(), error, job)) {
            error = "not disabled: " + error;
            return false;
        }
        return true;
    }

private:
    QxTesting::TemporaryFolder settings_;
    PpfTesting::StatisticsEnvironment environment_;
    Held<SubOperation> operation_;
    IProperty* host_ = nullptr;
    IProperty* own_ = nullptr;
};

void BM_ApplyEnableDisable(benchmark::State& state, const Case& run)
{
    HostCallBench bench(run);
    if (!bench.Ready()) {
        state.SkipWithError((std::string(run.database) + " gives no tree").c_str());
        return;
    }
    double callSeconds = 0;
    double callCpuSeconds = 0;
    double walkSeconds = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        std::string error;
        if (!bench.Call(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto called = Clock::now();
        callCpuSeconds += ProcessCpuSeconds() - cpuStart;
        nodes = WalkAll(bench.Tree());
        benchmark::DoNotOptimize(nodes);
        const auto walked = Clock::now();
        callSeconds += std::chrono::duration<double>(called - start).count();
        walkSeconds += std::chrono::duration<double>(walked - called).count();
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["ms_per_call"] = benchmark::Counter(callSeconds * 1000.0 / calls);
    state.counters["cpu_ms_per_call"] = benchmark::Counter(callCpuSeconds * 1000.0 / calls);
    state.counters["walks_per_call"] = benchmark::Counter(walkSeconds > 0 ? callSeconds / walkSeconds : 0);
    state.counters["tree_properties"] = benchmark::Counter(static_cast<double>(nodes));
}
BENCHMARK_CAPTURE(BM_ApplyEnableDisable, Statistic, kStatistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyEnableDisable, BusWatch, kBusWatch)->Unit(benchmark::kMillisecond);

}  // namespace
