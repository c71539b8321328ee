// The catalogue of the ten performance-probe statistics: one skeleton that
// chooses a probe, takes and sets up its counters, fills the probe's event
// selections and options and publishes the use case with its formulas, over
// three tables (counters, probe choice, displayed values) whose rows differ
// per statistic. The formulas are read by the statistics decode unit: "#n"
// is counter n's value, the number after "/" in a percentage the sample
// window, the number after the last ":" the statistic's code (use case + 1).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ppf_operation.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "usecase_records.h"

namespace TargetOperations {

namespace {

// How a counter's filter 0 is set up.
enum class FilterSetup {
    kFromProperties,  // filter group 0 of the job tree
    kByLinkDirection,  // kind from the link direction
    kResponder,        // kind by direction 0
    kInitiator,        // kind by direction 1
};

// A counter of a statistic, in the order the statistic takes them. A
// histogram has one counter of its row per bin, its name formatted with the
// bin's minimum and maximum, which replace the row's.
struct CounterRow {
    std::uint32_t useCase;
    const char* name;
    std::uint32_t mode;
    std::uint32_t selection;
    std::uint32_t minimum;
    std::uint32_t maximum;
    FilterSetup filter;
    std::uint32_t bank;
};

constexpr FilterSetup kProperties = FilterSetup::kFromProperties;

// clang-format off
constexpr CounterRow kCounters[] = {
    {0, "Packet Hit",                        0, 0, 0, 0, kProperties,                   0},
    {0, "Payload Length",                    2, 0, 0, 0, kProperties,                   0},
    {1, "Payload Length",                    2, 0, 0, 0, kProperties,                   0},
    {2, "Idle Cycles",                       0, 0, 0, 0, FilterSetup::kByLinkDirection, 0},
    {3, "Busy Conflict Cycles",              0, 0, 0, 0, FilterSetup::kResponder,       0},
    {4, "Busy Conflict Cycles",              0, 0, 0, 0, FilterSetup::kInitiator,       0},
    {5, "Wait Cycles",                       0, 0, 0, 0, kProperties,                   0},
    {6, "Payload in the range %d-%d",        1, 0, 0, 0, kProperties,                   0},
    {7, "Low Priority Packets",              1, 0, 0, 0, kProperties,                   1},
    {7, "High Priority Packets",             1, 0, 1, 1, kProperties,                   1},
    {8, "Latency Cycles",                    2, 2, 0, 0, kProperties,                   1},
    {8, "Transaction Count",                 0, 2, 0, 0, kProperties,                   1},
    {9, "Latency cycles in the range %d-%d", 1, 2, 0, 0, kProperties,                   0},
};
// clang-format on

enum class Histogram { kNone, kBurstLength, kLatency };

// The probe a statistic needs and what it sets on it. Link occupancy tests
// and sets only the selection of its link direction.
struct StatisticRow {
    std::uint32_t counters;  // a histogram: one per bin
    std::uint32_t filters;
    std::uint32_t request;   // tested by Fits, 0 untested
    std::uint32_t response;
    std::uint32_t requestEvent;
    std::uint32_t responseEvent;
    bool publishesWindow;
    std::uint32_t unitValue;
    Histogram histogram;
    bool byLinkDirection;
};

constexpr Histogram kPlain = Histogram::kNone;

// clang-format off
constexpr StatisticRow kStatistics[kStatisticCount] = {
    {2, 1, 5, 0, 5, 5, false, 0, kPlain,                 false},
    {1, 1, 5, 0, 5, 5, true,  0, kPlain,                 false},
    {1, 0, 7, 7, 7, 7, true,  0, kPlain,                 true},
    {1, 0, 4, 0, 4, 4, true,  0, kPlain,                 false},
    {1, 0, 0, 4, 4, 4, true,  0, kPlain,                 false},
    {1, 1, 3, 0, 3, 3, true,  0, kPlain,                 false},
    {0, 1, 5, 0, 5, 5, false, 0, Histogram::kBurstLength, false},
    {2, 1, 5, 0, 5, 5, false, 0, kPlain,                 false},
    {2, 1, 8, 8, 8, 8, false, 1, kPlain,                 false},
    {0, 1, 8, 8, 8, 8, false, 1, Histogram::kLatency,     false},
};
// clang-format on

// What a displayed value's formula is formed from: a and b the first and
// second counter, W the sample window, c the bin's counter.
enum class Operands {
    kBOverA,  // b, a
    kAOverB,  // a, b
    kAWindow,  // a, W
    kA,
    kB,
    kBinShare,  // c over the sum of every bin's counter
    kBin,       // c
};

// A displayed value; a histogram has one per bin, its title formatted with
// the bin's minimum and maximum.
struct FormulaRow {
    std::uint32_t useCase;
    const char* title;
    const char* formula;
    Operands operands;
    const char* unit;
};

// clang-format off
constexpr FormulaRow kFormulas[] = {
    {0, "Average Burst Length",                           "#%d/#%d:%d",          Operands::kBOverA,   "bytes/packet"},
    {1, "Throughput",                                     "100*(#%d/%d):%d",     Operands::kAWindow,  "Bytes/sample period"},
    {2, "Link Occupancy for All Transactions",            "(1 - #%d/%d)*100:%d", Operands::kAWindow,  "%"},
    {3, "Arbitration Conflicts for All Transactions",     "100*(#%d/%d):%d",     Operands::kAWindow,  "%"},
    {4, "Initiator Busy on Response Link",                "100*(#%d/%d):%d",     Operands::kAWindow,  "%"},
    {5, "Transaction Underflow on Request Link",          "100*(#%d/%d):%d",     Operands::kAWindow,  "%"},
    {6, "Histogram of Burst Length in the range[%d, %d]", "100*(#%d/(",          Operands::kBinShare, "%"},
    {7, "Histogram of Pressure (low priority)",           "#%d:%d",              Operands::kA,        "Bytes"},
    {7, "Histogram of Pressure (high priority)",          "#%d:%d",              Operands::kB,        "Bytes"},
    {8, "Average Transaction Latency",                    "#%d/#%d:%d",          Operands::kAOverB,   "Cycles/transaction"},
    {9, "Histogram of Latency in the range[%d, %d]",      "#%d:%d",              Operands::kBin,      "Cycles"},
};
// clang-format on

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The formats of the tables are printf formats of their rows' operands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// A counter taken and set up, with the bin it counts for.
struct TakenCounter {
    std::uint32_t number;
    std::string name;
    std::uint32_t minimum;
    std::uint32_t maximum;
};

std::string FormulaOf(const FormulaRow& row, const std::vector<TakenCounter>& taken, std::size_t bin,
                      std::uint32_t window)
{
    const int code = static_cast<int>(row.useCase + 1);
    const auto number = [&taken](std::size_t index) {
        return index < taken.size() ? static_cast<int>(taken[index].number) : 0;
    };
    switch (row.operands) {
    case Operands::kBOverA:
        return Format(row.formula, number(1), number(0), code);
    case Operands::kAOverB:
        return Format(row.formula, number(0), number(1), code);
    case Operands::kAWindow:
        return Format(row.formula, number(0), static_cast<int>(window), code);
    case Operands::kA:
        return Format(row.formula, number(0), code);
    case Operands::kB:
        return Format(row.formula, number(1), code);
    case Operands::kBinShare: {
        std::string formula = Format(row.formula, number(bin));
        for (std::size_t c = 0; c < taken.size(); ++c) {
            formula += (c == 0 ? "" : "+") + Format("#%d", number(c));
        }
        return formula + ")):" + Format("%d", code);
    }
    case Operands::kBin:
        return Format(row.formula, number(bin), code);
    }
    return std::string();
}

std::string NameOf(const char* format, std::uint32_t minimum, std::uint32_t maximum)
{
    return Format(format, static_cast<int>(minimum), static_cast<int>(maximum));
}

#pragma GCC diagnostic pop

}  // namespace

bool PPFOperation::RunSetup(std::uint32_t useCase, std::uint32_t subsystem, std::uint32_t id)
{
    const StatisticRow& statistic = kStatistics[useCase];
    const bool histogram = statistic.histogram != Histogram::kNone;
    const bool latency = statistic.histogram == Histogram::kLatency;
    const ConnectedProbe pair{subsystem, 0};
    const std::int32_t direction = GetLinkDirection();
    std::uint32_t request = statistic.request;
    std::uint32_t response = statistic.response;
    if (statistic.byLinkDirection) {
        request = direction == 0 ? statistic.request : 0;
        response = direction == 1 ? statistic.response : 0;
    }
    const std::uint32_t needed = histogram ? CountHistogramBins(latency) : statistic.counters;
    // Each counter sets up its filter 0, so none is taken without one.
    const std::uint32_t filters = std::max<std::uint32_t>(statistic.filters, 1);
    const std::int32_t found = FindProbe(pair, needed, filters, request, response);
    if (found < 0) {
        return false;
    }
    const auto index = static_cast<std::uint32_t>(found);
    PerformanceProbe& probe = *g_PerformanceProbes[index];
    const std::int32_t input = probe.FindConnectedProbe(pair);

    std::optional<OpenedSystraceConfig> published;
    UsecaseRecord* record = nullptr;
    UsecaseInfo* info = nullptr;
    const auto openInfo = [&] {
        published.emplace(*this);
        record = published->Manager() != nullptr ? published->Manager()->GetStatisticsUsecases() : nullptr;
        info = record != nullptr ? record->GetTemplate() : nullptr;
        return info != nullptr;
    };
    const auto fail = [&] {
        probe.ForgetOwner(id);
        return false;
    };
    // The histograms have their use case before they take a counter.
    if (histogram && !openInfo()) {
        return fail();
    }

    std::vector<TakenCounter> taken;
    for (const CounterRow& row : kCounters) {
        if (row.useCase != useCase) {
            continue;
        }
        const std::uint32_t count = histogram ? needed : 1;
        for (std::uint32_t bin = 0; bin < count; ++bin) {
            PPFCounter* counter = probe.AllocateCounter(id, filters);
            if (counter == nullptr) {
                return fail();
            }
            counter->ResetSettings();
            counter->mode = row.mode;
            counter->selection = row.selection;
            counter->minimum = row.minimum;
            counter->maximum = row.maximum;
            std::uint32_t minimum = 0;
            std::uint32_t maximum = 0;
            if (histogram) {
                SetHistogramBin(counter, bin, latency, minimum, maximum);
            }
            PPFFilter* filter = counter->GetFilter(0);
            if (filter == nullptr) {
                return fail();
            }
            switch (row.filter) {
            case FilterSetup::kFromProperties:
                SetFilterFromProperties(filter, 0);
                break;
            case FilterSetup::kByLinkDirection:
                SetFilterKind(filter, direction);
                break;
            case FilterSetup::kResponder:
                SetFilterKind(filter, 0);
                break;
            case FilterSetup::kInitiator:
                SetFilterKind(filter, 1);
                break;
            }
            if (row.bank == 1) {
                filter->bank = 1;
            }
            SetAddressWindow(counter);
            counter->input = static_cast<std::uint32_t>(input) + (latency ? 1 : 0);
            taken.push_back({counter->number, histogram ? NameOf(row.name, minimum, maximum) : row.name, minimum,
                             maximum});
        }
    }

    if (statistic.byLinkDirection) {
        if (direction == 0) {
            probe.requestEvent = statistic.requestEvent;
        } else {
            probe.responseEvent = direction == 1 ? statistic.responseEvent : 0;
        }
    } else {
        probe.requestEvent = statistic.requestEvent;
        probe.responseEvent = statistic.responseEvent;
    }
    const std::uint32_t window = GetSampleWindow();
    probe.sampleWindow = window;
    const bool flag = GetStatisticFlag();
    SetProbeOptions(index);

    if (!histogram && !openInfo()) {
        return fail();
    }
    std::string label;
    BuildLabel(label, statistic.byLinkDirection);
    if (statistic.byLinkDirection) {
        label += probe.requestEvent == 7 ? ":Request" : ":Response";
    }
    info->SetId(static_cast<std::int32_t>(index));
    info->SetName(probe.name.c_str());
    info->SetProbe(label.c_str());
    info->SetJobId(static_cast<std::int32_t>(id));
    if (statistic.publishesWindow) {
        info->SetSw(static_cast<std::int32_t>(window));
    }
    info->SetSuppress(flag);
    for (const TakenCounter& counter : taken) {
        const UsecaseInfoIF::Item item{static_cast<std::int32_t>(counter.number), counter.name};
        info->AddItem(&item);
    }
    const auto ofmask = static_cast<std::int32_t>(probe.GetUnitParameter(statistic.unitValue));
    for (const FormulaRow& row : kFormulas) {
        if (row.useCase != useCase) {
            continue;
        }
        if (!histogram) {
            info->AddEntry(row.title, FormulaOf(row, taken, 0, window).c_str(), row.unit, ofmask);
            continue;
        }
        for (std::size_t bin = 0; bin < taken.size(); ++bin) {
            const std::string title = NameOf(row.title, taken[bin].minimum, taken[bin].maximum);
            info->AddEntry(title.c_str(), FormulaOf(row, taken, bin, window).c_str(), row.unit, ofmask);
        }
    }
    record->Add(info);
    published->Save();
    probeIndex_ = index;
    return true;
}

bool PPFOperation::SetupAverageBurstLength(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(0, subsystem, id);
}

bool PPFOperation::SetupThroughput(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(1, subsystem, id);
}

bool PPFOperation::SetupLinkOccupancy(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(2, subsystem, id);
}

bool PPFOperation::SetupArbitrationConflicts(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(3, subsystem, id);
}

bool PPFOperation::SetupInitiatorBusy(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(4, subsystem, id);
}

bool PPFOperation::SetupTransactionUnderflow(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(5, subsystem, id);
}

bool PPFOperation::SetupBurstLengthHistogram(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(6, subsystem, id);
}

bool PPFOperation::SetupPressureHistogram(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(7, subsystem, id);
}

bool PPFOperation::SetupAverageLatency(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(8, subsystem, id);
}

bool PPFOperation::SetupLatencyHistogram(std::uint32_t subsystem, std::uint32_t id)
{
    return RunSetup(9, subsystem, id);
}

const StatisticSetup kStatisticSetups[kStatisticCount] = {
    &PPFOperation::SetupAverageBurstLength,   &PPFOperation::SetupThroughput,
    &PPFOperation::SetupLinkOccupancy,        &PPFOperation::SetupArbitrationConflicts,
    &PPFOperation::SetupInitiatorBusy,        &PPFOperation::SetupTransactionUnderflow,
    &PPFOperation::SetupBurstLengthHistogram, &PPFOperation::SetupPressureHistogram,
    &PPFOperation::SetupAverageLatency,       &PPFOperation::SetupLatencyHistogram,
};

}  // namespace TargetOperations
