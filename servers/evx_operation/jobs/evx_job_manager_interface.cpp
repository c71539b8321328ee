/*
 * Creates, ends and queries debug jobs for one CPU through lumen's job manager. The constructor
 * binds the manager, looks up the CPU's number and registers a client, which the destructor takes
 * back. CreateJob turns the text of a job tree's root into a type code and passes the tree to the
 * creator for that code, which reads its settings and returns the job number or -1. Most calls
 * into lumen go through JobManagerCall, which is given a failure text and, as a rule, lastError_
 * and the caller's error pointer. The property finders at the end serve the readers and creators.
 */
#include "evx_job_manager_interface.h"

#include <cstring>

#include "lumen_binding.h"
#include "property_tree_helpers.h"

IJobManagerIF::~IJobManagerIF() = default;

// The default touches neither the tree nor the error pointer. JobManagerInterface has its own
// version, which GetWhatJobTriggered calls to refresh a job's count.
void IJobManagerIF::UpdateCounter(std::int32_t, TargetOperations::IProperty*, const char**) {}

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kGetCpuIdFailure = "EVXOperationServer: Exception when call GetCpuID: %s";
constexpr const char* kRegisterClientFailure = "EVXOperationServer: Exception when call RegisterClient: %s";
constexpr const char* kUnregisterClientFailure = "EVXOperationServer: Exception when call UnregisterClient: %s";
constexpr const char* kKillJobFailure = "EVXOperationServer: Exception in calling KillJob(): %s";
constexpr const char* kGetWhatJobTriggeredFailure =
    "EVXOperationServer: Exception in calling GetWhatJobTriggered(): %s";
constexpr const char* kIsPreciseBPFailure = "EVXOperationServer: Exception in calling IsPreciseBP(): %s";
// Also the record of a failed UpdateJobs.
constexpr const char* kHasPreciseBPFailure = "EVXOperationServer: Exception in calling HasPreciseBP(): %s";

// Pairs a job tree's root text with its code. Several texts may share a code: "Watchpoint", "Watch
// Point" and "DWT Data Variable Trace" all give kWatchpointJobType.
struct JobTypeRow {
    const char* text;
    JobTypeCode code;
};

// Compared in order, whole and case-sensitive; the first equal text wins.
constexpr JobTypeRow kJobTypes[] = {
    {"Breakpoint", kBreakpointJobType},
    {"Halt CPU", kBreakpointJobType},
    {"Chained Breakpoint", kChainedBreakpointJobType},
    {"Watchpoint", kWatchpointJobType},
    {"Watch Point", kWatchpointJobType},
    {"Trace", kTraceJobType},
    {"Count Event", kCountEventJobType},
    {"Data Access Count", kDataCountJobType},
    {"PC Access Count", kDataCountJobType},
    {"Combined Actions", kCombinedActionsJobType},
    {"Data Action Point", kDataActionPointJobType},
    {"Watchdog Timer", kWatchdogTimerJobType},
    {"Profile Cycles", kProfileCyclesJobType},
    {"Cross Trigger", kCrossTriggerJobType},
    {"Cross Trigger(XTRIG)", kCrossTriggerJobType},
    {"Set XEGEVT/External(8)", kXegEventJobType},
    {"Context Breakpoint", kContextBreakpointJobType},
    {"Macroblock Breakpoint", kMacroblockBreakpointJobType},
    {"DWT Data Variable Trace", kWatchpointJobType},
};

// Null equals nothing, not even another null, so a property without a name never matches a search
// and a null job type falls through the table.
bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The kind number of a property of the kit; false for any other.
bool KindOf(IProperty& property, std::uint32_t& kind)
{
    std::int32_t id = 0;
    if (!EvxTrace::GetPropertyId(&property, id)) {
        return false;
    }
    kind = static_cast<std::uint32_t>(id);
    return true;
}

// A property without a kind number matches no kind. Its own stays 0 then, so the result of KindOf
// has to be tested too, or a search for kind 0 would accept it.
bool HasKind(IProperty& property, std::uint32_t kind)
{
    std::uint32_t own = 0;
    return KindOf(property, own) && own == kind;
}

// Tests the value type by casting to the matching interface. Each cast result goes into a Held, so
// the reference it took is given back at once and the property is only looked at.
bool HoldsValue(IProperty& property, std::uint32_t valueType)
{
    switch (valueType) {
    case kIntegerValue:
        return Held<IIntegerProperty>(CastIInteger(&property)) != nullptr;
    case kLocationValue:
        return Held<ILocationProperty>(CastILocation(&property)) != nullptr;
    case kBooleanValue:
        return Held<IBooleanProperty>(CastIBoolean(&property)) != nullptr;
    case kStringValue:
        return Held<IStringProperty>(CastIString(&property)) != nullptr;
    default:
        return false;
    }
}

}  // namespace

// Binds, asks for the CPU number, then registers, and stops at the first step that fails. The
// object still exists after a failure, with registeredWith_ not set, so the destructor has nothing
// to undo. A null name is stored as "", as a std::string cannot be built from null.
JobManagerInterface::JobManagerInterface(const char* cpuName) : cpuName_(cpuName != nullptr ? cpuName : "")
{
    Qx::Kel::Lumen::JobMgrIF* jobManager = BindJobManager();
    if (jobManager == nullptr) {
        return;
    }
    // Must come before the registration, which passes cpuId_ on.
    if (!JobManagerCall(kGetCpuIdFailure, lastError_).Run([this](Qx::Kel::Lumen::JobMgrIF& bound) {
            cpuId_ = bound.GetCpuID(cpuName_.c_str());
        })) {
        return;
    }
    if (!JobManagerCall(kRegisterClientFailure, lastError_).Run([this](Qx::Kel::Lumen::JobMgrIF& bound) {
            // The job manager is given the address of a member, so this object has to stay where
            // it is until the destructor unregisters the client.
            bound.RegisterClient(&client_, cpuId_);
        })) {
        return;
    }
    // Set only once registration has succeeded: the destructor takes a non-null registeredWith_ as
    // the sign that there is a client to unregister, and as the manager to do it with.
    client_.registeredWith_ = jobManager;
    client_.owner_ = this;
}

// Resets the caller's pointer only, which may be null. The text in lastError_ stays until a later
// failure replaces it.
void JobManagerInterface::ClearError(const char** error)
{
    if (error != nullptr) {
        *error = nullptr;
    }
}

JobManagerInterface::~JobManagerInterface()
{
    // Only a registered client is unregistered, with the job manager that
    // knows it, even when the binding has been forgotten since.
    if (client_.registeredWith_ == nullptr) {
        return;
    }
    JobManagerCall(kUnregisterClientFailure, lastError_)
        .Through(client_.registeredWith_)
        .Run([this](Qx::Kel::Lumen::JobMgrIF& registrar) { registrar.UnregisterClient(&client_, cpuId_); });
    client_.registeredWith_ = nullptr;
}

// Checks the tree, its root text and the binding in that order, then picks a creator by the type
// code. A return below 0 means no job was made.
std::int32_t JobManagerInterface::CreateJob(IProperty* jobProperty, DisabledItem** item, const char** error,
                                            bool alternateJobType, std::int32_t requestedJob)
{
    // Cleared before the first exit, so a caller that looks at the item after a failure finds null
    // and not an old pointer.
    if (item != nullptr) {
        *item = nullptr;
    }
    ClearError(error);
    if (jobProperty == nullptr) {
        if (error != nullptr) {
            *error = kNullPropertyText;
        }
        return -1;
    }
    // Kept in members because the creators below have no parameter for them. The values last until
    // the next CreateJob call overwrites them.
    alternateJobType_ = alternateJobType;
    requestedJob_ = requestedJob;
    // The type is the text value of the root property itself, not that of a setting below it.
    const Held<IStringProperty> jobType{CastIString(jobProperty)};
    if (!jobType) {
        if (error != nullptr) {
            *error = kNotStringPropertyText;
        }
        return -1;
    }
    if (BoundJobManager() == nullptr) {
        // The text is stored first because error points into this string. The caller's pointer is
        // therefore good only until lastError_ changes or this object is destroyed.
        lastError_ = kNoJobManagerText;
        if (error != nullptr) {
            *error = lastError_.c_str();
        }
        return -1;
    }
    switch (GetJobType(jobType->GetValue())) {
    case kBreakpointJobType:
    case kCombinedActionsJobType:
    case kContextBreakpointJobType:
    case kMacroblockBreakpointJobType:
        return CreateBreakpointJob(jobProperty, item, error);
    // This creator, like the counting and cross trigger ones, is given no item pointer, so *item
    // keeps the null set above.
    case kChainedBreakpointJobType:
        return CreateChainedBreakpointJob(jobProperty, error);
    case kWatchpointJobType:
        return CreateWatchpointJob(jobProperty, item, error);
    case kTraceJobType:
        return DoTrace(jobProperty, item, error);
    case kCountEventJobType:
        return CreateEventProfileJob(jobProperty, item, error);
    case kDataCountJobType:
        return CreateDataCountJob(jobProperty, error);
    case kWatchdogTimerJobType:
        return CreateWatchdogJob(jobProperty, error);
    case kProfileCyclesJobType:
        return CreateProfileCyclesJob(jobProperty, error);
    case kCrossTriggerJobType:
        return CreateCrossTriggerJob(jobProperty, error);
    case kXegEventJobType:
        return CreateXegEventJob(jobProperty, error);
    // Here the tree decides instead of the text: with a property of the trace kind the job becomes
    // a trace, and without one the result is -1 with no error text set.
    default:
        // "Data Action Point" and every text the table does not hold.
        return FindPropertyByKind(jobProperty, kTraceJobKind) != nullptr ? DoTrace(jobProperty, item, error) : -1;
    }
}

// The flag mode chooses between two lumen calls, RemoveJob when true and KillJob when false.
void JobManagerInterface::KillJob(std::int32_t job, const char** error, bool mode)
{
    ClearError(error);
    JobManagerCall(kKillJobFailure, lastError_, error).Run([job, mode](Qx::Kel::Lumen::JobMgrIF& jobManager) {
        if (mode) {
            jobManager.RemoveJob(job);
        } else {
            jobManager.KillJob(job, 0, 0);
        }
    });
}

void JobManagerInterface::AddCallback(IOperationCallBack* callback)
{
    client_.AddCallback(callback);
}

void JobManagerInterface::RemoveCallback(IOperationCallBack* callback)
{
    client_.RemoveCallback(callback);
}

// Does two separate things: it asks which job triggered on this CPU, and it refreshes the counter
// settings of the given job in its tree. The number returned may differ from job, which is not
// part of the question to lumen.
std::int32_t JobManagerInterface::GetWhatJobTriggered(std::int32_t job, IProperty* jobProperty, const char** error)
{
    ClearError(error);
    if (jobProperty == nullptr) {
        if (error != nullptr) {
            *error = kNullPropertyText;
        }
        return -1;
    }
    if (job < 0) {
        return -1;
    }
    const std::int32_t triggered =
        JobManagerCall(kGetWhatJobTriggeredFailure, lastError_, error)
            .Run(-1, [this](Qx::Kel::Lumen::JobMgrIF& jobManager) { return jobManager.GetWhatJobTriggered(cpuId_); });
    // Runs whatever the query returned, -1 included, and does not alter the result.
    UpdateCounter(job, jobProperty, error);
    return triggered;
}

// A failed creation's -1 can be passed in: a negative number gives false without a call to lumen.
bool JobManagerInterface::IsPreciseBP(std::int32_t job, const char** error)
{
    ClearError(error);
    if (job < 0) {
        return false;
    }
    return JobManagerCall(kIsPreciseBPFailure, lastError_, error)
        .Run(false, [job](Qx::Kel::Lumen::JobMgrIF& jobManager) { return jobManager.IsPreciseBP(job); });
}

// The question concerns the CPU and not one job. Of the tree only the skip count matters, and only
// whether it is zero: counts of 1 and 3 ask the same thing.
bool JobManagerInterface::HasPreciseBP(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const bool skipping = PropertyGetSkipCount(jobProperty) != 0;
    return JobManagerCall(kHasPreciseBPFailure, lastError_, error)
        .Run(false, [this, skipping](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.HasPreciseBP(cpuId_, skipping);
        });
}

IProperty* JobManagerInterface::FindProperty(IProperty* root, const char* name)
{
    return EvxTrace::FindProperty(root, name);
}

// "Halt CPU" gives kBreakpointJobType, while "halt cpu", an unknown text or null gives
// kOtherJobType, which CreateJob handles in its default case.
std::int32_t JobManagerInterface::GetJobType(const char* jobTypeText)
{
    for (const JobTypeRow& row : kJobTypes) {
        if (SameText(row.text, jobTypeText)) {
            return row.code;
        }
    }
    return kOtherJobType;
}

const char* JobManagerInterface::PropertyGetString(IProperty* root, const char* name)
{
    return EvxTrace::GetStringProperty(root, name);
}

bool JobManagerInterface::PropertyGetBoolean(IProperty* root, const char* name)
{
    return EvxTrace::GetBooleanProperty(root, name);
}

// Ignores its arguments and reports false; the binding and registration are done in the
// constructor.
bool JobManagerInterface::InitializeForTarget(IHostTarget*, const char*, bool)
{
    return false;
}

void* JobManagerInterface::QueryCpu()
{
    Qx::Kel::Lumen::JobMgrIF* jobManager = BoundJobManager();
    if (jobManager == nullptr) {
        return nullptr;
    }
    // Lumen writes a second result through this pointer; it is dropped.
    std::uint32_t discarded = 0;
    return jobManager->QueryCpu(cpuId_, &discarded);
}

void JobManagerInterface::UpdateJobs()
{
    JobManagerCall(kHasPreciseBPFailure, lastError_)
        .WithGenericText()
        .Run([this](Qx::Kel::Lumen::JobMgrIF& jobManager) { jobManager.UpdateJobs(cpuId_); });
}

std::uint32_t JobManagerInterface::GetPropertyKind(IProperty* root, const char* name)
{
    IProperty* found = FindProperty(root, name);
    std::uint32_t kind = 0;
    // A missing property and one without a kind number both give 0xFFFFFFFF, so a caller cannot
    // tell them apart. The 0 that kind starts with is never returned for a failure.
    return found != nullptr && KindOf(*found, kind) ? kind : 0xFFFFFFFF;
}

IProperty* JobManagerInterface::FindPropertyByKind(IProperty* root, std::uint32_t kind)
{
    return EvxTrace::FindFirstProperty(root, [kind](IProperty& node) { return HasKind(node, kind); });
}

// Asks for the CPU number again by name and does not use cpuId_, so it does not depend on the
// constructor having obtained one. A failure of either call is recorded under the GetCpuID text.
void JobManagerInterface::NotifyCpu()
{
    JobManagerCall(kGetCpuIdFailure, lastError_).Run([this](Qx::Kel::Lumen::JobMgrIF& jobManager) {
        jobManager.NotifyCpuJobs(jobManager.GetCpuID(cpuName_.c_str()));
    });
}

// No lastError_ is passed, so a failure here just reads as false and leaves the last error text as
// it was.
bool JobManagerInterface::IsModifiableWhileRunning()
{
    return JobManagerCall(kGetCpuIdFailure).Run(false, [this](Qx::Kel::Lumen::JobMgrIF& jobManager) {
        return jobManager.IsModifiableWhileRunning(jobManager.GetCpuID(cpuName_.c_str()));
    });
}

// Name and kind must match on the same node; one with the right name but another kind is passed
// over and the search goes on.
IProperty* JobManagerInterface::FindPropertyOfKind(IProperty* root, const char* name, std::uint32_t kind)
{
    return EvxTrace::FindFirstProperty(
        root, [name, kind](IProperty& node) { return SameText(node.GetName(), name) && HasKind(node, kind); });
}

// As above, with the value's type in place of the kind, so the caller may expect the cast to that
// type to work. The pointer is borrowed: callers put what they cast from it into a Held, not the
// pointer itself.
IProperty* JobManagerInterface::FindTypedProperty(IProperty* root, const char* name, std::uint32_t valueType)
{
    return EvxTrace::FindFirstProperty(root, [name, valueType](IProperty& node) {
        return SameText(node.GetName(), name) && HoldsValue(node, valueType);
    });
}

// No job type leads to it.

std::int32_t JobManagerInterface::CreateActionPointJob(IProperty*, const char**)
{
    return -1;
}

// The Arm form's settings, which read nothing here.

void JobManagerInterface::PropertyGetAccessMode(IProperty*, Qx::Kel::Lumen::JobDescriptor&) {}

void JobManagerInterface::PropertyGetSecurity(IProperty*, Qx::Kel::Lumen::JobDescriptor&) {}

void JobManagerInterface::PropertyGetContextMatch(IProperty*, Qx::Kel::Lumen::JobDescriptor&) {}

void JobManagerInterface::PropertyGetContextComparator(IProperty*, Qx::Kel::Lumen::JobDescriptor&) {}

const std::string& JobManagerInterface::GetCpuName() const
{
    return cpuName_;
}

std::uint32_t JobManagerInterface::GetCpuId() const
{
    return cpuId_;
}

const std::string& JobManagerInterface::GetLastError() const
{
    return lastError_;
}

const LMClientIF& JobManagerInterface::GetClient() const
{
    return client_;
}

}  // namespace TargetOperations
