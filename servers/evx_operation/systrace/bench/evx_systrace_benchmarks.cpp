// What one host call of the system-trace sub-operations costs: for a
// performance-probe statistic with both filter groups, the edited tree taken
// (ApplyProperties), the statistic enabled and disabled again, on the
// simulated system-profiling target with its settings file in a folder of
// its own, beside one plain depth-first walk of the same tree in the same
// iterations (walks_per_call: the call's time over the walk's). Run by hand:
//
//     build/benchmarks/evx_systrace_benchmarks [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "EvxPropertyKit.h"
#include "ppf_environment.h"
#include "ppf_operation.h"
#include "property_tree_helpers.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::PPFOperation;

constexpr const char* kProcessor = "SystraceBenchmark/ocp";

// Chooses a string's value and rebuilds what it shows.
void Choose(std::int32_t database, IProperty* below, const char* name, const char* value)
{
    IProperty* property = EvxTrace::FindProperty(below, name);
    const Held<TargetOperations::IStringProperty> text{CastIString(property)};
    if (text != nullptr && text->SetValue(value)) {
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

// The system-profiling target over a simulated processor, a server and the
// statistics database, with a host tree of the throughput statistic whose
// two filter groups select by value and by type.
class StatisticBench {
public:
    StatisticBench() : statistics_(kProcessor, settings_.Path().string())
    {
        operation_.reset(new PPFOperation(statistics_.Server()));
        operation_->InitFromPropertyDatabase(statistics_.Database());
        host_ = GetRootProperty(statistics_.Database());
        if (host_ == nullptr) {
            return;
        }
        host_->AddRef();
        const std::int32_t database = statistics_.Database();
        Choose(database, host_, "Use Cases", "Throughput");
        Choose(database, host_, "Second Filter", "On");
        Choose(database, host_, "Filter By", "Initiator Value");
        Choose(database, EvxTrace::FindProperty(host_, "Filter 1"), "Filter By", "Responder Type");
        own_ = TargetOperations::CloneTree(host_);
    }

    ~StatisticBench()
    {
        TargetOperations::ReleaseTree(own_);
        TargetOperations::ReleaseTree(host_);
    }

    bool Ready() const { return own_ != nullptr; }
    IProperty* Tree() const { return host_; }

    // One host call: the tree taken, the statistic enabled and disabled.
    bool Call()
    {
        operation_->ApplyProperties(host_, own_);
        std::string error;
        std::int32_t job = -1;
        return operation_->ProgramJob(true, operation_->RootProperty(), error, job) &&
               operation_->ProgramJob(false, operation_->RootProperty(), error, job);
    }

private:
    QxTesting::TemporaryFolder settings_;
    PpfTesting::StatisticsEnvironment statistics_;
    Held<PPFOperation> operation_;
    IProperty* host_ = nullptr;
    IProperty* own_ = nullptr;
};

void BM_StatisticApplyEnableDisable(benchmark::State& state)
{
    StatisticBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("EVX_PropertyPPF.xml gives no tree");
        return;
    }
    double callSeconds = 0;
    double walkSeconds = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!bench.Call()) {
            state.SkipWithError("the statistic did not enable and disable");
            return;
        }
        const auto called = Clock::now();
        nodes = WalkAll(bench.Tree());
        benchmark::DoNotOptimize(nodes);
        const auto walked = Clock::now();
        callSeconds += std::chrono::duration<double>(called - start).count();
        walkSeconds += std::chrono::duration<double>(walked - called).count();
    }
    state.counters["ms_per_call"] = benchmark::Counter(callSeconds * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["walks_per_call"] = benchmark::Counter(walkSeconds > 0 ? callSeconds / walkSeconds : 0);
    state.counters["tree_properties"] = benchmark::Counter(static_cast<double>(nodes));
}
BENCHMARK(BM_StatisticApplyEnableDisable)->Unit(benchmark::kMillisecond);

}  // namespace
