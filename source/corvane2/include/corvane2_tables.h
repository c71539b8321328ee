// The record types of the second-generation SoC tables: the target types of
// the components, the per-core register access, the trace export clock and
// the trace topology. The component table, the clusters and the decoder
// mapping rows are of the types every platform shares, the cross-trigger
// records the framework's XTriggerRoute_t.
//
// The tables are built when the platform library loads and never change; a
// device points at the tables of its variant and hands out references into
// them (Corvane2Device_t's lookups).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "soc_tables.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane2 {

// What a component is; chooses how the device registers it, which target
// class serves it and which trace routes it has.
enum TargetType_t : int32_t {
    TargetQ5x = 0,
    TargetCortexA15 = 1,
    // The Arm cluster's system trace macrocell.
    TargetArmStm = 2,
    // The SoC's system trace macrocell.
    TargetSystemStm = 3,
    TargetFunnel = 4,
    TargetAtbReplicator = 5,
    // The embedded trace buffer of a DSP core.
    TargetXetb = 6,
    TargetTpiu = 7,
    TargetTbr = 8,
    TargetDrm = 9,
    TargetDap = 10,
    TargetBusWatch = 11,
    // A counter/timer event block; no variant has one.
    TargetTallySet = 12,
    TargetJtagRouter = 13,
    TargetExportClock = 14,
    TargetCti = 15,
};

using SocCommon::ClusterDetail_t;
using SocCommon::ClusterDetailMap_t;
using SocCommon::ComponentTableEntry_t;
using SocCommon::ComponentTableMap_t;
using SocCommon::MappingRowList_t;
using SocCommon::TargetMappingTable_t;

// A DSP core: its registers through the core itself, its trace formatter
// (ADTF) memory-mapped.
struct Q5xCoreDetail_t {
    uint8_t corePage;
    int32_t coreAccessComponentId;
    int32_t coreAccessMode;
    uint32_t adtfBase;
    uint8_t adtfPage;
    int32_t adtfAccessComponentId;
    int32_t adtfAccessMode;
};

// One register block of a Cortex-A15 core and the path its accesses take.
struct RegisterAccess_t {
    uint64_t baseAddress;
    uint8_t page;
    int32_t accessComponentId;
    int32_t accessMode;
};

struct ArmCoreDetail_t {
    RegisterAccess_t coreDebug;
    RegisterAccess_t performanceMonitor;
    // The program trace macrocell.
    RegisterAccess_t ptm;
    // Among the cluster's cores, from 0.
    int32_t coreIndex;
};

// The PLL that clocks the trace port: its registers, and the divide factors
// it offers (lowest to highest, one clock step each), the one it starts
// with and the number of its divider.
struct ExportClockDetail_t {
    int32_t page;
    int32_t accessComponentId;
    int32_t accessMode;
    uint64_t baseAddress;
    int32_t lowestFactor;
    int32_t highestFactor;
    int32_t defaultFactor;
    int32_t pllDividerNumber;
};

// The ATB replicator output that feeds a trace sink.
struct AtbRepLink_t {
    int32_t replicatorId;
    uint64_t port;
};

using Q5xCoreDetailTable_t = std::map<int32_t, Q5xCoreDetail_t>;
using ArmCoreDetailTable_t = std::map<int32_t, ArmCoreDetail_t>;
using ExportClockDetailTable_t = std::map<int32_t, ExportClockDetail_t>;
// The detail table of one target type (0, 1 or 14).
using TargetDetailTable_t =
    std::variant<const Q5xCoreDetailTable_t*, const ArmCoreDetailTable_t*, const ExportClockDetailTable_t*>;

// Trace source -> the trace buffer or trace buffer router it feeds.
using SourceToTbrMap_t = std::map<int32_t, int32_t>;
// Trace sink -> the replicator output that feeds it.
using SinkToAtbRepMap_t = std::map<int32_t, AtbRepLink_t>;
// The system trace macrocell -> the file name of its property database.
using SystemTracePropertyXmlMap_t = std::map<int32_t, std::string>;

}  // namespace Corvane2
}  // namespace EvxTrace
