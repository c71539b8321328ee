#include "channel_options.h"

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "platform/filesystem.h"
#include "uConfig.h"
#include "uConfigReader.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace VantaRcvr {

namespace {

const char kSection[] = "CHANNEL-SETUP";
const char kFileHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- This file defines the PYL Vanta Trace receiver channel settings. -->";
const char* const kTransmitterTypes[] = {"pti", "tpiu", "dsp"};

// The failure's text after " : ", or nothing when it carries none.
std::string Reason(const char* text)
{
    return (text != nullptr && *text != '\0') ? std::string(" : ") + text : std::string();
}

std::string ToText(bool value)
{
    return value ? "true" : "false";
}

template <typename Number>
std::string ToText(Number value)
{
    std::string text;
    return QX_KEL::uString::AppendNumber(text, value);
}

}  // namespace

template <typename Options>
auto ChannelOptions::UserChoices(Options& o)
{
    return std::tie(o.isSync, o.isStopOnFull, o.numDataPins, o.pinMap, o.bufSizeCurrent, o.xmtrType, o.xmtrVersion,
                    o.traceRealTimeInterrupts, o.emulationHaltTimes, o.stallCpu, o.stallDuringDbgm, o.stallDuringHpi,
                    o.useSmallFrameSize, o.traceProgramFlow, o.timingTrace, o.traceMemoryReads, o.traceMemoryWrites,
                    o.armStallCpu, o.armMonitorCprt, o.armNoDataTraceOnFifoFull, o.armCycleAccurateTrace,
                    o.armExportFrameSize);
}

template <typename Options>
auto ChannelOptions::EngineeringValues(Options& o)
{
    return std::tie(o.frequencyMax, o.frequencyIndex, o.extraLogging, o.verifyCalibration, o.verifyPatterns,
                    o.pattern, o.usePauseMode, o.useRunMax, o.calibrationPath, o.globalOptsPath, o.binFile,
                    o.traceType);
}

ChannelOptions::ChannelOptions()
{
    SetDefaults();
}

ChannelOptions::ChannelOptions(const ChannelOptions& other)
{
    SetDefaults();
    UserChoices(*this) = UserChoices(other);
    if (*QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING") != '\0') {
        EngineeringValues(*this) = EngineeringValues(other);
    }
}

ChannelOptions& ChannelOptions::operator=(const ChannelOptions& other)
{
    if (this != &other) {
        UserChoices(*this) = UserChoices(other);
        EngineeringValues(*this) = EngineeringValues(other);
        bufferSizes = other.bufferSizes;
    }
    return *this;
}

ChannelOptions::~ChannelOptions() = default;

void ChannelOptions::SetDefaults()
{
    isSync = true;
    isStopOnFull = true;
    numDataPins = 0;
    pinMap.clear();
    binFile.clear();
    bufSizeCurrent = 0;
    xmtrType.clear();
    xmtrVersion.clear();
    globalOptsPath.clear();
    calibrationPath.clear();
    frequencyMax = -1.0;
    frequencyIndex = -1;
    extraLogging = false;
    verifyCalibration = true;
    verifyPatterns = false;
    pattern = -1;
    usePauseMode = false;
    useRunMax = false;
    traceType = std::numeric_limits<unsigned>::max();
    traceRealTimeInterrupts = false;
    emulationHaltTimes = false;
    stallCpu = false;
    stallDuringDbgm = false;
    stallDuringHpi = false;
    useSmallFrameSize = false;
    traceProgramFlow = true;
    timingTrace = true;
    traceMemoryReads = true;
    traceMemoryWrites = true;
    armStallCpu = false;
    armMonitorCprt = false;
    armNoDataTraceOnFifoFull = false;
    armCycleAccurateTrace = true;
    armExportFrameSize = 0;

    // 64 kB to 2 GB in doubling steps.
    bufferSizes.clear();
    for (uint64_t size = uint64_t(1) << 16; size <= uint64_t(1) << 31; size <<= 1) {
        std::string unit;
        const double divisor = QX_KEL::uString::GetUnitPrefix(unit, static_cast<uint32_t>(size), true, false);
        bufferSizes.push_back(ToText(static_cast<unsigned>(size / static_cast<uint64_t>(divisor))) + " " + unit + "B");
    }
}

bool ChannelOptions::IsDifferent(const ChannelOptions& other) const
{
    return UserChoices(*this) != UserChoices(other);
}

void ChannelOptions::Read(const std::string& path)
{
    QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
    config.SetPath(path.c_str());
    config.Read();
    const QX_KEL::uConfigReader file(config);

    globalOptsPath = file.Text("GLOBAL_OPTS_PATH");
    calibrationPath = file.Text("CALIBRATION_PATH");
    isSync = file.Bool("IS_SYNC");
    isStopOnFull = file.Bool("IS_STOP_ON_FULL");
    numDataPins = file.Read<uint32_t>("NUM_DATA_PINS");
    pinMap = file.Text("PIN_MAP");
    // Older files lack the pair; the first that is missing or bad ends it.
    try {
        binFile = file.Text("BIN_FILE");
        traceType = file.Read<uint32_t>("TRACE_TYPE");
    } catch (const std::exception&) {
    }
    bufSizeCurrent = file.Read<uint32_t>("BUFSIZE_CURRENT");
    xmtrType = file.Text("XMTR_TYPE");
    xmtrVersion = file.Text("XMTR_VER");
    frequencyMax = file.Read<double>("FREQUENCY_MAX");
    frequencyIndex = file.Read<int32_t>("FREQUENCY_INDEX");
    extraLogging = file.Bool("EXTRA_LOGGING");
    verifyCalibration = file.Bool("VERIFY_CALIBRATION");
    verifyPatterns = file.Bool("VERIFY_PATTERNS");
    pattern = file.Read<int32_t>("PATTERN");
    usePauseMode = file.Bool("USE_PAUSE_MODE");
    useRunMax = file.Bool("USE_RUN_MAX");
    traceProgramFlow = file.Bool("TRACE_PROGRAM_FLOW");
    timingTrace = file.Bool("TRACE_TIMING");
    traceMemoryReads = file.Bool("TRACE_MEMORY_READS");
    traceMemoryWrites = file.Bool("TRACE_MEMORY_WRITES");
    traceRealTimeInterrupts = file.Bool("TRACE_REAL_TIME_INTERRUPTS");
    emulationHaltTimes = file.Bool("TRACE_TIME_OF_EMULATION_HALTS");
    stallCpu = file.Bool("STALL_CPU");
    stallDuringDbgm = file.Bool("STALL_DURING_DBGM");
    stallDuringHpi = file.Bool("STALL_DURING_HPI");
    useSmallFrameSize = file.Bool("USE_SMALL_FRAME_SIZE");
    // Files written before the Arm switches existed load with their defaults.
    try {
        armStallCpu = file.Bool("ARM_STALL_CPU");
        armMonitorCprt = file.Bool("ARM_MONITOR_CPRT");
        armNoDataTraceOnFifoFull = file.Bool("ARM_NO_DATA_TRACE_ON_FIFO_FULL");
        armCycleAccurateTrace = file.Bool("ARM_CYCLE_ACCURATE_TRACE");
        armExportFrameSize = file.Read<int32_t>("ARM_EXPORT_FRAMESIZE");
    } catch (const QX_KEL::uConfig::name_error&) {
        armStallCpu = false;
        armMonitorCprt = false;
        armNoDataTraceOnFifoFull = false;
        armCycleAccurateTrace = true;
        armExportFrameSize = 0;
    }

    bool knownTransmitter = false;
    for (const char* type : kTransmitterTypes) {
        knownTransmitter = knownTransmitter || xmtrType == type;
    }
    if (!knownTransmitter) {
        throw std::runtime_error("unsupported transmitter (" + xmtrType + ")");
    }
    if (bufSizeCurrent >= bufferSizes.size()) {
        throw std::runtime_error("unsupported bufsize (" + ToText(bufSizeCurrent) + ")");
    }
}

void ChannelOptions::Load(const std::string& path)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "VantaRcvr : loading channel settings from %s", path.c_str());
    std::string reason;
    try {
        Read(path);
        return;
    } catch (const std::exception& error) {
        reason = Reason(error.what());
    } catch (...) {
    }
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kWarning, "VantaRcvr : failed to load channel settings, overwriting file with defaults%s",
        reason.c_str());
    // The unreadable file is kept beside the new one, so that what the user
    // had is not lost.
    if (Platform::FileExists(path)) {
        const std::string keptPath = path + ".bad";
        std::remove(keptPath.c_str());
        if (std::rename(path.c_str(), keptPath.c_str()) != 0) {
            QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kWarning, "VantaRcvr : could not keep the unreadable settings as %s",
                keptPath.c_str());
        }
    }
    SetDefaults();
    Store(path);
}

void ChannelOptions::Store(const std::string& path)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "VantaRcvr : storing channel settings to %s", path.c_str());
    try {
        const std::vector<std::pair<const char*, std::string>> values = {
            {"RCVRNAME", "Vanta Trace"},
            {"GLOBAL_OPTS_PATH", globalOptsPath},
            {"CALIBRATION_PATH", calibrationPath},
            {"NUM_DATA_PINS", ToText(numDataPins)},
            {"PIN_MAP", pinMap},
            {"IS_STOP_ON_FULL", ToText(isStopOnFull)},
            {"IS_SYNC", ToText(isSync)},
            {"BUFSIZE_CURRENT", ToText(bufSizeCurrent)},
            {"XMTR_TYPE", xmtrType},
            {"XMTR_VER", xmtrVersion},
            {"FREQUENCY_MAX", ToText(frequencyMax)},
            {"FREQUENCY_INDEX", ToText(frequencyIndex)},
            {"EXTRA_LOGGING", ToText(extraLogging)},
            {"VERIFY_CALIBRATION", ToText(verifyCalibration)},
            {"VERIFY_PATTERNS", ToText(verifyPatterns)},
            {"PATTERN", ToText(pattern)},
            {"USE_PAUSE_MODE", ToText(usePauseMode)},
            {"USE_RUN_MAX", ToText(useRunMax)},
            {"TRACE_TYPE", ToText(traceType)},
            {"TRACE_PROGRAM_FLOW", ToText(traceProgramFlow)},
            {"TRACE_TIMING", ToText(timingTrace)},
            {"TRACE_MEMORY_READS", ToText(traceMemoryReads)},
            {"TRACE_MEMORY_WRITES", ToText(traceMemoryWrites)},
            {"TRACE_REAL_TIME_INTERRUPTS", ToText(traceRealTimeInterrupts)},
            {"TRACE_TIME_OF_EMULATION_HALTS", ToText(emulationHaltTimes)},
            {"STALL_CPU", ToText(stallCpu)},
            {"STALL_DURING_DBGM", ToText(stallDuringDbgm)},
            {"STALL_DURING_HPI", ToText(stallDuringHpi)},
            {"USE_SMALL_FRAME_SIZE", ToText(useSmallFrameSize)},
            {"ARM_STALL_CPU", ToText(armStallCpu)},
            {"ARM_MONITOR_CPRT", ToText(armMonitorCprt)},
            {"ARM_NO_DATA_TRACE_ON_FIFO_FULL", ToText(armNoDataTraceOnFifoFull)},
            {"ARM_CYCLE_ACCURATE_TRACE", ToText(armCycleAccurateTrace)},
            {"ARM_EXPORT_FRAMESIZE", ToText(armExportFrameSize)},
            {"BIN_FILE", binFile},
        };
        QX_KEL::uConfig::StoreVariables(path, QX_KEL::uConfig::kXml, kSection, values, kFileHeader);
    } catch (const std::exception& error) {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kWarning, "VantaRcvr : error storing channel settings%s", Reason(error.what()).c_str());
    } catch (...) {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kWarning, "VantaRcvr : error storing channel settings");
    }
}

}  // namespace VantaRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
