// The record types of the third-generation SoC tables: the component table,
// the clusters, the trace topology, the per-core register layouts, the
// trace aggregators' members, the system-trace master tables and the
// cross-trigger connections. One numbering of components serves every table
// of every SoC (the component id); each SoC leaves out the ids it lacks.
//
// The tables themselves are built when the platform library loads and never
// change; a device points at the tables of its SoC and hands out references
// into them (Corvane3Device_t's lookups).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "soc_tables.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// What a component is; chooses how the device registers it and which target
// class serves it.
enum TargetType_t : int32_t {
    TargetQ5x = 1,
    TargetQ9x = 2,
    TargetArmv8a = 3,
    TargetArmv7r = 4,
    TargetArmv7m = 5,
    TargetTbr = 6,
    TargetAtbReplicator = 7,
    TargetTpiu = 8,
    TargetStm = 9,
    TargetDap = 10,
    TargetJtagRouter = 11,
    TargetBusWatchProbe = 12,
    TargetGtc = 13,
    TargetExportClock = 14,
    TargetFunnel = 15,
    TargetTallySet2 = 16,
    TargetPinManager = 17,
    TargetExportClockPll = 18,
    TargetCti = 19,
    TargetAggregator = 20,
    TargetRingAccelerator = 21,
    TargetHts = 22,
};

// The component table's rows and the clusters are of the record types every
// platform's tables share. accessMode here: 1 through the component itself,
// 2 memory-mapped, 3 the DRM and PLL.
using SocCommon::ComponentTableEntry_t;
using SocCommon::ComponentTableMap_t;

// The system-trace master a component is to its trace aggregator; {0, 0,
// "Unknown"} for a component that is no master.
struct AggregatorMasterInfo_t {
    int32_t probeDomain;
    uint8_t masterId;
    std::string masterName;
};

// Cluster kinds: 1 a Q5x core, 2 the Q9x subsystem, 4 Armv8a cores, 6 the
// Armv7m core, 7 a pair of Armv7r cores, 8 the debug subsystem, 9 a debug
// cell, 10 the shared-memory interconnect.
using SocCommon::ClusterDetail_t;
using SocCommon::ClusterDetailMap_t;

// Component id -> file name of its event-triggering property database.
using EvxtPropertyXmlMap_t = std::map<int32_t, std::string>;

// Trace source -> the trace buffer router it feeds.
using SourceToTbrMap_t = std::map<int32_t, int32_t>;

// Trace sink -> the ATB replicator output that feeds it.
struct AtbRepPort_t {
    int32_t replicatorId;
    uint8_t port;
};
using SinkToAtbRepMap_t = std::map<int32_t, AtbRepPort_t>;

// One register block of a core and the path its accesses take.
struct RegisterBlock_t {
    uint32_t baseAddress;
    uint8_t page;
    int32_t accessComponentId;
    // 0 through the core's own registers, 2 memory-mapped through the access
    // component.
    int32_t accessMode;
};

using SocCommon::Armv7mDetail_t;

// Armv8a: core debug, PMU, ETM, CTI. Armv7r: core debug, PMU, CTI, ETM.
struct ArmCoreDetail_t {
    RegisterBlock_t blocks[4];
};

struct Q5xDetail_t {
    // Register accesses through the core itself.
    uint8_t regPage;
    int32_t coreComponentId;
    // The base of the core's trace formatter (ADTF); the trace unit itself
    // sits at a fixed address.
    uint32_t traceBase;
    // The memory-access path.
    uint8_t memPage;
    int32_t memAccessComponentId;
    int32_t accessMode;
};

struct Q9xDetail_t {
    // Register accesses on page 0.
    int32_t coreComponentId;
    uint8_t memPage;
    int32_t memAccessComponentId;
    int32_t accessMode;
    // The four debug register blocks: the first is the address registered
    // for the core, the third the trace unit's, the fourth the core's CTI.
    uint32_t blockBase[4];
};

// The components whose trace one trace aggregator merges.
struct AggregatorDetail_t {
    std::vector<int32_t> members;
};

using Q5xDetailTable_t = std::map<int32_t, Q5xDetail_t>;
using Q9xDetailTable_t = std::map<int32_t, Q9xDetail_t>;
using ArmCoreDetailTable_t = std::map<int32_t, ArmCoreDetail_t>;
using SocCommon::Armv7mDetailTable_t;
using AggregatorDetailTable_t = std::map<int32_t, AggregatorDetail_t>;

// The detail table of one target type (Armv8a and Armv7r cores share a
// record type).
using TargetDetailTable_t = std::variant<const Q5xDetailTable_t*, const Q9xDetailTable_t*,
                                         const ArmCoreDetailTable_t*, const Armv7mDetailTable_t*,
                                         const AggregatorDetailTable_t*>;

// System-trace master -> flag; a master is listed to the decoders when its
// flag is 0.
using SplitGrayMasterMap_t = std::map<int32_t, int32_t>;
// System-trace masters, in order.
using DecoderMasterList_t = std::vector<int32_t>;

// direction, function, componentId, infraKind, infraComponentId,
// triggerLine, flag.
using XTriggerConnection_t = XTriggerRoute_t;

// Decoder mapping rows, per component id.
using SocCommon::MappingRow_t;
using SocCommon::MappingRowList_t;
using SocCommon::TargetMappingTable_t;

}  // namespace Corvane3
}  // namespace EvxTrace
