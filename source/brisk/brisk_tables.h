// The tables of the microcontrollers the platform serves: per table set, the
// component table, the core's detail record, which serial-wire output each
// trace source feeds, the core's decoder characteristics, and the order in
// which the device registers the components. The tables are built when the
// library loads and never change; a device points at the tables of its
// microcontroller.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "soc_tables.h"

namespace EvxTrace {
namespace Brisk {

// What a component is; chooses how the device registers it and which
// target class serves it. No table has rows of types 6 and 7, which the
// registration still knows.
enum TargetType_t : int32_t {
    TargetCore = 1,
    TargetTpiu = 2,
    TargetSwo = 3,
    TargetDap = 4,
    TargetJtagRouter = 5,
    TargetGtc = 6,
    TargetExportClock = 7,
};

// The rows of the component table; accessMode is a further value (2, the
// JTAG router 0) that nothing reads.
using SocCommon::ComponentTableEntry_t;
using SocCommon::ComponentTableMap_t;
using SocCommon::Armv7mDetail_t;
using SocCommon::Armv7mDetailTable_t;
using SocCommon::MappingRowList_t;
using SocCommon::TargetMappingTable_t;

// Trace source -> the serial-wire output unit it feeds.
using SourceToSwoMap_t = std::map<int32_t, int32_t>;

// The tables of one microcontroller.
struct BriskTables_t {
    const ComponentTableMap_t* componentTable;
    const Armv7mDetailTable_t* coreDetails;
    const SourceToSwoMap_t* sourceToSwo;
    // The core's characteristics: the ITM decode units, then the name of
    // each exception number.
    const TargetMappingTable_t* characteristics;
    // The children of the subsystems "SOC" and "MCU", in registration order.
    std::vector<int32_t> socChildren;
    std::vector<int32_t> mcuChildren;
};

// The tables of the microcontroller the device id names: the five codes
// whatever their version field, the generic id in full; null for any other
// id.
const BriskTables_t* FindBriskTables(uint32_t deviceId);

}  // namespace Brisk
}  // namespace EvxTrace
