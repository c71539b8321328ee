// The job hooks of the Cortex-M target: FPB breakpoints, DWT watchpoints and
// counters, and DWT event trace with ITM timestamps, read from the job's
// settings and recorded with the operations that give them back.
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "EvxPropertyKit.h"
#include "ReferenceCounting.h"
#include "arm_job_settings.h"
#include "platform_log.h"
#include "soc_target_armv7m.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// The code reported when an exception ends a hook, where there is no driver result to pass on.
constexpr int32_t kSettingsErrorCode = -1;
// CodeOf appends the setting's name, so a bad access type ends in "associated with
// ACCESS_TYPE_NAME".
constexpr const char* kUnsupportedSetting = "Internal Error : unsupported setting associated with ";

// None of these texts selects the ETM trigger, so the settings read here cannot ask for it.
constexpr SettingCode_t kActionTypes[] = {
    {"", e_DWT_ACTION_DEBUG_EVENT},
    {"Emit ITM Packet: PC + Data Value", e_DWT_ACTION_EMIT_PC_AND_DATA_VALUE},
    {"Emit ITM Packet: Data Address Offset", e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET},
    {"Emit ITM Packet: Data Value", e_DWT_ACTION_EMIT_DATA_VALUE},
    {"Emit ITM Packet: Data Address Offset + Data Value", e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET_AND_VALUE},
};
// The codes are driver enum values held as integers; ReadWatchpointSettings casts them back.
constexpr SettingCode_t kAccessTypes[] = {
    {"Read", e_DWT_ACCESS_TYPE_READ}, {"Write", e_DWT_ACCESS_TYPE_WRITE}, {"Any", e_DWT_DAADR}};
// Sizes are in bits, and the largest, 32, fits the uint8_t field that takes it.
constexpr SettingCode_t kDataSizes[] = {{"", 0}, {"8 bit", 8}, {"16 bit", 16}, {"32 bit", 32}};
// Code 0 means no sampling, and ReadEventTraceSettings then reads no period.
constexpr SettingCode_t kSampleKinds[] = {{"Disabled", 0}, {"", 0}, {"PC Sample", 2}, {"Clock Event", 1}};
// The longest period is "Cycle", without an "s".
constexpr SettingCode_t kSyncPeriods[] = {{"Disabled", 0},
                                       {"", 0},
                                       {"Every 0x1000000 Cycles", 1},
                                       {"Every 0x4000000 Cycles", 2},
                                       {"Every 0x10000000 Cycle", 3}};

// The event ids of the property database that select the DWT counter kinds
// 1 to 6: cycles, CPI, exception overhead, sleep, LSU, folded instructions.
constexpr int32_t kDwtEventCodes[] = {10110, 10111, 10112, 10113, 10114, 10115};

// The two values of a watchpoint request's type: match on the address alone, or on the data value
// as well.
constexpr int32_t kWatchpointOnAddress = 2;
constexpr int32_t kWatchpointOnValue = 3;

// The property id of stimulus port 0; the other ports follow in order.
constexpr uint32_t kFirstStimulusPortId = 10200;

// The code of the text, or the setting's error.
template <size_t Size>
int32_t CodeOf(const SettingCode_t (&table)[Size], const std::string& text, const char* settingName)
{
    return SettingCode<std::runtime_error>(table, text, std::string(kUnsupportedSetting) + settingName);
}

// The DWT counter kind (1 to 6) of an event id; 0 for an event without one.
uint32_t DwtCounterKind(int32_t eventId)
{
    // The place in the list fixes the kind, so the order of the ids matters: 10112 stands at place
    // 2 and gives kind 3.
    for (size_t place = 0; place < std::size(kDwtEventCodes); ++place) {
        if (kDwtEventCodes[place] == eventId) {
            return static_cast<uint32_t>(place + 1);
        }
    }
    return 0;
}

// Where a hook's exceptions go: to the error callback, or only to the log.
enum class HookErrors_t { kReported, kLogged };

// Runs a job hook's steps, which answer the job's number, or -1 at once after
// a failure they dealt with. A reader's runtime error ends the hook with its
// text, any other exception with the hook's own text; the number, -1 then,
// is logged as the hook ends. The log records name the function.
template <typename Steps>
int32_t RunJobHook(JobBase_t& jobs, const std::string& function, const char* hook, HookErrors_t errors,
                   JobErrorCallback* callback, const Steps& steps)
{
    PLATFORM_LOG_ENTRY(function.c_str());
    int32_t jobId = -1;
    std::string failure;
    try {
        jobId = steps();
        // The steps have already reported this failure, so returning here keeps it from being
        // reported twice. It also skips the exit record below.
        if (jobId < 0) {
            return -1;
        }
    } catch (const std::runtime_error& error) {
        failure = error.what();
    } catch (...) {
        failure = std::string("Unexpected exception encountered in TargetArmV7M_t::") + hook;
    }
    // A negative number here can only mean an exception, since a -1 answered by the steps has
    // returned above.
    if (jobId < 0 && errors == HookErrors_t::kReported) {
        jobs.ProcessError(kSettingsErrorCode, failure.c_str(), callback);
    } else if (jobId < 0) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "%s", failure.c_str());
    }
    // Written after an exception too, with -1 as the number.
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), "my_jobid = %d", jobId);
    return jobId;
}

}  // namespace

// Fills the request from the property tree and calls no driver, so an exception here leaves
// nothing to give back.
void TargetArmV7m_t::ReadBreakpointSettings(IProperty* root, arm_debug_fpb_breakpoint_config_t& request)
{
    // The location is cut to 32 bits, the address width of the core.
    request.address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    request.size = static_cast<uint32_t>(PropertyGetPcSize(root));
}

// Reads the settings first and translates the texts last. A text without a code throws before
// _JobHardwareWatchpoint has asked the driver for anything, so no watchpoint is left behind.
void TargetArmV7m_t::ReadWatchpointSettings(IProperty* root, arm_debug_dwt_watchpoint_config_t& request)
{
    request.address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    const std::string action = PropertyGetString(root, "Action Type");
    const std::string memory = PropertyGetString(root, "Memory");
    // Any text other than exactly "Yes" selects the plain address match.
    request.type = std::strcmp(PropertyGetString(root, "With Data"), "Yes") == 0 ? kWatchpointOnValue
                                                                                 : kWatchpointOnAddress;
    // Read for both types of watchpoint; the type tells whether a data match was asked for.
    request.data_value = static_cast<uint32_t>(PropertyGetDataValue(root));
    const std::string dataSize = PropertyGetString(root, "Data Size");

    request.access_type = static_cast<arm_debug_dwt_access_type_t>(CodeOf(kAccessTypes, memory, "ACCESS_TYPE_NAME"));
    request.action = static_cast<arm_debug_dwt_watchpoint_action_t>(CodeOf(kActionTypes, action, "ACTION_TYPE_NAME"));
    request.data_size = static_cast<uint8_t>(CodeOf(kDataSizes, dataSize, "REFERENCE_SIZE_NAME"));
}

// Collects the counter events, exception trace, sampling and sync period of one event trace job.
// Unknown sample or sync texts throw, again before the driver is called.
void TargetArmV7m_t::ReadEventTraceSettings(IProperty* root, arm_debug_dwt_trace_config_t& request)
{
    const std::string sample = PropertyGetString(root, "Clock or PC Sample");
    const std::string sync = PropertyGetString(root, "Sync Packet");
    request.folded = PropertyGetBoolean(root, "Folded Instruction Count Event");
    request.load_store = PropertyGetBoolean(root, "LSU Count Event");
    request.sleep = PropertyGetBoolean(root, "Sleep Count Event");
    request.exception_overhead = PropertyGetBoolean(root, "Exception Overhead Count Event");
    request.cpi = PropertyGetBoolean(root, "CPI Count Event");
    request.exception_trace = PropertyGetBoolean(root, "Enable Exception Trace");

    request.sampling = CodeOf(kSampleKinds, sample, "CLOCK_OR_PC_SAMPLE_NAME");
    // The interval is read only when sampling is on; with "Disabled" the period stays 0.
    request.period = request.sampling != 0 ? PropertyGetId(root, "Clock Interval") : 0;
    request.sync_tap = CodeOf(kSyncPeriods, sync, "SYNC_PACKET_NAME");
}

// Fills the driver's record and also keeps the values in the object, where the prescaler later
// answers the "ITM Timestamp Prescale" attribute. The members change before the driver is called,
// so they hold the new settings even if programming then fails.
void TargetArmV7m_t::ReadTimestampSettings(IProperty* root, arm_debug_v7m_itm_timestamp_t& timestamps)
{
    localTimestampEnable_ = PropertyGetBoolean(root, "Local Timestamp Enable");
    const bool global = PropertyGetBoolean(root, "Global Timestamp Enable");
    localTimestampPrescaler_ = static_cast<uint32_t>(PropertyGetId(root, "Local Timestamp Prescaler"));
    // A frequency of 0 stands for global timestamps being off; the property is not read in that
    // case.
    globalTimestampFrequency_ = global ? static_cast<uint32_t>(PropertyGetId(root, "Global Timestamp Frequency")) : 0;
    timestamps.frequency = globalTimestampFrequency_;
    timestamps.prescaler = localTimestampPrescaler_;
    // ProgramTimestampsOrRelease sets this to true after the call, so that order must stay.
    timestamps.forward_dwt = false;
    timestamps.local_timestamps = localTimestampEnable_;
}

// Updates the port states that GetTraceAttribute reports. It changes only the object and programs
// no port.
void TargetArmV7m_t::ReadItmPortEnables(IProperty* root)
{
    for (uint32_t port = 0; port < itmPortEnabled_.size(); ++port) {
        // Port 5 is looked up as id 10205. The holder lives for one pass of the loop, so each
        // property's reference is given back before the next lookup.
        const ReferenceCounting::Held<TargetOperations::BooleanProperty> enable(
            CastBoolean(PropertyFindById(root, kFirstStimulusPortId + port)));
        // A port without a usable property keeps its former state.
        if (enable) {
            itmPortEnabled_[port] = enable->GetValue() ? 1 : 0;
        }
    }
}

// Second half of a job that emits packets: programs the ITM timestamps, or gives back the resource
// the driver has just granted. After false the resource is released and the error reported, so the
// caller only has to answer -1. The release call must be the one that matches how the resource was
// added.
bool TargetArmV7m_t::ProgramTimestampsOrRelease(IProperty* root, arm_debug_resource_t granted,
                                                ArmReleaseCall_t release, const char* failureText,
                                                JobErrorCallback* callback)
{
    int result = 0;
    try {
        arm_debug_v7m_itm_timestamp_t timestamps{};
        ReadTimestampSettings(root, timestamps);
        // Must follow the read, which clears the flag; without it the DWT packets would not be
        // forwarded.
        timestamps.forward_dwt = true;
        result = ArmDebug().V7M_itm_ts_program(armHandle_, &timestamps);
    } catch (...) {
        // The job has no number yet, so the resource is released here before the exception goes on
        // to RunJobHook, which reports it.
        CallRelease(release, armHandle_, granted);
        throw;
    }
    if (result != 0) {
        // The job takes no number, so nothing else would give it back.
        CallRelease(release, armHandle_, granted);
        ProcessError(result, failureText, callback);
        return false;
    }
    return true;
}

// Sets an FPB breakpoint and returns its job number, or -1 after a failure. The steps run in a
// fixed order: read the settings, ask the driver, take a number, record the resource.
int32_t TargetArmV7m_t::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    const std::string function = OwnFunction("_JobHardwareBreakpoint");
    return RunJobHook(*this, function, "_JobHardwareBreakpoint", HookErrors_t::kReported, callback, [&]() -> int32_t {
        arm_debug_fpb_breakpoint_config_t request{};
        ReadBreakpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().V7M_fpb_add_breakpoint(armHandle_, &request, &id);
        if (result != 0) {
            ProcessError(result, "_JobHardwareBreakpoint::ARM_DEBUG_V7M_fpb_add_breakpoint", callback);
            return -1;
        }
        // Taken only after the driver has granted the breakpoint, so a failed request uses up no
        // number.
        const int32_t jobId = TakeJobNumber();
        AddJobBreakpoint(jobId, request, id);
        return jobId;
    });
}

// Sets a DWT watchpoint. One that emits packets also needs the ITM timestamps programmed, which
// makes this a job of two driver steps where a failure of the second must undo the first.
int32_t TargetArmV7m_t::_JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback)
{
    const std::string function = OwnFunction("_JobHardwareWatchpoint");
    return RunJobHook(*this, function, "_JobHardwareWatchpoint", HookErrors_t::kReported, callback, [&]() -> int32_t {
        arm_debug_dwt_watchpoint_config_t request{};
        ReadWatchpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().V7M_dwt_add_watchpoint(armHandle_, &request, &id);
        if (result != 0) {
            ProcessError(result, "_JobHardwareWatchpoint::ARM_DEBUG_dwt_add_watchpoint", callback);
            return -1;
        }
        // Halting and triggering the ETM emit no ITM packets.
        const bool emitsPackets =
            request.action != e_DWT_ACTION_DEBUG_EVENT && request.action != e_DWT_ACTION_ETM_TRIGGER;
        // For a halting watchpoint the test stops at emitsPackets, so the timestamp settings are
        // neither read nor changed.
        if (emitsPackets &&
            !ProgramTimestampsOrRelease(root, id, &ArmDebugCalls_t::V7M_dwt_remove_watchpoint,
                                        "_JobHardwareWatchpoint::ARM_DEBUG_V7M_itm_program", callback)) {
            return -1;
        }
        const int32_t jobId = TakeJobNumber();
        // Recorded with its remove call so that ending the job can give the comparator back. From
        // here the job owns the resource.
        AddJobResource(jobId, id, &ArmDebugCalls_t::V7M_dwt_remove_watchpoint);
        return jobId;
    });
}

// Starts a DWT counter for the event in the settings. Exceptions go only to the log here, while a
// refusal by the driver still reaches the callback through ProcessError.
int32_t TargetArmV7m_t::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    const std::string function = OwnFunction("_JobProfileEvent");
    return RunJobHook(*this, function, "_JobProfileEvent", HookErrors_t::kLogged, callback, [&]() -> int32_t {
        const uint32_t counterKind = DwtCounterKind(PropertyGetEvent(root));
        // Kind 0 marks an event id outside 10110 to 10115, so the driver is never asked for a
        // counter without a kind.
        if (counterKind == 0) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "%s",
                         "Internal error encountered in TargetArmV7m_t::_JobProfileEvent : Unsupported event enum.");
            return -1;
        }
        const arm_debug_dwt_counter_config_t request{counterKind};
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().V7M_dwt_add_counter(armHandle_, &request, &id);
        if (result != 0) {
            ProcessError(result, "_JobProfileEvent::ARM_DEBUG_dwt_add_counter", callback);
            return -1;
        }
        const int32_t jobId = TakeJobNumber();
        // Registered as a counter rather than a plain resource, so that _JobGetCounterValue can
        // find it by job number.
        AddJobCounter(jobId, id);
        return jobId;
    });
}

// Starts DWT event trace. Unlike a watchpoint, this job programs the timestamps in every case,
// because its output is made of ITM packets.
int32_t TargetArmV7m_t::_JobEventTrace(IProperty* root, JobErrorCallback* callback)
{
    const std::string function = OwnFunction("_JobEventTrace");
    return RunJobHook(*this, function, "_JobEventTrace", HookErrors_t::kReported, callback, [&]() -> int32_t {
        arm_debug_dwt_trace_config_t request{};
        ReadEventTraceSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().V7M_dwt_add_trace(armHandle_, &request, &id);
        if (result != 0) {
            ProcessError(result, "_JobEventTrace::ARM_DEBUG_dwt_add_trace", callback);
            return -1;
        }
        if (!ProgramTimestampsOrRelease(root, id, &ArmDebugCalls_t::V7M_dwt_remove_trace,
                                        "_JobEventTrace::ARM_DEBUG_V7M_itm_program", callback)) {
            return -1;
        }
        // Read only after both driver steps have succeeded, so a refused job leaves the reported
        // port states alone.
        ReadItmPortEnables(root);
        const int32_t jobId = TakeJobNumber();
        AddJobResource(jobId, id, &ArmDebugCalls_t::V7M_dwt_remove_trace);
        return jobId;
    });
}

int32_t TargetArmV7m_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                            JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(OwnFunction("_JobGetCounterValue").c_str());
    // ReadJobCounter finds the counter id that belongs to the job; the function passed in only
    // does the read.
    return ReadJobCounter(jobId, count, overflow, callback,
                          [this](arm_debug_resource_t counterId, uint32_t& value, bool& overflowed) {
                              // Zeroed first, because the count and flag are copied out whatever
                              // the result is.
                              arm_debug_dwt_counter_status_t status{};
                              const int result = ArmDebug().V7M_dwt_read_counter(armHandle_, counterId, &status);
                              value = status.count;
                              overflowed = status.flag != 0;
                              return result;
                          });
}

bool TargetArmV7m_t::_IsPreciseBP(int32_t jobId, JobErrorCallback* callback)
{
    (void)jobId;
    (void)callback;
    PLATFORM_LOG_ENTRY(OwnFunction("_IsPreciseBP").c_str());
    // The answer is the same for all jobs, so the number is not looked up.
    return true;
}

// Compares the PC with the recorded breakpoint addresses. It answers -1 if the PC cannot be read
// or matches none of them; a halt by a watchpoint is not traced back to its job.
int32_t TargetArmV7m_t::_GetWhatJobCausedHalt(JobErrorCallback* callback)
{
    (void)callback;
    PLATFORM_LOG_ENTRY(OwnFunction("_GetWhatJobCausedHalt").c_str());
    // A PC that was not read would name a breakpoint at 0 as the cause.
    TargetAccess_t* registers = CpuRegAccess();
    uint32_t pc = 0;
    if (registers == nullptr || registers->reg[kTaRead32].Read32("PC", &pc) != 0) {
        return -1;
    }
    int32_t halting = -1;
    for (const auto& [jobId, address] : jobBreakpoints_) {
        if (address == pc) {
            // The loop does not stop at a match, so of several jobs at one address the last one
            // visited is named.
            halting = jobId;
        }
    }
    return halting;
}

}  // namespace SocCommon
}  // namespace EvxTrace
