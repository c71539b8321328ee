// The tables of vell3: a single debug cell, two Armv8a cores, four Armv7r
// cores and one Armv7m core.
//
// The SoC data leaves the router out: DebugCellTbr_0 (71) and its CTI
// DebugCellCsCti_0 (119) belong to no cluster, cluster 47 names the router 72
// instead, which the SoC lacks, and the sinks hang on replicator 83, which is
// vell3's DebugCellAtbRep_0 on the other SoCs (here 84). With those as given
// no trace would reach the router, so cluster 47 registers 71 and 119 in place
// of 72 and the sinks name 84.
//
// Still as the data gives them: RingAcc_0 (265) belongs to no cluster, so no
// device registers it; cluster 47 names 128, which the SoC lacks; the router
// table sends the Armv7r and Armv7m cores and SystemStm to routers 72 and 73,
// which the SoC lacks, so those have no route into the on-chip buffer; it
// names aggregator members 237 to 240, which the SoC lacks; the trace
// aggregators have no property database.
#include "corvane3_common_mappings.h"
#include "mapping_rows.h"
#include "soc_table_set.h"
#include "table_rows.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// Addresses not given by the SoC's documentation are placeholders, distinct
// but unverified: the bus-watch probe points (0x9018xxxx and up), the trace
// aggregators and ComputeClusterTallySet_0 (taken from vell2). A core's CTI
// lies at the CTI block of its core.
// {id, {name, target type, instance, base address, page, access component, access mode}}
constexpr ComponentRow_t kComponents[] = {
    {  1, {"Armv8a_0",                 TargetArmv8a,           0,          0, 1,  96, 2}},
    {  2, {"Armv8a_1",                 TargetArmv8a,           1,          0, 1,  96, 2}},
    { 63, {"Armv7r5f_0",               TargetArmv7r,           0,          0, 1,  96, 2}},
    { 64, {"Armv7r5f_1",               TargetArmv7r,           1,          0, 1,  96, 2}},
    { 67, {"Armv7r5f_4",               TargetArmv7r,           4,          0, 1,  96, 2}},
    { 68, {"Armv7r5f_5",               TargetArmv7r,           5,          0, 1,  96, 2}},
    { 69, {"Armv7m3_0",                TargetArmv7m,           0,          0, 7,  96, 2}},
    { 70, {"SystemStm",                TargetStm,              0, 0x9D200000, 1,  96, 2}},
    { 71, {"DebugCellTbr_0",           TargetTbr,              0, 0x9C005000, 1,  96, 2}},
    { 84, {"DebugCellAtbRep_0",        TargetAtbReplicator,    0, 0x9C004000, 1,  96, 2}},
    { 95, {"Tpiu_0",                   TargetTpiu,             0,     0x4000, 1,  96, 2}},
    { 96, {"CsDap_0",                  TargetDap,              0,          0, 0,  96, 2}},
    { 97, {"GlobalTimestampCounter",   TargetGtc,              0,   0xA90000, 2,  96, 2}},
    { 99, {"CsTf_0",                   TargetFunnel,           0,     0x5000, 1,  96, 2}},
    {101, {"DebugCellTallyset2_0",     TargetTallySet2,        0, 0x9C002000, 1,  96, 2}},
    {104, {"DRM",                      TargetPinManager,       0,          0, 2,  96, 3}},
    {105, {"Pll_0",                    TargetExportClockPll,   0,          0, 2,  96, 3}},
    {106, {"DebugSsCsCti_0",           TargetCti,              0, 0xC0001000, 1,  96, 2}},
    {107, {"DebugSsCsCti_1",           TargetCti,              1, 0xA0001000, 1,  96, 2}},
    {119, {"DebugCellCsCti_0",         TargetCti,              0, 0x9C006000, 1,  96, 2}},
    {120, {"DebugCellCsCti_1",         TargetCti,              0, 0x9C008000, 1,  96, 2}},
    {121, {"DebugCellCsCti_2",         TargetCti,              0, 0x9C009000, 1,  96, 2}},
    {122, {"DebugCellCsCti_3",         TargetCti,              0, 0x9C00A000, 1,  96, 2}},
    {123, {"DebugCellCsCti_4",         TargetCti,              0, 0x9C00B000, 1,  96, 2}},
    {124, {"DebugCellCsCti_5",         TargetCti,              0, 0x9C00C000, 1,  96, 2}},
    {125, {"DebugCellCsCti_6",         TargetCti,              0, 0x9C00D000, 1,  96, 2}},
    {126, {"DebugCellCsCti_7",         TargetCti,              0, 0x9C00E000, 1,  96, 2}},
    {127, {"DebugCellCsCti_8",         TargetCti,              0, 0x9C00F000, 1,  96, 2}},
    {167, {"ComputeClusterTallySet_0", TargetTallySet2,        0, 0x90100000, 1,  96, 2}},
    {168, {"CoreBayCsCti_0",           TargetCti,             14, 0x90420000, 1,  96, 2}},  // the CTI block of Armv8a_0
    {169, {"CoreBayCsCti_1",           TargetCti,             15, 0x90520000, 1,  96, 2}},  // the CTI block of Armv8a_1
    {175, {"CoreBayCsCti_7",           TargetCti,              0, 0x9D418000, 1,  96, 2}},  // the CTI block of Armv7r5f_0
    {176, {"CoreBayCsCti_8",           TargetCti,              0, 0x9D419000, 1,  96, 2}},  // the CTI block of Armv7r5f_1
    {179, {"CoreBayCsCti_11",          TargetCti,              0, 0x9D018000, 1,  96, 2}},  // the CTI block of Armv7r5f_4
    {180, {"CoreBayCsCti_12",          TargetCti,              0, 0x9D019000, 1,  96, 2}},  // the CTI block of Armv7r5f_5
    {192, {"Stm500CsCti_0",            TargetCti,             13, 0x9D001000, 1,  96, 2}},
    {199, {"DRU0_TARGET",              TargetBusWatchProbe,    0, 0x90180000, 1,  96, 2}},
    {200, {"DRU0_INITIATOR",           TargetBusWatchProbe,    1, 0x90181000, 1,  96, 2}},
    {201, {"DRU1_TARGET",              TargetBusWatchProbe,    2, 0x90182000, 1,  96, 2}},
    {202, {"DRU1_INITIATOR",           TargetBusWatchProbe,    3, 0x90183000, 1,  96, 2}},
    {203, {"CSI0_TARGET",              TargetBusWatchProbe,    4, 0x90184000, 1,  96, 2}},
    {204, {"CSI0_INITIATOR",           TargetBusWatchProbe,    5, 0x90185000, 1,  96, 2}},
    {205, {"CSI4_TARGET",              TargetBusWatchProbe,    6, 0x90186000, 1,  96, 2}},
    {206, {"CSI4_INITIATOR",           TargetBusWatchProbe,    7, 0x90187000, 1,  96, 2}},
    {207, {"EMIF0_INITIATOR",          TargetBusWatchProbe,    8, 0x90188000, 1,  96, 2}},
    {208, {"CSI9_TARGET",              TargetBusWatchProbe,    9, 0x90189000, 1,  96, 2}},
    {209, {"CSI9_INITIATOR",           TargetBusWatchProbe,   10, 0x9018A000, 1,  96, 2}},
    {210, {"PKT_DDR_0",                TargetBusWatchProbe,   11, 0x9018B000, 1,  96, 2}},
    {211, {"PKT_DDR_1",                TargetBusWatchProbe,   12, 0x9018C000, 1,  96, 2}},
    {212, {"PKTSS_HMST",               TargetBusWatchProbe,   13, 0x9018D000, 1,  96, 2}},
    {213, {"PKTSS_LMST",               TargetBusWatchProbe,   14, 0x9018E000, 1,  96, 2}},
    {214, {"PKTSS_SRAM_0",             TargetBusWatchProbe,   15, 0x9018F000, 1,  96, 2}},
    {215, {"PKTSS_SRAM_1",             TargetBusWatchProbe,   16, 0x90190000, 1,  96, 2}},
    {216, {"ONCHIP_SRAM",              TargetBusWatchProbe,   17, 0x90191000, 1,  96, 2}},
    {217, {"PCIE_HSLV_1",              TargetBusWatchProbe,   18, 0x90192000, 1,  96, 2}},
    {218, {"MCU_EXPORT_SLV_0",         TargetBusWatchProbe,   19, 0x90193000, 1,  96, 2}},
    {219, {"MCU_SRAM_SLV_1",           TargetBusWatchProbe,   20, 0x90194000, 1,  96, 2}},
    {220, {"MCU_FSS_S0_2",             TargetBusWatchProbe,   21, 0x90195000, 1,  96, 2}},
    {249, {"eTraceAggregator_0",       TargetAggregator,       0, 0x90140000, 1,  96, 2}},
    {250, {"eTraceAggregator_1",       TargetAggregator,       1, 0x90141000, 1,  96, 2}},
    {251, {"TraceAggregator_2",        TargetAggregator,       2, 0x90142000, 1,  96, 2}},
    {252, {"TraceAggregator_3",        TargetAggregator,       3, 0x90143000, 1,  96, 2}},
    {253, {"TraceAggregator_4",        TargetAggregator,       4, 0x90144000, 1,  96, 2}},
    {254, {"TraceAggregator_5",        TargetAggregator,       5, 0x90145000, 1,  96, 2}},
    {255, {"TraceAggregator_6",        TargetAggregator,       6, 0x90146000, 1,  96, 2}},
    {265, {"RingAcc_0",                TargetRingAccelerator,  0, 0x285D0000, 2,  96, 2}},
};

// In the order in which the device adds them.
constexpr ClusterRow_t kClusters[] = {
    {0, "ComputeCluster", 4, {1, 2, 168, 169}},
    {59, "ComputeCluster", 10, {167, 249, 199, 200, 201, 202, 203, 204, 205, 206, 250, 207, 208, 209}},
    {47, "SOC", 9, {71, 84, 119, 101, 120, 121, 122, 123, 124, 125, 126, 127, 128, 251, 210, 211, 212, 213, 214, 215,
                    252, 216, 253, 217, 254, 255, 218, 219, 220}},
    {46, "SOC", 8, {99, 95, 96, 104, 105, 97, 106, 107, 70, 192}},
    {42, "SOC", 7, {63, 64, 175, 176}},
    {45, "MCU", 6, {69}},
    {44, "MCU", 7, {67, 68, 179, 180}},
};

constexpr GroupRegistration_t kGroups[] = {
    {"ComputeCluster", kComputeGroupType, {0, 59}},
    {"SOC", kGroupType, {47, 46, 42}},
    {"MCU", kGroupType, {45, 44}},
};

constexpr PropertyXmlRow_t kPropertyXmls[] = {
    {{70}, "EVXT_property_cvn3_system_trace_vell3.xml"},
    {{101, 167}, "EVXT_property_cvn3_psmx_tallyset2_vell1.xml"},
};

constexpr RouterSourcesRow_t kRouterSources[] = {
    {71, {1, 2, 249, 250, 251, 252, 253, 254, 255, 167, 101}},
    {72, {63, 64, 70}},
    {73, {69, 67, 68}},
};

// {sink, replicator, port}
constexpr SinkRow_t kSinks[] = {
    {71, 84, 1}, {95, 84, 0},
};

// Core debug, PMU, ETM, CTI.
constexpr DetailRow_t<ArmCoreDetail_t> kArmv8aDetails[] = {
    {1, Armv8aCore(0x90410000, 0x90430000, 0x90440000, 0x90420000)},
    {2, Armv8aCore(0x90510000, 0x90530000, 0x90540000, 0x90520000)},
};

// Core debug, PMU, CTI, ETM.
constexpr DetailRow_t<ArmCoreDetail_t> kArmv7rDetails[] = {
    {63, Armv7rCore(63, 0x9D410000, 0x9D411000, 0x9D418000, 0x9D41C000)},
    {64, Armv7rCore(64, 0x9D412000, 0x9D413000, 0x9D419000, 0x9D41D000)},
    {67, Armv7rCore(67, 0x9D010000, 0x9D011000, 0x9D018000, 0x9D01C000)},
    {68, Armv7rCore(68, 0x9D012000, 0x9D013000, 0x9D019000, 0x9D01D000)},
};

// {id, {coreComponentId, dwtBase, fpbBase, itmBase, memPage, memAccessComponentId}}
constexpr DetailRow_t<Armv7mDetail_t> kArmv7mDetails[] = {
    {69, {69, 0xE0001000, 0xE0002000, 0xE0000000, 7, kDapId}},
};

constexpr AggregatorRow_t kAggregators[] = {
    {249, {199, 200, 201, 202, 203, 204, 205, 206}},
    {250, {207, 208, 209}},
    {251, {210, 211, 212, 213, 214, 215}},
    {252, {216}},
    {253, {217}},
    {254, {237, 238, 239, 240}},
    {255, {}},
};

// The cores that write software messages, with their non-secure master ids.
constexpr SoftwareMasterRow_t kSoftwareMasters[] = {
    {"CortexA72_0_0",           1},
    {"CortexA72_0_1",           2},
    {"KNOTT_Cortex_M3_0",      17},
    {"MCU_Cortex_R5_0",        18},
    {"MCU_Cortex_R5_1",        19},
    {"MAIN_Cortex_R5_0_0",     20},
    {"MAIN_Cortex_R5_0_1",     21},
};

// vell3 has no trace-aggregator mapping table: its bus-watch masters follow
// the software masters on the system trace macrocell, without ring
// accelerator. {stream, {{master id, bus-watch probe point}, ...}, ring accelerator}
constexpr BusWatchStreamRow_t kSystemStmBusWatchMasters = {
    kSystemStmId,
    {{224, 199}, {225, 200}, {226, 201}, {227, 202}, {228, 203}, {229, 204}, {232, 205}, {233, 206}, {236, 207},
     {237, 208}, {32, 209}, {42, 210}, {43, 211}, {68, 212}, {69, 213}, {70, 214}, {71, 215}, {73, 216},
     {74, 217}, {75, 218}, {76, 219}, {77, 220}},
    kNoRingAccelerator,
};

// {direction, function, component, infra kind, infra component, trigger line, flag}
constexpr XTriggerConnection_t kXTriggerConnections[] = {
    {0,  0,   1, 1, 168, 0, 0},
    {0,  0,   2, 1, 169, 0, 0},
    {0,  0,  63, 1, 175, 0, 0},
    {0,  0,  64, 1, 176, 0, 0},
    {0,  0,  67, 1, 179, 0, 0},
    {0,  0,  68, 1, 180, 0, 0},
    {0,  0,  69, 1, 131, 0, 0},
    {0,  1,   1, 1, 106, 0, 0},
    {0,  1,   2, 1, 106, 0, 0},
    {0,  1,  63, 1, 106, 0, 0},
    {0,  1,  64, 1, 106, 0, 0},
    {0,  1,  67, 1, 106, 0, 0},
    {0,  1,  68, 1, 106, 0, 0},
    {0,  1,  69, 1, 106, 0, 1},
    {1, 14,   1, 1, 168, 0, 0},
    {1, 14,   2, 1, 169, 0, 0},
    {1, 14,  63, 1, 175, 0, 0},
    {1, 14,  64, 1, 176, 0, 0},
    {1, 14,  67, 1, 179, 0, 0},
    {1, 14,  68, 1, 180, 0, 0},
    {1, 14,  69, 1, 132, 0, 0},
    {1, 15,   1, 1, 168, 1, 0},
    {1, 15,   2, 1, 169, 1, 0},
    {1, 15,  63, 1, 175, 7, 0},
    {1, 15,  64, 1, 176, 7, 0},
    {1, 15,  67, 1, 179, 7, 0},
    {1, 15,  68, 1, 180, 7, 0},
    {1, 15,  69, 1, 132, 1, 0},
    {1, 17,  71, 1, 119, 1, 0},
    {1, 19,  95, 1, 106, 1, 0},
    {1, 16,  71, 1, 119, 0, 0},
    {1, 18,  95, 1, 106, 0, 0},
    {0,  3,   1, 1, 168, 4, 0},
    {0,  4,   1, 1, 168, 5, 0},
    {0,  5,   1, 1, 168, 6, 0},
    {0,  6,   1, 1, 168, 7, 0},
    {0,  3,   2, 1, 169, 4, 0},
    {0,  4,   2, 1, 169, 5, 0},
    {0,  5,   2, 1, 169, 6, 0},
    {0,  6,   2, 1, 169, 7, 0},
};

const ComponentTableMap_t& kComponentTable = KeptTable(MakeComponentTable(kComponents));
const ClusterDetailMap_t& kClusterDetails = KeptTable(MakeClusterDetails(kClusters));
const EvxtPropertyXmlMap_t& kEvxtPropertyXml = KeptTable(MakeEvxtPropertyXml(kPropertyXmls));
const SourceToTbrMap_t& kSourceToTbr = KeptTable(MakeSourceToTbr(kRouterSources));
const SinkToAtbRepMap_t& kSinkToAtbRep = KeptTable(MakeSinkToAtbRep(kSinks));
const ArmCoreDetailTable_t& kArmv8aDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv8aDetails));
const ArmCoreDetailTable_t& kArmv7rDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv7rDetails));
const Armv7mDetailTable_t& kArmv7mDetailTable = KeptTable(MakeDetailTable<Armv7mDetail_t>(kArmv7mDetails));
const AggregatorDetailTable_t& kAggregatorDetailTable = KeptTable(MakeAggregatorDetails(kAggregators));
const TargetDetailMap_t& kTargetDetails = KeptTable(TargetDetailMap_t{
    {TargetArmv8a, &kArmv8aDetailTable},
    {TargetArmv7r, &kArmv7rDetailTable},
    {TargetArmv7m, &kArmv7mDetailTable},
    {TargetAggregator, &kAggregatorDetailTable},
});
// Built after the component table, whose names the bus-watch rows carry.
const OwnedMappingTable_t kSoftwareMasterTable([](OwnedMappingTable_t& table) {
    AddSoftwareMasterRows(table, "Other", kSoftwareMasters);
    AddBusWatchRows(table, kSystemStmBusWatchMasters, kComponentTable);
});
// No table of trace aggregators (type 20): registering one of them fails
// after its global name, so it carries no rows and no route pairs.
constexpr MappingTableSelection_t kMappingTables[] = {
    {TargetArmv7m, &ItmMappingTable},
    {TargetStm, &kSoftwareMasterTable},
    {TargetPinManager, &PinOutMappingTable},
};

}  // namespace

const SocTableSet_t Vell3Tables = {
    &kComponentTable,
    &kClusterDetails,
    &kSourceToTbr,
    &kSinkToAtbRep,
    &kEvxtPropertyXml,
    nullptr,  // no split-Gray masters
    nullptr,  // no decoder masters
    &kTargetDetails,
    kMappingTables,
    kGroups,
    kXTriggerConnections,
};

}  // namespace Corvane3
}  // namespace EvxTrace
