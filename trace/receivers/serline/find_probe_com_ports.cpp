#include "find_probe_com_ports.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/serial_port.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

constexpr const char* kMidRangeCdcPort = "PYLNxx User CDC Serial Port";
constexpr const char* kMidRangePort = "PYLNxx Serial Port";
constexpr const char* kLowCostPort = "PYLL Class Auxiliary Data Port";

struct ProbePortNames {
    int probeKind;
    const char* names[3];
};

// The friendly-name texts (case-sensitive parts of the name) of each probe
// kind's serial ports; a row ends at its first null.
constexpr ProbePortNames kProbePortNames[] = {
    {0, {kMidRangeCdcPort, kMidRangePort, nullptr}},
    {1, {kLowCostPort, nullptr, nullptr}},
    {2, {kMidRangeCdcPort, kLowCostPort, kMidRangePort}},
};

bool IsProbePort(const ProbePortNames& row, const std::string& friendlyName)
{
    return std::any_of(std::begin(row.names), std::end(row.names), [&](const char* name) {
        return name != nullptr && friendlyName.find(name) != std::string::npos;
    });
}

// The leading digits after the first "COM" (0 when no digit follows them,
// held at the largest 32-bit value when they go beyond); none without "COM".
bool PortNumberOf(const std::string& friendlyName, uint32_t& number)
{
    const std::string::size_type com = friendlyName.find("COM");
    if (com == std::string::npos) {
        return false;
    }
    uint64_t value = 0;
    for (std::string::size_type at = com + 3;
         at < friendlyName.size() && std::isdigit(static_cast<unsigned char>(friendlyName[at])) != 0; ++at) {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(friendlyName[at] - '0'),
                                   std::numeric_limits<uint32_t>::max());
    }
    number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

std::vector<std::string> FindProbeComPorts(int probeKind)
{
    const auto row = std::find_if(std::begin(kProbePortNames), std::end(kProbePortNames),
                                  [probeKind](const ProbePortNames& names) { return names.probeKind == probeKind; });
    if (row == std::end(kProbePortNames)) {
        return {};
    }
    std::vector<uint32_t> numbers;
    for (const Platform::SerialPortEntry& port : Platform::ListSerialPorts()) {
        if (!IsProbePort(*row, port.friendlyName)) {
            continue;
        }
        std::printf("Enumerated:  %s\n", port.friendlyName.c_str());
        uint32_t number = 0;
        if (PortNumberOf(port.friendlyName, number)) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> texts;
    texts.reserve(numbers.size());
    for (const uint32_t number : numbers) {
        texts.push_back(std::to_string(number));
    }
    return texts;
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
