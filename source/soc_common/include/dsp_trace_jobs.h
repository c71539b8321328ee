// The core-trace jobs of the DSP core targets: trace actions of the
// event-triggering unit (start a trace stream, trace it only while a
// condition holds, end or suppress it, mark the trace, end all trace) tied
// to a trigger and programmed as one driver job.
//
// Every triggered job has one shape: the trigger (a program-address, data
// or event condition), an optional delay counter that the trigger starts,
// and the trace actions chained onto the delay counter or else onto the
// trigger. Trace on chains its actions onto an always-true expression.
//
// The hooks' definitions, for the source file that instantiates the frame
// (dsp_core_target_definitions.h).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "dsp_job_frame.h"

namespace EvxTrace {
namespace SocCommon {

// What only the hooks of this file use.
namespace DspJobs {

// The one unconditional action of the marker and end-all jobs.
enum SingleTraceAction { kNoSingleAction, kTriggerMarkerAction, kEndAllTraceAction };

// What distinguishes the core-trace jobs.
struct CoreTraceJobKind_t {
    const char* hook;
    // Whether the trace flags are read, and whether they and the counts
    // are read before the job is added (else after it).
    bool readsTraceFlags;
    bool readsBeforeAdding;
    // On, start and include also trace the event categories.
    bool tracesEvents;
    // The stream actions: their column and the order they are chained in.
    std::int32_t TraceStreamActions_t::*column;
    const DspTraceStream* order;
    std::size_t orderLength;
    SingleTraceAction single;
};

// The orders in which the set streams' actions are chained. Trace on takes
// reads before writes, start and include writes before reads; stop and
// exclude end whole stream classes.
constexpr DspTraceStream kTraceOnOrder[] = {kProgramAddress, kTimeStamp,    kStreamingBuffer, kReadAddress,
                                            kReadData,       kWriteAddress, kWriteData,       kPcWithData};
constexpr DspTraceStream kTraceStartOrder[] = {kProgramAddress, kTimeStamp,   kStreamingBuffer, kWriteAddress,
                                               kWriteData,      kReadAddress, kReadData,        kPcWithData};
constexpr DspTraceStream kTraceEndOrder[] = {kProgramAddress, kTimeStamp, kStreamingBuffer, kAllData};

template <typename Settings>
bool StreamSet(const Settings& settings, DspTraceStream stream)
{
    switch (stream) {
    case kProgramAddress:
        return settings.traceProgramAddress;
    case kTimeStamp:
        return settings.traceStamp;
    case kStreamingBuffer:
        if constexpr (std::is_same_v<Settings, Q9JobSettings_t>) {
            return settings.traceStreamingBuffer;
        }
        return false;
    case kReadAddress:
        return settings.traceReadAddress;
    case kWriteAddress:
        return settings.traceWriteAddress;
    case kReadData:
        return settings.traceReadData;
    case kWriteData:
        return settings.traceWriteData;
    case kPcWithData:
        return settings.tracePcWithData;
    case kAllData:
        return settings.traceAllData;
    default:
        return false;
    }
}

template <std::size_t Length>
constexpr CoreTraceJobKind_t StreamJob(const char* hook, bool readsBeforeAdding, bool tracesEvents,
                                       std::int32_t TraceStreamActions_t::*column,
                                       const DspTraceStream (&order)[Length])
{
    return {hook, true, readsBeforeAdding, tracesEvents, column, order, Length, kNoSingleAction};
}

constexpr CoreTraceJobKind_t kTraceOn =
    StreamJob("_JobCoreTraceOn", true, true, &TraceStreamActions_t::on, kTraceOnOrder);
constexpr CoreTraceJobKind_t kStartTrace =
    StreamJob("_JobCoreTraceStart", true, true, &TraceStreamActions_t::on, kTraceStartOrder);
constexpr CoreTraceJobKind_t kIncludeTrace =
    StreamJob("_JobCoreTraceInclude", true, true, &TraceStreamActions_t::include, kTraceStartOrder);
constexpr CoreTraceJobKind_t kStopTrace =
    StreamJob("_JobCoreTraceStop", true, false, &TraceStreamActions_t::stop, kTraceEndOrder);
constexpr CoreTraceJobKind_t kExcludeTrace =
    StreamJob("_JobCoreTraceExclude", false, false, &TraceStreamActions_t::exclude, kTraceEndOrder);
constexpr CoreTraceJobKind_t kInsertTriggerMarker = {
    "_JobCoreTraceInsertTriggerMarker", false, false, false, nullptr, nullptr, 0, kTriggerMarkerAction};
constexpr CoreTraceJobKind_t kEndAllTrace = {"_JobCoreTraceEndAll", false, true, false, nullptr, nullptr, 0,
                                             kEndAllTraceAction};

template <typename Build>
class TraceJob_t : public DspJob_t<Build> {
public:
    using typename DspJob_t<Build>::Calls;
    using typename DspJob_t<Build>::Settings;

    TraceJob_t(DspCoreTarget_t<Build>& target, const Calls& calls, std::uint32_t handle,
               std::array<CounterOwner_t, 2>& owners, JobErrorCallback* callback)
        : DspJob_t<Build>(target, calls, handle, owners, callback), target_(target)
    {
    }

    std::int32_t RunTriggered(IProperty* root, const CoreTraceJobKind_t& kind)
    {
        return this->Run(kind.hook, [&] { return Triggered(root, kind); });
    }

    // The streams start at once: no trigger, and the skip and cycle counts
    // are not read.
    std::int32_t TraceOn(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadTraceSettings(this->jobs_, root, settings);
        ReadEventTraceSettings(this->jobs_, root, settings);
        if (!this->Add()) {
            return -1;
        }
        std::int32_t anchor = -1;
        if (!this->Expression(anchor, kEvxAlwaysTrue, 0, 0, "Define ALWAYS_TRUE expression failed for Trace On") ||
            !ChainTraceActions(anchor, settings, kTraceOn) || !BindCategoryEvents(settings)) {
            return -1;
        }
        return Finish(anchor, settings, kTraceOn);
    }

    // The trigger, a delay counter that it starts when the job has a count,
    // and the job's actions on the counter, else on the trigger.
    std::int32_t Triggered(IProperty* root, const CoreTraceJobKind_t& kind)
    {
        Settings settings;
        ClearJobSettings(settings);
        if (kind.readsBeforeAdding) {
            ReadSettings(root, settings, kind);
        }
        if (!this->Add()) {
            return -1;
        }
        if (!kind.readsBeforeAdding) {
            ReadSettings(root, settings, kind);
        }
        std::int32_t anchor = DefineTrigger(root, settings);
        if (!this->DelayByCount(anchor, settings, "Error encountered while setting skip count") ||
            !ChainTraceActions(anchor, settings, kind) ||
            (kind.tracesEvents && !BindCategoryEvents(settings))) {
            return -1;
        }
        return Finish(anchor, settings, kind);
    }

private:
    void ReadSettings(IProperty* root, Settings& settings, const CoreTraceJobKind_t& kind)
    {
        if (kind.readsTraceFlags) {
            ReadTraceSettings(this->jobs_, root, settings);
        }
        ReadCountSettings(this->jobs_, root, settings);
        if (kind.tracesEvents) {
            ReadEventTraceSettings(this->jobs_, root, settings);
        }
    }

    // The first trigger kind that applies. Each builder has reported its
    // driver error; the texts thrown here reach only the log.
    std::int32_t DefineTrigger(IProperty* root, Settings& settings)
    {
        std::int32_t trigger = -1;
        if (IsPcTrigger(this->jobs_, root)) {
            ReadLocationSettings(this->jobs_, root, settings);
            if (this->blocks_.DefinePcBusEvent(trigger, settings, this->callback_) != 0) {
                throw std::runtime_error("Unable to allocate PA Bus Comparator(s)");
            }
        } else if (IsDataTrigger(this->jobs_, root)) {
            ReadLocationSettings(this->jobs_, root, settings);
            ReadDataSettings(this->jobs_, root, settings);
            ReadAccessWidth(this->jobs_, root, settings);
            if (this->blocks_.DefineDataBusEvent(trigger, settings, this->callback_) != 0) {
                throw std::runtime_error("Unable to allocate DA Bus Comparator(s)");
            }
        } else if (IsEventTrigger(this->jobs_, root)) {
            ReadEventCategories(this->jobs_, root, settings);
            if (this->blocks_.DefineSignalEvents(trigger, settings, this->callback_) != 0) {
                throw std::runtime_error("Unable to allocate Event Generator(s)");
            }
        } else {
            throw std::runtime_error("Internal Error : unexpected trigger type");
        }
        return trigger;
    }

    bool ChainTraceActions(std::int32_t& anchor, const Settings& settings, const CoreTraceJobKind_t& kind)
    {
        if (kind.single != kNoSingleAction) {
            const std::int32_t action = kind.single == kTriggerMarkerAction ? DspJobKind<Build>::kTriggerMarker
                                                                            : DspJobKind<Build>::kEndAllTrace;
            return this->Action(anchor, action, anchor);
        }
        for (std::size_t position = 0; position < kind.orderLength; ++position) {
            const DspTraceStream stream = kind.order[position];
            const std::int32_t action = DspJobKind<Build>::kTraceStreams[stream].*kind.column;
            if (action != 0 && StreamSet(settings, stream) && !this->Action(anchor, action, anchor)) {
                return false;
            }
        }
        return true;
    }

    // An event trace's categories, one event each, bound to the job.
    bool BindCategoryEvents(Settings& settings)
    {
        if (!settings.eventTrace) {
            return true;
        }
        std::vector<std::int32_t> categoryEvents;
        if (this->blocks_.DefineCategoryEvents(categoryEvents, settings, this->callback_) != 0) {
            throw std::runtime_error("Unable to allocate Event Generator(s)");
        }
        for (const std::int32_t event : categoryEvents) {
            if (!this->Bind(event)) {
                return false;
            }
        }
        return true;
    }

    // The anchor bound, the job programmed; an event trace's categories are
    // kept for the trace attributes.
    std::int32_t Finish(std::int32_t anchor, const Settings& settings, const CoreTraceJobKind_t& kind)
    {
        if (!this->Bind(anchor)) {
            return -1;
        }
        const std::int32_t job = this->Program();
        if (job >= 0 && kind.tracesEvents && (settings.eventTrace || !target_.Kind().eventTraceSummaryOnly)) {
            target_.StoreEventCategories(job, settings);
        }
        return job;
    }

    DspCoreTarget_t<Build>& target_;
};

}  // namespace DspJobs

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceOn(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::TraceJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run(DspJobs::kTraceOn.hook, [&] { return job.TraceOn(root); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceStart(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kStartTrace);
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceStop(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kStopTrace);
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kIncludeTrace);
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kExcludeTrace);
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceInsertTriggerMarker(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kInsertTriggerMarker);
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobCoreTraceEndAll(IProperty* root, JobErrorCallback* callback)
{
    return DspJobs::TraceJob_t<Build>(*this, calls_, evxHandle_, counterOwner_, callback)
        .RunTriggered(root, DspJobs::kEndAllTrace);
}

}  // namespace SocCommon
}  // namespace EvxTrace
