/*
 * Runs trace capture into a buffer in the target through the TBR driver and hands the captured
 * words to readers. StartCapture programs the stored settings if they changed and enables the
 * router, StopCapture flushes and disables it, and ReadData then copies the buffer into cache_
 * once and answers later reads from there. RefreshStatus brings state_ up to date from the
 * hardware before decisions that depend on it. The capture, read and attribute query methods take
 * mutex_, while the helpers they call rely on the caller holding it.
 */
#include "soc_target_tbr.h"

#include <cstring>

#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr CellKind_t kTbrKind = {"for TBR access", "Internal Error: Null device pointer ", true, true};

constexpr uint32_t kFirstAtid = 16;

constexpr const char* kNullBuffer = "Invalid null buffer pointer passed in.";
constexpr const char* kReadWhileEnabled = "Cannot read data while ETB is enabled";
constexpr const char* kNotDisabled = "Failed to disable ETB";
constexpr const char* kNoAtid = "No availalble ATIDs for the TBR";

// The value kinds of the trace attributes.
constexpr int32_t kFlagAttribute = 0;
constexpr int32_t kNumberAttribute = 2;
constexpr int kBytesPerWord = 4;

}  // namespace

TargetTbr_t::TargetTbr_t(SocDevice_t* device, const std::string& name, const TbrRow_t& row)
    : TargetCell_t(device, name, kTbrKind),
      TraceBufferConfig_t(row.config, name),
      CellModule_t(name, "TBR"),
      XTrigger_t(device->GetComponentId(name)),
      row_(row),
      atids_(kFirstAtid)
{
}

std::string TargetTbr_t::Function(const char* operation) const
{
    return ClassFunction(row_.config.className, operation);
}

// Translates the stored settings into the driver's form, starting from the driver defaults so that
// fields not set here keep them.
TbrConfig_t TargetTbr_t::ConfigOf(const TraceBufferSettings_t& settings) const
{
    TbrConfig_t config = kTbrDefaultConfig;
    config.mode = 0;
    config.trigger_action = 2;
    config.flush_action = settings.stop_on_flush ? 1 : 0;
    // The flags are tested in a fixed order, about before after before before. With both
    // trigger_about and trigger_after set the position is 2, and with none set it is 0.
    config.trigger_position = settings.trigger_about ? 2 : settings.trigger_after ? 3 : settings.trigger_before ? 1 : 0;
    config.trigger_input = 0;
    // Flush input needs both a row that allows it and a connected cross trigger, which
    // SetCrossTriggerConnected records in unit_flag.
    config.flush_input = row_.flushInputFollowsCrossTrigger && settings.unit_flag ? 1 : 0;
    config.formatter_enable = 1;
    config.id_period = 16;
    config.sequence_high = 111;
    config.sequence_low = 16;
    config.formatter_continuous = 1;
    // A circular buffer overwrites its oldest words and must run on; otherwise capture stops once
    // the buffer is full.
    config.stop_on_full = settings.circular ? 0 : 1;
    config.ctrl_request = 0;
    config.output_level_high = 0;
    config.output_level_low = 63;
    return config;
}

bool TargetTbr_t::ConnectTrace(std::string& error)
{
    // The mutex is not recursive, so code reached from here while it is held, such as
    // OnDriverOpened, must not lock it again.
    const std::lock_guard<std::mutex> lock(mutex_);
    return ConnectCell(error);
}

void TargetTbr_t::DisconnectTrace()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    DisconnectCell();
}

int TargetTbr_t::OnDriverOpened()
{
    uint32_t words = 0;
    // A failed size read does not fail the open: bufferWords_ keeps its earlier value and the
    // result comes from the status read.
    if (TBR_get_buffer_size(Driver(), &words) == kIpOk) {
        bufferWords_ = words;
    }
    return RefreshStatus();
}

// Rebuilds state_ from the driver's status flags. On failure it returns before the first
// assignment, so state_ keeps the last good reading. The caller holds mutex_.
int TargetTbr_t::RefreshStatus()
{
    TbrStatus_t status{};
    uint32_t words = 0;
    const int result = TBR_get_status(Driver(), &status, &words);
    if (result != kIpOk) {
        return result;
    }
    state_.enabled = status.flags[kTbrCaptureEnabled] != 0;
    state_.flush_in_progress = status.flags[kTbrFlushInProgress] != 0;
    state_.triggered = status.flags[kTbrTriggered] != 0;
    state_.wrapped = status.flags[kTbrWrapped] != 0;
    state_.formatter_stopped = status.flags[kTbrFormatterStopped] != 0;
    state_.acquisition_complete = status.flags[kTbrAcquisitionComplete] != 0;
    // The settings in force during the capture decide this, hence applied_ and not stored_. A
    // wrapped circular buffer counts as wrapped but not full; a wrapped buffer that is not
    // circular counts as both.
    state_.full = state_.wrapped && !applied_.circular;
    state_.words_available = words;
    enabled_ = state_.enabled;
    return kIpOk;
}

int TargetTbr_t::ConfigureIfChanged()
{
    // Two starts in a row with the same settings program the router once. Clearing configured_
    // forces programming even when the settings match.
    if (configured_ && applied_ == stored_) {
        return kIpOk;
    }
    const TbrConfig_t config = ConfigOf(stored_);
    const int result = TBR_configure(Driver(), &config);
    if (result == kIpOk) {
        // Recorded only after success, so a failed attempt is repeated by the next start.
        applied_ = stored_;
        configured_ = true;
    }
    return result;
}

bool TargetTbr_t::StartCapture(bool reset, std::string& error)
{
    const std::string function = Function("StartCapture");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    int result = RefreshStatus();
    if (result == kIpOk && state_.enabled) {
        // A capture that is already running is left alone and counts as success, even when the
        // caller asked for a reset.
        return LogOperationResult(function.c_str(), true, error);
    }
    // The copy read after the last stop is of a buffer this capture
    // overwrites, whether or not the router stopped by itself.
    cache_.Clear();
    if (result == kIpOk && reset) {
        result = TBR_reset(Driver());
        // A reset invalidates the programmed setup, so ConfigureIfChanged below must write it
        // again even if the settings are the same.
        configured_ = false;
    }
    if (result == kIpOk) {
        result = ConfigureIfChanged();
    }
    if (result == kIpOk) {
        result = TBR_enable(Driver());
    }
    if (result != kIpOk) {
        return LogOperationResult(function.c_str(), DriverFailure(result, error), error);
    }
    // The enable waited for the router; the settings lock from now on.
    state_.enabled = true;
    enabled_ = true;
    return LogOperationResult(function.c_str(), true, error);
}

bool TargetTbr_t::StopCapture(std::string& error)
{
    const std::string function = Function("StopCapture");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    int result = RefreshStatus();
    if (result == kIpOk && !state_.enabled) {
        // Nothing to stop, and the cached copy is kept for further reads.
        return LogOperationResult(function.c_str(), true, error);
    }
    if (result == kIpOk) {
        cache_.Clear();
        // The flush must come before the disable so that trace still on its way reaches the buffer
        // while the router is capturing.
        result = TBR_flush(Driver(), 0);
    }
    if (result == kIpOk) {
        result = TBR_disable(Driver());
    }
    if (result == kIpOk) {
        // Success is judged by the hardware's own flag after the disable, not just by the driver's
        // return code.
        result = RefreshStatus();
    }
    if (result != kIpOk) {
        return LogOperationResult(function.c_str(), DriverFailure(result, error), error);
    }
    if (state_.enabled) {
        error = kNotDisabled;
    }
    return LogOperationResult(function.c_str(), !state_.enabled, error);
}

bool TargetTbr_t::FlushCapture(std::string& error)
{
    const std::string function = Function("FlushCapture");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    const int result = TBR_flush(Driver(), 0);
    return LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

bool TargetTbr_t::ResetCapture(bool full, std::string& error)
{
    const std::string function = Function("ResetCapture");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    const int result = full ? TBR_reset(Driver()) : TBR_set_write_pointer(Driver(), 0);
    return LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

bool TargetTbr_t::GetCaptureState(TbrCaptureState_t* state, std::string& error)
{
    const std::string function = Function("GetCaptureState");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    if (state == nullptr) {
        error = kNullBuffer;
        return LogOperationResult(function.c_str(), false, error);
    }
    const int result = RefreshStatus();
    if (result != kIpOk) {
        return LogOperationResult(function.c_str(), DriverFailure(result, error), error);
    }
    *state = state_;
    return LogOperationResult(function.c_str(), true, error);
}

// Copies the captured words into cache_ for ReadData. It refuses while capture runs, since the
// contents would change during the read. The caller holds mutex_.
bool TargetTbr_t::FillCache(std::string& error)
{
    const int status = RefreshStatus();
    if (status != kIpOk) {
        return DriverFailure(status, error);
    }
    if (state_.enabled) {
        error = kReadWhileEnabled;
        return false;
    }
    if (state_.words_available == 0) {
        // An empty buffer is no error; cache_ stays empty, so the next ReadData asks the hardware
        // again.
        return true;
    }
    // Space is reserved for the whole buffer, and Keep then records how many words the driver
    // really delivered.
    uint32_t* words = cache_.Reserve(bufferWords_);
    if (words == nullptr) {
        error = kTraceBufferNoMemory;
        return false;
    }
    uint32_t read = 0;
    const int result = TBR_read_buffer(Driver(), bufferWords_, words, &read);
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    cache_.Keep(read);
    return true;
}

bool TargetTbr_t::ReadData(uint64_t start, uint64_t count, uint64_t* samples, uint64_t* samplesRead,
                           std::string& error)
{
    const std::string function = Function("ReadData");
    const std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Read data : start sample %llu, count %llu",
                 static_cast<unsigned long long>(start), static_cast<unsigned long long>(count));
    if (samples == nullptr || samplesRead == nullptr) {
        error = kNullBuffer;
        return LogOperationResult(function.c_str(), false, error);
    }
    *samplesRead = 0;
    // The hardware is read only when the cache is empty. A first ReadData fills it, and a second
    // one for another range is served from memory until a start or stop clears it.
    const bool read = (!cache_.Empty() || FillCache(error)) && cache_.Samples(start, count, samples, samplesRead, error);
    return LogOperationResult(function.c_str(), read, error);
}

// True only for a circular capture that has gone round. With a cached copy, a full-size copy
// stands for a wrap: if bufferWords_ is 1024, a circular capture with 1024 cached words is
// reported as wrapped, one with 1023 is not. Without a copy the live flags decide.
bool TargetTbr_t::BufferWrapped()
{
    if (!cache_.Empty()) {
        return cache_.Words() == bufferWords_ && applied_.circular;
    }
    return RefreshStatus() == kIpOk && state_.wrapped && !state_.full;
}

bool TargetTbr_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                    std::string& error)
{
    const std::string function = Function("GetTraceAttribute");
    const std::lock_guard<std::mutex> lock(mutex_);
    // Prefers the cached count and otherwise asks the router; a failed status read counts as 0
    // words rather than an error.
    const auto wordsHeld = [this]() -> uint64_t {
        if (!cache_.Empty()) {
            return cache_.Words();
        }
        return RefreshStatus() == kIpOk ? state_.words_available : 0;
    };
    if (name == "Buffer Wrapped" || name == "ETMIsBufferWrapped" || name == "STM_Buffer_Wrapped") {
        valueType = kFlagAttribute;
        value = BufferWrapped() ? "1" : "0";
    } else if (name == "ETB Size") {
        valueType = kNumberAttribute;
        value = std::to_string(bufferWords_);
    } else if (name == "ETB Samples") {
        valueType = kNumberAttribute;
        value = std::to_string(wordsHeld());
    } else if (name == "BufferSampleSize") {
        valueType = kNumberAttribute;
        // Words become bytes here: 100 words held give 400.
        value = std::to_string(wordsHeld() * kBytesPerWord);
    } else if (name == "ZEL Source" || name == "ZEL_Protocol") {
        valueType = kFlagAttribute;
        value = "1";
    } else {
        error = "Unknown attribute: " + name;
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Error: %s", error.c_str());
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Target Tbr: Attribute %s = %s", name.c_str(),
                 value.c_str());
    return true;
}

// Accepts any name and logs it; the value is ignored and no state changes.
bool TargetTbr_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetTraceAttribute").c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

bool TargetTbr_t::AllocateAtid(uint32_t* atid, std::string& error)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    uint32_t taken = 0;
    // The pointer is tested first so that a null call takes no id out of the pool.
    if (atid == nullptr || !atids_.Allocate(taken)) {
        error = atid == nullptr ? kNullBuffer : kNoAtid;
        return false;
    }
    *atid = taken;
    return true;
}

void TargetTbr_t::ReleaseAtid(uint32_t atid)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    atids_.Release(atid);
}

void TargetTbr_t::SetCrossTriggerConnected(bool connected)
{
    // The flag reaches the router only through ConfigOf, when a later StartCapture configures it.
    stored_.unit_flag = connected;
}

void TargetTbr_t::_GetCpuInfo(CpuInfo_t& info)
{
    info.name = cpuName_;
    info.extra = 0;
    // A processor described by the adapter takes precedence, and the row's default id is used only
    // when there is none.
    if (DescribeAdapterProcessor(*this, cpuName_, info)) {
        return;
    }
    // A router without an adapter of its own tells the row's id.
    info.cpuId = row_.defaultProcessorId;
    SplitProcessorIdWord(info, row_.defaultProcessorId);
    info.kind = 0;
    std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
    // strncpy adds no terminator when the name fills the space, so the last byte is set by hand.
    cpuName_[sizeof cpuName_ - 1] = '\0';
}

}  // namespace SocCommon
}  // namespace EvxTrace
