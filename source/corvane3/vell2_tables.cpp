// The tables of vell2: five debug cells, two Armv8a cores, two Q5x and one
// Q9x DSP core, six Armv7r cores and one Armv7m core.
#include "corvane3_common_mappings.h"
#include "mapping_rows.h"
#include "soc_table_set.h"
#include "table_rows.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// Addresses not given by the SoC's documentation are placeholders, distinct
// but unverified: the bus-watch probe points (0x9018xxxx and up), the trace
// aggregators other than TraceAggregator_0, CoreBayCsCti_3 to _6 and
// CoreBayTallySet_0. A core's CTI lies at the CTI block of its core.
// {id, {name, target type, instance, base address, page, access component, access mode}}
constexpr ComponentRow_t kComponents[] = {
    {  1, {"Armv8a_0",                 TargetArmv8a,           0,          0, 1,  96, 2}},
    {  2, {"Armv8a_1",                 TargetArmv8a,           1,          0, 1,  96, 2}},
    { 41, {"Q5x_0",                    TargetQ5x,              0,          0, 0,  41, 1}},
    { 42, {"Q5x_1",                    TargetQ5x,              1,          0, 0,  42, 1}},
    { 43, {"Q9x_0",                    TargetQ9x,              0,          0, 1,  96, 2}},
    { 63, {"Armv7r5f_0",               TargetArmv7r,           0,          0, 1,  96, 2}},
    { 64, {"Armv7r5f_1",               TargetArmv7r,           1,          0, 1,  96, 2}},
    { 65, {"Armv7r5f_2",               TargetArmv7r,           2,          0, 1,  96, 2}},
    { 66, {"Armv7r5f_3",               TargetArmv7r,           3,          0, 1,  96, 2}},
    { 67, {"Armv7r5f_4",               TargetArmv7r,           4,          0, 1,  96, 2}},
    { 68, {"Armv7r5f_5",               TargetArmv7r,           5,          0, 1,  96, 2}},
    { 69, {"Armv7m3_0",                TargetArmv7m,           0,          0, 7,  96, 2}},
    { 70, {"SystemStm",                TargetStm,              0, 0x9D200000, 1,  96, 2}},
    { 71, {"DebugCellTbr_0",           TargetTbr,              0, 0x9C005000, 1,  96, 2}},
    { 72, {"DebugCellTbr_1",           TargetTbr,              1, 0x9C015000, 1,  96, 2}},
    { 73, {"DebugCellTbr_2",           TargetTbr,              2, 0x9C025000, 1,  96, 2}},
    { 74, {"DebugCellTbr_3",           TargetTbr,              3, 0x9C035000, 1,  96, 2}},
    { 75, {"DebugCellTbr_4",           TargetTbr,              4, 0x9C045000, 1,  96, 2}},
    { 83, {"DebugCellAtbRep_0",        TargetAtbReplicator,    0, 0x9C004000, 1,  96, 2}},
    { 84, {"DebugCellAtbRep_1",        TargetAtbReplicator,    1, 0x9C014000, 1,  96, 2}},
    { 85, {"DebugCellAtbRep_2",        TargetAtbReplicator,    2, 0x9C024000, 1,  96, 2}},
    { 86, {"DebugCellAtbRep_3",        TargetAtbReplicator,    3, 0x9C034000, 1,  96, 2}},
    { 87, {"DebugCellAtbRep_4",        TargetAtbReplicator,    4, 0x9C044000, 1,  96, 2}},
    { 95, {"Tpiu_0",                   TargetTpiu,             0,     0x4000, 1,  96, 2}},
    { 96, {"CsDap_0",                  TargetDap,              0,          0, 0,  96, 2}},
    { 97, {"GlobalTimestampCounter",   TargetGtc,              0,   0xA90000, 2,  96, 2}},
    { 99, {"CsTf_0",                   TargetFunnel,           0,     0x5000, 1,  96, 2}},
    {101, {"DebugCellTallyset2_0",     TargetTallySet2,        1, 0x9C012000, 1,  96, 2}},
    {102, {"DebugCellTallyset2_1",     TargetTallySet2,        1, 0x9C022000, 1,  96, 2}},
    {104, {"DRM",                      TargetPinManager,       0,          0, 2,  96, 3}},
    {105, {"Pll_0",                    TargetExportClockPll,   0,          0, 2,  96, 3}},
    {106, {"DebugSsCsCti_0",           TargetCti,              0, 0xC0001000, 1,  96, 2}},
    {107, {"DebugSsCsCti_1",           TargetCti,              1, 0xA0001000, 1,  96, 2}},
    {119, {"DebugCellCsCti_0",         TargetCti,              0, 0x9C006000, 1,  96, 2}},
    {120, {"DebugCellCsCti_1",         TargetCti,              0, 0x9C016000, 1,  96, 2}},
    {121, {"DebugCellCsCti_2",         TargetCti,              0, 0x9C018000, 1,  96, 2}},
    {122, {"DebugCellCsCti_3",         TargetCti,              0, 0x9C019000, 1,  96, 2}},
    {123, {"DebugCellCsCti_4",         TargetCti,              0, 0x9C01A000, 1,  96, 2}},
    {124, {"DebugCellCsCti_5",         TargetCti,              0, 0x9C01B000, 1,  96, 2}},
    {125, {"DebugCellCsCti_6",         TargetCti,              0, 0x9C01C000, 1,  96, 2}},
    {126, {"DebugCellCsCti_7",         TargetCti,              0, 0x9C01D000, 1,  96, 2}},
    {127, {"DebugCellCsCti_8",         TargetCti,              0, 0x9C01E000, 1,  96, 2}},
    {128, {"DebugCellCsCti_9",         TargetCti,              0, 0x9C01F000, 1,  96, 2}},
    {129, {"DebugCellCsCti_10",        TargetCti,              0, 0x9C026000, 1,  96, 2}},
    {130, {"DebugCellCsCti_11",        TargetCti,              0, 0x9C028000, 1,  96, 2}},
    {131, {"DebugCellCsCti_12",        TargetCti,              0, 0x9C029000, 1,  96, 2}},
    {132, {"DebugCellCsCti_13",        TargetCti,              0, 0x9C02A000, 1,  96, 2}},
    {133, {"DebugCellCsCti_14",        TargetCti,              0, 0x9C02B000, 1,  96, 2}},
    {134, {"DebugCellCsCti_15",        TargetCti,              0, 0x9C02C000, 1,  96, 2}},
    {135, {"DebugCellCsCti_16",        TargetCti,              0, 0x9C02D000, 1,  96, 2}},
    {136, {"DebugCellCsCti_17",        TargetCti,              0, 0x9C02E000, 1,  96, 2}},
    {137, {"DebugCellCsCti_18",        TargetCti,              0, 0x9C02F000, 1,  96, 2}},
    {138, {"DebugCellCsCti_19",        TargetCti,              0, 0x9C036000, 1,  96, 2}},
    {139, {"DebugCellCsCti_20",        TargetCti,              0, 0x9C038000, 1,  96, 2}},
    {140, {"DebugCellCsCti_21",        TargetCti,              0, 0x9C039000, 1,  96, 2}},
    {141, {"DebugCellCsCti_22",        TargetCti,              0, 0x9C03A000, 1,  96, 2}},
    {142, {"DebugCellCsCti_23",        TargetCti,              0, 0x9C03B000, 1,  96, 2}},
    {143, {"DebugCellCsCti_24",        TargetCti,              0, 0x9C03C000, 1,  96, 2}},
    {144, {"DebugCellCsCti_25",        TargetCti,              0, 0x9C046000, 1,  96, 2}},
    {145, {"DebugCellCsCti_26",        TargetCti,              0, 0x9C048000, 1,  96, 2}},
    {146, {"DebugCellCsCti_27",        TargetCti,              0, 0x9C049000, 1,  96, 2}},
    {147, {"DebugCellCsCti_28",        TargetCti,              0, 0x9C04A000, 1,  96, 2}},
    {148, {"DebugCellCsCti_29",        TargetCti,              0, 0x9C04B000, 1,  96, 2}},
    {149, {"DebugCellCsCti_30",        TargetCti,              0, 0x9C04C000, 1,  96, 2}},
    {167, {"ComputeClusterTallySet_0", TargetTallySet2,        0, 0x90100000, 1,  96, 2}},
    {168, {"CoreBayCsCti_0",           TargetCti,             14, 0x90420000, 1,  96, 2}},  // the CTI block of Armv8a_0
    {169, {"CoreBayCsCti_1",           TargetCti,             15, 0x90520000, 1,  96, 2}},  // the CTI block of Armv8a_1
    {170, {"CoreBayCsCti_2",           TargetCti,             16, 0x91403000, 1,  96, 2}},  // the CTI block of Q9x_0
    {171, {"CoreBayCsCti_3",           TargetCti,             17, 0x90C00000, 1,  96, 2}},
    {172, {"CoreBayCsCti_4",           TargetCti,             18, 0x90C01000, 1,  96, 2}},
    {173, {"CoreBayCsCti_5",           TargetCti,             19, 0x90C02000, 1,  96, 2}},
    {174, {"CoreBayCsCti_6",           TargetCti,             20, 0x90C03000, 1,  96, 2}},
    {175, {"CoreBayCsCti_7",           TargetCti,              0, 0x9D418000, 1,  96, 2}},  // the CTI block of Armv7r5f_0
    {176, {"CoreBayCsCti_8",           TargetCti,              0, 0x9D419000, 1,  96, 2}},  // the CTI block of Armv7r5f_1
    {177, {"CoreBayCsCti_9",           TargetCti,              0, 0x9D518000, 1,  96, 2}},  // the CTI block of Armv7r5f_2
    {178, {"CoreBayCsCti_10",          TargetCti,              0, 0x9D519000, 1,  96, 2}},  // the CTI block of Armv7r5f_3
    {179, {"CoreBayCsCti_11",          TargetCti,              0, 0x9D018000, 1,  96, 2}},  // the CTI block of Armv7r5f_4
    {180, {"CoreBayCsCti_12",          TargetCti,              0, 0x9D019000, 1,  96, 2}},  // the CTI block of Armv7r5f_5
    {188, {"CoreBayTallySet_0",        TargetTallySet2,        0, 0x90110000, 1,  96, 2}},
    {192, {"Stm500CsCti_0",            TargetCti,             13, 0x9D001000, 1,  96, 2}},
    {199, {"DRU0_TARGET",              TargetBusWatchProbe,    0, 0x90180000, 1,  96, 2}},
    {200, {"DRU0_INITIATOR",           TargetBusWatchProbe,    1, 0x90181000, 1,  96, 2}},
    {201, {"DRU1_TARGET",              TargetBusWatchProbe,    2, 0x90182000, 1,  96, 2}},
    {202, {"DRU1_INITIATOR",           TargetBusWatchProbe,    3, 0x90183000, 1,  96, 2}},
    {203, {"CSI0_TARGET",              TargetBusWatchProbe,    4, 0x90184000, 1,  96, 2}},
    {204, {"CSI0_INITIATOR",           TargetBusWatchProbe,    5, 0x90185000, 1,  96, 2}},
    {205, {"CSI4_TARGET",              TargetBusWatchProbe,    6, 0x90186000, 1,  96, 2}},
    {206, {"CSI4_INITIATOR",           TargetBusWatchProbe,    7, 0x90187000, 1,  96, 2}},
    {207, {"CSI8_TARGET",              TargetBusWatchProbe,    8, 0x90188000, 1,  96, 2}},
    {208, {"CSI8_INITIATOR",           TargetBusWatchProbe,    9, 0x90189000, 1,  96, 2}},
    {209, {"EMIF0_INITIATOR",          TargetBusWatchProbe,   10, 0x9018A000, 1,  96, 2}},
    {210, {"CSI9_TARGET",              TargetBusWatchProbe,   11, 0x9018B000, 1,  96, 2}},
    {211, {"CSI9_INITIATOR",           TargetBusWatchProbe,   12, 0x9018C000, 1,  96, 2}},
    {212, {"Q5x0_MDMA",                TargetBusWatchProbe,   13, 0x9018D000, 1,  96, 2}},
    {213, {"Q5x1_MDMA",                TargetBusWatchProbe,   14, 0x9018E000, 1,  96, 2}},
    {214, {"Q5x0_SDMA",                TargetBusWatchProbe,   15, 0x9018F000, 1,  96, 2}},
    {215, {"Q5x1_SDMA",                TargetBusWatchProbe,   16, 0x90190000, 1,  96, 2}},
    {216, {"PKT_DDR_0",                TargetBusWatchProbe,   17, 0x90191000, 1,  96, 2}},
    {217, {"PKT_DDR_1",                TargetBusWatchProbe,   18, 0x90192000, 1,  96, 2}},
    {218, {"PKTSS_HMST",               TargetBusWatchProbe,   19, 0x90193000, 1,  96, 2}},
    {219, {"PKTSS_LMST",               TargetBusWatchProbe,   20, 0x90194000, 1,  96, 2}},
    {220, {"PKTSS_SRAM_0",             TargetBusWatchProbe,   21, 0x90195000, 1,  96, 2}},
    {221, {"PKTSS_SRAM_1",             TargetBusWatchProbe,   22, 0x90196000, 1,  96, 2}},
    {222, {"ONCHIP_SRAM",              TargetBusWatchProbe,   23, 0x90197000, 1,  96, 2}},
    {223, {"AC_WEFT_SLV_0",            TargetBusWatchProbe,   24, 0x90198000, 1,  96, 2}},
    {224, {"AC_WEFT_SLV_1",            TargetBusWatchProbe,   25, 0x90199000, 1,  96, 2}},
    {225, {"AC_WEFT_SLV_2",            TargetBusWatchProbe,   26, 0x9019A000, 1,  96, 2}},
    {226, {"AC_WEFT_SLV_4",            TargetBusWatchProbe,   27, 0x9019B000, 1,  96, 2}},
    {227, {"MIREL_SRAM_SLV",           TargetBusWatchProbe,   28, 0x9019C000, 1,  96, 2}},
    {228, {"OSTRA_SRAM_SLV",           TargetBusWatchProbe,   29, 0x9019D000, 1,  96, 2}},
    {229, {"PCIE_HSLV_0",              TargetBusWatchProbe,   30, 0x9019E000, 1,  96, 2}},
    {230, {"PCIE_HSLV_1",              TargetBusWatchProbe,   31, 0x9019F000, 1,  96, 2}},
    {231, {"PCIE_HSLV_2",              TargetBusWatchProbe,   32, 0x901A0000, 1,  96, 2}},
    {232, {"PCIE_HSLV_3",              TargetBusWatchProbe,   33, 0x901A1000, 1,  96, 2}},
    {233, {"PCIE_LSLV_0",              TargetBusWatchProbe,   34, 0x901A2000, 1,  96, 2}},
    {234, {"PCIE_LSLV_1",              TargetBusWatchProbe,   35, 0x901A3000, 1,  96, 2}},
    {235, {"PCIE_LSLV_2",              TargetBusWatchProbe,   36, 0x901A4000, 1,  96, 2}},
    {236, {"PCIE_LSLV_3",              TargetBusWatchProbe,   37, 0x901A5000, 1,  96, 2}},
    {237, {"MCU_EXPORT_SLV_0",         TargetBusWatchProbe,   38, 0x901A6000, 1,  96, 2}},
    {238, {"MCU_SRAM_SLV_1",           TargetBusWatchProbe,   39, 0x901A7000, 1,  96, 2}},
    {239, {"MCU_FSS_S0_2",             TargetBusWatchProbe,   40, 0x901A8000, 1,  96, 2}},
    {240, {"MCU_FSS_S1_3",             TargetBusWatchProbe,   41, 0x901A9000, 1,  96, 2}},
    {241, {"L1D_L2",                   TargetBusWatchProbe,   42, 0x901AA000, 1,  96, 2}},
    {242, {"L1P_L2",                   TargetBusWatchProbe,   43, 0x901AB000, 1,  96, 2}},
    {243, {"SE0_L2",                   TargetBusWatchProbe,   44, 0x901AC000, 1,  96, 2}},
    {244, {"SE1_L2",                   TargetBusWatchProbe,   45, 0x901AD000, 1,  96, 2}},
    {245, {"L2_L1D",                   TargetBusWatchProbe,   46, 0x901AE000, 1,  96, 2}},
    {246, {"MMU_L2",                   TargetBusWatchProbe,   47, 0x901AF000, 1,  96, 2}},
    {249, {"TraceAggregator_0",        TargetAggregator,       0, 0x90140000, 1,  96, 2}},
    {250, {"TraceAggregator_1",        TargetAggregator,       1, 0x90141000, 1,  96, 2}},
    {251, {"TraceAggregator_2",        TargetAggregator,       2, 0x90142000, 1,  96, 2}},
    {252, {"TraceAggregator_3",        TargetAggregator,       3, 0x90143000, 1,  96, 2}},
    {253, {"TraceAggregator_4",        TargetAggregator,       4, 0x90144000, 1,  96, 2}},
    {254, {"TraceAggregator_5",        TargetAggregator,       5, 0x90145000, 1,  96, 2}},
    {255, {"TraceAggregator_6",        TargetAggregator,       6, 0x90146000, 1,  96, 2}},
    {265, {"SOC PKTSS Ring Accl.",     TargetRingAccelerator,  0, 0x31160000, 2,  96, 2}},
    {266, {"MCU PKTSS Ring Accl.",     TargetRingAccelerator,  0, 0x285D0000, 2,  96, 2}},
    {267, {"Mirel_0",                  TargetHts,              0,          0, 0, 267, 1}},
    {268, {"Ostra_0",                  TargetHts,              1,          0, 0, 268, 1}},
};

// In the order in which the device adds them.
constexpr ClusterRow_t kClusters[] = {
    {47, "ComputeCluster", 9, {71, 83, 119}},
    {0, "ComputeCluster", 4, {1, 2, 168, 169}},
    {22, "ComputeCluster", 2, {43, 188, 255, 170, 171, 172, 173, 174, 241, 242, 243, 244, 245, 246}},
    {59, "ComputeCluster", 10, {167, 249, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 250, 209, 210, 211}},
    {48, "SOC", 9, {72, 84, 101, 120, 121, 122, 123, 124, 125, 126, 127, 128, 251, 212, 213, 214, 215, 216, 217, 218,
                    219, 220, 221, 222, 252, 223, 224, 225, 226, 227, 228, 253, 229, 230, 231, 232, 233, 234, 235, 236,
                    265}},
    {46, "SOC", 8, {99, 95, 96, 104, 105, 97, 106, 107, 70, 192, 267, 268}},
    {42, "SOC", 7, {63, 64, 175, 176}},
    {43, "SOC", 7, {65, 66, 177, 178}},
    {49, "MCU", 9, {73, 85, 102, 129, 130, 131, 132, 133, 134, 135, 136, 137, 254, 237, 238, 239, 240, 266}},
    {45, "MCU", 6, {69}},
    {44, "MCU", 7, {67, 68, 179, 180}},
    {50, "Q5xSS_0", 9, {74, 86, 138, 139, 140, 141, 142, 143}},
    {20, "Q5xSS_0", 1, {41}},
    {51, "Q5xSS_1", 9, {75, 87, 144, 145, 146, 147, 148, 149}},
    {21, "Q5xSS_1", 1, {42}},
};

// The ids are those of kClusters. The fifteen clusters appear here once each, in the same order
// and under the name their own row carries, so a new cluster needs a row in both tables with the
// same name. ComputeCluster is the one group with its own group type. Cluster ids carry no fixed
// place across chips: 42 holds two Armv7r cores of the SOC group here, while vell1 has it in its
// MCU group.
constexpr GroupRegistration_t kGroups[] = {
    {"ComputeCluster", kComputeGroupType, {47, 0, 22, 59}},
    {"SOC", kGroupType, {48, 46, 42, 43}},
    {"MCU", kGroupType, {49, 45, 44}},
    {"Q5xSS_0", kGroupType, {50, 20}},
    {"Q5xSS_1", kGroupType, {51, 21}},
};

// SystemStm (70) and the seven trace aggregators share one database. The tally set of the core bay
// (188) has its own, and the other three tally sets use the same file that vell1 names for its
// tally set, so a change to that file reaches both chips. An id stands in one row only.
constexpr PropertyXmlRow_t kPropertyXmls[] = {
    {{70, 249, 250, 251, 252, 253, 254, 255}, "EVXT_property_cvn3_system_trace_vell2.xml"},
    {{188}, "EVXT_property_cvn3_corebay_tallyset2_vell2.xml"},
    {{101, 102, 167}, "EVXT_property_cvn3_psmx_tallyset2_vell1.xml"},
};

// A row lists the sources that end in one router, and a source stands in one row only. The router
// does not follow from the cluster: aggregators 252 and 253 sit in the SOC cluster 48 beside
// router 72, yet their trace goes to router 73 of the MCU cell. The two Q5x cores have a router
// each, 74 and 75, which they share with no other source. The tally sets 101 and 102 are in no
// row.
constexpr RouterSourcesRow_t kRouterSources[] = {
    {71, {1, 2, 43, 188, 255, 167, 249, 250}},
    {72, {63, 64, 65, 66, 70, 251}},
    {73, {69, 67, 68, 252, 253, 254}},
    {74, {41}},
    {75, {42}},
};

// {sink, replicator, port}
constexpr SinkRow_t kSinks[] = {
    {71, 83, 1}, {72, 84, 1}, {73, 85, 1}, {74, 86, 1}, {75, 87, 1}, {95, 83, 0},
};

// {id, {regPage, coreComponentId, traceBase, memPage, memAccessComponentId, accessMode}}
constexpr DetailRow_t<Q5xDetail_t> kQ5xDetails[] = {
    {41, {0, 41, 0x1EE00000, 1, kDapId, 2}},
    {42, {0, 42, 0x1EE01000, 1, kDapId, 2}},
};

// {id, {coreComponentId, memPage, memAccessComponentId, accessMode, block bases}}
constexpr DetailRow_t<Q9xDetail_t> kQ9xDetails[] = {
    {43, {43, 1, kDapId, 2, {0x91400000, 0x91401000, 0x91402000, 0x91403000}}},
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
    {65, Armv7rCore(65, 0x9D510000, 0x9D511000, 0x9D518000, 0x9D51C000)},
    {66, Armv7rCore(66, 0x9D512000, 0x9D513000, 0x9D519000, 0x9D51D000)},
    {67, Armv7rCore(67, 0x9D010000, 0x9D011000, 0x9D018000, 0x9D01C000)},
    {68, Armv7rCore(68, 0x9D012000, 0x9D013000, 0x9D019000, 0x9D01D000)},
};

// {id, {coreComponentId, dwtBase, fpbBase, itmBase, memPage, memAccessComponentId}}
constexpr DetailRow_t<Armv7mDetail_t> kArmv7mDetails[] = {
    {69, {69, 0xE0001000, 0xE0002000, 0xE0000000, 7, kDapId}},
};

// The 48 probe points, 199 to 246, belong to one aggregator each, without gaps or repeats. The
// ring accelerators 265 and 266 come last in the rows of 251 and 254. The same membership is
// written a second time in kAggregatorMasters, with the master ids added, so moving a probe point
// or adding one means changing both tables.
constexpr AggregatorRow_t kAggregators[] = {
    {249, {199, 200, 201, 202, 203, 204, 205, 206, 207, 208}},
    {250, {209, 210, 211}},
    {251, {212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 265}},
    {252, {223, 224, 225, 226, 227, 228}},
    {253, {229, 230, 231, 232, 233, 234, 235, 236}},
    {254, {237, 238, 239, 240, 266}},
    {255, {241, 242, 243, 244, 245, 246}},
};

// These 38 ids are exactly the masters that kAggregatorMasters gives to aggregators 249 to 253.
// The masters of 254 (160 to 163) and 255 (192 to 197) are left out. A master id that changes
// there has to change here too, and also in the decoder list below if it is one of those six.
constexpr int32_t kSplitGrayMasters[] = {
    32,  42,  43,  68,  69,  70,  71,  74,  75,  76,  77,  78,  79,  96,  97,  98,  99,  100, 101,
    105, 128, 129, 130, 131, 132, 133, 134, 135, 224, 225, 226, 227, 228, 229, 232, 233, 236, 237,
};

// The cores that write software messages, with their non-secure master ids.
constexpr SoftwareMasterRow_t kSoftwareMasters[] = {
    {"CortexA72_0_0",           1},
    {"CortexA72_0_1",           2},
    {"Q9X_0",                   9},
    {"KNOTT_Cortex_M3_0",      17},
    {"MCU_Cortex_R5_0",        18},
    {"MCU_Cortex_R5_1",        19},
    {"MAIN_Cortex_R5_0_0",     20},
    {"MAIN_Cortex_R5_0_1",     21},
    {"MAIN_Cortex_R5_1_0",     22},
    {"MAIN_Cortex_R5_1_1",     23},
    {"Q5xx_0",                 24},
    {"Q5xx_1",                 25},
    {"GPU Master Port 0",      26},
    {"GPU Master Port 1",      27},
};

// {aggregator, {{master id, bus-watch probe point}, ...}, ring accelerator}
// PKT_DDR_0 is master 105; 72 and 73 are not used.
constexpr BusWatchStreamRow_t kAggregatorMasters[] = {
    {249, {{224, 199}, {225, 200}, {226, 201}, {227, 202}, {228, 203}, {229, 204}, {232, 205}, {233, 206},
           {236, 207}, {237, 208}}, kNoRingAccelerator},
    {250, {{32, 209}, {42, 210}, {43, 211}}, kNoRingAccelerator},
    {251, {{68, 212}, {69, 213}, {70, 214}, {71, 215}, {105, 216}, {74, 217}, {75, 218}, {76, 219}, {77, 220},
           {78, 221}, {79, 222}}, 265},
    {252, {{96, 223}, {97, 224}, {98, 225}, {99, 226}, {100, 227}, {101, 228}}, kNoRingAccelerator},
    {253, {{128, 229}, {129, 230}, {130, 231}, {131, 232}, {132, 233}, {133, 234}, {134, 235}, {135, 236}},
     kNoRingAccelerator},
    {254, {{160, 237}, {161, 238}, {162, 239}, {163, 240}}, 266},
    {255, {{192, 241}, {193, 242}, {194, 243}, {195, 244}, {196, 245}, {197, 246}}, kNoRingAccelerator},
};

// {direction, function, component, infra kind, infra component, trigger line, flag}
constexpr XTriggerConnection_t kXTriggerConnections[] = {
    {0,  0,   1, 1, 168, 0, 0},
    {0,  0,   2, 1, 169, 0, 0},
    {0,  0,  41, 2,  41, 0, 0},
    {0,  0,  42, 2,  42, 0, 0},
    {0,  0,  43, 1, 170, 0, 0},
    {0,  0,  63, 1, 175, 0, 0},
    {0,  0,  64, 1, 176, 0, 0},
    {0,  0,  65, 1, 177, 0, 0},
    {0,  0,  66, 1, 178, 0, 0},
    {0,  0,  67, 1, 179, 0, 0},
    {0,  0,  68, 1, 180, 0, 0},
    {0,  0,  69, 1, 131, 0, 0},
    {0,  0, 267, 1, 124, 4, 0},
    {0,  0, 268, 1, 125, 6, 0},
    {0,  1,   1, 1, 106, 0, 0},
    {0,  1,   2, 1, 106, 0, 0},
    {0,  1,  41, 2,  41, 0, 0},
    {0,  1,  42, 2,  42, 0, 0},
    {0,  1,  43, 1, 106, 0, 0},
    {0,  1,  63, 1, 106, 0, 0},
    {0,  1,  64, 1, 106, 0, 0},
    {0,  1,  65, 1, 106, 0, 0},
    {0,  1,  66, 1, 106, 0, 0},
    {0,  1,  67, 1, 106, 0, 0},
    {0,  1,  68, 1, 106, 0, 0},
    {0,  1,  69, 1, 106, 0, 1},
    {0,  1, 267, 1, 106, 0, 0},
    {0,  1, 268, 1, 106, 0, 0},
    {1, 14,   1, 1, 168, 0, 0},
    {1, 14,   2, 1, 169, 0, 0},
    {1, 14,  41, 2,  41, 0, 0},
    {1, 14,  42, 2,  42, 0, 0},
    {1, 14,  43, 1, 170, 1, 0},
    {1, 14,  63, 1, 175, 0, 0},
    {1, 14,  64, 1, 176, 0, 0},
    {1, 14,  65, 1, 177, 0, 0},
    {1, 14,  66, 1, 178, 0, 0},
    {1, 14,  67, 1, 179, 0, 0},
    {1, 14,  68, 1, 180, 0, 0},
    {1, 14,  69, 1, 132, 0, 0},
    {1, 14, 267, 1, 127, 1, 0},
    {1, 14, 268, 1, 127, 5, 0},
    {1, 15,   1, 1, 168, 1, 0},
    {1, 15,   2, 1, 169, 1, 0},
    {1, 15,  41, 2,  41, 0, 0},
    {1, 15,  42, 2,  42, 0, 0},
    {1, 15,  43, 1, 170, 0, 0},
    {1, 15,  63, 1, 175, 7, 0},
    {1, 15,  64, 1, 176, 7, 0},
    {1, 15,  65, 1, 177, 7, 0},
    {1, 15,  66, 1, 178, 7, 0},
    {1, 15,  67, 1, 179, 7, 0},
    {1, 15,  68, 1, 180, 7, 0},
    {1, 15,  69, 1, 132, 1, 0},
    {1, 15, 267, 1, 127, 0, 0},
    {1, 15, 268, 1, 127, 4, 0},
    {1, 17,  71, 1, 119, 1, 0},
    {1, 17,  72, 1, 120, 1, 0},
    {1, 17,  73, 1, 129, 1, 0},
    {1, 17,  74, 1, 138, 1, 0},
    {1, 17,  75, 1, 144, 1, 0},
    {1, 19,  95, 1, 106, 1, 0},
    {1, 16,  71, 1, 119, 0, 0},
    {1, 16,  72, 1, 120, 0, 0},
    {1, 16,  73, 1, 129, 0, 0},
    {1, 16,  74, 1, 138, 0, 0},
    {1, 16,  75, 1, 144, 0, 0},
    {1, 18,  95, 1, 106, 0, 0},
    {0,  3,   1, 1, 168, 4, 0},
    {0,  4,   1, 1, 168, 5, 0},
    {0,  5,   1, 1, 168, 6, 0},
    {0,  6,   1, 1, 168, 7, 0},
    {0,  3,   2, 1, 169, 4, 0},
    {0,  4,   2, 1, 169, 5, 0},
    {0,  5,   2, 1, 169, 6, 0},
    {0,  6,   2, 1, 169, 7, 0},
    {0,  7,  41, 2,  41, 0, 0},
    {0,  8,  41, 2,  41, 0, 0},
    {0,  7,  42, 2,  42, 0, 0},
    {0,  8,  42, 2,  42, 0, 0},
    {0,  7,  43, 1, 170, 1, 0},
    {0,  8,  43, 1, 170, 2, 0},
};

// Components are to be told apart by id. The instance number does not do it on this chip: the CTIs
// 119 to 149 all have instance 0, and the tally sets 101 and 102 both have 1. Most rows are
// reached through component 96, the DAP; the Q5x cores (41, 42) and Mirel_0 and Ostra_0 (267, 268)
// name themselves as their access component and use mode 1.
const ComponentTableMap_t& kComponentTable = KeptTable(MakeComponentTable(kComponents));
// A component of kComponents stands in exactly one cluster, so a new row there needs its id added
// to one cluster row. The CTIs of the cores are in the clusters of their cores, for example 175
// and 176 with the Armv7r cores 63 and 64 in cluster 42. The aggregators 249 and 250 are in
// cluster 59 with their probe points, not in the debug cell's cluster 47.
const ClusterDetailMap_t& kClusterDetails = KeptTable(MakeClusterDetails(kClusters));
// The ids in the rows are component ids, and several of them share a file. A component that is in
// no row, such as a core or a CTI, has no property database.
const EvxtPropertyXmlMap_t& kEvxtPropertyXml = KeptTable(MakeEvxtPropertyXml(kPropertyXmls));
// Turns the rows round: they run from router to sources, the map from source to router. Looking up
// aggregator 253, for example, should lead to router 73, and core 41 to router 74.
const SourceToTbrMap_t& kSourceToTbr = KeptTable(MakeSourceToTbr(kRouterSources));
// The five routers have a replicator each, 83 to 87 in the order of 71 to 75, and take port 1 of
// it. The TPIU (95) has no replicator of its own: it takes port 0 of 83, which it shares with
// router 71. Replicator 83 is therefore the one with both ports in use.
const SinkToAtbRepMap_t& kSinkToAtbRep = KeptTable(MakeSinkToAtbRep(kSinks));
// A Q5x core is reached in two ways. Its registers go through the core itself, on page 0, with its
// own id as the access component, just as its component row says. Its trace block goes through the
// DAP as memory, on page 1 with access mode 2. The trace blocks of the two cores lie 0x1000 apart.
const Q5xDetailTable_t& kQ5xDetailTable = KeptTable(MakeDetailTable<Q5xDetail_t>(kQ5xDetails));
// The one Q9x core has four register blocks, 0x1000 apart from 0x91400000 on, all reached as
// memory through the DAP. The last of them, 0x91403000, is also the base of its CTI component 170,
// so the two entries have to stay equal.
const Q9xDetailTable_t& kQ9xDetailTable = KeptTable(MakeDetailTable<Q9xDetail_t>(kQ9xDetails));
// Armv8aCore takes the ETM address before the CTI address. The last address of a row must equal
// the base of the core's CTI component: core 1 has 0x90420000, as does component 168, and core 2
// has 0x90520000, as does 169.
const ArmCoreDetailTable_t& kArmv8aDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv8aDetails));
// Armv7rCore takes the core id first and then, unlike Armv8aCore, the CTI address before the ETM
// address; swapped addresses would still compile. The CTI component serves as a check: core 65 has
// 0x9D518000, as does 177. Ids do not carry over between chips: the addresses that vell1 gives to
// cores 63 and 64 belong to 67 and 68 here.
const ArmCoreDetailTable_t& kArmv7rDetailTable = KeptTable(MakeDetailTable<ArmCoreDetail_t>(kArmv7rDetails));
// The row repeats the core's id and its page, 7, from the component row, and reaches the blocks as
// memory through the DAP.
const Armv7mDetailTable_t& kArmv7mDetailTable = KeptTable(MakeDetailTable<Armv7mDetail_t>(kArmv7mDetails));
// One table is enough here, as this chip has a single member list per aggregator, where vell1
// needs one for each revision.
const AggregatorDetailTable_t& kAggregatorDetailTable = KeptTable(MakeAggregatorDetails(kAggregators));
// The key tells which kind of detail table a pointer leads to, as the tables are of different
// types: a pointer read under the wrong target type would be taken for another structure. Both Arm
// core types use ArmCoreDetail_t but keep separate tables. The addresses are taken through the
// references above, so those tables must be initialized first. Target types without an entry, such
// as the CTIs and routers, have no details beyond their component row.
const TargetDetailMap_t& kTargetDetails = KeptTable(TargetDetailMap_t{
    {TargetQ5x, &kQ5xDetailTable},
    {TargetQ9x, &kQ9xDetailTable},
    {TargetArmv8a, &kArmv8aDetailTable},
    {TargetArmv7r, &kArmv7rDetailTable},
    {TargetArmv7m, &kArmv7mDetailTable},
    {TargetAggregator, &kAggregatorDetailTable},
});
// Built from the bare master ids, without their aggregators; which aggregator a master belongs to
// is found in kAggregatorMasters alone.
const SplitGrayMasterMap_t& kSplitGrayMasterMap = KeptTable(MakeSplitGrayMasters(kSplitGrayMasters));
// These are the masters of the six probe points 216 to 221, PKT_DDR_0 to PKTSS_SRAM_1, in the
// order of the probe points. That is why 105 stands before 74. Master 79, which follows them in
// the same aggregator, leads to ONCHIP_SRAM and is not in the list. The six are split-Gray masters
// as well.
const DecoderMasterList_t& kDecoderMasterList = KeptTable(DecoderMasterList_t{105, 74, 75, 76, 77, 78});
// Built after the component table, whose names the bus-watch rows carry.
const OwnedMappingTable_t kSoftwareMasterTable([](OwnedMappingTable_t& table) {
    // The numbers in these rows are master ids, not component ids: Q9X_0 writes as master 9, while
    // the Q9x core is component 43. The two GPU ports, 26 and 27, have no component at all, so
    // this table cannot be derived from kComponents and is kept by hand.
    AddSoftwareMasterRows(table, "Other (E.g. Cache, Q9X_0)", kSoftwareMasters);
});
const OwnedMappingTable_t kBusWatchTable([](OwnedMappingTable_t& table) {
    // A row leads from a master id through a probe point to a name: under aggregator 251, master
    // 105 is probe 216, which the component table calls PKT_DDR_0. A probe point used in
    // kAggregatorMasters therefore needs its row in kComponents. Master ids hold for one chip
    // only: 224 is DRU0_TARGET here, but MAIN_CAL0_0 on vell1.
    AddBusWatchTable(table, kAggregatorMasters, kComponentTable);
});
// Selects the mapping table by target type. The ITM and pin-out tables are common ones, the other
// two belong to this chip. The array can be constexpr although the chip's own tables are filled at
// run time, because it holds only the addresses of static objects, and these are fixed beforehand.
constexpr MappingTableSelection_t kMappingTables[] = {
    {TargetArmv7m, &ItmMappingTable},
    {TargetStm, &kSoftwareMasterTable},
    {TargetPinManager, &PinOutMappingTable},
    {TargetAggregator, &kBusWatchTable},
};

}  // namespace

const SocTableSet_t Vell2Tables = {
    &kComponentTable,
    &kClusterDetails,
    &kSourceToTbr,
    &kSinkToAtbRep,
    &kEvxtPropertyXml,
    &kSplitGrayMasterMap,
    &kDecoderMasterList,
    &kTargetDetails,
    kMappingTables,
    kGroups,
    kXTriggerConnections,
};

}  // namespace Corvane3
}  // namespace EvxTrace
