// The high-end trace receiver's ("Vanta Trace") settings that belong to the
// receiver as a whole rather than to one channel: how it is reached (USB or
// Ethernet, the addresses used and used before), which of the emulation pins
// EMU0 and EMU1 must not carry trace, the pin-map program in use and a custom
// path. They live in their own settings file, the utilities' XML-like form,
// each key looked up in any section.
//
// And the probe check: whether the receiver needs connection settings of its
// own, which it does not when it is built into the debug probe in use.
#pragma once

#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
namespace VantaRcvr {

class GlobalOptions {
public:
    GlobalOptions() { SetDefaults(); }
    GlobalOptions(const GlobalOptions&) = default;
    GlobalOptions& operator=(const GlobalOptions&) = default;
    virtual ~GlobalOptions() = default;

    // Every value but the two EMU flags to its default.
    void SetDefaults();
    // Whether the connection, the pin-map program, the address of the chosen
    // connection or the custom use and path differ; the EMU flags and the
    // histories do not count.
    bool IsDifferent(const GlobalOptions& other) const;
    // Reads the file. A missing or damaged one is rewritten with the
    // defaults, the EMU flags kept as far as they were read. Never throws;
    // failures are logged.
    void Load(const std::string& path);
    // Sets the values in the file, keeping its other entries and the
    // sections of those it holds. Never throws; failures are logged.
    void Store(const std::string& path) const;

    bool noEmu0 = false;
    bool noEmu1 = false;
    bool isUsb;
    std::string drmProg;
    std::string addrCurrentUsb;
    std::string addrCurrentEth;
    std::vector<std::string> addrHistoryUsb;
    std::vector<std::string> addrHistoryEth;
    bool useCustom;
    std::string customPath;
};

// True when the debug probe's set-up (the ProbeCaps4 library, bound by name
// and released again) names a board other than one with the receiver built
// in. False, with the reason in the trace log, when the library, its adapter
// or the board name cannot be had. Never throws.
bool CheckProbeConnection();

}  // namespace VantaRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
