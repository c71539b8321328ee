// The program-trace jobs of the Cortex-A15 target: each claims the PTM's
// TraceEnable control and, where it has one, an address comparator or range,
// and programs the TraceEnable event, start/stop points or include or
// exclude list its plan (CortexA15TraceJob_t) gives, the job's trace options
// and a programming pass.
#include <exception>
#include <stdexcept>
#include <string>

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_cortexa15.h"

namespace EvxTrace {
namespace Corvane2 {

using SocCommon::ArmDebug;
using SocCommon::ArmComparatorSet;
using SocCommon::ArmDebugCalls_t;
using SocCommon::ArmTraceEvent;

// PTM event resource codes: the start/stop state, always true, and an
// operand the function ignores.
constexpr uint32_t kStartStopResource = 0x5F;
constexpr uint32_t kAlwaysTrue = 0x6F;
constexpr uint32_t kIgnoredOperand = 0xFF;

// A plan is pure data: RunTraceJob and ProgramTraceJob hold the one sequence of steps, and the
// fields choose which of them run and with what operands. The functions that start a job differ
// only in the plan they pass.
struct CortexA15TraceJob_t {
    enum class Comparator { kNone, kPoint, kRange };
    // The first three values share the start/stop call in ProgramTraceJob; the other two add the
    // comparator to the include or the exclude list.
    enum class Filter { kStartedAlways, kStartAtComparator, kStopAtComparator, kInclude, kExclude };

    const char* function;
    // The stop job traces nothing of its own: it reads neither what to
    // trace nor the trace options, and sets none.
    bool readsSettings;
    // With kNone no comparator is claimed, and its slot among the acquired resources stays 0.
    Comparator comparator;
    // The TraceEnable event's operands A and B (function 0, A alone); no
    // event when A is 0.
    uint32_t enableA;
    uint32_t enableB;
    Filter filter;
    // The programming pass: whether it rewrites ETMCR's data fields (all 0).
    bool forceControl;
};

namespace {

// ProcessError gets this code for any failure to read the comparator's settings, whether or not
// the exception is a known one.
constexpr int32_t kComparatorSettingsCode = 2;
constexpr const char* kUnhandled = "Unhandled exception";

#define QX_A15_TRACE_FUNCTION(name) "EvxTrace::Corvane2::TargetCortexA15_t::" name

using Comparator = CortexA15TraceJob_t::Comparator;
using Filter = CortexA15TraceJob_t::Filter;

// clang-format off
constexpr CortexA15TraceJob_t kTraceOn = {QX_A15_TRACE_FUNCTION("_JobCoreTraceOn"), true, Comparator::kNone,
    kStartStopResource, kAlwaysTrue, Filter::kStartedAlways, false};
// The event follows the start/stop state alone, and the job programs that state as not started, so
// tracing waits until the comparator's address is hit.
constexpr CortexA15TraceJob_t kTraceStart = {QX_A15_TRACE_FUNCTION("_JobCoreTraceStart"), true, Comparator::kPoint,
    kStartStopResource, kIgnoredOperand, Filter::kStartAtComparator, true};
// It uses the same start/stop event as the start job, with the comparator placed on the stop side.
constexpr CortexA15TraceJob_t kTraceStop = {QX_A15_TRACE_FUNCTION("_JobCoreTraceStop"), false, Comparator::kPoint,
    kStartStopResource, kIgnoredOperand, Filter::kStopAtComparator, false};
// The event is always true here, so it holds nothing back and the include list decides what is
// traced.
constexpr CortexA15TraceJob_t kIncludePoint = {QX_A15_TRACE_FUNCTION("JobCoreTraceIncludePoint"), true,
    Comparator::kPoint, kAlwaysTrue, kIgnoredOperand, Filter::kInclude, true};
constexpr CortexA15TraceJob_t kIncludeRange = {QX_A15_TRACE_FUNCTION("JobCoreTraceIncludeRange"), true,
    Comparator::kRange, kAlwaysTrue, kIgnoredOperand, Filter::kInclude, true};
// An exclude job writes no event: it narrows what the other jobs trace.
constexpr CortexA15TraceJob_t kExcludePoint = {QX_A15_TRACE_FUNCTION("JobCoreTraceExcludePoint"), true,
    Comparator::kPoint, 0, 0, Filter::kExclude, false};
constexpr CortexA15TraceJob_t kExcludeRange = {QX_A15_TRACE_FUNCTION("JobCoreTraceExcludeRange"), true,
    Comparator::kRange, 0, 0, Filter::kExclude, false};
// clang-format on

// The PTM's word size code and the last address.
constexpr uint32_t kWordSize = 3;
constexpr uint64_t kLastAddress = 0xFFFFFFFF;

}  // namespace

// A missing setting and a false one are told apart: the first throws, which RunReported in
// RunTraceJob handles with the callback, while the second just ends the job with -1 and no error
// raised here.
bool TargetCortexA15_t::ReadProgramAddress(IProperty* root)
{
    if (PropertyFind(root, "Program Address") == nullptr) {
        throw std::invalid_argument("Internal error : Invalid Trace Setting (What To Trace[Program Address])");
    }
    return PropertyGetBoolean(root, "Program Address");
}

// "Stall Processor" may be absent and then counts as false. The six options in the table must be
// present, and the first one missing in table order is the one named in the exception.
A15TraceOptions_t TargetCortexA15_t::ReadTraceOptions(IProperty* root)
{
    A15TraceOptions_t options;
    options.stallProcessor = PropertyFind(root, "Stall Processor") != nullptr &&
                             PropertyGetBoolean(root, "Stall Processor");
    // Pairing each name with a pointer to its member lets one loop check and store all six, so a
    // name cannot be tested and then written to another option's flag.
    const struct {
        const char* name;
        bool A15TraceOptions_t::*flag;
    } required[] = {{"Return Stack Tracing", &A15TraceOptions_t::returnStack},
                    {"Branch Broadcast", &A15TraceOptions_t::branchBroadcast},
                    {"Cycle Accurate Tracing", &A15TraceOptions_t::cycleAccurate},
                    {"Context ID Tracing", &A15TraceOptions_t::contextId},
                    {"Virtual Machine ID Tracing", &A15TraceOptions_t::vmid},
                    {"Global Timestamp", &A15TraceOptions_t::globalTimestamp}};
    for (const auto& option : required) {
        if (PropertyFind(root, option.name) == nullptr) {
            throw std::invalid_argument(std::string("Internal error : Trace option '") + option.name + "' not found");
        }
        options.*option.flag = PropertyGetBoolean(root, option.name);
    }
    return options;
}

// Fills the request for a single address. It only notes whether the context must match; the number
// of the context-ID comparator is added later by ProgramComparator.
void TargetCortexA15_t::ReadDataTraceSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator)
{
    const auto address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    const SocCommon::ArmTraceAccess_t access = SocCommon::ReadArmTraceAccess(*this, root, _GetDefaultPcSize());
    comparator = {};
    comparator.address = address;
    comparator.size = access.sizeCode;
    comparator.access_type = access.accessType;
    comparator.context_id_match = access.contextMatch;
}

void TargetCortexA15_t::ReadRangeTraceSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator)
{
    const auto start = static_cast<uint32_t>(PropertyGetLocation(root, "Start Location", nullptr));
    // The address is cut to 32 bits but kept in a 64-bit variable, so adding the access size
    // cannot wrap: 0xFFFFFFFC plus 4 is 0x100000000 and not 0.
    const uint64_t lastAccess = static_cast<uint32_t>(PropertyGetLocation(root, "End Location", nullptr));
    const SocCommon::ArmTraceAccess_t access = SocCommon::ReadArmTraceAccess(*this, root, _GetDefaultPcSize());
    comparator = {};
    comparator.start_address = start;
    comparator.size = access.sizeCode;
    // The range ends before its end address: past the last access. An end
    // that would pass the top of memory, or not lie above the start, becomes
    // the last address with a word-sized access.
    comparator.end_address = lastAccess + access.bytes;
    // An end location of 0x8010 with a 4-byte access gives the end address 0x8014. With a start of
    // 0x9000 and an end of 0x8000 the sum 0x8004 is below the start, so the range runs from 0x9000
    // to 0xFFFFFFFF.
    if (comparator.end_address >= kLastAddress || comparator.end_address <= comparator.start_address) {
        comparator.end_address = kLastAddress;
        comparator.size = kWordSize;
    }
    comparator.access_type = access.accessType;
    comparator.context_id_match = access.contextMatch;
}

// Both names must be present. A request with just one of them is handled as a point, which reads
// "Location" instead.
bool TargetCortexA15_t::IsRangeRequest(IProperty* root)
{
    return PropertyFind(root, "Start Location") != nullptr && PropertyFind(root, "End Location") != nullptr;
}

// The address comparator must already be in its slot of acquired. A context-ID comparator claimed
// here goes into its own slot, so on false the caller can still release both.
bool TargetCortexA15_t::ProgramComparator(IProperty* root, JobErrorCallback* callback, bool range,
                                          TraceResources_t& acquired)
{
    const arm_debug_resource_t comparator = acquired[kAddressComparator];
    arm_debug_etm_addrcompare_t point{};
    arm_debug_etm_rangeaddrcompare_t pair{};
    uint32_t contextId = 0;
    // Exceptions must end here. RunTraceJob calls this path outside RunReported, and a throw that
    // passed through it would skip the loop that releases the acquired resources.
    try {
        if (range) {
            ReadRangeTraceSettings(root, pair);
        } else {
            ReadDataTraceSettings(root, point);
        }
        // The context ID is read even when the access does not ask for a context match; in that
        // case the value goes unused.
        contextId = static_cast<uint32_t>(PropertyGetInteger(root, "Context ID"));
    } catch (const std::invalid_argument& error) {
        ProcessError(kComparatorSettingsCode, error.what(), callback);
        return false;
    } catch (...) {
        ProcessError(kComparatorSettingsCode, kUnhandled, callback);
        return false;
    }
    // The PTM compares the context through a context-ID comparator that the
    // address comparator names.
    if (range) {
        // The order matters: the context-ID comparator is claimed first, since its number has to
        // be in the request before the request is written. Without a context match the claim is
        // skipped and no such comparator is used up.
        return (!pair.context_id_match ||
                AcquireContextIdComparator(contextId, acquired[kContextComparator], pair.context_id_comparator)) &&
               ArmDebug().etm_set_rangeaddrcompare(armHandle_, comparator, pair) == 0;
    }
    return (!point.context_id_match ||
            AcquireContextIdComparator(contextId, acquired[kContextComparator], point.context_id_comparator)) &&
           ArmDebug().etm_set_addrcompare(armHandle_, comparator, point) == 0;
}

// Claims and programs in a fixed order and returns false at the first step that fails. It releases
// nothing itself: whatever was claimed by then stays in acquired for RunTraceJob to give back.
bool TargetCortexA15_t::ProgramTraceJob(IProperty* root, JobErrorCallback* callback, const CortexA15TraceJob_t& job,
                                        const A15TraceOptions_t& options, TraceResources_t& acquired)
{
    const ArmDebugCalls_t& driver = ArmDebug();
    // These are references into acquired and not copies, so a claimed id is visible to the caller
    // even if a later step fails.
    arm_debug_resource_t& control = acquired[kTraceControl];
    arm_debug_resource_t& comparator = acquired[kAddressComparator];
    if (!AcquireEtmResource(e_ETM_RSC_TRACE_ENABLE, control)) {
        return false;
    }
    if (job.comparator != Comparator::kNone) {
        const bool range = job.comparator == Comparator::kRange;
        // The claim comes before ProgramComparator, which takes the id from the slot filled here.
        // If no comparator can be had, the job's location settings are not read at all.
        if (!AcquireEtmResource(range ? e_ETM_RSC_ADDRESS_RANGE : e_ETM_RSC_ADDRESS_COMPARATOR, comparator) ||
            !ProgramComparator(root, callback, range, acquired)) {
            return false;
        }
    }
    if (job.enableA != 0 &&
        driver.etm_set_TraceEnable_event(armHandle_, control, ArmTraceEvent(job.enableA, job.enableB)) != 0) {
        return false;
    }
    int result = 0;
    switch (job.filter) {
    case Filter::kStartedAlways:
    case Filter::kStartAtComparator:
    case Filter::kStopAtComparator: {
        // Points left empty add no start or stop address. The trace-on job sets neither and only
        // marks the state as started; the start and stop jobs fill one side each and leave it not
        // started.
        arm_debug_etm_startstop_t points{};
        if (job.filter == Filter::kStartAtComparator) {
            points.start = ArmComparatorSet(comparator);
        } else if (job.filter == Filter::kStopAtComparator) {
            points.stop = ArmComparatorSet(comparator);
        }
        points.started = job.filter == Filter::kStartedAlways;
        result = driver.etm_set_TraceEnable_startstop(armHandle_, control, points);
        break;
    }
    case Filter::kInclude:
        result = driver.etm_set_TraceEnable_include(armHandle_, control, ArmComparatorSet(comparator));
        break;
    case Filter::kExclude:
        result = driver.etm_set_TraceEnable_exclude(armHandle_, control, ArmComparatorSet(comparator));
        break;
    }
    if (result != 0) {
        return false;
    }
    // The stop job skips this call because its options were never read; passing them on would
    // write defaults over what another job has set.
    if (job.readsSettings &&
        driver.A15_etm_set_trace_options(armHandle_, options.stallProcessor, options.returnStack,
                                         options.branchBroadcast, options.cycleAccurate, options.contextId,
                                         options.vmid, options.globalTimestamp) != 0) {
        return false;
    }
    // The programming pass comes last, so a job that failed at an earlier step never reaches it.
    arm_debug_etm_program_options_t program{};
    program.update_control = job.forceControl;
    return driver.etm_program_etm(armHandle_, program) == 0;
}

// Runs a trace job from its plan: read the settings if the plan wants them, claim and program,
// then either record the resources under a new job number or release them. Returns the job number,
// or -1 on any failure.
int32_t TargetCortexA15_t::RunTraceJob(IProperty* root, JobErrorCallback* callback, const CortexA15TraceJob_t& job)
{
    PLATFORM_LOG_ENTRY(job.function);
    A15TraceOptions_t options;
    if (job.readsSettings) {
        bool programAddress = false;
        const int32_t read = RunReported(callback, [&]() -> int32_t {
            programAddress = ReadProgramAddress(root);
            options = ReadTraceOptions(root);
            return 0;
        });
        // The PTM traces program flow only: nothing to trace without it.
        if (read != 0 || !programAddress) {
            return -1;
        }
    }
    // Every slot starts at 0, which marks it as not claimed; the loop at the end relies on this to
    // skip the slots a job did not use.
    TraceResources_t acquired{};
    int32_t jobId = -1;
    const bool programmed = ProgramTraceJob(root, callback, job, options, acquired);
    // The number is taken only after everything was programmed, so a failed job does not use one
    // up.
    if (programmed) {
        jobId = TakeJobNumber();
    }
    // The comparators first, then the control; the driver has logged what
    // failed.
    for (auto id = acquired.rbegin(); id != acquired.rend(); ++id) {
        if (*id == 0) {
            continue;
        }
        // Each claimed id has one owner from here on: the job record after success, or the driver
        // again after failure. Leaving out the release would keep a comparator or the trace
        // control claimed with no job to free it.
        if (programmed) {
            AddJobEtmResource(jobId, *id);
        } else {
            ArmDebug().etm_release_rsc(armHandle_, *id);
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, job.function, "my_jobid = %d", jobId);
    return jobId;
}

int32_t TargetCortexA15_t::_JobCoreTraceOn(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceOn);
}

int32_t TargetCortexA15_t::_JobCoreTraceStart(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStart);
}

int32_t TargetCortexA15_t::_JobCoreTraceStop(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStop);
}

int32_t TargetCortexA15_t::JobCoreTraceIncludePoint(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kIncludePoint);
}

int32_t TargetCortexA15_t::JobCoreTraceIncludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kIncludeRange);
}

int32_t TargetCortexA15_t::JobCoreTraceExcludePoint(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kExcludePoint);
}

int32_t TargetCortexA15_t::JobCoreTraceExcludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kExcludeRange);
}

// The form of the settings picks the plan: with both a start and an end location this is a range
// job, otherwise a point job.
int32_t TargetCortexA15_t::_JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback)
{
    return IsRangeRequest(root) ? JobCoreTraceIncludeRange(root, callback) : JobCoreTraceIncludePoint(root, callback);
}

// Chooses between range and point by the same test as the include job, so one set of settings is
// read alike by both.
int32_t TargetCortexA15_t::_JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback)
{
    return IsRangeRequest(root) ? JobCoreTraceExcludeRange(root, callback) : JobCoreTraceExcludePoint(root, callback);
}

}  // namespace Corvane2
}  // namespace EvxTrace
