#include "arm_core_target.h"

#include <exception>

#include "EvxPropertyKit.h"
#include "core_target_access.h"
#include "id_layouts.h"
#include "job_error_base.h"
#include "platform_log.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr int32_t kArmErrorBase = ScaleByThousand(22);
constexpr int32_t kNoDriverCode = -1;
constexpr int32_t kMissingBundleCode = 7;

}  // namespace

ArmCoreTarget_t::ArmCoreTarget_t(SocDevice_t* device, const std::string& name, const ArmCoreKind_t& kind)
    : TargetBase_t(device, name),
      JobBase_t(name.c_str()),
      XTrigger_t(device->GetComponentId(name)),
      kind_(kind),
      receiverKinds_(kind.receivers.names, kind.receivers.names + kind.receivers.count)
{
    errorCodeBase_ = kArmErrorBase;
}

ArmCoreTarget_t::~ArmCoreTarget_t()
{
    if (driverConnected_) {
        ArmDebug().close(armHandle_);
        driverConnected_ = false;
    }
}

int32_t ArmCoreTarget_t::LoadEvxDatabase()
{
    PLATFORM_LOG_ENTRY(kind_.FunctionName("LoadEvxDatabase").c_str());
    return CreatePropertyDBByName(kind_.propertyDatabase, 0);
}

bool ArmCoreTarget_t::ConnectDriver(JobErrorCallback* callback)
{
    if (driverConnected_) {
        return true;
    }
    if (GetDevice() == nullptr) {
        return false;
    }
    const std::vector<ArmAccessBundleRequest_t> requests = AccessBundles();
    bundles_.resize(requests.size());
    bool complete = true;
    for (size_t index = 0; index < requests.size(); ++index) {
        if (bundles_[index] == nullptr) {
            // The callers report the failed opening in their own words.
            std::string unreported;
            bundles_[index] =
                CreateTargetAccess(GetDevice(), requests[index].componentId, requests[index].page, unreported);
        }
        if (requests[index].required && bundles_[index] == nullptr) {
            complete = false;
        }
    }
    if (!complete) {
        if (kind_.reportsMissingBundles) {
            ProcessError(kMissingBundleCode, "ConnectDriver", callback);
        }
        return false;
    }
    const arm_debug_init_t record = InitRecord(bundles_);
    const int result = ArmDebug().open(&armHandle_, &record);
    if (result != 0) {
        ProcessError(result, "ConnectDriver::ARM_DEBUG_open", callback);
        return false;
    }
    driverConnected_ = true;
    return true;
}

bool ArmCoreTarget_t::_JobInit(JobErrorCallback* callback)
{
    return driverConnected_ || ConnectDriver(callback);
}

bool ArmCoreTarget_t::EnsureOpenFor(const char* operation, std::string& error)
{
    if (driverConnected_ || ConnectDriver(nullptr)) {
        return true;
    }
    error = std::string(operation) + "::ARM_DEBUG_open - error initializing ARM_DEBUG driver";
    return false;
}

bool ArmCoreTarget_t::ConnectTrace(std::string& error)
{
    return EnsureOpenFor("ConnectTrace", error);
}

void ArmCoreTarget_t::AddJobResource(int32_t job, arm_debug_resource_t id, ArmReleaseCall_t release)
{
    jobResources_[job].push_back(id);
    releaseOperations_[id] = release;
}

void ArmCoreTarget_t::AddJobCounter(int32_t job, arm_debug_resource_t counterId)
{
    ArmJobCounter_t counter;
    counter.counterId = counterId;
    jobCounters_[job] = counter;
    AddJobResource(job, counterId, kind_.counterRelease);
}

void ArmCoreTarget_t::AddJobBreakpoint(int32_t job, arm_debug_resource_t id)
{
    AddJobResource(job, id, kind_.breakpointRelease);
}

void ArmCoreTarget_t::AddJobWatchpoint(int32_t job, arm_debug_resource_t id)
{
    AddJobResource(job, id, kind_.watchpointRelease);
}

void ArmCoreTarget_t::AddJobEtmResource(int32_t job, arm_debug_resource_t id)
{
    AddJobResource(job, id, &ArmDebugCalls_t::etm_release_rsc);
}

int32_t ArmCoreTarget_t::FinishResourceJob(int result, arm_debug_resource_t id, JobRecord_t record,
                                           const char* failure, const char* function, JobErrorCallback* callback)
{
    if (result != 0) {
        ProcessError(result, failure, callback);
        return -1;
    }
    const int32_t jobId = TakeJobNumber();
    (this->*record)(jobId, id);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "my_jobid = %d", jobId);
    return jobId;
}

int32_t ArmCoreTarget_t::_JobRemove(int32_t jobId, JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(kind_.FunctionName("_JobRemove").c_str());
    auto held = jobResources_.find(jobId);
    if (held == jobResources_.end()) {
        ProcessError(kNoDriverCode, NoJobResourcesText(), callback);
        return 0;
    }
    std::vector<arm_debug_resource_t>& ids = held->second;
    while (!ids.empty()) {
        const arm_debug_resource_t id = ids.front();
        const int result = CallRelease(releaseOperations_.at(id), armHandle_, id);
        if (result != 0) {
            ProcessError(result, "Remove job failed", callback);
            return -1;
        }
        ids.erase(ids.begin());
    }
    jobResources_.erase(held);
    jobCounters_.erase(jobId);
    ForgetJob(jobId);
    return 0;
}

int32_t ArmCoreTarget_t::ReadJobCounter(int32_t jobId, uint64_t* count, uint8_t* overflow, JobErrorCallback* callback,
                                        const CounterRead_t& read)
{
    auto counter = jobCounters_.find(jobId);
    if (counter == jobCounters_.end()) {
        ProcessError(kNoDriverCode, "Internal Error: Unable to identify assigned counter", callback);
        return -1;
    }
    uint32_t value = 0;
    bool overflowed = false;
    const int result = read(counter->second.counterId, value, overflowed);
    if (result != 0) {
        ProcessError(result, "Read counter failed", callback);
        return -1;
    }
    counter->second.count = value;
    counter->second.overflow = overflowed;
    if (count != nullptr) {
        *count = value;
    }
    if (overflow != nullptr) {
        *overflow = overflowed ? 1 : 0;
    }
    return 0;
}

int32_t ArmCoreTarget_t::ReadPmuJobCounter(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                           JobErrorCallback* callback)
{
    return ReadJobCounter(jobId, count, overflow, callback,
                          [this](arm_debug_resource_t counterId, uint32_t& value, bool& overflowed) {
                              arm_debug_pmu_counter_status_t status{};
                              const int result = ArmDebug().pmu_read_counter(armHandle_, counterId, &status);
                              value = status.value_32;
                              overflowed = status.overflow != 0;
                              return result;
                          });
}

const char* ArmCoreTarget_t::NoJobResourcesText() const
{
    return "Unable to locate resources associated with specified job";
}

bool ArmCoreTarget_t::_HasPreciseBP(IProperty* root, JobErrorCallback* callback)
{
    (void)root;
    (void)callback;
    return true;
}

void ArmCoreTarget_t::_GetCpuInfo(CpuInfo_t& info)
{
    DescribeCellProcessor(*this, QX_KEL::ProcessorId::kFamily.Get(kind_.processorId),
                          QX_KEL::ProcessorId::kSubfamily.Get(kind_.processorId), cpuName_, info);
}

bool ArmCoreTarget_t::GetDecoderInfo(int32_t& decoderType, std::string& decoderName)
{
    decoderType = kind_.decoderType;
    decoderName = kind_.decoderName;
    return true;
}

void ArmCoreTarget_t::RefreshTraceProperties(TargetOperations::IProperty* tree)
{
    (void)tree;
    PLATFORM_LOG_ENTRY(kind_.FunctionName("RefreshTraceProperties").c_str());
    if (kind_.settingsLog == ArmSettingsLog_t::kOnRefresh) {
        LogStoringSettings("RefreshTraceProperties");
    }
}

void ArmCoreTarget_t::LogStoringSettings(const char* operation) const
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kind_.FunctionName(operation).c_str(), "%s : storing global settings",
                 kind_.className);
}

void ArmCoreTarget_t::AddTraceProperties(TargetOperations::IProperty* root)
{
    (void)root;
    PLATFORM_LOG_ENTRY(kind_.FunctionName("AddTraceProperties").c_str());
}

void ArmCoreTarget_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    (void)settings;
    PLATFORM_LOG_ENTRY(kind_.FunctionName("SetTraceConfiguration").c_str());
    if (kind_.settingsLog == ArmSettingsLog_t::kOnSet) {
        LogStoringSettings("SetTraceConfiguration");
    }
}

void ArmCoreTarget_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    (void)settings;
    PLATFORM_LOG_ENTRY(kind_.FunctionName("GetTraceConfiguration").c_str());
    if (kind_.settingsLog == ArmSettingsLog_t::kOnGet) {
        LogStoringSettings("GetTraceConfiguration");
    }
}

void ArmCoreTarget_t::SetAtid(uint32_t atbId)
{
    PLATFORM_LOG_ENTRY(kind_.FunctionName("SetAtid").c_str());
    if (!driverConnected_ && !ConnectDriver(nullptr)) {
        return;
    }
    if (ArmDebug().etm_set_trace_id(armHandle_, atbId) == 0) {
        atid_ = atbId;
    }
}

bool ArmCoreTarget_t::EnableTrace(std::string& error)
{
    return EnsureOpenFor("EnableTrace", error) && DriverCallSucceeded(ArmDebug().etm_enable(armHandle_), error);
}

bool ArmCoreTarget_t::DisableTrace(std::string& error)
{
    return EnsureOpenFor("DisableTrace", error) && ArmDebug().etm_disable(armHandle_) == 0;
}

bool ArmCoreTarget_t::ReadEtmRegister(const char* registerName, uint64_t& value, std::string& error,
                                      bool& readFailed)
{
    readFailed = false;
    if (!EnsureOpenFor("ConnectTrace", error)) {
        return false;
    }
    value = 0;
    readFailed = ArmDebug().etm_read_mmr(armHandle_, registerName, &value) != 0;
    return !readFailed;
}

bool ArmCoreTarget_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    (void)value;
    (void)error;
    PLATFORM_LOG_ENTRY(kind_.FunctionName("SetTraceAttribute").c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kind_.FunctionName("SetTraceAttribute").c_str(), "Set the attribute %s.",
                 name.c_str());
    return true;
}

bool ArmCoreTarget_t::AcquireEtmResource(uint32_t kind, arm_debug_resource_t& id)
{
    // Only a granted id is kept: the job gives back every id it holds.
    arm_debug_resource_t granted = 0;
    if (ArmDebug().etm_acquire_rsc(armHandle_, kind, &granted) != 0) {
        return false;
    }
    id = granted;
    return true;
}

bool ArmCoreTarget_t::AcquireContextIdComparator(uint32_t contextId, arm_debug_resource_t& id,
                                                 arm_debug_etm_resource_ref_t& comparator)
{
    if (!AcquireEtmResource(e_ETM_RSC_CONTEXT_ID_COMPARATOR, id)) {
        return false;
    }
    comparator.resource = id;
    return ArmDebug().etm_set_contextidcompare(armHandle_, id, arm_debug_etm_contextid_t{contextId, 0}) == 0;
}

}  // namespace SocCommon
}  // namespace EvxTrace
