// What the device of one SoC variant installs: the variant's tables, the
// group its Arm cluster is registered under, its DSP cores and its
// cross-trigger records. One set per variant, built when the library loads
// from the variant's layout (the numbers that set it apart,
// corvane2_variants.cpp) and the rows every variant shares
// (corvane2_tables.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "corvane2_tables.h"

namespace EvxTrace {
namespace Corvane2 {

// Clusters: the debug subsystem and the bus-traffic monitors, the same in
// every variant, and DSP core n's cluster kFirstDspClusterId + n.
constexpr int32_t kDebugSsClusterId = 20;
constexpr int32_t kMonitorClusterId = 21;
constexpr int32_t kFirstDspClusterId = 12;

struct VariantTables_t {
    const ComponentTableMap_t* componentTable;
    const ClusterDetailMap_t* clusterDetails;
    const SourceToTbrMap_t* sourceToTbr;
    const SinkToAtbRepMap_t* sinkToAtbRep;
    const Q5xCoreDetailTable_t* q5xDetails;
    const ArmCoreDetailTable_t* armDetails;
    const ExportClockDetailTable_t* exportClockDetails;
    // The software-master lists of the DSP cores, all of which go to the
    // SoC's system trace macrocell, and the DRM's pin assignments.
    const TargetMappingTable_t* stmMappings;
    const TargetMappingTable_t* drmMappings;
    const SystemTracePropertyXmlMap_t* systemTraceProperties;
    const std::vector<XTriggerRoute_t>* xtriggerRoutes;
    // The name the Arm cluster is registered under, which is not always the
    // cluster's own, and the cluster.
    const char* armGroupName;
    int32_t armClusterId;
    int32_t dspCoreCount;
};

// Bus-traffic monitors first to last, in the order the cluster lists them.
struct MonitorRun_t {
    int32_t first;
    int32_t last;
};

// The numbers that set a variant apart.
struct VariantLayout_t {
    int32_t dspCoreCount;
    int32_t armCoreCount;
    std::initializer_list<MonitorRun_t> monitors;
    int32_t armClusterId;
    const char* armClusterName;
    int32_t armClusterKind;
    const char* armGroupName;
    int32_t armTbrInstance;
    // DSP core n's trace buffer lies at this base plus n x 0x10000.
    uint32_t firstXetbBase;
    const char* systemTracePropertyXml;
};

// Builds the variant's tables, kept until the process ends.
VariantTables_t MakeVariantTables(const VariantLayout_t& layout);

// The tables of the variant the device id names, whatever its version
// field; null for an id of no variant.
const VariantTables_t* FindVariantTables(uint32_t deviceId);

}  // namespace Corvane2
}  // namespace EvxTrace
