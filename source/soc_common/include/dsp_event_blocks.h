// The building blocks the DSP core targets compose every job from: each
// fills one or more driver records from a job's settings, asks the core's
// event-triggering driver for a descriptor and hands back its id, which the
// job hooks combine further with define_expr, define_action and define_job.
//
// The DSP core and the vector-DSP core are one design: DspEventBlocks_t is
// written once over a small per-core description (DspEventCore, keyed by
// the core's call table), which names the records, the counter actions,
// the data-qualifier codes and the rules that decode a packed event code;
// beside them, what the job hooks take from it: the cycle counter mode and
// the trace action numbers.
//
// A block reports its own failure once, through the target's ProcessError
// with the driver's code and a fixed text, and answers -1; the descriptors
// it defined before stay with the driver. Exceptions of the driver calls
// pass on to the hook.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp_core_target.h"
#include "dsp_evx_calls.h"
#include "dsp_job_settings.h"

namespace EvxTrace {
namespace SocCommon {

// The action numbers a counter event hands back: entries 0 and 2 start the
// counter, 1 and 3 are its second action, 4 and 5 its third.
using CounterActions_t = std::array<std::int32_t, 6>;

// Operations of define_expr and actions of define_action.
inline constexpr std::uint32_t kEvxOr = 4;
inline constexpr std::uint32_t kEvxAnd = 5;
inline constexpr std::int32_t kEvxHalt = 1;
inline constexpr std::int32_t kEvxInterrupt = 2;
inline constexpr std::int32_t kEvxTriggerOut0 = 3;
inline constexpr std::int32_t kEvxTriggerOut1 = 4;

// The data-qualifier codes of a data comparator, per bus (DA0, DA1): without
// a data comparison, with one on reads, with one otherwise.
struct DataQualifierCodes_t {
    std::int32_t withoutData;
    std::int32_t withDataRead;
    std::int32_t withDataOther;
};

// The trace streams a core-trace job switches, in the order of the action
// tables.
enum DspTraceStream {
    kProgramAddress,
    kTimeStamp,
    kStreamingBuffer,
    kReadAddress,
    kWriteAddress,
    kReadData,
    kWriteData,
    kPcWithData,
    kAllData,
    kTraceStreamCount
};

// The action of a trace stream for each kind of core-trace job; 0 where
// that kind has none.
struct TraceStreamActions_t {
    std::int32_t on;  // trace on and start trace
    std::int32_t include;
    std::int32_t stop;
    std::int32_t exclude;
};

template <typename Calls>
struct DspEventCore;

// The DSP core.
template <>
struct DspEventCore<Q5EvxCalls> {
    using Settings = Q5JobSettings_t;
    using BusRecord = Q5EvxBusCmpEvent;
    using Address = std::uint32_t;

    // Counter 0, then any other counter.
    static constexpr CounterActions_t kCounterActions[2] = {
        {39, 40, 39, 40, 41, 41},
        {43, 44, 43, 44, 45, 45},
    };
    static constexpr std::int32_t kNoDataQualifier = 0;
    static constexpr DataQualifierCodes_t kDataQualifiers[2] = {
        // without data, with data on reads, with data otherwise
        {0, 3, 1},  // DA0
        {0, 4, 2},  // DA1
    };
    // A data range defines its comparators bus by bus, each pair ANDed at once.
    static constexpr bool kRangeBusByBus = true;

    // The counter mode that counts cycles.
    static constexpr std::int32_t kCycleCounterMode = 2;
    // The trace actions, one row per stream; the trigger marker and end all
    // trace.
    static constexpr std::array<TraceStreamActions_t, kTraceStreamCount> kTraceStreams = {{
        /* program address */ {28, 18, 34, 24},
        /* time stamp */ {27, 17, 35, 25},
        /* streaming buffer */ {0, 0, 0, 0},
        /* read address */ {29, 19, 0, 0},
        /* write address */ {30, 20, 0, 0},
        /* read data */ {31, 21, 0, 0},
        /* write data */ {32, 22, 0, 0},
        /* PC with data */ {33, 23, 0, 0},
        /* all data */ {0, 0, 36, 26},
    }};
    static constexpr std::int32_t kTriggerMarker = 37;
    static constexpr std::int32_t kEndAllTrace = 38;

    static void SetPrivilegeModes(BusRecord&, const Settings&) {}
    // Bits 20 to 23 and 24 to 27 of a packed event code.
    static void DecodeSignalKind(Q5EvxSignalEvent& record, std::uint32_t classBits, std::uint32_t kindBits);
    static std::int32_t EncodingMode(std::int32_t traceKind);
};

// The vector-DSP core.
template <>
struct DspEventCore<Q9EvxCalls> {
    using Settings = Q9JobSettings_t;
    using BusRecord = Q9EvxBusCmpEvent;
    using Address = std::uint64_t;

    static constexpr CounterActions_t kCounterActions[2] = {
        {43, 44, 43, 44, 45, 45},
        {47, 48, 47, 48, 49, 49},
    };
    static constexpr std::int32_t kNoDataQualifier = -1;
    static constexpr DataQualifierCodes_t kDataQualifiers[2] = {
        // without data, with data on reads, with data otherwise
        {-1, 2, 0},  // DA0
        {-1, 3, 1},  // DA1
    };
    // A data range defines both greater-or-equal comparators, then both
    // less-or-equal ones, then the two ANDs.
    static constexpr bool kRangeBusByBus = false;

    static constexpr std::int32_t kCycleCounterMode = 1;
    static constexpr std::array<TraceStreamActions_t, kTraceStreamCount> kTraceStreams = {{
        /* program address */ {30, 18, 37, 25},
        /* time stamp */ {29, 17, 38, 26},
        /* streaming buffer */ {35, 24, 40, 28},
        /* read address */ {31, 19, 0, 0},
        /* write address */ {32, 20, 0, 0},
        /* read data */ {33, 21, 0, 0},
        /* write data */ {34, 22, 0, 0},
        /* PC with data */ {36, 23, 0, 0},
        /* all data */ {0, 0, 39, 27},
    }};
    static constexpr std::int32_t kTriggerMarker = 41;
    static constexpr std::int32_t kEndAllTrace = 42;

    static void SetPrivilegeModes(BusRecord& record, const Settings& settings);
    static void DecodeSignalKind(Q5EvxSignalEvent& record, std::uint32_t classBits, std::uint32_t kindBits);
    static std::int32_t EncodingMode(std::int32_t traceKind);
};

// The six privilege modes of a vector-DSP comparison: all (63) unless the
// job names processor modes, else bit 0 guest user to bit 5 secure
// supervisor.
std::int32_t PrivilegeModes(const Q9JobSettings_t& settings);

template <typename Calls>
class DspEventBlocks_t {
public:
    using Core = DspEventCore<Calls>;
    using Settings = typename Core::Settings;
    using BusRecord = typename Core::BusRecord;

    // jobs: reports the failures. handle: the open driver instance. owners:
    // the target's counter owners, which DefineCounterEvent records.
    DspEventBlocks_t(JobBase_t& jobs, const Calls& calls, std::uint32_t handle,
                     std::array<CounterOwner_t, 2>& owners)
        : jobs_(jobs), calls_(calls), handle_(handle), owners_(owners)
    {
    }

    // The job's one action, by priority halt, interrupt, trigger output 0,
    // then 1, chained onto the event of id; id becomes the action. 2, with
    // nothing reported, when the job asks for no action.
    std::int32_t DefineJobAction(const Settings& settings, std::int32_t& id, JobErrorCallback* callback);

    // The program address at the start location, or between the start and
    // end locations.
    std::int32_t DefinePcBusEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);
    std::int32_t DefinePcPointEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);
    std::int32_t DefinePcRangeEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);

    // The data address (or range) on either data bus.
    std::int32_t DefineDataBusEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);
    std::int32_t DefineDataPointEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);
    std::int32_t DefineDataRangeEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);

    // A counter reloaded with the settings' counterValue; actions receives
    // the counter's action numbers, and counter 0 or 1 is recorded as the
    // job's.
    std::int32_t DefineCounterEvent(std::int32_t& id, const Settings& settings, CounterActions_t& actions,
                                    std::int32_t job, std::int32_t counterMode, std::int32_t extendedMode,
                                    JobErrorCallback* callback);

    // One event of every signal of eventList; nothing (0) for an empty list.
    std::int32_t DefineSignalEvents(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);
    // One event per event category of an event-trace job, in index order;
    // sets the settings' encoding and trace-mode codes.
    std::int32_t DefineCategoryEvents(std::vector<std::int32_t>& ids, Settings& settings,
                                      JobErrorCallback* callback);

    // The vector DSP's application context (VMID, debug context); defined
    // for that core alone.
    std::int32_t DefineAppCtxtEvent(std::int32_t& id, const Settings& settings, JobErrorCallback* callback);

    static void InitPcBusEvent(BusRecord& record, const Settings& settings);
    static void InitDataBusEvent(BusRecord& record, const Settings& settings);
    static void InitCounterEvent(Q5EvxCounterEvent& record, const Settings& settings);
    static void ClearSignalEvent(Q5EvxSignalEvent& record) { record = Q5EvxSignalEvent{}; }
    // Decodes one packed event code into the record; what the code leaves
    // alone keeps its value.
    static void InitSignalEvent(Q5EvxSignalEvent& record, std::uint32_t code, std::int32_t category);
    static void InitAppCtxtEvent(Q9EvxAppCtxtEvent& record, const Settings& settings);

private:
    // Reports a failed step; -1.
    std::int32_t Failed(std::int32_t code, const char* text, JobErrorCallback* callback);
    // 0 for a call that succeeded, else Failed.
    std::int32_t Checked(std::int32_t result, const char* text, JobErrorCallback* callback);
    std::int32_t DefineBus(std::int32_t& id, const BusRecord& record);
    std::int32_t DefineExpr(std::int32_t& id, std::uint32_t operation, std::int32_t left, std::int32_t right);

    JobBase_t& jobs_;
    const Calls& calls_;
    const std::uint32_t handle_;
    std::array<CounterOwner_t, 2>& owners_;
};

using Q5EventBlocks_t = DspEventBlocks_t<Q5EvxCalls>;
using Q9EventBlocks_t = DspEventBlocks_t<Q9EvxCalls>;

template <>
std::int32_t Q9EventBlocks_t::DefineAppCtxtEvent(std::int32_t& id, const Settings& settings,
                                                 JobErrorCallback* callback);
template <>
void Q9EventBlocks_t::InitAppCtxtEvent(Q9EvxAppCtxtEvent& record, const Settings& settings);

extern template class DspEventBlocks_t<Q5EvxCalls>;
extern template class DspEventBlocks_t<Q9EvxCalls>;

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::CounterActions_t;
using SocCommon::DspEventBlocks_t;
using SocCommon::kEvxAnd;
using SocCommon::kEvxHalt;
using SocCommon::kEvxInterrupt;
using SocCommon::kEvxOr;
using SocCommon::kEvxTriggerOut0;
using SocCommon::kEvxTriggerOut1;
using SocCommon::Q5EventBlocks_t;
using SocCommon::Q9EventBlocks_t;
}  // namespace Corvane3

}  // namespace EvxTrace
