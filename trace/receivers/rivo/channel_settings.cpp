/*
 * Moves one channel's settings, along with four library-wide values, between memory and an XML
 * settings file. A load converts the keys in a fixed order, checks the pin map, the transmitter
 * and the pin count, and on a failure copies the file aside, resets the record and stores the
 * defaults over it. The library-wide values are shared by all records, so a load through one
 * record changes what a store through another writes. Failures to read or store end as log
 * warnings and are not passed to the caller.
 */
#include "channel_settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/filesystem.h"
#include "receiver_names.h"
#include "uConfig.h"
#include "uLogManager.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

bool NoEmu0 = false;
bool NoEmu1 = false;
// Module-wide state is never destroyed: code running at exit may still store.
std::string& DrmType = *new std::string;
std::string& DrmKey = *new std::string;

namespace {

constexpr const char* kSection = "CHANNEL-SETUP";
constexpr const char* kFileHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- This file defines the PYL pylhv2 STM receiver channel settings. -->";
constexpr const char* kTransmitters[] = {"pti", "tpiulite", "tpiu"};
constexpr uint32_t kPinCounts[] = {1, 2, 4};

// The message records of Load and Store, and their warnings: the text, then
// " : " and the failure's text when it carries one.
void LogLine(int flags, const std::string& text, const char* reason = nullptr)
{
    // A null and an empty reason both print the text alone. The text goes in as an argument and
    // not as the format, so a % in a path is printed as it stands.
    const bool withReason = reason != nullptr && *reason != '\0';
    QX_KEL::uLogManager::Instance().PrintLine(flags, "%s%s%s", text.c_str(), withReason ? " : " : "",
                                              withReason ? reason : "");
}

// A missing key makes GetVariable throw name_error, so the keys that ReadChecked reads directly
// are required ones.
const std::string& Text(const QX_KEL::uConfig& config, const char* key)
{
    return config.GetVariable(key).value;
}

bool Bool(const QX_KEL::uConfig& config, const char* key)
{
    return QX_KEL::uString::ToBool(Text(config, key).c_str());
}

template <typename Number>
Number Read(const QX_KEL::uConfig& config, const char* key)
{
    return QX_KEL::uString::ToNumber<Number>(Text(config, key).c_str());
}

// Turns just the missing-key error into false; other exceptions pass on and fail the load.
bool Present(const QX_KEL::uConfig& config, const char* key)
{
    try {
        config.GetVariable(key);
        return true;
    } catch (const QX_KEL::uConfig::name_error&) {
        return false;
    }
}

// The Arm options. A file written before they existed lacks them and loads
// with their defaults; a value that is there must convert.
void ReadArmOptions(const QX_KEL::uConfig& config, ChannelSettings& settings)
{
    const std::pair<const char*, bool*> switches[] = {
        {"ARM_STALL_CPU", &settings.armStallCpu},
        {"ARM_MONITOR_CPRT", &settings.armMonitorCprt},
        {"ARM_NO_DATA_TRACE_ON_FIFO_FULL", &settings.armNoDataTraceOnFifoFull},
        {"ARM_CYCLE_ACCURATE_TRACE", &settings.armCycleAccurateTrace},
    };
    constexpr const char* kFrameSizeKey = "ARM_EXPORT_FRAMESIZE";
    bool complete = true;
    for (const auto& [key, value] : switches) {
        if (Present(config, key)) {
            *value = Bool(config, key);
        } else {
            complete = false;
        }
    }
    if (Present(config, kFrameSizeKey)) {
        settings.armExportFrameSize = Read<int32_t>(config, kFrameSizeKey);
    } else {
        complete = false;
    }
    // One missing key puts all five options back to their defaults, those read above included.
    // With ARM_STALL_CPU true in the file but no ARM_EXPORT_FRAMESIZE, armStallCpu ends up false.
    if (!complete) {
        const ChannelSettings defaults;
        settings.armStallCpu = defaults.armStallCpu;
        settings.armMonitorCprt = defaults.armMonitorCprt;
        settings.armNoDataTraceOnFifoFull = defaults.armNoDataTraceOnFifoFull;
        settings.armCycleAccurateTrace = defaults.armCycleAccurateTrace;
        settings.armExportFrameSize = defaults.armExportFrameSize;
    }
}

// Reads the file into the record and the library-wide values, each stored as
// soon as it converts, then checks the pins and the transmitter; throws on
// the first failure.
void ReadChecked(const std::string& path, ChannelSettings& settings)
{
    QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
    config.SetPath(path.c_str());
    config.Read();
    NoEmu0 = Bool(config, "no_emu0");
    NoEmu1 = Bool(config, "no_emu1");
    DrmType = Text(config, "drm_type");
    DrmKey = Text(config, "drm_key");
    settings.isSync = Bool(config, "is_sync");
    settings.isStopOnFull = Bool(config, "is_stop_on_full");
    settings.numPins = Read<uint32_t>(config, "num_pins");
    settings.pinMap = Text(config, "pin_map");
    settings.bufSizeCurrent = Read<uint32_t>(config, "bufsize_current");
    settings.drmXmtr = Text(config, "drm_xmtr");
    settings.startPort = Read<uint32_t>(config, "start_port");
    ReadArmOptions(config, settings);

    // The clock pin comes first: n data pins take n + 1 entries.
    std::vector<std::string> pins;
    QX_KEL::uString::Split(pins, settings.pinMap.c_str(), ",");
    // For two data pins the map has three entries: "0,1,2" gives 3 - 1 = 2 and passes, while "0,1"
    // throws. A map without entries skips the check, which leaves the channel driver free to
    // search for one.
    if (!pins.empty() && pins.size() - 1 != settings.numPins) {
        throw std::runtime_error("pin map (" + settings.pinMap + ") doesn't match requested number of pins (" +
                                 std::to_string(settings.numPins) + ")");
    }
    // The search compares the string with the table's entries by content, and the match is exact,
    // so "PTI" is refused.
    if (std::find(std::begin(kTransmitters), std::end(kTransmitters), settings.drmXmtr) == std::end(kTransmitters)) {
        throw std::runtime_error("unsupported transmitter (" + settings.drmXmtr + ")");
    }
    if (std::find(std::begin(kPinCounts), std::end(kPinCounts), settings.numPins) == std::end(kPinCounts)) {
        throw std::runtime_error("unsupported number of pins requested (" + std::to_string(settings.numPins) + ")");
    }
}

// The file that failed to load, kept byte for byte as "<path>.bad" before it
// is rewritten with the defaults, so that one bad key does not cost the user
// every other setting.
void KeepBadCopy(const std::string& path)
{
    // This overload reports errors through its argument instead of throwing. A path that is
    // missing or is not a regular file gives false, and there is nothing to keep.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        return;
    }
    const std::string keptPath = path + ".bad";
    std::ifstream file(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Tested after the read, so that bad() also covers errors during it. Without the test, a file
    // that cannot be opened would be kept as an empty copy.
    if (!file.is_open() || file.bad()) {
        LogLine(QX_KEL::uLogger::kWarning, "RIVO Receiver : could not keep the settings that failed to load as " +
                                               keptPath);
        return;
    }
    // An earlier ".bad" copy is replaced. A failure here is just logged, and Load still goes on to
    // overwrite the settings file.
    if (const std::optional<Platform::FileReplaceFailure> failure = Platform::ReplaceFileContent(keptPath, content)) {
        LogLine(QX_KEL::uLogger::kWarning,
                "RIVO Receiver : could not keep the settings that failed to load as " + keptPath,
                failure->reason.c_str());
    }
}

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

// On success the record holds the file's values and the file is left as it was. After a failure
// the record holds the defaults, and the caller gets neither a result nor an error to tell the two
// outcomes apart.
void ChannelSettings::Load(const std::string& path)
{
    try {
        LogLine(QX_KEL::uLogger::kMessage, "RIVO Receiver : loading settings from " + path);
        ReadChecked(path, *this);
        return;
    } catch (const std::exception& error) {
        LogLine(QX_KEL::uLogger::kWarning, "RIVO Receiver : failed to load settings, overwriting file with defaults",
                error.what());
    } catch (...) {
        LogLine(QX_KEL::uLogger::kWarning, "RIVO Receiver : failed to load settings, overwriting file with defaults");
    }
    // Has to come before Store, which overwrites the file this copy is made from.
    KeepBadCopy(path);
    // Clears what ReadChecked stored in the record before it threw. The library-wide values are
    // not touched: a file with no_emu0 true and num_pins 3 is rewritten with num_pins 1 and
    // no_emu0 still true.
    SetDefaults();
    Store(path);
}

void ChannelSettings::Store(const std::string& path) const
{
    // Load calls this as its last step, so a store that fails there still leaves the record with
    // its defaults.
    try {
        LogLine(QX_KEL::uLogger::kMessage, "RIVO Receiver : storing settings to " + path);
        // A key the file holds keeps its place; the others follow in this order.
        const std::vector<std::pair<const char*, std::string>> values = {
            {"RCVRNAME", EvxTrace::Trace::kGen2ReceiverName},
            {"no_emu0", BoolText(NoEmu0)},
            {"no_emu1", BoolText(NoEmu1)},
            {"drm_type", DrmType},
            {"drm_key", DrmKey},
            {"num_pins", std::to_string(numPins)},
            {"pin_map", pinMap},
            {"is_stop_on_full", BoolText(isStopOnFull)},
            {"is_sync", BoolText(isSync)},
            {"bufsize_current", std::to_string(bufSizeCurrent)},
            {"drm_xmtr", drmXmtr},
            {"start_port", std::to_string(startPort)},
            {"ARM_STALL_CPU", BoolText(armStallCpu)},
            {"ARM_MONITOR_CPRT", BoolText(armMonitorCprt)},
            {"ARM_NO_DATA_TRACE_ON_FIFO_FULL", BoolText(armNoDataTraceOnFifoFull)},
            {"ARM_CYCLE_ACCURATE_TRACE", BoolText(armCycleAccurateTrace)},
            {"ARM_EXPORT_FRAMESIZE", std::to_string(armExportFrameSize)},
        };
        // The receiver's name goes into the file with the settings, but ReadChecked does not read
        // it back or compare it.
        QX_KEL::uConfig::StoreVariables(path, QX_KEL::uConfig::kXml, kSection, values, kFileHeader);
    } catch (const std::exception& error) {
        LogLine(QX_KEL::uLogger::kWarning, "RIVO Receiver : error storing settings", error.what());
    } catch (...) {
        LogLine(QX_KEL::uLogger::kWarning, "RIVO Receiver : error storing settings");
    }
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
