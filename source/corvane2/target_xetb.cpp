/*
 * Controls a trace buffer through the XETB driver calls and hands its contents out as samples.
 * Starting, stopping and reading all begin with RefreshStatus, which copies the hardware status
 * into state_, and they decide from that copy. StartCapture programs the stored settings and
 * discards the cache; ReadData fills the cache from the stopped buffer when it is empty and serves
 * later calls from it. Reading therefore needs a stopped buffer first, while the depth found at
 * connection sets how many words are requested.
 */
#include "target_xetb.h"

#include <cstring>

#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr SocCommon::CellKind_t kXetbKind = {"for XETB access", "Internal Error: Null device pointer ", true, true};

// {class name, class word, unit flag key}
constexpr SocCommon::TraceBufferConfigRow_t kXetbSettingsRow = {"EvxTrace::Corvane2::TargetXetb_t", "TargetXetb_t",
                                                                "TIMODE"};

constexpr const char* kNullBuffer = "Invalid null buffer pointer passed in.";
constexpr const char* kReadWhileEnabled = "Cannot read data while ETB is enabled";
constexpr const char* kNotDisabled = "Failed to disable ETB";

// The value kinds of the trace attributes.
constexpr int32_t kTextAttribute = 0;
constexpr int32_t kNumberAttribute = 2;
// "ETB Samples" counts the words held in eights, rounded up.
constexpr uint64_t kWordsPerEtbSample = 8;

// Translates the settings into the driver's form. The trigger flags are tested in a fixed order,
// so if several are set, about wins over after, and after over before.
XetbConfig_t ConfigOf(const SocCommon::TraceBufferSettings_t& settings)
{
    const int mode = settings.trigger_about   ? kXetbTriggerAbout
                     : settings.trigger_after  ? kXetbTriggerAfter
                     : settings.trigger_before ? kXetbTriggerBefore
                                               : kXetbTriggerNone;
    // The second field is inverted: a circular buffer is passed as 0, one that is not circular as
    // 1.
    return {mode, settings.circular ? 0 : 1, static_cast<uint8_t>(settings.stop_on_flush ? 1 : 0),
            static_cast<uint8_t>(settings.unit_flag ? 1 : 0)};
}

}  // namespace

TargetXetb_t::TargetXetb_t(Corvane2Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kXetbKind), TraceBufferConfig_t(kXetbSettingsRow, name), CellModule_t(name, "ETB")
{
}

std::string TargetXetb_t::Function(const char* operation) const
{
    return SocCommon::ClassFunction(kXetbSettingsRow.className, operation);
}

bool TargetXetb_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetXetb_t::DisconnectTrace()
{
    DisconnectCell();
}

// Reads the depth before anything else, since FillCache sizes its request by it. Either failing
// driver code is returned to the caller.
int TargetXetb_t::OnDriverOpened()
{
    const int result = XETB_get_size(Driver(), &depth_);
    return result != kIpOk ? result : RefreshStatus();
}

// Fills state_ only after the driver call succeeded, so a failure leaves the previous state in
// place; callers must check the code before they trust state_.
int TargetXetb_t::RefreshStatus()
{
    XetbStatus_t status{};
    uint32_t words = 0;
    const int result = XETB_status(Driver(), &status, &words);
    if (result != kIpOk) {
        return result;
    }
    state_.capturing = status.flags[kXetbCaptureEnabled] != 0;
    state_.flush_in_progress = status.flags[kXetbFlushInProgress] != 0;
    state_.triggered = status.flags[kXetbTriggered] != 0;
    state_.full = status.flags[kXetbRamFull] != 0;
    state_.formatter_stopped = status.flags[kXetbFormatterStopped] != 0;
    state_.acquisition_complete = status.flags[kXetbAcquisitionComplete] != 0;
    state_.words_available = words;
    return kIpOk;
}

int TargetXetb_t::ApplySettings()
{
    const XetbConfig_t config = ConfigOf(stored_);
    const int result = XETB_configure(Driver(), &config);
    if (result == kIpOk) {
        // Recorded only on success, so applied_ describes what the hardware was given, while
        // stored_ may already hold newer settings for the next capture.
        applied_ = stored_;
    }
    return result;
}

// The order is rewind, configure, enable: the buffer must have its mode before it starts to
// record. Each step runs only if the one before it succeeded, and the first failing code becomes
// the error.
bool TargetXetb_t::StartCapture(bool restart, std::string& error)
{
    const std::string function = Function("StartCapture");
    PLATFORM_LOG_ENTRY(function.c_str());
    int result = RefreshStatus();
    // A running capture counts as success, but neither new settings nor restart take effect on it,
    // and the cache is kept.
    if (result == kIpOk && state_.capturing) {
        return SocCommon::LogOperationResult(function.c_str(), true, error);
    }
    if (result == kIpOk) {
        // What was read after the last capture is of a buffer this one
        // overwrites, whether or not the buffer stopped by itself.
        cache_.Clear();
        if (restart) {
            result = XETB_restart(Driver());
        }
    }
    if (result == kIpOk) {
        result = ApplySettings();
    }
    if (result == kIpOk) {
        // state_ is not refreshed afterwards and still says not capturing; the other methods read
        // the status anew before they use it.
        result = XETB_enable(Driver());
    }
    return SocCommon::LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

// A buffer that is not capturing, for instance because it stopped by itself, is a success and
// keeps its cached words.
bool TargetXetb_t::StopCapture(std::string& error)
{
    const std::string function = Function("StopCapture");
    PLATFORM_LOG_ENTRY(function.c_str());
    int result = RefreshStatus();
    if (result == kIpOk && state_.capturing) {
        // Dropped before the disable, so even if that fails no words from an earlier read are
        // served for this capture.
        cache_.Clear();
        result = XETB_disable(Driver());
        if (result == kIpOk) {
            result = RefreshStatus();
        }
        // The driver's success code is not enough: the status read after the disable must also
        // show that capture has ended.
        if (result == kIpOk && state_.capturing) {
            error = kNotDisabled;
            return SocCommon::LogOperationResult(function.c_str(), false, error);
        }
    }
    return SocCommon::LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

bool TargetXetb_t::ResetCapture(bool full, std::string& error)
{
    const std::string function = Function("ResetCapture");
    PLATFORM_LOG_ENTRY(function.c_str());
    const int result = full ? XETB_reset(Driver()) : XETB_restart(Driver());
    return SocCommon::LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

// Reads the hardware status on each call; on failure the caller's state is left untouched.
bool TargetXetb_t::GetCaptureState(XetbCaptureState_t& state, std::string& error)
{
    const std::string function = Function("GetCaptureState");
    PLATFORM_LOG_ENTRY(function.c_str());
    const int result = RefreshStatus();
    if (result == kIpOk) {
        state = state_;
    }
    return SocCommon::LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

// Called by ReadData when the cache is empty.
bool TargetXetb_t::FillCache(std::string& error)
{
    const int status = RefreshStatus();
    if (status != kIpOk) {
        return DriverFailure(status, error);
    }
    if (state_.capturing) {
        error = kReadWhileEnabled;
        return false;
    }
    // An empty buffer is no error: the cache stays empty, and the next ReadData checks the status
    // again.
    if (state_.words_available == 0) {
        return true;
    }
    uint32_t* words = cache_.Reserve(depth_);
    if (words == nullptr) {
        error = SocCommon::kTraceBufferNoMemory;
        return false;
    }
    uint32_t read = 0;
    // Asks for the full depth and lets the driver report how many words it delivered; only that
    // number is kept, so the unused rest of the reservation is never taken for trace.
    const int result = XETB_read(Driver(), depth_, words, &read);
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    cache_.Keep(read);
    return true;
}

bool TargetXetb_t::ReadData(uint64_t first, uint64_t count, uint64_t* samples, uint64_t& samplesRead,
                            std::string& error)
{
    const std::string function = Function("ReadData");
    PLATFORM_LOG_ENTRY(function.c_str());
    // Set before the first check, so a null buffer or a failed fill reports 0 samples.
    samplesRead = 0;
    if (samples == nullptr) {
        error = kNullBuffer;
        return SocCommon::LogOperationResult(function.c_str(), false, error);
    }
    // A filled cache is used without asking the hardware, so reading a capture in several pieces
    // costs one buffer read. If the fill fails, Samples is not called and the fill's error text
    // stands.
    const bool read = (!cache_.Empty() || FillCache(error)) && cache_.Samples(first, count, samples, &samplesRead, error);
    return SocCommon::LogOperationResult(function.c_str(), read, error);
}

// An unknown name is the only failure. Where the status can't be read, the answer is "0" rather
// than an error.
bool TargetXetb_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                     std::string& error)
{
    const std::string function = Function("GetTraceAttribute");
    if (name == "Buffer Wrapped") {
        // Whether capturing or stopped: a wrapped circular buffer.
        valueType = kTextAttribute;
        // Uses applied_ and not stored_, because settings changed since the last capture say
        // nothing about how this one was recorded.
        value = RefreshStatus() == kIpOk && state_.full && applied_.circular ? "1" : "0";
    } else if (name == "ETB Size") {
        valueType = kTextAttribute;
        // The depth in buffer words as read at connection; 0 until a connection has read it.
        value = std::to_string(depth_);
    } else if (name == "ETB Samples") {
        valueType = kNumberAttribute;
        // Adding 7 before the division rounds up: 16 words give 23 / 8 = 2, 17 words give 24 / 8 =
        // 3, and 0 words give 0.
        value = RefreshStatus() == kIpOk
                    ? std::to_string((state_.words_available + kWordsPerEtbSample - 1) / kWordsPerEtbSample)
                    : "0";
    } else if (name == "ZEL Source" || name == "ZEL_Protocol") {
        valueType = kTextAttribute;
        value = "0";
    } else {
        error = "Unknown attribute: " + name;
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Error: %s", error.c_str());
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Target Xetb: Attribute %s = %s", name.c_str(),
                 value.c_str());
    return true;
}

bool TargetXetb_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetTraceAttribute").c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

void TargetXetb_t::_GetCpuInfo(CpuInfo_t& info)
{
    info = {};
    if (!SocCommon::DescribeAdapterProcessor(*this, cpuName_, info)) {
        info.cpuId = kXetbDefaultCpuId;
        info.family = kXetbDefaultFamily;
        info.subfamily = kXetbDefaultSubfamily;
        // Copies at most 1023 characters; the line below ends the text, as strncpy adds no
        // terminator to a name it had to cut.
        std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
        cpuName_[sizeof cpuName_ - 1] = '\0';
    }
    info.name = cpuName_;
}

}  // namespace Corvane2
}  // namespace EvxTrace
