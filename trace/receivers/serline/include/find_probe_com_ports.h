// The COM port numbers of the attached probes' serial ports, the choices of
// the serial-wire receiver's COM port option.
#pragma once

#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

// The present serial ports whose friendly name names a serial port of the
// probe kind (0 the mid-range probe family, 1 the low-cost probe, 2 either;
// no other kind has any), each printed as "Enumerated:  <name>" to standard
// output. The number after the first "COM" of each name as decimal text,
// smallest first; empty when none is found or the ports cannot be listed.
std::vector<std::string> FindProbeComPorts(int probeKind);

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
