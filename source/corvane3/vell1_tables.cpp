// The tables of vell1 in both silicon revisions: three debug cells, four
// Armv8a cores, two Armv7r cores and one Armv7m core. The revisions differ
// only in the property databases, the trace aggregators' members and the
// split-Gray masters.
#include "corvane3_common_mappings.h"
#include "mapping_rows.h"
#include "soc_table_set.h"
#include "table_rows.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// Addresses not given by the SoC's documentation are placeholders, distinct
// but unverified: the bus-watch probe points (0x9018xxxx and up), the trace
// aggregators and PsmxTallyset2_0. A core's CTI lies at the CTI block of its
// core.
// {id, {name, target type, instance, base address, page, access component, access mode}}
constexpr ComponentRow_t kComponents[] = {
    {  1, {"Armv8a_0",                 TargetArmv8a,           0,          0, 1,  96, 2}},
    {  2, {"Armv8a_1",                 TargetArmv8a,           1,          0, 1,  96, 2}},
    {  3, {"Armv8a_2",                 TargetArmv8a,           2,          0, 1,  96, 2}},
    {  4, {"Armv8a_3",                 TargetArmv8a,           3,          0, 1,  96, 2}},
    { 63, {"Armv7r5f_0",               TargetArmv7r,           0,          0, 1,  96, 2}},
    { 64, {"Armv7r5f_1",               TargetArmv7r,           1,          0, 1,  96, 2}},
    { 69, {"Armv7m3_0",                TargetArmv7m,           0,          0, 7,  96, 2}},
    { 70, {"SystemStm",                TargetStm,              0, 0x9D200000, 1,  96, 2}},
    { 71, {"DebugCellTbr_0",           TargetTbr,              0, 0x9C005000, 1,  96, 2}},
    { 72, {"DebugCellTbr_1",           TargetTbr,              1, 0x9C015000, 1,  96, 2}},
    { 73, {"DebugCellTbr_2",           TargetTbr,              2, 0x9C025000, 1,  96, 2}},
    { 83, {"DebugCellAtbRep_0",        TargetAtbReplicator,    0, 0x9C004000, 1,  96, 2}},
    { 84, {"DebugCellAtbRep_1",        TargetAtbReplicator,    1, 0x9C014000, 1,  96, 2}},
    { 85, {"DebugCellAtbRep_2",        TargetAtbReplicator,    2, 0x9C024000, 1,  96, 2}},
    { 95, {"Tpiu_0",                   TargetTpiu,             0,     0x4000, 1,  96, 2}},
    { 96, {"CsDap_0",                  TargetDap,              0,          0, 0,  96, 2}},
    { 97, {"GlobalTimestampCounter",   TargetGtc,              0,   0xA90000, 2,  96, 2}},
    { 99, {"CsTf_0",                   TargetFunnel,           0,     0x5000, 1,  96, 2}},
    {100, {"PsmxTallyset2_0",          TargetTallySet2,        0, 0x90100000, 1,  96, 2}},
    {104, {"DRM",                      TargetPinManager,       0,          0, 2,  96, 3}},
    {105, {"Pll_0",                    TargetExportClockPll,   0,          0, 2,  96, 3}},
    {106, {"DebugSsCsCti_0",           TargetCti,              0, 0xC0001000, 1,  96, 2}},
    {107, {"DebugSsCsCti_1",           TargetCti,              1, 0xA0001000, 1,  96, 2}},
    {108, {"DebugCellCcCsCti_0",       TargetCti,              2, 0x9C006000, 1,  96, 2}},
    {109, {"DebugCellMainCsCti_0",     TargetCti,              3, 0x9C016000, 1,  96, 2}},
    {110, {"DebugCellMainCsCti_1",     TargetCti,              4, 0x9C018000, 1,  96, 2}},
    {111, {"DebugCellMainCsCti_2",     TargetCti,              5, 0x9C019000, 1,  96, 2}},
    {112, {"DebugCellMainCsCti_3",     TargetCti,              6, 0x9C01A000, 1,  96, 2}},
    {113, {"DebugCellMainCsCti_4",     TargetCti,              7, 0x9C01B000, 1,  96, 2}},
    {114, {"DebugCellMcuCsCti_0",      TargetCti,              8, 0x9C026000, 1,  96, 2}},
    {115, {"DebugCellMcuCsCti_1",      TargetCti,              9, 0x9C028000, 1,  96, 2}},
    {116, {"DebugCellMcuCsCti_2",      TargetCti,             10, 0x9C029000, 1,  96, 2}},
    {117, {"DebugCellMcuCsCti_3",      TargetCti,             11, 0x9C02A000, 1,  96, 2}},
    {118, {"DebugCellMcuCsCti_4",      TargetCti,             12, 0x9C02B000, 1,  96, 2}},
    {192, {"Stm500CsCti_0",            TargetCti,             13, 0x9D001000, 1,  96, 2}},
    {193, {"ComputeClusterA53CsCti_0", TargetCti,             14, 0x90420000, 1,  96, 2}},  // the CTI block of Armv8a_0
    {194, {"ComputeClusterA53CsCti_1", TargetCti,             15, 0x90520000, 1,  96, 2}},  // the CTI block of Armv8a_1
    {195, {"ComputeClusterA53CsCti_2", TargetCti,             16, 0x90820000, 1,  96, 2}},  // the CTI block of Armv8a_2
    {196, {"ComputeClusterA53CsCti_3", TargetCti,             17, 0x90920000, 1,  96, 2}},  // the CTI block of Armv8a_3
    {197, {"ComputeClusterR5CsCti_0",  TargetCti,             18, 0x9D018000, 1,  96, 2}},  // the CTI block of Armv7r5f_0
    {198, {"ComputeClusterR5CsCti_1",  TargetCti,             19, 0x9D019000, 1,  96, 2}},  // the CTI block of Armv7r5f_1
    {199, {"DRU0_TARGET",              TargetBusWatchProbe,    0, 0x90180000, 1,  96, 2}},
    {200, {"DRU0_INITIATOR",           TargetBusWatchProbe,    1, 0x90181000, 1,  96, 2}},
    {201, {"DRU1_TARGET",              TargetBusWatchProbe,    2, 0x90182000, 1,  96, 2}},
    {202, {"DRU1_INITIATOR",           TargetBusWatchProbe,    3, 0x90183000, 1,  96, 2}},
    {203, {"CSI0_TARGET",              TargetBusWatchProbe,    4, 0x90184000, 1,  96, 2}},
    {204, {"CSI0_INITIATOR",           TargetBusWatchProbe,    5, 0x90185000, 1,  96, 2}},
    {205, {"EMIF0_INITIATOR",          TargetBusWatchProbe,    6, 0x90186000, 1,  96, 2}},
    {206, {"CSI1_TARGET",              TargetBusWatchProbe,    7, 0x90187000, 1,  96, 2}},
    {207, {"CSI1_INITIATOR",           TargetBusWatchProbe,    8, 0x90188000, 1,  96, 2}},
    {208, {"MAIN_CAL0_0",              TargetBusWatchProbe,    9, 0x90189000, 1,  96, 2}},
    {209, {"MAIN_DSS_2",               TargetBusWatchProbe,   10, 0x9018A000, 1,  96, 2}},
    {210, {"MAIN_PKTSRAMHI_3",         TargetBusWatchProbe,   11, 0x9018B000, 1,  96, 2}},
    {211, {"MAIN_PKTSRAMLO_4",         TargetBusWatchProbe,   12, 0x9018C000, 1,  96, 2}},
    {212, {"MAIN_PKTDDRHI_5",          TargetBusWatchProbe,   13, 0x9018D000, 1,  96, 2}},
    {213, {"MAIN_PKTDDRLO_6",          TargetBusWatchProbe,   14, 0x9018E000, 1,  96, 2}},
    {214, {"MCU_EXPORT_SLV_0",         TargetBusWatchProbe,   15, 0x9018F000, 1,  96, 2}},
    {215, {"MCU_SRAM_SLV_1",           TargetBusWatchProbe,   16, 0x90190000, 1,  96, 2}},
    {216, {"MCU_FSS_S0_2",             TargetBusWatchProbe,   17, 0x90191000, 1,  96, 2}},
    {217, {"MCU_FSS_S1_3",             TargetBusWatchProbe,   18, 0x90192000, 1,  96, 2}},
    {218, {"CSI2_TARGET",              TargetBusWatchProbe,   19, 0x90193000, 1,  96, 2}},
    {219, {"CSI3_TARGET",              TargetBusWatchProbe,   20, 0x90194000, 1,  96, 2}},
    {249, {"TraceAggregator_0",        TargetAggregator,       0, 0x90140000, 1,  96, 2}},
    {250, {"TraceAggregator_1",        TargetAggregator,       1, 0x90141000, 1,  96, 2}},
    {251, {"TraceAggregator_2",        TargetAggregator,       2, 0x90142000, 1,  96, 2}},
    {252, {"TraceAggregator_3",        TargetAggregator,       3, 0x90143000, 1,  96, 2}},
    {265, {"SOC PKTSS Ring Accl.",     TargetRingAccelerator,  0, 0x31160000, 2,  96, 2}},
    {266, {"MCU PKTSS Ring Accl.",     TargetRingAccelerator,  1, 0x285D0000, 2,  96, 2}},
};

// In the order in which the device adds them.
constexpr ClusterRow_t kClusters[] = {
    {47, "Compute", 9, {71, 83, 249, 199, 200, 201, 202, 203, 204, 250, 205, 206, 207, 218, 219, 108, 193, 194, 195,
                        196}},
    {0, "Compute", 4, {1, 2}},
    {1, "Compute", 4, {3, 4}},
    {48, "SOC", 9, {72, 84, 251, 208, 209, 210, 211, 212, 213, 265}},
    {46, "SOC", 8, {99, 95, 96, 70, 104, 105, 97, 106, 107, 109, 110, 111, 112, 113, 192}},
    {49, "MCU", 9, {73, 85, 252, 114, 115, 116, 117, 118, 197, 198, 214, 215, 216, 217, 266}},
    {45, "MCU", 6, {69}},
    {42, "MCU", 7, {63, 64}},
    {59, "PSMX", 10, {100}},
};

// The ids are those of kClusters. The nine clusters appear here once each, under the name their
// own row carries, so a new cluster needs a row in both tables with the same name. Compute is the
// one group with its own group type.
constexpr GroupRegistration_t kGroups[] = {
    {"Compute", kComputeGroupType, {47, 0, 1}},
    {"SOC", kGroupType, {48, 46}},
    {"MCU", kGroupType, {49, 45, 42}},
    {"PSMX", kGroupType, {59}},
};

// SystemStm (70) and the four trace aggregators share one database, while the tally set (100) has
// its own.
constexpr PropertyXmlRow_t kRev1PropertyXmls[] = {
    {{70, 249, 250, 251, 252}, "EVXT_property_cvn3_system_trace_vell1.xml"},
    {{100}, "EVXT_property_cvn3_psmx_tallyset2_vell1.xml"},
};

// Only the system trace database differs from the first revision; the tally set keeps the same
// file.
constexpr PropertyXmlRow_t kRev2PropertyXmls[] = {
    {{70, 249, 250, 251, 252}, "EVXT_property_cvn3_system_trace_vell1_pg2.xml"},
    {{100}, "EVXT_property_cvn3_psmx_tallyset2_vell1.xml"},
};

// A row lists the sources that end in one router, and a source stands in one row only. The Armv8a
// cores and aggregators 249 and 250 go to router 71, SystemStm and 251 to 72, the Armv7r and
// Armv7m cores and 252 to 73. A source entered in two rows would leave its router ambiguous.
constexpr RouterSourcesRow_t kRouterSources[] = {
    {71, {1, 2, 3, 4, 249, 250}},
    {72, {70, 251}},
    {73, {69, 63, 64, 252}},
};

// {sink, replicator, port}
constexpr SinkRow_t kSinks[] = {
    {71, 83, 1}, {72, 84, 1}, {73, 85, 1}, {95, 83, 0},
};

// Core debug, PMU, ETM, CTI.
constexpr DetailRow_t<ArmCoreDetail_t> kArmv8aDetails[] = {
    {1, Armv8aCore(0x90410000, 0x90430000, 0x90440000, 0x90420000)},
    {2, Armv8aCore(0x90510000, 0x90530000, 0x90540000, 0x90520000)},
    {3, Armv8aCore(0x90810000, 0x90830000, 0x90840000, 0x90820000)},
    {4, Armv8aCore(0x90910000, 0x90930000, 0x90940000, 0x90920000)},
};

// Core debug, PMU, CTI, ETM.
constexpr DetailRow_t<ArmCoreDetail_t> kArmv7rDetails[] = {
    {63, Armv7rCore(63, 0x9D010000, 0x9D011000, 0x9D018000, 0x9D01C000)},
    {64, Armv7rCore(64, 0x9D012000, 0x9D013000, 0x9D019000, 0x9D01D000)},
};

// {id, {coreComponentId, dwtBase, fpbBase, itmBase, memPage, memAccessComponentId}}
constexpr DetailRow_t<Armv7mDetail_t> kArmv7mDetails[] = {
    {69, {69, 0xE0001000, 0xE0002000, 0xE0000000, 7, kDapId}},
};

// The probe points 218 and 219 and the ring accelerators 265 and 266 belong to no aggregator in
// this revision, although they are components of it and sit in its clusters.
constexpr AggregatorRow_t kRev1Aggregators[] = {
    {249, {199, 200, 201, 202, 203, 204}},
    {250, {205, 206, 207}},
    {251, {208, 209, 210, 211, 212, 213}},
    {252, {214, 215, 216, 217}},
};

// One member more per aggregator than in the first revision: 218 joins 249, 219 joins 250, 265
// joins 251 and 266 joins 252. These members agree with the rows of kAggregatorMasters, so the two
// tables have to change together.
constexpr AggregatorRow_t kRev2Aggregators[] = {
    {249, {199, 200, 201, 202, 203, 204, 218}},
    {250, {205, 206, 207, 219}},
    {251, {208, 209, 210, 211, 212, 213, 265}},
    {252, {214, 215, 216, 217, 266}},
};

// These are the master ids that kAggregatorMasters gives to aggregators 249 and 250, less 166 and
// 196. Those two lead to the probe points 218 and 219, which have no aggregator in this revision.
// 193 is absent from both tables.
constexpr int32_t kRev1SplitGrayMasters[] = {
    160, 161, 162, 163, 164, 165, 192, 194, 195,
};

// The cores that write software messages, with their non-secure master ids.
constexpr SoftwareMasterRow_t kSoftwareMasters[] = {
    {"CortexA53_0_0",           1},
    {"CortexA53_0_1",           2},
    {"CortexA53_1_0",           3},
    {"CortexA53_1_1",           4},
    {"KNOTT_Cortex_M3_0",      17},
    {"MCU_VORTEN_Cortex_R5_0", 18},
    {"MCU_VORTEN_Cortex_R5_1", 19},
};

// {aggregator, {{master id, bus-watch probe point}, ...}, ring accelerator};
// the same for both revisions.
constexpr BusWatchStreamRow_t kAggregatorMasters[] = {
    {249, {{160, 199}, {161, 200}, {162, 201}, {163, 202}, {164, 203}, {165, 204}, {166, 218}}, kNoRingAccelerator},
    {250, {{192, 205}, {194, 206}, {195, 207}, {196, 219}}, kNoRingAccelerator},
    {251, {{224, 208}, {226, 209}, {227, 210}, {228, 211}, {229, 212}, {230, 213}}, 265},
    {252, {{32, 214}, {33, 215}, {34, 216}, {35, 217}}, 266},
};

// {direction, function, component, infra kind, infra component, trigger line, flag}
constexpr XTriggerConnection_t kXTriggerConnections[] = {
    {0,  0,   1, 1, 193, 0, 0},
    {0,  0,   2, 1, 194, 0, 0},
    {0,  0,   3, 1, 195, 0, 0},
    {0,  0,   4, 1, 196, 0, 0},
    {0,  0,  63, 1, 197, 0, 0},
    {0,  0,  64, 1, 198, 0, 0},
    {0,  0,  69, 1, 116, 0, 0},
    {0,  1,   1, 1, 106, 0, 0},
    {0,  1,   2, 1, 106, 0, 0},
    {0,  1,   3, 1, 106, 0, 0},
    {0,  1,   4, 1, 106, 0, 0},
    {0,  1,  63, 1, 106, 0, 0},
    {0,  1,  64, 1, 106, 0, 0},
    {1, 14,   1, 1, 193, 0, 0},
    {1, 14,   2, 1, 194, 0, 0},
    {1, 14,   3, 1, 195, 0, 0},
    {1, 14,   4, 1, 196, 0, 0},
    {1, 14,  63, 1, 197, 0, 0},
    {1, 14,  64, 1, 198, 0, 0},
    {1, 14,  69, 1, 117, 0, 0},
    {1, 15,   1, 1, 193, 1, 0},
    {1, 15,   2, 1, 194, 1, 0},
    {1, 15,   3, 1, 195, 1, 0},
    {1, 15,   4, 1, 196, 1, 0},
    {1, 15,  63, 1, 197, 7, 0},
    {1, 15,  64, 1, 198, 7, 0},
    {1, 17,  71, 1, 108, 1, 0},
    {1, 17,  72, 1, 109, 1, 0},
    {1, 17,  73, 1, 114, 1, 0},
    {1, 16,  71, 1, 108, 0, 0},
    {1, 16,  72, 1, 109, 0, 0},
    {1, 16,  73, 1, 114, 0, 0},
    {1, 19,  95, 1, 106, 1, 0},
    {1, 18,  95, 1, 106, 0, 0},
    {0,  3,   1, 1, 193, 4, 0},
    {0,  4,   1, 1, 193, 5, 0},
    {0,  5,   1, 1, 193, 6, 0},
    {0,  6,   1, 1, 193, 7, 0},
    {0,  3,   2, 1, 194, 4, 0},
    {0,  4,   2, 1, 194, 5, 0},
    {0,  5,   2, 1, 194, 6, 0},
    {0,  6,   2, 1, 194, 7, 0},
    {0,  3,   3, 1, 195, 4, 0},
    {0,  4,   3, 1, 195, 5, 0},
    {0,  5,   3, 1, 195, 6, 0},
    {0,  6,   3, 1, 195, 7, 0},
    {0,  3,   4, 1, 196, 4, 0},
    {0,  4,   4, 1, 196, 5, 0},
    {0,  5,   4, 1, 196, 6, 0},
    {0,  6,   4, 1, 196, 7, 0},
};

// The tables from here on are bound to references whose targets go by address into the table sets
// at the end, so they must live as long as the sets. Definitions in one source file are
// initialized from top to bottom, which makes their order matter wherever one table uses another.
const ComponentTableMap_t& kComponentTable = KeptTable(MakeComponentTable(kComponents));
// Shared by both revisions. A component of kComponents stands in exactly one cluster; a new one
// needs its id added to a cluster row as well. The CTIs of the Armv8a cores (193 to 196) are in
// the debug cell's cluster 47, not in clusters 0 and 1 with their cores.
const ClusterDetailMap_t& kClusterDetails = KeptTable(MakeClusterDetails(kClusters));
const EvxtPropertyXmlMap_t& kRev1EvxtPropertyXml = KeptTable(MakeEvxtPropertyXml(kRev1PropertyXmls));
const EvxtPropertyXmlMap_t& kRev2EvxtPropertyXml = KeptTable(MakeEvxtPropertyXml(kRev2PropertyXmls));
// Turns the rows round: they run from router to sources, the map from source to router. Looking up
// core 63, for example, should lead to router 73.
const SourceToTbrMap_t& kSourceToTbr = KeptTable(MakeSourceToTbr(kRouterSources));
// Each router has a replicator of its own and takes port 1 of it. The TPIU (95) has none and takes
// port 0 of replicator 83, which it shares with router 71.
const SinkToAtbRepMap_t& kSinkToAtbRep = KeptTable(MakeSinkToAtbRep(kSinks));
// Armv8aCore takes the ETM address before the CTI address. The last address of a row must equal
// the base of the core's CTI component: core 1 has 0x90420000, as does component 193.
const ArmCoreDetailTable_t& kArmv8aDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv8aDetails));
// Armv7rCore takes the core id first and then, unlike Armv8aCore, the CTI address before the ETM
// address. Rows copied from one kind to the other would compile with the two swapped. The check is
// again the CTI component: core 63 has 0x9D018000, as does 197.
const ArmCoreDetailTable_t& kArmv7rDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv7rDetails));
// The page in the detail row, 7, is the one the core's component row carries.
const Armv7mDetailTable_t& kArmv7mDetailTable = KeptTable(MakeDetailTable<Armv7mDetail_t>(kArmv7mDetails));
// The revisions need separate aggregator tables because their member lists differ; the core tables
// above serve both.
const AggregatorDetailTable_t& kRev1AggregatorDetailTable = KeptTable(MakeAggregatorDetails(kRev1Aggregators));
const AggregatorDetailTable_t& kRev2AggregatorDetailTable = KeptTable(MakeAggregatorDetails(kRev2Aggregators));
// The key tells which kind of detail table a pointer leads to, as the tables are of different
// types. The addresses are taken through the references above, so those must be initialized first.
const TargetDetailMap_t& kRev1TargetDetails = KeptTable(TargetDetailMap_t{
    {TargetArmv8a, &kArmv8aDetailTable},
    {TargetArmv7r, &kArmv7rDetailTable},
    {TargetArmv7m, &kArmv7mDetailTable},
    {TargetAggregator, &kRev1AggregatorDetailTable},
});
// Differs from the first revision in the aggregator entry only. A change to a core entry belongs
// in both maps.
const TargetDetailMap_t& kRev2TargetDetails = KeptTable(TargetDetailMap_t{
    {TargetArmv8a, &kArmv8aDetailTable},
    {TargetArmv7r, &kArmv7rDetailTable},
    {TargetArmv7m, &kArmv7mDetailTable},
    {TargetAggregator, &kRev2AggregatorDetailTable},
});
const SplitGrayMasterMap_t& kRev1SplitGrayMasterMap = KeptTable(MakeSplitGrayMasters(kRev1SplitGrayMasters));
// Built after the component table, whose names the bus-watch rows carry.
const OwnedMappingTable_t kSoftwareMasterTable([](OwnedMappingTable_t& table) {
    // The numbers in these rows are master ids, not component ids: 17, 18 and 19 do not occur in
    // kComponents.
    AddSoftwareMasterRows(table, "Other", kSoftwareMasters);
});
const OwnedMappingTable_t kBusWatchTable([](OwnedMappingTable_t& table) {
    // A row leads from a master id through a probe point to a name: under aggregator 249, master
    // 160 is probe 199, which the component table calls DRU0_TARGET. A probe point used in
    // kAggregatorMasters therefore needs its row in kComponents. The master ids have gaps, such as
    // 193 and 225, so they cannot be counted up from the first one.
    AddBusWatchTable(table, kAggregatorMasters, kComponentTable);
});
// Selects the mapping table by target type. The array can be constexpr although two of its tables
// are filled at run time, because it holds only the addresses of static objects, and these are
// fixed beforehand.
constexpr MappingTableSelection_t kMappingTables[] = {
    {TargetArmv7m, &ItmMappingTable},
    {TargetStm, &kSoftwareMasterTable},
    {TargetPinManager, &PinOutMappingTable},
    {TargetAggregator, &kBusWatchTable},
};

}  // namespace

// The entries are positional, so their order must follow the members of SocTableSet_t. This
// definition must stay below the tables, since the addresses are taken through their references. A
// const object at namespace scope is local to its source file unless an earlier declaration makes
// it extern.
const SocTableSet_t Vell1Rev1Tables = {
    &kComponentTable,
    &kClusterDetails,
    &kSourceToTbr,
    &kSinkToAtbRep,
    &kRev1EvxtPropertyXml,
    &kRev1SplitGrayMasterMap,
    nullptr,  // no decoder masters
    &kRev1TargetDetails,
    kMappingTables,
    kGroups,
    kXTriggerConnections,
};

// Differs from the first revision in three entries: the property databases, the split-Gray masters
// and the target details. The other tables are the same objects, so an edit to one of them changes
// both revisions.
const SocTableSet_t Vell1Rev2Tables = {
    &kComponentTable,
    &kClusterDetails,
    &kSourceToTbr,
    &kSinkToAtbRep,
    &kRev2EvxtPropertyXml,
    nullptr,  // no split-Gray masters
    nullptr,  // no decoder masters
    &kRev2TargetDetails,
    kMappingTables,
    kGroups,
    kXTriggerConnections,
};

}  // namespace Corvane3
}  // namespace EvxTrace
