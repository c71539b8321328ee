/*
 * Runs event-profiling jobs on the counter block and answers the trace interfaces with fixed or
 * stored values. A job goes through _JobInit, which takes a driver connection, then
 * _JobProfileEvent, which reads the properties, claims and programs a counter and returns a job
 * id. That id is the key into counters_, through which _JobGetCounterValue and _JobRemove find the
 * counter again. Connections are counted, so each successful connect for a job must be matched by
 * one disconnect, made either when adding the job fails or when _JobRemove has released its
 * counter.
 */
#include "target_tallyset2.h"

#include <cstring>
#include <stdexcept>

#include "EvxPropertyKit.h"
#include "ReferenceCounting.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "job_error_base.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

using ReferenceCounting::Held;
using TargetOperations::IIntegerProperty;
using TargetOperations::IStringProperty;

namespace {

// adapter text ending, device text, counted, own adapter first; every
// failure to reach the block is reported as code 79.
constexpr CellKind_t kTallySet2Kind = {"", nullptr, true, false};

// The constructor hands this base to the job manager side as errorCodeBase_.
constexpr int32_t kTallySet2ErrorBase = ScaleByThousand(23);
// Codes of the target's own: a component that is no counter block, a block
// that cannot be reached.
constexpr int kNotACounterBlock = 77;
// Used only when connecting fails without the driver giving a code of its own; see ConnectDriver.
constexpr int kNoAdapter = 79;

// A job's event: its number in the low byte of "Event to Count", its bank
// the low nibble of "SRAM Bank", 24 events a bank.
constexpr int32_t kEventMask = 0xFF;
// Applied in getSRAMBank, so a bank is at most 15; a property value of 0x12 selects bank 2.
constexpr int32_t kBankMask = 0xF;
constexpr int32_t kEventsPerBank = 24;

constexpr int32_t kDefaultPcSize = 32;

// Joins adjacent string literals, so the argument must itself be a literal: "GetAtid" becomes
// "EvxTrace::Corvane3::TargetTallyset2_t::GetAtid".
#define TALLYSET2_FUNCTION(operation) "EvxTrace::Corvane3::TargetTallyset2_t::" operation

}  // namespace

// The device must not be null, since the property database is looked up through it here. The
// lookup runs once and its result is const, so LoadEvxDatabase works from the answer given at
// construction.
TargetTallyset2_t::TargetTallyset2_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kTallySet2Kind),
      JobBase_t(name.c_str()),
      CellModule_t(name, "TALLYSET2"),
      propertyDatabase_(device->GetEvxtPropertyXmlByName(name))
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("TargetTallyset2_t"));
    // An inherited member, so it can only be set in the body, after the base classes have been
    // built.
    errorCodeBase_ = kTallySet2ErrorBase;
}

TargetTallyset2_t::~TargetTallyset2_t()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("~TargetTallyset2_t"));
}

bool TargetTallyset2_t::IsModifiableWhileRunning()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("IsModifiableWhileRunning"));
    return false;
}

bool TargetTallyset2_t::IsModifiableRegardlessOfExecution()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("IsModifiableRegardlessOfExecution"));
    return false;
}

int32_t TargetTallyset2_t::LoadEvxDatabase()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("LoadEvxDatabase"));
    return CreatePropertyDBByName(propertyDatabase_.c_str(), 0);
}

JobBase_t* TargetTallyset2_t::GetEvxJobManager()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("GetEvxJobManager"));
    // The target is its own job manager, so callers reach the _Job methods below through this same
    // object.
    return this;
}

bool TargetTallyset2_t::SupportsDebug()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("SupportsDebug"));
    return true;
}

bool TargetTallyset2_t::SupportsTrace()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("SupportsTrace"));
    return false;
}

bool TargetTallyset2_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("ConnectTrace"));
    int code = kIpOk;
    // Connects only while no driver is open, so repeated calls do not pile up connections. The
    // numeric code is dropped; the caller gets one fixed text whatever the cause.
    if (Driver() == nullptr && !ConnectDriver(code)) {
        error = "ConnectTrace::tallyset2_open - error initializing TALLYSET2 driver";
        return false;
    }
    return true;
}

void TargetTallyset2_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("DisconnectTrace"));
}

TraceSource_t* TargetTallyset2_t::GetTraceSource()
{
    return this;
}

TraceModule_t* TargetTallyset2_t::GetTraceModule()
{
    return this;
}

TraceConfig_t* TargetTallyset2_t::GetTraceConfig()
{
    return this;
}

void TargetTallyset2_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("_GetCpuInfo"));
    // The name buffer is a member, so text placed in it outlives this call, as a local buffer
    // would not.
    DescribeCellProcessor(*this, kSocInfrastructureFamily, kTallySet2Subfamily, processorName_, info);
}

// Each successful call counts as one more connection, even when the driver is already open, and
// needs its own DisconnectDriver.
bool TargetTallyset2_t::ConnectDriver(int& code)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("ConnectDriver"));
    code = kIpOk;
    // The component type is checked only before the first opening; with a driver already open the
    // call goes straight on to take another connection.
    if (Driver() == nullptr && Description().targetType != TargetTallySet2) {
        code = kNotACounterBlock;
        return false;
    }
    // The text of the failure is not passed on; callers work from the code alone.
    std::string ignored;
    int driverCode = kIpOk;
    if (!ConnectCell(ignored, &driverCode)) {
        // The driver's own code wins. If it is still kIpOk, the failure came before the driver
        // could report anything, and 79 stands for it.
        code = driverCode != kIpOk ? driverCode : kNoAdapter;
        return false;
    }
    return true;
}

void TargetTallyset2_t::DisconnectDriver()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("DisconnectDriver"));
    DisconnectCell();
}

int TargetTallyset2_t::getSRAMBank(IProperty* root)
{
    IProperty* property = PropertyFind(root, "SRAM Bank");
    // The bank is optional: without it the job counts in bank 0, where the event number is used
    // unchanged.
    if (property == nullptr) {
        return 0;
    }
    const Held<IIntegerProperty> bank{CastIInteger(property)};
    if (!bank) {
        throw std::runtime_error("Internal Error : GetPropertyByName detected unexpected property tree");
    }
    return static_cast<int>(bank->GetValue() & kBankMask);
}

int TargetTallyset2_t::getEventDetectionType(IProperty* root)
{
    IProperty* property = PropertyFind(root, "Event Detection Type");
    if (property == nullptr) {
        throw std::runtime_error("Internal Error : getEventDectionType unable to locate property");
    }
    const Held<IStringProperty> detection{CastIString(property)};
    if (!detection) {
        throw std::runtime_error("Internal Error : getEventDectionType detected unexpected property tree");
    }
    // The comparison is exact and case-sensitive: "Edge" gives 0, "Level" gives 1, and "edge" ends
    // in the exception below. The result goes to the driver as the detection type.
    if (std::strcmp(detection->GetValue(), "Edge") == 0) {
        return 0;
    }
    if (std::strcmp(detection->GetValue(), "Level") == 0) {
        return 1;
    }
    throw std::runtime_error("Internal Error : getEventDectionType detected unexpected property value");
}

int TargetTallyset2_t::getCounterChainStatus(IProperty* root)
{
    IProperty* property = PropertyFind(root, "Counter Size");
    if (property == nullptr) {
        throw std::runtime_error("Internal Error : getCounterSize unable to locate property");
    }
    const Held<IStringProperty> size{CastIString(property)};
    if (!size) {
        throw std::runtime_error("Internal Error : getCounterSize detected unexpected property tree");
    }
    // Only the exact text "64 Bit" asks for a chained pair; every other text, unknown ones
    // included, means a single counter.
    return std::strcmp(size->GetValue(), "64 Bit") == 0 ? 1 : 0;
}

bool TargetTallyset2_t::GetDecoderInfo(int32_t& decoderType, std::string& decoderName)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("GetDecoderInfo"));
    decoderType = 1;
    decoderName = "SysStreamDecoder";
    return true;
}

std::vector<std::string> TargetTallyset2_t::AvailableReceivers()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("AvailableReceivers"));
    return receivers_;
}

void TargetTallyset2_t::SetAtid(uint32_t atbId)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("SetAtid"));
    int code = kIpOk;
    // A connection must exist before the id is kept. One opened here stays open, as this method
    // does not give it back.
    if (Driver() == nullptr && !ConnectDriver(code)) {
        return;
    }
    // The id is only stored for GetAtid; this method makes no driver call with it.
    traceId_ = atbId;
}

uint32_t TargetTallyset2_t::GetAtid()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("GetAtid"));
    return traceId_;
}

bool TargetTallyset2_t::IsStmMaster()
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("IsStmMaster"));
    return false;
}

bool TargetTallyset2_t::EnableTrace(std::string&)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("EnableTrace"));
    return true;
}

bool TargetTallyset2_t::DisableTrace(std::string&)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("DisableTrace"));
    return true;
}

void TargetTallyset2_t::RefreshTraceProperties(IProperty*)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("RefreshTraceProperties"));
}

void TargetTallyset2_t::AddTraceProperties(IProperty*)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("AddTraceProperties"));
}

void TargetTallyset2_t::SetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("SetTraceConfiguration"));
}

void TargetTallyset2_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    static constexpr const char* kFunction = TALLYSET2_FUNCTION("GetTraceConfiguration");
    PLATFORM_LOG_ENTRY(kFunction);
    // Only the log line is produced; the settings object is left as it was.
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", "TargetTallyset2_t");
}

bool TargetTallyset2_t::GetTraceAttribute(const std::string&, std::string&, int32_t&, std::string& error)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("GetTraceAttribute"));
    error = "Unknown attribute";
    return false;
}

bool TargetTallyset2_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    static constexpr const char* kFunction = TALLYSET2_FUNCTION("SetTraceAttribute");
    PLATFORM_LOG_ENTRY(kFunction);
    // Any name is accepted and logged, and the value is not kept.
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Set the attribute %s.", name.c_str());
    return true;
}

bool TargetTallyset2_t::LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                                             std::string& error)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("LookupCharacteristic"));
    // The qualified call picks the base version; an unqualified one would call this override again
    // without end.
    return TraceConfig_t::LookupCharacteristic(cpuName, key, value, error);
}

int32_t TargetTallyset2_t::_JobRemove(int32_t jobId, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = TALLYSET2_FUNCTION("_JobRemove");
    PLATFORM_LOG_ENTRY(kFunction);
    const auto job = counters_.find(jobId);
    // An unknown or already removed id counts as success and gives back no connection, so removing
    // a job twice cannot take away a connection another job holds.
    if (job == counters_.end()) {
        return 0;
    }
    // The counter is released while this job's connection still keeps the driver open. If that
    // fails, the entry and the connection both stay, so a later removal can try again with the
    // same id.
    const int result = tallyset2_ct_release(Driver(), job->second.index, job->second.chained);
    if (result != kIpOk) {
        ProcessError(result, "TALLYSET2 counter release failed", callback);
        return -1;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "counter %d is released", job->second.index);
    // Erasing invalidates the iterator, so the log line above has to read the index first. The
    // connection goes last, since dropping it may close the driver.
    counters_.erase(job);
    DisconnectDriver();
    return 0;
}

bool TargetTallyset2_t::_JobInit(JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(TALLYSET2_FUNCTION("EnsureDriverConnected"));
    int code = kIpOk;
    // Unlike ConnectTrace, this connects even when the driver is open, because every job must hold
    // a connection of its own to give back later.
    if (!ConnectDriver(code)) {
        ProcessError(code, "TALLYSET2 Connect Driver failed:", callback);
        return false;
    }
    return true;
}

int32_t TargetTallyset2_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                               JobErrorCallback* callback)
{
    static constexpr const char* kFunction = TALLYSET2_FUNCTION("_JobGetCounterValue");
    PLATFORM_LOG_ENTRY(kFunction);
    uint64_t value = 0;
    uint8_t overflowed = 0;
    const auto job = counters_.find(jobId);
    int result = kIpOk;
    // With no open driver or an unknown id nothing is read, and the caller receives count 0,
    // overflow 0 and a successful result.
    if (Driver() != nullptr && job != counters_.end()) {
        result = tallyset2_ct_readcnt(Driver(), job->second.index, job->second.chained, &value, &overflowed);
        if (result != kIpOk) {
            ProcessError(result, "TALLYSET2 counter read failed", callback);
            // A failed read returns before the outputs are written, so the caller's variables keep
            // their old contents.
            return -1;
        }
        // The cast narrows the count for the log only; the caller gets all 64 bits.
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "counter %d count value is: %d", job->second.index,
                     static_cast<int>(value));
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "counter %d overflow value is: %d ", job->second.index,
                     overflowed);
    }
    // Either output pointer may be null when the caller does not want that value.
    if (count != nullptr) {
        *count = value;
    }
    if (overflow != nullptr) {
        *overflow = overflowed;
    }
    return 0;
}

int32_t TargetTallyset2_t::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    int32_t jobId = -1;
    try {
        jobId = StartCounter(root, callback);
    } catch (const std::exception& failure) {
        // The readers throw for a malformed job; the job manager does not
        // catch, so the error ends here, reported like any other.
        ProcessError(0, failure.what(), callback);
    }
    // Both kinds of failure, a reported one and a caught exception, leave the id at -1, so this
    // one place gives back the connection _JobInit took. On success it stays with the job until
    // _JobRemove.
    if (jobId < 0) {
        DisconnectDriver();
    }
    return jobId;
}

int32_t TargetTallyset2_t::StartCounter(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = TALLYSET2_FUNCTION("_JobProfileEvent");
    PLATFORM_LOG_ENTRY(kFunction);
    // All properties are read before a counter is claimed, so an exception from a reader leaves
    // nothing to release.
    const int32_t event = PropertyGetEvent(root) & kEventMask;
    // Flattens bank and event into one number: bank 2 with event 5 gives 2 * 24 + 5 = 53.
    const int32_t eventNumber = getSRAMBank(root) * kEventsPerBank + event;
    const int detection = getEventDetectionType(root);
    const bool chained = getCounterChainStatus(root) != 0;

    int32_t counter = -1;
    // The driver chooses the counter and returns its index. The chained flag given here must also
    // go to the later configure, read and release calls, which is why it is stored with the index.
    int result = tallyset2_ct_claim(Driver(), &counter, chained);
    if (result != kIpOk) {
        ProcessError(result, "TALLYSET2 counter claim failed", callback);
        return -1;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "counter %d is claimed", counter);
    result = tallyset2_ct_config(Driver(), static_cast<uint32_t>(eventNumber), static_cast<uint32_t>(detection),
                                 chained, counter);
    if (result != kIpOk) {
        // The driver has released the counter already.
        ProcessError(result, "TALLYSET2 counter configuration failed", callback);
        // No release is made here, as the counter is no longer this job's; the caller still gives
        // back the connection.
        return -1;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction,
                 "counter %d config is: event_no=%d, evt_detect_type=%d, is_chained=%d", counter, eventNumber,
                 detection, chained ? 1 : 0);
    // The id is assigned and recorded only once the counter is programmed, so reading and removing
    // never find a half-prepared job. A failed start uses up no id.
    const auto jobId = static_cast<int32_t>(nextJobId_++);
    counters_[jobId] = {counter, chained};
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
    return jobId;
}

int32_t TargetTallyset2_t::_GetDefaultPcSize()
{
    return kDefaultPcSize;
}

}  // namespace Corvane3
}  // namespace EvxTrace
