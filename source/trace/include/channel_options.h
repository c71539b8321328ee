// The per-channel settings of the external high-end trace receiver ("Vanta
// Trace"): trace pins and pin map, transmitter, buffer size, clock and
// calibration choices and the trace-content switches. They live in the
// route's settings file, section "CHANNEL-SETUP", in the utilities' XML-like
// settings form.
#pragma once

#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
namespace VantaRcvr {

class ChannelOptions {
public:
    ChannelOptions();
    // Copies the user's choices; the engineering values (frequencies,
    // calibration, patterns, paths, trace type) only while QX_TRACE_LOGGING
    // is set, else the copy keeps their defaults.
    ChannelOptions(const ChannelOptions& other);
    // Copies every value.
    ChannelOptions& operator=(const ChannelOptions& other);
    virtual ~ChannelOptions();

    void SetDefaults();
    // Whether a user's choice differs; the engineering values are not compared.
    bool IsDifferent(const ChannelOptions& other) const;
    // Reads the file. Never fails: on any problem the file is kept as
    // "<path>.bad" (when there is one) and rewritten with the defaults.
    void Load(const std::string& path);
    // Writes the values under "CHANNEL-SETUP", keeping the file's other
    // sections. Errors are logged and swallowed.
    void Store(const std::string& path);

    bool isSync;
    bool isStopOnFull;
    unsigned numDataPins;
    std::string pinMap;
    std::string binFile;
    unsigned bufSizeCurrent;
    // "64 kB" to "2 GB"; bufSizeCurrent indexes it.
    std::vector<std::string> bufferSizes;
    std::string xmtrType;
    std::string xmtrVersion;
    std::string globalOptsPath;
    std::string calibrationPath;
    double frequencyMax;
    int frequencyIndex;
    bool extraLogging;
    bool verifyCalibration;
    bool verifyPatterns;
    int pattern;
    bool usePauseMode;
    bool useRunMax;
    unsigned traceType;
    bool traceRealTimeInterrupts;
    bool emulationHaltTimes;
    bool stallCpu;
    bool stallDuringDbgm;
    bool stallDuringHpi;
    bool useSmallFrameSize;
    bool traceProgramFlow;
    bool timingTrace;
    bool traceMemoryReads;
    bool traceMemoryWrites;
    bool armStallCpu;
    bool armMonitorCprt;
    bool armNoDataTraceOnFifoFull;
    bool armCycleAccurateTrace;
    int armExportFrameSize;

private:
    // The values Load reads, in the file's key order; throws on a missing key
    // or a bad value.
    void Read(const std::string& path);
    // The user's choices, which copies carry and comparisons look at.
    template <typename Options>
    static auto UserChoices(Options& options);
    // The engineering values, which partial copies leave out.
    template <typename Options>
    static auto EngineeringValues(Options& options);
};

}  // namespace VantaRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
