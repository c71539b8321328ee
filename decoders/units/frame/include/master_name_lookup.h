// The name of a system-trace master as the device description gives it, for
// the units whose configuration names a master "MASTERNAME": the CPU's own
// module of the unit's kind lists its masters under "masterid.proc"; a CPU
// without that module leaves it to the trace aggregators named in
// "STP_Aggregator_Names", whose modules decoded by the unit's library list
// their masters under "masterid.name".
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;
class CDeviceConfigManager;

struct MasterNameSource {
    const char* cpuModule;    // the module of the CPU's entry ("MOD_BUSWATCH0")
    const char* unitLibrary;  // the value of an aggregator module's one "masterid.decoder" item
};

// Sets `name` to the master's name when the description has one; leaves it
// as it is otherwise (no chip-identification object, no CPU entry, no
// module, no matching item). In the CPU's module the first item whose key is
// the master wins; across the aggregators the last. A key that is not one
// whole number names no master. Never throws: a module that cannot be read
// is skipped.
void LookUpMasterName(CChipIdLookup* lookup, CDeviceConfigManager* manager, const std::string& cpuName,
                      std::uint32_t master, const MasterNameSource& source, std::string& name);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
