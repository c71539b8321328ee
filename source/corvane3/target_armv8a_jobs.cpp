// The job hooks of the Cortex-A target: breakpoints and watchpoints of the
// core's debug unit and PMUv3 counters, read from the job's settings and
// recorded with the operations that give them back.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "arm_job_settings.h"
#include "device_base.h"
#include "platform_log.h"
#include "xtrig_manager.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The breakpoint, watchpoint and counter hooks fill a driver record from the job's settings, call
// the driver and pass its code and resource id to FinishResourceJob, all inside Logged. An
// imprecise breakpoint takes a longer path: its address comparator feeds a single-shot control,
// which drives a selector, an external output and a cross-trigger route. Those four are shared,
// set up with the first imprecise breakpoint and taken down after the last, so whether
// impreciseBreakpoints_ is empty decides both. Removal runs the base class first and touches the
// shared parts only when that returned 0.
constexpr SettingCode_t kAccessModes[] = {{"Any", 7}, {"Privileged", 1}, {"User", 2}, {"Higher Mode", 5}};
constexpr SettingCode_t kSecurityModes[] = {{"Both", 0}, {"Secure", 2}, {"Non-Secure", 1}};
constexpr SettingCode_t kAccessTypes[] = {{"Write", 2}, {"Read", 1}, {"Any", 3}};
constexpr SettingCode_t kAccessSizes[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 64}};

constexpr uint8_t kThumbSize = 16;
constexpr uint64_t kLast32BitAddress = 0xFFFFFFFF;
constexpr int kNoBreakpointUnitFree = 65;
constexpr uint32_t kCycleCounter = 0;
constexpr uint32_t kEventCounter = 1;
constexpr uint32_t kEventNumberMask = 0xFF;
// Given to ProcessError where there is no driver code to report, as AcquireEtmResource tells only
// success or failure.
constexpr int32_t kNoResourceCode = -1;
// The selector group of the single-shot comparator controls, and an operand
// not used.
constexpr uint32_t kSingleShotGroup = 0x30000;
constexpr uint32_t kUnusedOperand = 0xFFFFFF;
// Bounds the instance in ConfigureHaltRoute, so that the trigger kind stays within 4 to 7:
// instance 3 gives 4 + 3 = 7.
constexpr int32_t kLastExternalOutput = 3;
constexpr int32_t kFirstHaltTriggerKind = 4;

#define QX_V8A_FUNCTION(name) "EvxTrace::Corvane3::TargetArmV8a_t::" name
// The texts that name the hooks in their logged exceptions.
#define QX_V8A_UNEXPECTED(name) "Unexpected exception encountered in TargetArmV8A_t::" name

// The array reference carries the table's length, so a table can gain a row without a count to
// keep in step.
template <size_t Size>
uint32_t CodeOf(const SettingCode_t (&table)[Size], const char* text, const char* error)
{
    return static_cast<uint32_t>(SettingCode<std::invalid_argument>(table, text, error));
}

// Breakpoints and watchpoints both come through here, so they accept the same texts and give the
// same codes.
uint32_t AccessMode(const char* text)
{
    return CodeOf(kAccessModes, text, "Internal error : invalid access_mode encoding");
}

uint32_t SecurityMode(const char* text)
{
    return CodeOf(kSecurityModes, text, "Internal error : invalid security_mode encoding");
}

// Runs a hook's steps: an exception is logged, not reported (a runtime
// error with its text, any other with the hook's text), and gives -1.
template <typename Steps>
int32_t Logged(const char* function, const char* unexpected, const Steps& steps)
{
    try {
        return steps();
    } catch (const std::runtime_error& error) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", error.what());
    } catch (...) {
        // A bad setting lands here too: std::invalid_argument is a logic error, not a runtime
        // error, so the hook's fixed text is logged.
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", unexpected);
    }
    return -1;
}

}  // namespace

// Gives the default size whenever nobody can tell: the address is over 32 bits, there is no
// device, or its adapter is not an Arm one. Otherwise the adapter's CheckAddress decides.
uint8_t TargetArmV8a_t::InstructionSize(uint64_t address)
{
    const auto defaultSize = static_cast<uint8_t>(_GetDefaultPcSize());
    // The range test has to come before the cast to 32 bits below: 0x100001000 would otherwise be
    // looked up as 0x1000.
    if (address > kLast32BitAddress || GetDevice() == nullptr) {
        return defaultSize;
    }
    Qx::Kel::Lumen::ArmTargetAdapter* arm = DeviceBase_t::ToArmTargetAdapter(GetTargetAdapter());
    // The conditional binds more loosely than the &&, so a missing adapter gives the default size
    // and is not called.
    return arm != nullptr && arm->CheckAddress(static_cast<uint32_t>(address)) ? kThumbSize : defaultSize;
}

// Reads the properties before it clears the record, so an exception from a property read leaves
// the record as it was. A bad mode text throws only at the end, when the record is partly filled,
// so a caller must not use the record after an exception. A job without a location is accepted and
// leaves address_match at 0.
void TargetArmV8a_t::ReadBreakpointSettings(IProperty* root, arm_debug_a5x_core_breakpoint_config_t& request,
                                            bool& imprecise)
{
    const bool hasLocation = PropertyFind(root, "Location") != nullptr;
    const uint64_t address = PropertyGetLocation(root, "Location", nullptr);
    const char* mode = PropertyGetString(root, "Access Mode");
    const char* security = PropertyGetString(root, "Security Mode");
    const bool matchContext = PropertyGetBoolean(root, "Match Context");
    const auto contextId = static_cast<uint32_t>(PropertyGetInteger(root, "Context ID"));
    const bool matchVm = PropertyGetBoolean(root, "Match VM");
    // The record takes 16 bits of the VMID: a setting of 0x12345 would become 0x2345.
    const auto vmid = static_cast<uint16_t>(PropertyGetInteger(root, "Virtual Machine ID"));
    imprecise = PropertyGetBoolean(root, "Imprecise");

    request = {};
    // The presence of the setting turns address matching on, not its value, so address 0 can be
    // matched as well.
    if (hasLocation) {
        request.address_match = 1;
        request.address = address;
        request.size = InstructionSize(address);
    }
    if (matchContext) {
        request.context_id_match = 1;
        request.context_id = contextId;
    }
    if (matchVm) {
        request.vmid_match = 1;
        request.vmid = vmid;
    }
    request.privilege = AccessMode(mode);
    request.security = SecurityMode(security);
}

// Unlike the breakpoint reader, this one clears the record first and copies the context ID and
// VMID even when their match flags are 0. An exception can therefore leave the record half filled.
void TargetArmV8a_t::ReadWatchpointSettings(IProperty* root, arm_debug_a5x_core_watchpoint_config_t& request)
{
    request = {};
    request.address = PropertyGetLocation(root, "Location", nullptr);
    request.mask = static_cast<uint32_t>(PropertyGetId(root, "Location Mask"));
    const char* memory = PropertyGetString(root, "Memory");
    const char* width = PropertyGetString(root, "Access Width");
    const char* mode = PropertyGetString(root, "Access Mode");
    const char* security = PropertyGetString(root, "Security Mode");
    request.context_id_match = PropertyGetBoolean(root, "Match Context") ? 1 : 0;
    request.context_id = static_cast<uint32_t>(PropertyGetInteger(root, "Context ID"));
    request.vmid_match = PropertyGetBoolean(root, "Match VM") ? 1 : 0;
    request.vmid = static_cast<uint16_t>(PropertyGetInteger(root, "Virtual Machine ID"));
    request.load_store = CodeOf(kAccessTypes, memory, "Internal error : invalid access_type encoding");
    // The code is the width in bits, at most 64, so narrowing it to eight bits loses nothing.
    request.size = static_cast<uint8_t>(CodeOf(kAccessSizes, width, "Internal error : invalid access_size encoding"));
    request.privilege = AccessMode(mode);
    request.security = SecurityMode(security);
}

// The "Imprecise" setting alone picks the path. A precise request that finds no free unit is not
// retried as an imprecise one; the failure text points the user to the setting instead.
int32_t TargetArmV8a_t::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_FUNCTION("_JobHardwareBreakpoint");
    PLATFORM_LOG_ENTRY(kFunction);
    return Logged(kFunction, QX_V8A_UNEXPECTED("_JobHardwareBreakpoint"), [&]() -> int32_t {
        arm_debug_a5x_core_breakpoint_config_t request{};
        bool imprecise = false;
        ReadBreakpointSettings(root, request, imprecise);
        if (imprecise) {
            return AddImpreciseBreakpoint(request, callback);
        }
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().A53_core_add_breakpoint(armHandle_, &request, &id);
        // The text is chosen before FinishResourceJob judges the result, so a failure text is
        // passed along on success too. Code 65 gets the longer text, any other code the short one.
        const char* failure = result == kNoBreakpointUnitFree
                                  ? "Add breakpoint failed as there are no more HWBP resources available. Imprecise "
                                    "breakpoint (uses ETM and CTI) can be used instead by setting the 'Imprecise' "
                                    "option in the Breakpoint Properties to 'true'."
                                  : "Add breakpoint failed";
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobBreakpoint, failure, kFunction, callback);
    });
}

// Whether the context is matched still depends on the "Match Context" setting. Without a location
// the request matches on context or VM alone, and the log lines carry the hardware breakpoint's
// name.
int32_t TargetArmV8a_t::_JobContextBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    return _JobHardwareBreakpoint(root, callback);
}

// The settings are read before the driver is called, so a bad one throws while no watchpoint unit
// has been taken yet.
int32_t TargetArmV8a_t::_JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_FUNCTION("_JobHardwareWatchpoint");
    PLATFORM_LOG_ENTRY(kFunction);
    return Logged(kFunction, QX_V8A_UNEXPECTED("_JobHardwareWatchpoint"), [&]() -> int32_t {
        arm_debug_a5x_core_watchpoint_config_t request{};
        ReadWatchpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().A53_core_add_watchpoint(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobWatchpoint, "Add watchpoint failed", kFunction,
                                 callback);
    });
}

// The common end of the cycle and event jobs. Each passes its own function name and failure text,
// so that a failure names the hook that made the request.
int32_t TargetArmV8a_t::AddCounterJob(const arm_debug_pmu_config_t& request, const char* function,
                                      const char* failure, JobErrorCallback* callback)
{
    arm_debug_resource_t id = 0;
    const int result = ArmDebug().pmu_add(armHandle_, &request, &id);
    return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobCounter, failure, function, callback);
}

// Takes no settings; root is there for the hook's signature. _JobProfileEvent also ends here for a
// cycle event, which is then logged under both names.
int32_t TargetArmV8a_t::_JobProfileCycle(IProperty* root, JobErrorCallback* callback)
{
    (void)root;
    static constexpr const char* kFunction = QX_V8A_FUNCTION("_JobProfileCycle");
    PLATFORM_LOG_ENTRY(kFunction);
    return Logged(kFunction, QX_V8A_UNEXPECTED("_JobProfileCycle"), [&]() -> int32_t {
        arm_debug_pmu_config_t request{};
        request.type = kCycleCounter;
        return AddCounterJob(request, kFunction, "_JobProfileCycles::ARM_DEBUG_pmu_add", callback);
    });
}

int32_t TargetArmV8a_t::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_FUNCTION("_JobProfileEvent");
    PLATFORM_LOG_ENTRY(kFunction);
    return Logged(kFunction, QX_V8A_UNEXPECTED("_JobProfileEvent"), [&]() -> int32_t {
        const auto event = static_cast<uint32_t>(PropertyGetEvent(root));
        // Tested on the full code, because the mask below drops bit 16: 0x10011 has to become a
        // cycle job and would otherwise count event 0x11.
        if (IsCycleEvent(event)) {
            return _JobProfileCycle(root, callback);
        }
        arm_debug_pmu_config_t request{};
        request.type = kEventCounter;
        // Only the low eight bits reach the request, so code 0x0111 asks for event 0x11.
        request.event = static_cast<uint8_t>(event & kEventNumberMask);
        return AddCounterJob(request, kFunction, "_JobProfileEvent::ARM_DEBUG_pmu_add", callback);
    });
}

// ReadJobCounter calls the lambda with the job's counter id and takes a 32-bit value and the
// overflow from it. The lambda also keeps the 64-bit count in locals, which are used only after
// ReadJobCounter returned 0. A count of 0x100000005 would not fit the 32-bit value.
int32_t TargetArmV8a_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                            JobErrorCallback* callback)
{
    uint64_t wide = 0;
    bool isWide = false;
    const int32_t result = ReadJobCounter(
        jobId, count, overflow, callback, [&](arm_debug_resource_t counterId, uint32_t& value, bool& overflowed) {
            arm_debug_pmu_counter_status_t status{};
            const int code = ArmDebug().pmu_read_counter(armHandle_, counterId, &status);
            value = status.value_32;
            overflowed = status.overflow != 0;
            wide = status.value_64;
            isWide = status.is_64bit != 0;
            return code;
        });
    // The cycle counter counts in 64 bits.
    if (result == 0) {
        // The job's record takes the 64-bit field whatever isWide says; only the caller's count
        // depends on that flag.
        jobCounters_[jobId].count64 = wide;
        // Done after ReadJobCounter, which gets the same pointer, so that the wide count is what
        // the caller finds there. A null count is allowed here.
        if (isWide && count != nullptr) {
            *count = wide;
        }
    }
    return result;
}

// Runs its steps in order and stops at the first failure; the flags beside them tell the undo how
// far they came. On success the comparators and the unit claim are recorded under the job. The
// shared control, selector and output are not, since they outlive a single job:
// RemoveImpreciseBreakpoint releases them after the last one.
int32_t TargetArmV8a_t::AddImpreciseBreakpoint(const arm_debug_a5x_core_breakpoint_config_t& request,
                                               JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_FUNCTION("_JobHardwareBreakpoint");
    const ArmDebugCalls_t& driver = ArmDebug();
    arm_debug_resource_t unit = 0;
    // Nothing else has been acquired at this point, so a refusal can return without any undo.
    if (!AcquireEtmResource(e_ETM_RSC_VIEW_INST, unit)) {
        ProcessError(kNoResourceCode, "Cannot set imprecise Hardware breakpoint. ETM is in use by Trace.", callback);
        return -1;
    }
    // The first imprecise breakpoint sets up what they all share.
    const bool first = impreciseBreakpoints_.empty();
    EtmComparatorHoldings_t holdings;
    // One flag for each shared resource: the member ids alone cannot tell what this call acquired
    // from what an earlier breakpoint set up.
    bool acquiredControl = false;
    bool acquiredSelector = false;
    bool acquiredOutput = false;
    bool inControl = false;
    const auto steps = [&]() -> bool {
        arm_debug_etm_addrcompare_t comparator{};
        comparator.address = request.address;
        comparator.context_id_match = request.context_id_match != 0;
        // Copied whether or not a match is wanted, as SetupMatchComparators reads the base only
        // when the flag beside it is set.
        comparator.context_id_comparator.base = request.context_id;
        comparator.vmid_match = request.vmid_match != 0;
        comparator.vmid_comparator.base = request.vmid;
        if (SetupAddressComparator(comparator, holdings) != 0) {
            return false;
        }
        if (first) {
            acquiredControl = AcquireEtmResource(e_ETM_RSC_SINGLE_SHOT_CONTROL, singleShotControl_);
            if (!acquiredControl) {
                return false;
            }
        }
        // Not once: the control fires again at every match.
        if (driver.etm_set_single_shot_cmp(armHandle_, singleShotControl_, {holdings.addressId, false}) != 0) {
            return false;
        }
        // Set only once the driver took the comparator, so the undo clears no entry that was never
        // made.
        inControl = true;
        if (first) {
            // The selector watches the control, not a comparator. A later breakpoint therefore
            // only has to add its comparator to the control to reach the same output.
            acquiredSelector = AcquireEtmResource(e_ETM_RSC_SELECTOR, haltSelector_);
            arm_debug_etm_rscsel_t selection{};
            selection.a = {kSingleShotGroup, singleShotControl_};
            selection.b = {kUnusedOperand, 0};
            if (!acquiredSelector || driver.etm_set_rscsel(armHandle_, haltSelector_, selection) != 0) {
                return false;
            }
            acquiredOutput = AcquireEtmResource(e_ETM_RSC_EVENT, haltOutput_);
            if (!acquiredOutput || driver.etm_set_trace_event_output(armHandle_, haltOutput_, haltSelector_) != 0) {
                return false;
            }
        }
        arm_debug_etm_program_options_t apply{};
        apply.update_control = true;
        // The route is the last step, so no later step can fail and leave it behind; that is why
        // the undo below has no route to take down. Later breakpoints use the route of the first.
        return driver.etm_program_etm(armHandle_, apply) == 0 && (!first || ConfigureHaltRoute(kFunction));
    };

    if (steps()) {
        // Taken only after every step succeeded, so a failed attempt uses up no job number.
        const int32_t jobId = TakeJobNumber();
        impreciseBreakpoints_[jobId] = holdings.addressId;
        for (const arm_debug_resource_t id : holdings.HeldIds()) {
            AddJobEtmResource(jobId, id);
        }
        AddJobEtmResource(jobId, unit);
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
        return jobId;
    }
    // What this call acquired goes back; what earlier breakpoints share stays.
    // The comparator leaves the control first: the comparator's number, given
    // to another job later, would otherwise halt the core through it.
    if (inControl) {
        driver.etm_clear_single_shot_cmp(armHandle_, singleShotControl_, holdings.addressId);
    }
    // The reverse of the order they were acquired in. Each pair points at the member itself, so
    // the member goes back to 0, which stands for no shared resource.
    for (const auto& shared : {std::make_pair(acquiredOutput, &haltOutput_),
                               std::make_pair(acquiredSelector, &haltSelector_),
                               std::make_pair(acquiredControl, &singleShotControl_)}) {
        if (shared.first) {
            driver.etm_release_rsc(armHandle_, *shared.second);
            *shared.second = 0;
        }
    }
    for (const arm_debug_resource_t id : holdings.HeldIds()) {
        driver.etm_release_rsc(armHandle_, id);
    }
    driver.etm_release_rsc(armHandle_, unit);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", -1);
    return -1;
}

// Turns the resource id of the shared output into its instance number, which picks the trigger
// kind: instance 2 gives 4 + 2 = 6. haltOutput_ must be acquired before the call. haltTriggerId_
// is written only on success.
bool TargetArmV8a_t::ConfigureHaltRoute(const char* function)
{
    if (GetDevice() == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "Could not get device handle");
        return false;
    }
    std::string error;
    XTriggerManager_t* manager = GetDevice()->GetXTriggerManager(error);
    if (manager == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", error.c_str());
        return false;
    }
    int32_t instance = -1;
    if (ArmDebug().etm_get_rsc_instance(armHandle_, haltOutput_, &instance) != 0 || instance < 0 ||
        instance > kLastExternalOutput) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "Invalid ETM ExtOut resource");
        return false;
    }
    // The trigger kinds 4 to 7 carry external outputs 0 to 3 to the core's
    // halt request.
    int32_t group = kXTriggerUnset;
    // Text left by GetXTriggerManager would read as a refusal, since a non-empty string is what
    // counts as failure after the next call.
    error.clear();
    manager->ConfigureTrigger({this}, kFirstHaltTriggerKind + instance, group, error);
    if (!error.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", error.c_str());
        // A refused route keeps its group until it is deconfigured.
        if (group != kXTriggerUnset) {
            std::string ignored;
            manager->DeconfigureTrigger(group, ignored);
        }
        return false;
    }
    haltTriggerId_ = group;
    return true;
}

// Looks only at the map, so a number it does not hold, also that of an unknown job, counts as
// precise.
bool TargetArmV8a_t::_IsPreciseBP(int32_t jobId, JobErrorCallback* callback)
{
    (void)callback;
    return impreciseBreakpoints_.count(jobId) == 0;
}

// When the base removal fails, the map entry and the shared resources stay as they are, so the job
// is still known as imprecise. For any other kind of job the second step returns at once.
int32_t TargetArmV8a_t::_JobRemove(int32_t jobId, JobErrorCallback* callback)
{
    const int32_t result = ArmCoreTarget_t::_JobRemove(jobId, callback);
    if (result == 0) {
        RemoveImpreciseBreakpoint(jobId, callback);
    }
    return result;
}

// Knows a trace unit resource by the operation that releases it: jobResources_ lists the ids of
// each job, and releaseOperations_ gives the driver call for each id. An id with another
// operation, or with none, is passed over.
bool TargetArmV8a_t::AnyJobHoldsEtmResource() const
{
    for (const auto& job : jobResources_) {
        for (const arm_debug_resource_t id : job.second) {
            const auto release = releaseOperations_.find(id);
            if (release != releaseOperations_.end() && release->second == &ArmDebugCalls_t::etm_release_rsc) {
                return true;
            }
        }
    }
    return false;
}

// Once the job is found there is no early return, so its map entry goes even when driver calls
// fail. A job that is not in the map changes nothing.
void TargetArmV8a_t::RemoveImpreciseBreakpoint(int32_t jobId, JobErrorCallback* callback)
{
    const auto breakpoint = impreciseBreakpoints_.find(jobId);
    if (breakpoint == impreciseBreakpoints_.end()) {
        return;
    }
    const ArmDebugCalls_t& driver = ArmDebug();
    const auto reported = [&](int code) {
        if (code != 0) {
            ProcessError(code, "Failed to disable resources.", callback);
        }
    };
    // Needs the comparator id from the map entry, so it has to run before the erase, which makes
    // the iterator invalid.
    reported(driver.etm_clear_single_shot_cmp(armHandle_, singleShotControl_, breakpoint->second));
    impreciseBreakpoints_.erase(breakpoint);
    // Read after the erase, so it is true exactly when this job was the last imprecise breakpoint.
    const bool last = impreciseBreakpoints_.empty();
    if (last) {
        for (arm_debug_resource_t* shared : {&singleShotControl_, &haltSelector_, &haltOutput_}) {
            reported(driver.etm_release_rsc(armHandle_, *shared));
            *shared = 0;
        }
        std::string error;
        XTriggerManager_t* manager = GetDevice() != nullptr ? GetDevice()->GetXTriggerManager(error) : nullptr;
        if (manager != nullptr) {
            // haltTriggerId_ keeps its old number, which does no harm in _GetWhatJobCausedHalt:
            // that returns early while the map is empty.
            manager->DeconfigureTrigger(haltTriggerId_, error);
        }
    }
    // Programmed whether or not this was the last one, as the control's comparators changed in
    // both cases.
    arm_debug_etm_program_options_t apply{};
    apply.update_control = true;
    reported(driver.etm_program_etm(armHandle_, apply));
    // Trace jobs that still hold the unit keep it tracing.
    if (last && !AnyJobHoldsEtmResource()) {
        reported(driver.etm_disable(armHandle_));
    }
}

// The result is -1 on every path; what the call is good for is the halt route it arms again.
int32_t TargetArmV8a_t::_GetWhatJobCausedHalt(JobErrorCallback* callback)
{
    (void)callback;
    if (impreciseBreakpoints_.empty() || GetDevice() == nullptr) {
        return -1;
    }
    std::string error;
    XTriggerManager_t* manager = GetDevice()->GetXTriggerManager(error);
    bool active = false;
    // A halt that fired leaves the output active: the route is armed again.
    if (manager != nullptr && manager->IsTriggerOutActive(this, haltTriggerId_, active, false, error) && active) {
        manager->ReapplyTrigger(this, haltTriggerId_);
    }
    return -1;
}

}  // namespace Corvane3
}  // namespace EvxTrace
