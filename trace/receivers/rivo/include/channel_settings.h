// The high-speed receiver's settings of one capture channel: the pins to
// capture on, whether recording stops when the buffer is full, the buffer
// size, the on-chip transmitter that feeds the pins and the options for Arm
// targets. The receiver copies records member by member; the capture
// client's target transmitter reads the Arm options.
//
// The record lives in the channel settings file, section "CHANNEL-SETUP" in
// the utilities' XML-like settings form, beside four values of the receiver
// library as a whole. Load and Store are the receiver core's
// (qx_rivo_rcvr_core); the record alone needs only this header.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

class ChannelSettings {
public:
    // The buffer sizes bufSizeCurrent selects from: 256 kB doubling up to
    // 128 MB.
    static constexpr const char* kBufSizeChoices[] = {"256 kB", "512 kB", "1 MB",  "2 MB",  "4 MB",
                                                      "8 MB",   "16 MB",  "32 MB", "64 MB", "128 MB"};

    ChannelSettings() { SetDefaults(); }

    // Reads and checks the file; on any failure the file is kept as
    // "<path>.bad" (when there is one), the record goes back to its defaults
    // and the file is rewritten with them. The library-wide values keep what
    // was read of them. Never throws; failures are logged.
    void Load(const std::string& path);
    // Writes the record and the library-wide values into the file, keeping
    // its other keys and the places of the keys it holds. Never throws;
    // failures are logged.
    void Store(const std::string& path) const;

    // Every field to its default; the choice list is filled afresh.
    void SetDefaults()
    {
        isSync = true;
        isStopOnFull = true;
        numPins = 1;
        pinMap.clear();
        bufSizeCurrent = 0;
        bufSizeChoices.assign(std::begin(kBufSizeChoices), std::end(kBufSizeChoices));
        drmXmtr = "pti";
        startPort = 0;
        armStallCpu = false;
        armMonitorCprt = false;
        armNoDataTraceOnFifoFull = false;
        armCycleAccurateTrace = true;
        armExportFrameSize = 0;
    }

    // Passed on as the capture client's target synchronisation flag.
    bool isSync;
    // Stop (true) or wrap (false) when the capture buffer fills.
    bool isStopOnFull;
    // The number of data pins: 1, 2 or 4.
    uint32_t numPins;
    // The pins chosen, clock first, separated by ","; empty for none chosen.
    std::string pinMap;
    // Index into bufSizeChoices: the buffer is 262144 bytes << the index.
    uint32_t bufSizeCurrent;
    std::vector<std::string> bufSizeChoices;
    // The transmitter type: "pti", "tpiu" or "tpiulite".
    std::string drmXmtr;
    uint32_t startPort;
    // The options for Arm targets, in the order of their settings keys.
    bool armStallCpu;
    bool armMonitorCprt;
    bool armNoDataTraceOnFifoFull;
    bool armCycleAccurateTrace;
    int32_t armExportFrameSize;
};

// The values of the receiver library as a whole, read by every Load and
// written by every Store: false and empty until a Load reads them.
extern bool NoEmu0;
extern bool NoEmu1;
extern std::string& DrmType;
extern std::string& DrmKey;

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
