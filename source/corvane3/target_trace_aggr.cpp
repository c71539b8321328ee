/*
 * Turns an event-trace job into the settings of one trace aggregator and its masters, and switches
 * the aggregator's driver for the routes. A job enters through _JobEventTrace, which notes the
 * trigger source and hands the property tree to SetUseCase; that switches the masters off and lets
 * ApplyMasterSelection bring back the chosen ones. EnableTrace and DisableTrace need the driver
 * that ConnectTrace opens and keep traceEnabled_ in step with it. Zero suppression and clock rate
 * are not programmed here: SetUseCase stores them and GetTraceAttribute hands them out.
 */
#include "target_trace_aggr.h"

#include <cstring>
#include <exception>

#include "ReferenceCounting.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"
#include "prop_accessors.h"
#include "system_trace_attributes.h"
#include "system_trace_job.h"
#include "target_bwt2.h"
#include "target_ringacc.h"

namespace EvxTrace {
namespace Corvane3 {

using ReferenceCounting::Held;
using TargetOperations::IBooleanProperty;
using TargetOperations::IIntegerProperty;

namespace {

// class name, {adapter text ending, device text, counted, own adapter first}, module kind
constexpr SystemTraceSourceRow_t kTraceAggrRow = {
    "EvxTrace::Corvane3::TargetTraceAggr_t", {"for TRACE_AGGR access", nullptr, true, false}, "TRACEAGGR"};

constexpr const char* kNotConnected = "Trace aggregator not connected";

// The job's settings: the clock rate, zero suppression.
constexpr uint32_t kClockRateProperty = 0x80090000;
constexpr uint32_t kZeroSuppressProperty = 0x80090002;
// The master booleans, each named after the master it selects.
constexpr uint32_t kFirstMasterProperty = 0x80800000;
// Inclusive, so the loop in SetUseCase probes 256 ids from here and two more from the table below.
constexpr uint32_t kLastMasterProperty = 0x808000FF;
constexpr uint32_t kExtraMasterProperties[] = {0x81000020, 0x81000021};

// Joins adjacent string literals, so the argument must itself be a literal.
#define TRACE_AGGR_FUNCTION(operation) "EvxTrace::Corvane3::TargetTraceAggr_t::" operation

// Calls the action with the master's target as its class; false when the
// target is no system-trace master.
template <typename Action>
bool WithMaster(TargetBase_t* target, Action action)
{
    // A null target fails both casts and ends in false. The action is instantiated for both
    // classes, so it may use only members that the two share.
    if (auto* probe = dynamic_cast<TargetBwt2_t*>(target)) {
        action(*probe);
        return true;
    }
    if (auto* ring = dynamic_cast<TargetRingAcc_t*>(target)) {
        action(*ring);
        return true;
    }
    return false;
}

// The target of the master whose component id is given; the device's
// lookup throws for an id its table lacks.
TargetBase_t* MasterTarget(Corvane3Device_t& device, int32_t masterId, std::string& name)
{
    // The name goes back to the caller because ApplyMasterSelection matches the job's property by
    // it, not by the id.
    name = device.GetComponentEntry(masterId).name;
    std::string ignored;
    return device.GetTarget(name, ignored);
}

}  // namespace

// detail_ is a reference, so the detail found in the device must outlive this target; the device's
// name is copied.
TargetTraceAggr_t::TargetTraceAggr_t(Corvane3Device_t* device, const std::string& name)
    : SystemTraceSourceTarget_t(device, name, kTraceAggrRow, device->GetEvxtPropertyXmlByName(name)),
      detail_(device->GetTraceAggregatorDetailByName(name)),
      deviceName_(device->GetName())
{
}

bool TargetTraceAggr_t::IsModifiableWhileRunning()
{
    return true;
}

bool TargetTraceAggr_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(TRACE_AGGR_FUNCTION("ConnectTrace"));
    return ConnectCell(error);
}

void TargetTraceAggr_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(TRACE_AGGR_FUNCTION("DisconnectTrace"));
    DisconnectCell();
}

void TargetTraceAggr_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY(TRACE_AGGR_FUNCTION("_GetCpuInfo"));
    // With the device "Vell2", a component "X" becomes "Vell2/X", while "Vell2/X" stays as it is.
    const std::string cpuName = Name().find(deviceName_) != std::string::npos ? Name() : deviceName_ + "/" + Name();
    std::strncpy(cpuName_, cpuName.c_str(), sizeof cpuName_ - 1);
    // strncpy writes no terminator when the name fills the 1023 characters it may copy.
    cpuName_[sizeof cpuName_ - 1] = '\0';
    info = {};
    // The caller gets a pointer into this target's buffer: it ends with the target, and the next
    // call rewrites the text.
    info.name = cpuName_;
    info.family = kSystemTraceFamily;
    info.subfamily = kSystemTraceSubfamily;
    info.cpuId = kSystemTraceCpuId;
}

int TargetTraceAggr_t::SetUseCase(IProperty* job)
{
    static constexpr const char* kFunction = TRACE_AGGR_FUNCTION("SetUseCase");
    PLATFORM_LOG_ENTRY(kFunction);
    auto* device = dynamic_cast<Corvane3Device_t*>(GetDevice());
    if (device != nullptr) {
        for (const int32_t masterId : GetMasterIds()) {
            std::string name;
            // Masters are switched off before any selection is read, so one that the new job does
            // not mention cannot keep tracing from the job before.
            WithMaster(MasterTarget(*device, masterId, name), [](auto& master) { master.SetMasterEnabled(false); });
        }
    }

    uint8_t zeroSuppress = 0;
    prop_read_bool(job, this, &zeroSuppress, kZeroSuppressProperty);
    zeroSuppress_ = zeroSuppress != 0;
    const Held<IIntegerProperty> clockRate{CastIInteger(PropertyFindById(job, kClockRateProperty))};
    // A job without this integer resets the rate to 0 instead of keeping the previous job's.
    clockRate_ = clockRate ? static_cast<int>(clockRate->GetValue()) : 0;

    std::vector<uint32_t> failedIds;
    const auto apply = [&](uint32_t id) {
        // A refusal is noted and the loop goes on, so one master's bad settings do not keep the
        // others from being applied. Without a Corvane3 device all 258 ids count as failed.
        if (device == nullptr || !ApplyMasterSelection(*device, job, id)) {
            failedIds.push_back(id);
        }
    };
    for (uint32_t id = kFirstMasterProperty; id <= kLastMasterProperty; ++id) {
        apply(id);
    }
    for (const uint32_t id : kExtraMasterProperties) {
        apply(id);
    }
    for (const uint32_t id : failedIds) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed trace aggregator usecase enum: %d.",
                     static_cast<int32_t>(id));
    }
    return 1;
}

bool TargetTraceAggr_t::ApplyMasterSelection(Corvane3Device_t& device, IProperty* job, uint32_t id)
{
    IProperty* selection = PropertyFindById(job, id);
    const Held<IBooleanProperty> traced{CastIBoolean(selection)};
    // The ids are probed blindly, so one for which the job has no boolean is skipped as a success.
    if (!traced) {
        return true;
    }
    for (const int32_t masterId : GetMasterIds()) {
        std::string name;
        TargetBase_t* target = MasterTarget(device, masterId, name);
        if (name != selection->GetName()) {
            continue;
        }
        bool accepted = true;
        const bool isMaster = WithMaster(target, [&](auto& master) {
            // The settings follow the switch even when the boolean is false. The answer travels
            // through the captured variable because WithMaster's own result only tells whether the
            // class matched.
            master.SetMasterEnabled(traced->GetValue());
            accepted = master.SetUseCaseProperties(this, selection);
        });
        if (isMaster) {
            return accepted;
        }
    }
    return true;
}

bool TargetTraceAggr_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(TRACE_AGGR_FUNCTION("EnableTrace"));
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    // An ATB id set while trace is enabled does not reach the driver until a disable and a new
    // enable.
    if (traceEnabled_) {
        return true;
    }
    const uint32_t atid = GetAtid();
    int result = TRACE_AGGR_configure(Driver(), &atid);
    if (result == kIpOk) {
        result = TRACE_AGGR_enable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    // Set after both driver calls succeeded, so a failed enable can simply be tried again.
    traceEnabled_ = true;
    return true;
}

bool TargetTraceAggr_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(TRACE_AGGR_FUNCTION("DisableTrace"));
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    const int result = TRACE_AGGR_disable(Driver());
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    traceEnabled_ = false;
    return true;
}

bool TargetTraceAggr_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                          std::string& error)
{
    static constexpr const char* kFunction = TRACE_AGGR_FUNCTION("GetTraceAttribute");
    PLATFORM_LOG_ENTRY(kFunction);
    // Stays in place for a known attribute too, so callers must go by the return value and not by
    // the text.
    error = "Unknown attribute";
    bool known = true;
    if (name == "ZeroSupress") {
        value = zeroSuppress_ ? "1" : "0";
        valueType = kFlagAttributeType;
    } else if (name == "ClockRate") {
        value = std::to_string(clockRate_);
        valueType = kNumberAttributeType;
    } else {
        known = GetStpSourceAttribute(name, GetAtid(), value, valueType);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Trace aggregator: Attribute %s = %s", name.c_str(),
                 value.c_str());
    return known;
}

int32_t TargetTraceAggr_t::_JobEventTrace(IProperty* root, JobErrorCallback*)
{
    static constexpr const char* kFunction = TRACE_AGGR_FUNCTION("_JobEventTrace");
    // The master lookups throw for a component the device's table lacks;
    // nothing may leave the job manager towards the host.
    try {
        ForEachNamedSystemTraceSource(*this, root, [&](int32_t category, int32_t module) {
            // The component stays "none" unless the job names one.
            AggrXTriggerSource_t record{category, module, "none"};
            prop_read_string(root, this, &record.componentName, kSystemTraceSourceNameProperty);
            // Stored before the masters are looked up, so it stands even if SetUseCase throws.
            // With several categories, the last one handled remains.
            triggerSource_ = record;
            SetUseCase(root);
            return true;
        });
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", failure.what());
        return -1;
    }
    return 0;
}

}  // namespace Corvane3
}  // namespace EvxTrace
