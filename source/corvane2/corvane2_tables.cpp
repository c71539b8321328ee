// The rows every variant shares, and how a variant's tables are built from
// them and from its layout. Rows the SoC data gives one by one are laid out
// here as it gives them; rows it gives by rule (the monitors, the Cortex-A15
// cores and their CTIs, the DSP cores and their trace buffers, the
// software-master lists, the cross-trigger blocks) are made from the
// variant's numbers.
#include <string>
#include <utility>

#include "corvane2_ids.h"
#include "soc_mapping_table.h"
#include "soc_table_rows.h"
#include "variant_tables.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

using SocCommon::ComponentRow_t;
using SocCommon::DetailRow_t;
using SocCommon::KeptTable;
using SocCommon::KeptText;
using SocCommon::OwnedMappingTable_t;

// Components numbered by rule: the first of each kind, the next ones
// following it.
constexpr int32_t kFirstCortexA15Id = 1;
constexpr int32_t kFirstArmCtiId = 90;
constexpr int32_t kFirstQ5xId = 35;
constexpr int32_t kFirstXetbId = 43;
constexpr int32_t kFirstMonitorId = 56;
constexpr int32_t kArmStmId = 17;
constexpr int32_t kArmTbrId = 21;

// Register blocks laid out by rule, one stride apart.
constexpr uint64_t kFirstCoreDebugBase = 0x00060000;
constexpr uint64_t kFirstPerformanceMonitorBase = 0x00061000;
constexpr uint64_t kCoreDebugStride = 0x2000;
constexpr uint64_t kFirstPtmBase = 0x0006C000;
constexpr uint64_t kPtmStride = 0x1000;
constexpr uint64_t kFirstArmCtiBase = 0x80068000;
constexpr uint64_t kArmCtiStride = 0x1000;
constexpr uint64_t kXetbStride = 0x10000;
constexpr uint32_t kFirstAdtfBase = 0x02440000;
constexpr uint32_t kAdtfStride = 0x10000;
constexpr uint64_t kFirstMonitorBase = 0x01D00000;
constexpr uint64_t kMonitorStride = 0x8000;

// The Arm cluster's page and access, for every row of the cluster.
constexpr uint8_t kArmPage = 1;
constexpr int32_t kArmAccessMode = 2;
// A DSP core and its trace buffer are reached through the core itself.
constexpr int32_t kDspAccessMode = 1;
// The monitors and the DSP cores' trace formatters, on page 2.
constexpr uint8_t kBusPage = 2;
constexpr int32_t kBusAccessMode = 3;

// The cluster kinds of the tables: the DSP clusters', and the two of the
// debug subsystem (the Arm clusters' kinds are the variant's).
constexpr int32_t kDspClusterKind = 3;
constexpr int32_t kDebugSsClusterKind = 4;
constexpr int32_t kMonitorClusterKind = 5;

// {id, {name, target type, instance, base address, page, access component, access mode}}
// The debug subsystem, cluster 20 in this order.
constexpr ComponentRow_t kDebugSubsystem[] = {
    {51, {"SystemStm",   TargetSystemStm,   0, 0x80018000, 1, 54, 2}},
    {30, {"DebugSSCstf", TargetFunnel,      0, 0x80002000, 1, 54, 2}},
    {25, {"DebugSSTbr",  TargetTbr,         0, 0x80019000, 1, 54, 2}},
    {53, {"DRM",         TargetDrm,         0, 0x80017000, 1, 54, 2}},
    {52, {"TPIU",        TargetTpiu,        0, 0x80001000, 1, 54, 2}},
    {54, {"CSDAP",       TargetDap,         0,          0, 0, 54, 2}},
    {55, {"TapSelD",     TargetJtagRouter,  0,          0, 0, 55, 0}},
    {89, {"PLL",         TargetExportClock, 0, 0x02310000, 2, 54, 2}},
    {94, {"CSCTI_4",     TargetCti,         4, 0x0305E000, 1, 54, 2}},
};

// The Arm cluster's trace path, between its cores and their CTIs in this
// order. ArmTbr_0's instance is the variant's.
constexpr ComponentRow_t kArmTracePath[] = {
    {17, {"ArmStm_0",    TargetArmStm,        0, 0x8005F000, 1, 54, 2}},
    {26, {"ArmCstf_0",   TargetFunnel,        0, 0x80031000, 1, 54, 2}},
    {31, {"ArmAtbRep_0", TargetAtbReplicator, 0, 0x80030000, 1, 54, 2}},
    {21, {"ArmTbr_0",    TargetTbr,           1, 0x80020000, 1, 54, 2}},
};

// {sink, {replicator, port}}
constexpr DetailRow_t<AtbRepLink_t> kSinks[] = {
    {21, {31, 1}},
    {52, {31, 0}},
};

// {PLL, {page, access component, access mode, base, divide factors lowest,
//  highest and default, divider number}}
constexpr DetailRow_t<ExportClockDetail_t> kExportClocks[] = {
    {89, {2, 54, 3, 0x02310000, 3, 8, 3, 3}},
};

// The DRM's pin assignments that take effect, by index (12 and 13 are not
// defined).
const struct {
    int32_t index;
    const char* assignment;
} kPinOuts[] = {
    { 0, "dsp=3,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,1,0"},
    { 1, "dsp=3,17,16,15,14,13,12,11,10,9,8,7,6,5,4,1,18"},
    { 2, "dsp=3,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=0,1"},
    { 3, "dsp=3,17,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,1,0"},
    { 4, "dsp=3,17,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,1"},
    { 5, "dsp=3,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,1"},
    { 6, "dsp=3,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16"},
    { 7, "dsp=3,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,1,0"},
    { 8, "dsp=3,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,15,1"},
    { 9, "dsp=3,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,15,14"},
    {10, "pti=0,4,3,2,1"},
    {11, "pti=0,2,1"},
    {14, "tpiu=2,17,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,3,0"},
    {15, "tpiu=2,17,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,3,14"},
    {16, "tpiu=2,16,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,3"},
    {17, "tpiu=2,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,3,0"},
    {18, "tpiu=2,15,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,3,1"},
    {19, "tpiu=2,14,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,15,3"},
    {20, "tpiu=2,13,12,11,10,9,8,7,6,5,4;pti=18,17,16,15,14"},
};

// The cross-trigger blocks, in this order. Each holds a record per DSP core
// (through its own cross-trigger logic, line 0), then one per Cortex-A15
// core (through its own CTI, or the debug subsystem's, on the line given).
// Functions 0 and 14 serve a synchronous halt, 1 and 15 a synchronous run.
const struct {
    int32_t group;
    int32_t function;
    bool throughDebugSsCti;
    int32_t armLine;
} kXTriggerBlocks[] = {
    {0,  0, false, 0},
    {0,  1, true,  0},
    {1, 14, false, 0},
    {1, 15, false, 7},
};
constexpr int32_t kCtiInfrastructure = 1;
constexpr int32_t kDspInfrastructure = 2;

// Shared by every variant; made on first use, whichever variant is built
// first.
const TargetMappingTable_t& DrmMappings()
{
    static const OwnedMappingTable_t& table = *new OwnedMappingTable_t([](OwnedMappingTable_t& rows) {
        for (const auto& pinOut : kPinOuts) {
            rows.Add(kDrmId, "DRM", "program.pinouts", pinOut.index, pinOut.assignment);
        }
    });
    return table.Table();
}

std::string Numbered(const char* prefix, int32_t n, const char* suffix = "")
{
    return prefix + std::to_string(n) + suffix;
}

// The components and clusters of a variant, in the order the device
// registers them.
class ComponentTableBuilder_t {
public:
    ComponentTableBuilder_t()
    {
        components_ = SocCommon::MakeComponentTable(kDebugSubsystem);
        ClusterDetail_t& debugSs = Cluster(kDebugSsClusterId, "DebugSS", kDebugSsClusterKind);
        for (const ComponentRow_t& row : kDebugSubsystem) {
            debugSs.members.push_back(row.id);
        }
    }

    ClusterDetail_t& Cluster(int32_t clusterId, const char* name, int32_t kind)
    {
        return clusters_.emplace(clusterId, ClusterDetail_t{name, kind, {}}).first->second;
    }

    void Add(ClusterDetail_t& cluster, int32_t id, const ComponentTableEntry_t& entry)
    {
        components_.emplace(id, entry);
        cluster.members.push_back(id);
    }

    ComponentTableMap_t& Components() { return components_; }
    ClusterDetailMap_t& Clusters() { return clusters_; }

private:
    ComponentTableMap_t components_;
    ClusterDetailMap_t clusters_;
};

void AddMonitors(ComponentTableBuilder_t& builder, const VariantLayout_t& layout)
{
    ClusterDetail_t& cluster = builder.Cluster(kMonitorClusterId, "DebugSS", kMonitorClusterKind);
    int32_t instance = 0;
    for (const MonitorRun_t& run : layout.monitors) {
        for (int32_t k = run.first; k <= run.last; ++k) {
            builder.Add(cluster, kFirstMonitorId + k,
                        {KeptText(Numbered("BWT", k, "_CFG")), TargetBusWatch, instance++,
                         kFirstMonitorBase + static_cast<uint64_t>(k) * kMonitorStride, kBusPage, kDapId,
                         kBusAccessMode});
        }
    }
}

void AddArmCluster(ComponentTableBuilder_t& builder, const VariantLayout_t& layout)
{
    ClusterDetail_t& cluster = builder.Cluster(layout.armClusterId, layout.armClusterName, layout.armClusterKind);
    for (int32_t k = 0; k < layout.armCoreCount; ++k) {
        builder.Add(cluster, kFirstCortexA15Id + k,
                    {KeptText(Numbered("Arm7a15_", k)), TargetCortexA15, k,
                     kFirstCoreDebugBase + static_cast<uint64_t>(k) * kCoreDebugStride, kArmPage, kDapId,
                     kArmAccessMode});
    }
    for (const ComponentRow_t& row : kArmTracePath) {
        ComponentTableEntry_t entry = row.entry;
        if (row.id == kArmTbrId) {
            entry.instance = layout.armTbrInstance;
        }
        builder.Add(cluster, row.id, entry);
    }
    for (int32_t k = 0; k < layout.armCoreCount; ++k) {
        builder.Add(cluster, kFirstArmCtiId + k,
                    {KeptText(Numbered("CSCTI_", k)), TargetCti, 0,
                     kFirstArmCtiBase + static_cast<uint64_t>(k) * kArmCtiStride, kArmPage, kDapId,
                     kArmAccessMode});
    }
}

void AddDspClusters(ComponentTableBuilder_t& builder, const VariantLayout_t& layout)
{
    for (int32_t n = 0; n < layout.dspCoreCount; ++n) {
        const int32_t coreId = kFirstQ5xId + n;
        ClusterDetail_t& cluster =
            builder.Cluster(kFirstDspClusterId + n, KeptText(Numbered("Q5x1_CoreBay_", n)), kDspClusterKind);
        builder.Add(cluster, coreId, {KeptText(Numbered("Q5_", n)), TargetQ5x, n, 0, 0, coreId, kDspAccessMode});
        builder.Add(cluster, kFirstXetbId + n,
                    {KeptText(Numbered("Q5_QXETB_", n)), TargetXetb, n,
                     layout.firstXetbBase + static_cast<uint64_t>(n) * kXetbStride, 0, coreId, kDspAccessMode});
    }
}

SourceToTbrMap_t MakeSourceToTbr(const VariantLayout_t& layout)
{
    SourceToTbrMap_t sources{{kArmStmId, kArmTbrId}, {kSystemStmId, kDebugSsTbrId}};
    for (int32_t k = 0; k < layout.armCoreCount; ++k) {
        sources.emplace(kFirstCortexA15Id + k, kArmTbrId);
    }
    for (int32_t n = 0; n < layout.dspCoreCount; ++n) {
        sources.emplace(kFirstQ5xId + n, kFirstXetbId + n);
    }
    return sources;
}

ArmCoreDetailTable_t MakeArmDetails(const VariantLayout_t& layout)
{
    ArmCoreDetailTable_t details;
    for (int32_t k = 0; k < layout.armCoreCount; ++k) {
        const auto index = static_cast<uint64_t>(k);
        details.emplace(kFirstCortexA15Id + k,
                        ArmCoreDetail_t{{kFirstCoreDebugBase + index * kCoreDebugStride, kArmPage, kDapId, kArmAccessMode},
                                        {kFirstPerformanceMonitorBase + index * kCoreDebugStride, kArmPage, kDapId,
                                         kArmAccessMode},
                                        {kFirstPtmBase + index * kPtmStride, kArmPage, kDapId, kArmAccessMode},
                                        k});
    }
    return details;
}

Q5xCoreDetailTable_t MakeQ5xDetails(const VariantLayout_t& layout)
{
    Q5xCoreDetailTable_t details;
    for (int32_t n = 0; n < layout.dspCoreCount; ++n) {
        const int32_t coreId = kFirstQ5xId + n;
        details.emplace(coreId, Q5xCoreDetail_t{0, coreId, kDspAccessMode,
                                                kFirstAdtfBase + static_cast<uint32_t>(n) * kAdtfStride, kBusPage,
                                                kDapId, kBusAccessMode});
    }
    return details;
}

// Each DSP core's software messages, under the SoC's system trace macrocell.
const TargetMappingTable_t& MakeStmMappings(const VariantLayout_t& layout)
{
    const auto& table = *new OwnedMappingTable_t([&layout](OwnedMappingTable_t& rows) {
        for (int32_t n = 0; n < layout.dspCoreCount; ++n) {
            const std::string module = Numbered("MOD_SWMASTER", n);
            rows.AddDecoder(kFirstQ5xId + n, KeptText(module), "StmSwMessageUnit");
            rows.Add(kFirstQ5xId + n, module.c_str(), SocCommon::kMasterNameKey, n,
                     Numbered("Q5x CoreBay", n, " Data"));
        }
    });
    return table.Table();
}

std::vector<XTriggerRoute_t> MakeXTriggerRoutes(const VariantLayout_t& layout)
{
    std::vector<XTriggerRoute_t> routes;
    for (const auto& block : kXTriggerBlocks) {
        for (int32_t n = 0; n < layout.dspCoreCount; ++n) {
            const int32_t coreId = kFirstQ5xId + n;
            routes.push_back({block.group, block.function, coreId, kDspInfrastructure, coreId, 0, 0});
        }
        for (int32_t k = 0; k < layout.armCoreCount; ++k) {
            const int32_t cti = block.throughDebugSsCti ? kDebugSsCtiId : kFirstArmCtiId + k;
            routes.push_back({block.group, block.function, kFirstCortexA15Id + k, kCtiInfrastructure, cti,
                              block.armLine, 0});
        }
    }
    return routes;
}

}  // namespace

VariantTables_t MakeVariantTables(const VariantLayout_t& layout)
{
    ComponentTableBuilder_t builder;
    AddMonitors(builder, layout);
    AddArmCluster(builder, layout);
    AddDspClusters(builder, layout);
    return {
        &KeptTable(std::move(builder.Components())),
        &KeptTable(std::move(builder.Clusters())),
        &KeptTable(MakeSourceToTbr(layout)),
        &KeptTable(SocCommon::MakeDetailTable<AtbRepLink_t>(kSinks)),
        &KeptTable(MakeQ5xDetails(layout)),
        &KeptTable(MakeArmDetails(layout)),
        &KeptTable(SocCommon::MakeDetailTable<ExportClockDetail_t>(kExportClocks)),
        &MakeStmMappings(layout),
        &DrmMappings(),
        &KeptTable(SystemTracePropertyXmlMap_t{{kSystemStmId, layout.systemTracePropertyXml}}),
        &KeptTable(MakeXTriggerRoutes(layout)),
        layout.armGroupName,
        layout.armClusterId,
        layout.dspCoreCount,
    };
}

}  // namespace Corvane2
}  // namespace EvxTrace
