#include "channel_driver.h"

#include <charconv>
#include <sstream>
#include <string_view>
#include <vector>

#include "channel_driver_internal.h"
#include "platform/filesystem.h"
#include "uEnvironment.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using DriverInternal::Fail;
using DriverInternal::kComponent;
using DriverInternal::kMidRangeProbe;
using DriverInternal::Log;
using QX_KEL::uLogger;

constexpr const char* kNullParameters = "Internal error creating Channel Driver. Null parameters.";
constexpr const char* kFirmwareTooOld =
    "SWO is not supported by the current emulator firmware. Update the firmware to the latest version (check with "
    "your emulator's vendor for details)";
// The first firmware of the mid-range probes that forwards serial-wire output.
constexpr uint32_t kFirstSwoFirmware = 0x01000005;

// The number the text's leading decimal digits give; 0 without one.
uint32_t LeadingDigits(std::string_view text)
{
    uint32_t number = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') {
            break;
        }
        number = number * 10 + static_cast<uint32_t>(character - '0');
    }
    return number;
}

// The decimal floating-point number the text starts with; 0 without one.
double LeadingDouble(const std::string& text)
{
    double number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) {
        return 0;
    }
    return number;
}

// a.b.c.d of the last word before the text's first "."; 0 without four
// parts.
uint32_t FirmwareVersion(const std::string& text)
{
    const std::string::size_type firstPoint = text.find('.');
    if (firstPoint == std::string::npos) {
        return 0;
    }
    const std::string::size_type blank = text.rfind(' ', firstPoint);
    std::string_view rest(text);
    rest.remove_prefix(blank == std::string::npos ? 0 : blank + 1);
    uint32_t parts[4] = {0, 0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        const std::string_view::size_type point = rest.find('.');
        if (point == std::string_view::npos) {
            return 0;
        }
        parts[part] = LeadingDigits(rest.substr(0, point));
        rest.remove_prefix(point + 1);
    }
    parts[3] = LeadingDigits(rest);
    return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

// A number as a text stream with default settings writes it: unsigned
// integers in decimal, doubles with six significant digits (4.8e+07).
template <typename Number>
std::string StreamText(Number number)
{
    std::ostringstream stream;
    stream << number;
    return stream.str();
}

}  // namespace

ChannelDriver::ChannelDriver(Receiver* receiver, const char* cpuName, CXmtrBase* transmitter,
                             uint32_t transmitterChannel, uint32_t /*reserved*/)
    : receiver_(receiver), transmitter_(transmitter), transmitterChannel_(transmitterChannel)
{
    if (receiver == nullptr || cpuName == nullptr || transmitter == nullptr) {
        Log().PrintLine(uLogger::kError, "%s", kNullParameters);
        Fail(kNullParameters);
    }
    cpuName_ = cpuName;

    // The CPU name without its device prefix names the trace file.
    std::vector<std::string> parts;
    fileTag_ = QX_KEL::uString::Split(parts, cpuName, "/") == 2 ? parts[1] : cpuName_;
    traceFilePath_ = std::string(QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR")) +
                     Platform::kPathSeparator + "data" + Platform::kPathSeparator + "swotrace_" + fileTag_ + ".bin";
    ResetChannelMap();
}

ChannelDriver::~ChannelDriver()
{
    try {
        StopRecording();
        CheckTransmitterStatus();
    } catch (...) {
        // The channel goes whatever its recording left.
    }
    // A transmitter may throw as well as answer; the results are not needed.
    try {
        transmitter_->ShutdownPort(static_cast<int>(transmitterChannel_));
    } catch (...) {
    }
    StopCollector();
    try {
        transmitter_->ReleaseChannel(static_cast<int>(transmitterChannel_));
    } catch (...) {
    }
}

bool ChannelDriver::GetUserConfiguration()
{
    return false;
}

void ChannelDriver::SetConfiguration(const char* settingsPath)
{
    const QX_KEL::uMutexLock hold(lock_);
    if (settingsPath == nullptr) {
        Log().PrintLine(uLogger::kError, "SetConfiguration called with null options for %s", fileTag_.c_str());
        Fail("Internal error setting configuration.");
    }
    Log().PrintLine(uLogger::kMessage, "%s: Set configuration called file - %s.", kComponent, settingsPath);
    {
        ChannelOptionsHandler handler;
        options_ = handler.GetOptions(settingsPath, probeKind_);
    }
    ApplyOptions();
    recordingState_ = RecordingState::ReadyToRecord;
}

std::string ChannelDriver::GetOptionValue(uint32_t id) const
{
    for (const ChannelOptions& option : options_) {
        if (option.id == id) {
            return option.value;
        }
    }
    Log().PrintLine(uLogger::kError, "%s: NULL value for CPU=%s and option ID=%d.", kComponent, cpuName_.c_str(),
                    static_cast<int>(id));
    return std::string();
}

void ChannelDriver::ApplyOptions()
{
    const uint32_t version = FirmwareVersion(GetOptionValue(eSWO_RCVRFWVER));
    if (probeKind_ == kMidRangeProbe && version < kFirstSwoFirmware) {
        Fail(kFirmwareTooOld);
    }
    settings_.firmwareVersion = version;

    Log().PrintLine(uLogger::kMessage, "%s: Setting eSWO_ENCODING = %s.", kComponent,
                    GetOptionValue(eSWO_ENCODING).c_str());
    // UART is the encoding's one choice.
    settings_.pinProtocol = 2;

    if (GetOptionValue(eSWO_PRESCALAR) == "Auto") {
        settings_.autoPrescaler = true;
    } else {
        settings_.autoPrescaler = false;
        const std::string prescaler = GetOptionValue(eSWO_PRESCALARVAL);
        if (prescaler == "Prescalar value") {
            Fail("Please specify prescalar in Receiver settings");
        }
        settings_.prescaler = LeadingDigits(prescaler);
    }

    if (GetOptionValue(eSWO_CLKFREQ) == "Auto") {
        settings_.autoTraceClock = true;
    } else {
        settings_.autoTraceClock = false;
        const std::string clock = GetOptionValue(eSWO_CLKFREQVAL);
        if (clock == "Frequency in Hz") {
            Fail("Please specify clock frequency in Receiver Settings");
        }
        settings_.traceClock = LeadingDouble(clock);
    }
    const std::string comPort = GetOptionValue(eSWO_COMPORT);
    if (comPort.empty()) {
        Fail("Please specify valid COM port number in Receiver Settings");
    }
    settings_.comPort = LeadingDigits(comPort);

    settings_.timestampPrescaler = LeadingDigits(GetOptionValue(eSWO_TS_PRESCALAR));
    Log().PrintLine(uLogger::kMessage, "%s: Setting eSWO_TS_PRESCALAR = %d.", kComponent,
                    static_cast<int>(settings_.timestampPrescaler));
}

ChannelDriver::Settings ChannelDriver::CurrentSettings()
{
    const QX_KEL::uMutexLock hold(lock_);
    return settings_;
}

void ChannelDriver::GetAttribute(const char* name, TraceAttribute& attribute)
{
    if (name == nullptr) {
        Fail("Null attribute name");
    }
    const QX_KEL::uMutexLock hold(lock_);
    std::string& value = attributeValues_[std::this_thread::get_id()];
    value.clear();
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: Get the attribute %s.", kComponent, name);
    }
    attribute.name = name;
    const std::string_view asked(name);
    int32_t type = 1;
    if (asked == "Trace Data Frequency") {
        type = 6;
        value = StreamText(settings_.traceClock / static_cast<double>(settings_.prescaler + 1));
    } else if (asked == "Timing Clock Frequency") {
        type = 6;
        value = StreamText(settings_.traceClock);
    } else if (asked == "Buffer Wrapped" || asked == "ZEL Source") {
        type = 0;
        value = "0";
    } else if (asked == "ITM Timestamp Prescale") {
        type = 2;
        value = StreamText(settings_.timestampPrescaler);
    } else if (asked.size() == 8 && asked.substr(0, 2) == "WP" && asked[2] >= '0' && asked[2] <= '3' &&
               asked.substr(3) == " Comp") {
        type = 2;
        value = StreamText(ReadDwtComparator(static_cast<uint32_t>(asked[2] - '0')));
    } else if (asked == "ITM Exception Map Name") {
        type = 5;
        value = exceptionMapName_;
    } else if (asked.find("ITMChannelType_") != std::string_view::npos) {
        type = ItmChannelTypeAttribute(name, value);
    } else {
        value = "0";
        Log().PrintLine(uLogger::kMessage, "%s: Unhandled Attribute = %s", kComponent, name);
    }
    attribute.type = type;
    attribute.value = value.c_str();
}

uint32_t ChannelDriver::ReadDwtComparator(uint32_t index)
{
    uint32_t word = 0;
    if (adapter_ == nullptr || adapter_->ReadMemory(&word, kDwtComp0Address + 16 * index, 4, 0) != 0) {
        return 0;
    }
    return word;
}

void ChannelDriver::GetChannelStatus(ChannelStatus& status)
{
    const uint32_t targetState = targetState_.load();
    if (IsTargetNotConnected(targetState)) {
        return;
    }
    status.code = ChannelStatus::kNothing;
    for (bool& flag : status.flags) {
        flag = false;
    }
    const QX_KEL::uMutexLock hold(lock_);
    switch (recordingState_) {
    case RecordingState::ReadyToCalibrate:
        status.code = ChannelStatus::kNotConfigured;
        status.text = "Ready to calibrate";
        break;
    case RecordingState::ReadyToRecord:
        status.code = ChannelStatus::kReadyToRecord;
        status.text = "Ready to record";
        status.flags[ChannelStatus::kConfigured] = true;
        status.flags[ChannelStatus::kCanStart] = true;
        break;
    case RecordingState::Recording:
        status.code = ChannelStatus::kRecording;
        status.text = "Recording";
        status.flags[ChannelStatus::kConfigured] = true;
        status.flags[ChannelStatus::kCanStop] = true;
        break;
    case RecordingState::StoppedByUser:
        status.code = ChannelStatus::kStoppedByUser;
        status.text = "Stopped by user";
        status.flags[ChannelStatus::kConfigured] = true;
        status.flags[ChannelStatus::kCanStart] = true;
        status.flags[ChannelStatus::kDataAvailable] = true;
        break;
    }
}

void ChannelDriver::GetProgress(int32_t* kind, int32_t* percent, std::string& /*step*/)
{
    if (kind != nullptr) {
        *kind = 1;
    }
    if (percent != nullptr) {
        *percent = 100;
    }
}

std::string ChannelDriver::GetTODStamp(int32_t /*value*/, uintptr_t /*reserved*/)
{
    return "Not implemented";
}

void ChannelDriver::ResumeRecording()
{
    Fail("ResumeRecording not supported");
}

void ChannelDriver::LoadFile(std::string /*fileName*/, uint32_t /*reserved*/, int32_t /*fileType*/)
{
    Fail("LoadFile not supported");
}

const char* ChannelDriver::CpuName()
{
    return cpuName_.c_str();
}

void ChannelDriver::SetTargetState(uint32_t state)
{
    targetState_.store(state);
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
