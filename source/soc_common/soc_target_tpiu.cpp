/*
 * Controls a CoreSight trace port through the TPIU driver: it holds the port size, trigger count
 * and stop choice, turns the formatter on and off and sends calibration patterns. Settings are
 * loaded or changed in settings_ first, and Configure passes the port size and trigger count to
 * the hardware when the formatter or a test pattern is enabled. Opening the driver reads the
 * capabilities, which the port size checks use, and the formatter state. ReadState keeps state_
 * current, and the enable and disable methods refresh it before they act.
 */
#include "soc_target_tpiu.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "id_layouts.h"
#include "platform_log.h"
#include "uConfig.h"
#include "uString.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr CellKind_t kTpiuKind = {"for TPIU access", "Internal Error: Null device pointer ", true, false};

constexpr uint32_t kFirstAtid = 48;
// The text the trace buffer router's pool gives; the routes pass it on.
constexpr const char* kNoAtid = "No availalble ATIDs for the TBR";

constexpr uint32_t kLargestPortSize = 32;

// Flush on trigger; stop on flush.
constexpr uint32_t kFlushOnTrigger = 2;
constexpr uint32_t kStopOnFlush = 1;
constexpr uint32_t kSyncFrames = 64;
constexpr uint32_t kTimedPatternMode = 0x20000;

// The trigger counter is 8 bits wide; the multipliers x2, x4, x16, x256 and
// x65536 (bits 0 to 4) multiply it by 2 to these powers.
constexpr uint64_t kCounterLimit = 256;
constexpr unsigned kMultiplierPowers[] = {1, 2, 4, 8, 16};
// The sum of all five powers, 1 + 2 + 4 + 8 + 16: the most halvings the multipliers can make up
// for.
constexpr unsigned kMostHalvings = 31;

// A count as the hardware takes it: the 8-bit counter, and a mask with one bit for each multiplier
// in use.
struct Trigger {
    uint32_t counter;
    uint32_t multiplier;
};

// The counter and multipliers closest to the count from below. A count of
// 2^39 or more, past what the five multipliers reach, takes the largest
// setting and is logged under the function's name.
Trigger TriggerFor(uint64_t count, const std::string& function)
{
    const uint64_t wanted = count;
    unsigned halvings = 0;
    // Halves the count until it fits 8 bits, dropping remainders. A count of 1000 becomes 250
    // after 2 halvings, and so does 1001, which is why the result can lie below the request but
    // not above it.
    while (count >= kCounterLimit) {
        count /= 2;
        ++halvings;
    }
    if (halvings > kMostHalvings) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(),
                     "Trigger count %llu is beyond the trigger counter; programming its largest setting",
                     static_cast<unsigned long long>(wanted));
        return {static_cast<uint32_t>(kCounterLimit - 1), 0x1F};
    }
    uint32_t multiplier = 0;
    // Takes the largest multiplier first, so each is used at most once. For 1000, the 2 halvings
    // select bit 1, giving multiplier 0x2 and 250 x 4 = 1000; 5 halvings would select bits 2 and
    // 0, giving 0x5.
    for (int bit = 4; bit >= 0; --bit) {
        if (halvings >= kMultiplierPowers[bit]) {
            multiplier |= 1u << bit;
            halvings -= kMultiplierPowers[bit];
        }
    }
    return {static_cast<uint32_t>(count), multiplier};
}

// The Current_port_size value of a size; 0 for a size outside 1 to 32.
uint32_t OneHotPortSize(uint32_t size)
{
    // The range test also guards the shift, which is undefined for 32 or more. Size 4 gives 0x8
    // and size 32 gives the top bit.
    return size >= 1 && size <= kLargestPortSize ? 1u << (size - 1) : 0;
}

// The pattern bit of a calibration pattern code; 0 for none.
uint32_t PatternFor(uint32_t patternCode)
{
    switch (patternCode) {
    case 0:
        return 0x4;  // alternating 0xAA/0x55
    case 4:
        return 0x8;  // alternating 0xFF/0x00
    case 5:
        return 0x2;  // walking 0s
    case 6:
        return 0x1;  // walking 1s
    default:
        return 0;
    }
}

// A whole unsigned decimal number.
bool ReadNumber(const std::string& text, uint64_t& value)
{
    // strtoull alone would accept leading spaces and signs and turn "-1" into a huge number, so
    // only digits get through. A number too large for 64 bits still passes, as the largest value
    // strtoull can return.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

// The value of the key in any section; false when there is none.
bool Lookup(const QX_KEL::uConfig& settings, const char* key, std::string& value)
{
    // GetVariable throws name_error for a missing key, which becomes false here; other exceptions
    // travel on to the caller.
    try {
        value = settings.GetVariable(key).value;
        return true;
    } catch (const QX_KEL::uConfig::name_error&) {
        return false;
    }
}

}  // namespace

TargetTpiu_t::TargetTpiu_t(SocDevice_t* device, const std::string& name, const TpiuRow_t& row)
    : TargetCell_t(device, name, kTpiuKind),
      CellModule_t(name, "TPIU"),
      XTrigger_t(device->GetComponentId(name)),
      row_(row),
      settings_{false, kLargestPortSize, 0},
      atids_(kFirstAtid)
{
}

bool TargetTpiu_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetTpiu_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetTpiu_t::OnDriverOpened()
{
    const int result = TPIU_get_capabilities(Driver(), &capabilities_);
    if (result != kIpOk) {
        return result;
    }
    maxPortSize_ = 0;
    // Searches downwards so that the first match is the largest size. A mask of 0x0B holds sizes
    // 1, 2 and 4 and gives 4; an empty mask leaves 0.
    for (uint32_t size = kLargestPortSize; size >= 1; --size) {
        if ((capabilities_.supportedPortSizes & OneHotPortSize(size)) != 0) {
            maxPortSize_ = size;
            break;
        }
    }
    return ReadState();
}

void TargetTpiu_t::_GetCpuInfo(CpuInfo_t& info)
{
    std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
    info = {};
    info.name = cpuName_;
    info.family = row_.family;
    // The id carries the row's family and nothing else.
    info.cpuId = QX_KEL::ProcessorId::kFamily.Put(row_.family);
}

// Replaces all three settings from the configuration. A missing or unreadable entry does not fail
// the load but takes its default: trigger count 0, stop on flush, and the largest known port size.
void TargetTpiu_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = Function("SetTraceConfiguration");
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Loading trace settings for %s", Name().c_str());
    std::string value;
    uint64_t number = 0;
    // ReadNumber runs only if the key was found, and number is used only if both succeeded.
    settings_.triggerCount = Lookup(settings, kTpiuTriggerCountKey, value) && ReadNumber(value, number) ? number : 0;

    // The digits are what GetTraceConfiguration stores.
    settings_.stopOnFlush = true;
    if (Lookup(settings, kTpiuStopOnFlushKey, value)) {
        if (value == "0" || value == "1") {
            settings_.stopOnFlush = value == "1";
        } else {
            try {
                // Other spellings are left to ToBool; if it throws, the default of true set above
                // stays.
                settings_.stopOnFlush = QX_KEL::uString::ToBool(value.c_str());
            } catch (const std::exception&) {
            }
        }
    }

    // The size limit is tested before the cast, which would otherwise cut 2^32 + 4 down to 4. The
    // support check connects to the hardware, so it comes last and is skipped for text that is no
    // usable number.
    if (Lookup(settings, kTpiuPortSizeKey, value) && ReadNumber(value, number) && number <= kLargestPortSize &&
        IsPortSizeSupported(static_cast<uint32_t>(number))) {
        settings_.outputPortSize = static_cast<uint32_t>(number);
    } else {
        // The supported sizes are known once a connection has read them.
        settings_.outputPortSize = static_cast<uint32_t>(maxPortSize_);
    }
}

void TargetTpiu_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = Function("GetTraceConfiguration");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : storing global settings", "TargetTpiu_t");
    // The first failing store ends the sequence, leaving keys already written in place. The caller
    // gets no exception; the log alone tells of it.
    try {
        settings.SetVariable(kTpiuTriggerCountKey, std::to_string(settings_.triggerCount).c_str());
        settings.SetVariable(kTpiuPortSizeKey, std::to_string(settings_.outputPortSize).c_str());
        settings.SetVariable(kTpiuStopOnFlushKey, settings_.stopOnFlush ? "1" : "0");
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : error storing trace settings for %s: %s", "TargetTpiu_t",
                     Name().c_str(), failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : error storing trace settings for %s", "TargetTpiu_t",
                     Name().c_str());
    }
}

bool TargetTpiu_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                     std::string& error)
{
    const std::string function = Function("GetTraceAttribute");
    PLATFORM_LOG_ENTRY(function.c_str());
    // The row's own attribute name and the fixed one get the same answer, the row's source value.
    if (name == row_.sourceAttribute || name == "ZEL_Protocol") {
        valueType = 0;
        value = row_.sourceValue;
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Target Tpiu: Attribute %s = %s", name.c_str(),
                     value.c_str());
        return true;
    }
    error = "Unknown attribute: " + name;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Error: %s", error.c_str());
    return false;
}

bool TargetTpiu_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    const std::string function = Function("SetTraceAttribute");
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

bool TargetTpiu_t::AllocateAtid(uint32_t& atid, std::string& error)
{
    if (!atids_.Allocate(atid)) {
        error = kNoAtid;
        return false;
    }
    return true;
}

void TargetTpiu_t::ReleaseAtid(uint32_t atid)
{
    atids_.Release(atid);
}

// Checks the size against the hardware and then only stores it; the port changes at the next
// Configure.
bool TargetTpiu_t::SetPortSize(uint32_t size, std::string& error)
{
    if (!IsPortSizeSupported(size)) {
        error = "Port size is not supported";
        return false;
    }
    settings_.outputPortSize = size;
    return true;
}

bool TargetTpiu_t::GetSupportedPortSizes(uint32_t& mask, std::string& error)
{
    mask = 0;
    // Connects just for this query, because the capabilities are read when the driver opens. A
    // successful connect is paired with the disconnect below, and on failure mask stays 0.
    if (!ConnectTrace(error)) {
        return false;
    }
    mask = capabilities_.supportedPortSizes;
    DisconnectTrace();
    return true;
}

bool TargetTpiu_t::IsPortSizeSupported(uint32_t size)
{
    std::string scratch;
    uint32_t mask = 0;
    // A failed connection also reads as unsupported, and its error text is dropped. Sizes such as
    // 0 or 33 have no bit and are refused too.
    return GetSupportedPortSizes(mask, scratch) && (mask & OneHotPortSize(size)) != 0;
}

bool TargetTpiu_t::SetTriggerCount(uint64_t count, std::string&)
{
    // Any count is accepted here; TriggerFor fits it to the counter when the formatter is next
    // configured.
    settings_.triggerCount = count;
    return true;
}

bool TargetTpiu_t::EnableFormatter(std::string& error)
{
    const std::string function = Function("EnableFormatter");
    PLATFORM_LOG_ENTRY(function.c_str());
    bool success = RefreshState(error);
    // A running formatter is left as it is, so changed settings reach it only after
    // DisableFormatter and a new enable.
    if (success && state_.running == 0) {
        const int result = Configure(0);
        success = result == kIpOk || DriverFailure(result, error);
    }
    return LogOperationResult(function.c_str(), success, error);
}

bool TargetTpiu_t::DisableFormatter(std::string& error)
{
    const std::string function = Function("DisableFormatter");
    PLATFORM_LOG_ENTRY(function.c_str());
    bool success = RefreshState(error);
    if (success && state_.running != 0) {
        const int result = TPIU_disable(Driver());
        // The state is read again after the disable, since the driver's success code alone does
        // not show that the formatter stopped.
        success = result == kIpOk ? RefreshState(error) : DriverFailure(result, error);
        if (success && state_.running != 0) {
            error = "Failed to disable TPIU";
            success = false;
        }
    }
    return LogOperationResult(function.c_str(), success, error);
}

bool TargetTpiu_t::Flush(std::string& error)
{
    const int result = TPIU_flush(Driver());
    return result == kIpOk || DriverFailure(result, error);
}

bool TargetTpiu_t::EnableTestPattern(uint32_t patternCode, uint32_t, std::string& error)
{
    const uint32_t pattern = PatternFor(patternCode);
    // Zero has to be caught here, because Configure takes a pattern of 0 as normal operation.
    if (pattern == 0) {
        error = "Pattern not supported for calibration";
        return false;
    }
    // The driver stops a running formatter itself.
    const int result = Configure(pattern);
    return result == kIpOk || DriverFailure(result, error);
}

// Leaves a test pattern by disabling the port; normal formatting returns with the next
// EnableFormatter, which configures pattern 0.
bool TargetTpiu_t::SetFunctionMode(std::string& error)
{
    const int result = TPIU_disable(Driver());
    return result == kIpOk || DriverFailure(result, error);
}

// Wraps ReadState for callers that report through bool and error text; OnDriverOpened needs the
// raw driver code and calls ReadState itself.
bool TargetTpiu_t::RefreshState(std::string& error)
{
    const int result = ReadState();
    return result == kIpOk || DriverFailure(result, error);
}

bool TargetTpiu_t::GetState(TpiuFormatterState_t& state, std::string& error)
{
    const std::string function = Function("GetState");
    PLATFORM_LOG_ENTRY(function.c_str());
    const bool success = RefreshState(error);
    if (success) {
        // Copied only after a good read, so the caller's structure is untouched on failure.
        state = state_;
    }
    return LogOperationResult(function.c_str(), success, error);
}

int TargetTpiu_t::ReadState()
{
    TpiuStatus_t status{};
    const int result = TPIU_get_status(Driver(), &status);
    if (result == kIpOk) {
        // The whole structure is replaced at once and only on success; two of its fields are fixed
        // at 0 instead of being read from the status.
        state_ = {status.running, status.flushInProgress, 0, status.stopped, 0};
    }
    return result;
}

// Builds the driver setup from the current settings, reading the trigger count afresh each time.
// Normal operation and calibration share it and differ only in testPattern.
TpiuConfig_t TargetTpiu_t::FormatterConfig(uint32_t testPattern) const
{
    const Trigger trigger = TriggerFor(settings_.triggerCount, Function("FormatterConfig"));
    TpiuConfig_t config{};
    config.flushMode = kFlushOnTrigger;
    config.stopMode = crossTriggerConnected_ ? kStopOnFlush : 0;
    config.triggerOnTrigIn = true;
    config.flushOnFlushIn = crossTriggerConnected_;
    config.continuous = true;
    config.extCtlOutPort = 0;
    config.triggerCounter = trigger.counter;
    config.triggerMultiplier = trigger.multiplier;
    config.syncCount = kSyncFrames;
    config.testPattern = testPattern;
    config.testPatternMode = kTimedPatternMode;
    return config;
}

int TargetTpiu_t::Configure(uint32_t testPattern)
{
    // The driver takes the size as a single bit, so 16 is sent as 0x8000. If it is rejected, the
    // formatter is not configured at all.
    const int result = TPIU_set_port_size(Driver(), OneHotPortSize(settings_.outputPortSize));
    if (result != kIpOk) {
        return result;
    }
    const TpiuConfig_t config = FormatterConfig(testPattern);
    return TPIU_configure(Driver(), &config);
}

}  // namespace SocCommon
}  // namespace EvxTrace
