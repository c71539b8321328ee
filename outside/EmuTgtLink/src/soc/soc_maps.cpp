/*
 * Holds constant tables for four SoCs: their processors, the register cells placed on them, the
 * router each trace source feeds and the trace units of their cores. Maps() builds the tables
 * once, at the first lookup, and from then on they are only read. FindSocMap picks a table by SoC
 * name, and FindSocProcessor picks a row from such a table by processor name. SocBoards::Simulate
 * walks a map in a fixed order: processors first, then cells and trace units, which need a
 * processor to sit on, and last the links, which need the models of both ends. Rows refer to one
 * another by name alone, so a renamed processor or cell has to be renamed in every table of its
 * SoC.
 */
#include "soc/soc_maps.h"

#include "HostProcessorNumbers.h"

namespace EmuTgtLinkSimulation {

namespace {

// A processor id: family in bits 31:22, subfamily in bits 21:10.
constexpr uint32_t ProcessorId(uint32_t family, uint32_t subfamily)
{
    // The shifts bind tighter than the OR, so each field is moved into place before the two are
    // joined. ProcessorId(4, 3) gives 4 << 22 = 0x01000000 and 3 << 10 = 0xC00, together
    // 0x01000C00; bits 9:0 stay zero. Nothing masks the arguments: a subfamily above 4095 would
    // spill into the family bits and a family above 1023 would lose its top bits.
    return family << 22 | subfamily << 10;
}

// Comes to 0x01000400. The rows that use it set the arm flag but give no processor number, so the
// number they describe themselves with stays 0.
constexpr uint32_t kArmv8aProcessorId = ProcessorId(4, 1);
// Comes to 0x01000800. All Cortex-R cores of a SoC share this id, so they are told apart by the
// number from Armv7rNumber and by name, not by the id.
constexpr uint32_t kArmv7rProcessorId = ProcessorId(4, 2);
// Comes to 0x01000C00. It goes with kArmv7mNumber in each map's one Armv7m3_0 row.
constexpr uint32_t kArmv7mProcessorId = ProcessorId(4, 3);
// Comes to 0x01001C00. It describes the processor SystemStm, which shares its name with a cell of
// kind stm500. The processor and the cell are separate things: the cell's registers lie on
// CsDap_0, not on the processor SystemStm, and a trace link from SystemStm means the cell's model.
constexpr uint32_t kSystemTraceProcessorId = ProcessorId(4, 7);
// Comes to 0x01400400. It shares family 5 with the Q9x id below, so code that must tell the two
// DSP cores apart has to look at the subfamily bits as well.
constexpr uint32_t kQ5xProcessorId = ProcessorId(5, 1);
// Comes to 0x01400800, which differs from the Q5x id only in bits 11:10.
constexpr uint32_t kQ9xProcessorId = ProcessorId(5, 2);
// The debug access port through which the trace macrocells are reached, as
// the core debug-resource APIs recognise it.
constexpr uint32_t kDapProcessorId =
    TargetOperations::ProcessorNumberDescriptor(TargetOperations::kDebugPortProcessorNumbers[1]);
// Comes to 0x01801400, as 5 << 10 is 0x1400. Both Mirel_0 and Ostra_0 of vell2 carry it, with no
// number, so only their names distinguish them.
constexpr uint32_t kHtsProcessorId = ProcessorId(6, 5);
// Comes to 0x01C00400. Its one row, Vision_0 of vell2, also closes the register set; the explicit
// 0 in that row is the processor number, written out only because the flag comes after it in the
// initialiser.
constexpr uint32_t kVisionProcessorId = ProcessorId(7, 1);

// The host's processor numbers of the Arm cores whose debug resources the
// core debug-resource APIs serve: the Cortex-R cores are of kind 13 (v7
// debug, PMU, ETMv3), the Cortex-M core of kind 14. The Armv8-A cores have
// no such kind and keep 0.
constexpr uint32_t Armv7rNumber(uint32_t index)
{
    // The index is the one at the end of the core's name, not its position in the table: vell3 has
    // no Armv7r5f_2 or Armv7r5f_3, yet its Armv7r5f_4 still passes 4. Renumbering the cores
    // without a gap would give a core another number than the core of the same name has on vell2.
    return TargetOperations::ArmCoreProcessorNumber(13, index);
}
// A constant is enough here, where the Cortex-R cores need a function, because each map has a
// single Cortex-M core, with index 0. A second one would need its own index, or both would
// describe themselves with the same number.
constexpr uint32_t kArmv7mNumber = TargetOperations::ArmCoreProcessorNumber(14, 0);

// Where the masters write the STM's stimulus ports, past its registers
// (0x9DA00000 on the debug access port's page 1): the SoC's tables need no
// such address, as the debugger never writes them. The STM has its
// synchronisation register (STMFEAT1R bits 9:8 both set).
constexpr const char* kStmStimulus = "stimulusOffset=0x800000;syncFeature=3";

// The DSP cores' event-triggering units: DP_PID carries the trace unit's
// module id above the ownership state; EVX_OWN keeps its state in bits 2:1.
constexpr const char* kQ5xUnit = "moduleId=0x040C";
// The value 0x04 is binary 100, so bits 2:1 hold 2 and bit 0 is clear; the second setting tells
// the model to look for the state in those bits. Settings are separated by semicolons, and
// SocBoards::Simulate appends one more, so the model is placed with
// "ownership=0x04;stateInBits21=1;strict=1". The strings here therefore need no semicolon at their
// end.
constexpr const char* kQ9xUnit = "ownership=0x04;stateInBits21=1";
// The Q5x trace formatter (ADTF): DTFCR to ATB_ID, and its CoreSight
// management registers.
constexpr const char* kAdtf = "ownWords=0x101";
// The vision accelerator's debug logic, which answers by register name on
// the accelerator; its words lie on page 1, apart from the accelerator's
// memory.
constexpr const char* kVisionDebug = "breakpoints=2;watchpoints=2";

// Every SoC's map; vell1's second silicon revision has vell1's cells.
const std::vector<SocMap>& Maps()
{
    // Never destroyed: a board may be simulated from a static's destructor.
    static const std::vector<SocMap>& maps = *new std::vector<SocMap>([] {
        // The four lists are, in order, processors, cells, trace links and trace units. A cell row
        // gives name, kind, the processor it sits on, page, base address and settings. Simulate
        // throws if that processor is not in the first list, so CsDap_0 has to stay there. A link
        // works through names: Armv7r5f_0 has an etmv3 unit at 0x9D01C000 and is linked to
        // DebugCellTbr_2, so the unit's model gets the id of that router's model as its traceSink.
        // Armv7m3_0 has a link but no trace unit or cell of that name, and Simulate passes over
        // such a link without an error.
        const SocMap vell1{"vell1", 0x0C301001,
        {
         {"tap",                      kSocTapProcessorId, false},
         {"Armv8a_0",                 kArmv8aProcessorId, true},
         {"Armv8a_1",                 kArmv8aProcessorId, true},
         {"Armv8a_2",                 kArmv8aProcessorId, true},
         {"Armv8a_3",                 kArmv8aProcessorId, true},
         {"Armv7r5f_0",               kArmv7rProcessorId, true, Armv7rNumber(0)},
         {"Armv7r5f_1",               kArmv7rProcessorId, true, Armv7rNumber(1)},
         {"Armv7m3_0",                kArmv7mProcessorId, true, kArmv7mNumber},
         {"SystemStm",                kSystemTraceProcessorId, false},
         {"CsDap_0",                  kDapProcessorId, false},
        },
        {
         {"SystemStm",                "stm500",           "CsDap_0", 1, 0x9D200000, kStmStimulus},
         {"DebugCellTbr_0",           "tbr",              "CsDap_0", 1, 0x9C005000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_1",           "tbr",              "CsDap_0", 1, 0x9C015000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_2",           "tbr",              "CsDap_0", 1, 0x9C025000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellAtbRep_0",        "atb-replicator",   "CsDap_0", 1, 0x9C004000, "ports=2"},
         {"DebugCellAtbRep_1",        "atb-replicator",   "CsDap_0", 1, 0x9C014000, "ports=2"},
         {"DebugCellAtbRep_2",        "atb-replicator",   "CsDap_0", 1, 0x9C024000, "ports=2"},
         {"Tpiu_0",                   "tpiu",             "CsDap_0", 1, 0x00004000, ""},
         {"GlobalTimestampCounter",   "gtc",              "CsDap_0", 2, 0x00A90000, ""},
         {"CsTf_0",                   "trace-funnel",     "CsDap_0", 1, 0x00005000, "ports=8"},
         {"PsmxTallyset2_0",          "tallyset",         "CsDap_0", 1, 0x90100000, ""},
         {"DebugSsCsCti_0",           "cti",              "CsDap_0", 1, 0xC0001000, ""},
         {"DebugSsCsCti_1",           "cti",              "CsDap_0", 1, 0xA0001000, ""},
         {"DebugCellCcCsCti_0",       "cti",              "CsDap_0", 1, 0x9C006000, ""},
         {"DebugCellMainCsCti_0",     "cti",              "CsDap_0", 1, 0x9C016000, ""},
         {"DebugCellMainCsCti_1",     "cti",              "CsDap_0", 1, 0x9C018000, ""},
         {"DebugCellMainCsCti_2",     "cti",              "CsDap_0", 1, 0x9C019000, ""},
         {"DebugCellMainCsCti_3",     "cti",              "CsDap_0", 1, 0x9C01A000, ""},
         {"DebugCellMainCsCti_4",     "cti",              "CsDap_0", 1, 0x9C01B000, ""},
         {"DebugCellMcuCsCti_0",      "cti",              "CsDap_0", 1, 0x9C026000, ""},
         {"DebugCellMcuCsCti_1",      "cti",              "CsDap_0", 1, 0x9C028000, ""},
         {"DebugCellMcuCsCti_2",      "cti",              "CsDap_0", 1, 0x9C029000, ""},
         {"DebugCellMcuCsCti_3",      "cti",              "CsDap_0", 1, 0x9C02A000, ""},
         {"DebugCellMcuCsCti_4",      "cti",              "CsDap_0", 1, 0x9C02B000, ""},
         {"Stm500CsCti_0",            "cti",              "CsDap_0", 1, 0x9D001000, ""},
         {"ComputeClusterA53CsCti_0", "cti",              "CsDap_0", 1, 0x90420000, ""},
         {"ComputeClusterA53CsCti_1", "cti",              "CsDap_0", 1, 0x90520000, ""},
         {"ComputeClusterA53CsCti_2", "cti",              "CsDap_0", 1, 0x90820000, ""},
         {"ComputeClusterA53CsCti_3", "cti",              "CsDap_0", 1, 0x90920000, ""},
         {"ComputeClusterR5CsCti_0",  "cti",              "CsDap_0", 1, 0x9D018000, ""},
         {"ComputeClusterR5CsCti_1",  "cti",              "CsDap_0", 1, 0x9D019000, ""},
         {"DRU0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90180000, "moduleId=0xC6"},
         {"DRU0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90181000, "moduleId=0xC6"},
         {"DRU1_TARGET",              "bwt2",             "CsDap_0", 1, 0x90182000, "moduleId=0xC6"},
         {"DRU1_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90183000, "moduleId=0xC6"},
         {"CSI0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90184000, "moduleId=0xC6"},
         {"CSI0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90185000, "moduleId=0xC6"},
         {"EMIF0_INITIATOR",          "bwt2",             "CsDap_0", 1, 0x90186000, "moduleId=0xC6"},
         {"CSI1_TARGET",              "bwt2",             "CsDap_0", 1, 0x90187000, "moduleId=0xC6"},
         {"CSI1_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90188000, "moduleId=0xC6"},
         {"MAIN_CAL0_0",              "bwt2",             "CsDap_0", 1, 0x90189000, "moduleId=0xC6"},
         {"MAIN_DSS_2",               "bwt2",             "CsDap_0", 1, 0x9018A000, "moduleId=0xC6"},
         {"MAIN_PKTSRAMHI_3",         "bwt2",             "CsDap_0", 1, 0x9018B000, "moduleId=0xC6"},
         {"MAIN_PKTSRAMLO_4",         "bwt2",             "CsDap_0", 1, 0x9018C000, "moduleId=0xC6"},
         {"MAIN_PKTDDRHI_5",          "bwt2",             "CsDap_0", 1, 0x9018D000, "moduleId=0xC6"},
         {"MAIN_PKTDDRLO_6",          "bwt2",             "CsDap_0", 1, 0x9018E000, "moduleId=0xC6"},
         {"MCU_EXPORT_SLV_0",         "bwt2",             "CsDap_0", 1, 0x9018F000, "moduleId=0xC6"},
         {"MCU_SRAM_SLV_1",           "bwt2",             "CsDap_0", 1, 0x90190000, "moduleId=0xC6"},
         {"MCU_FSS_S0_2",             "bwt2",             "CsDap_0", 1, 0x90191000, "moduleId=0xC6"},
         {"MCU_FSS_S1_3",             "bwt2",             "CsDap_0", 1, 0x90192000, "moduleId=0xC6"},
         {"CSI2_TARGET",              "bwt2",             "CsDap_0", 1, 0x90193000, "moduleId=0xC6"},
         {"CSI3_TARGET",              "bwt2",             "CsDap_0", 1, 0x90194000, "moduleId=0xC6"},
         {"TraceAggregator_0",        "trace-aggregator", "CsDap_0", 1, 0x90140000, "moduleId=0xC5"},
         {"TraceAggregator_1",        "trace-aggregator", "CsDap_0", 1, 0x90141000, "moduleId=0xC5"},
         {"TraceAggregator_2",        "trace-aggregator", "CsDap_0", 1, 0x90142000, "moduleId=0xC5"},
         {"TraceAggregator_3",        "trace-aggregator", "CsDap_0", 1, 0x90143000, "moduleId=0xC5"},
         {"SOC PKTSS Ring Accl.",     "ringacc",          "CsDap_0", 2, 0x31160000, "moduleId=0xC7"},
         {"MCU PKTSS Ring Accl.",     "ringacc",          "CsDap_0", 2, 0x285D0000, "moduleId=0xC7"},
        },
        {
         {"Armv8a_0", "DebugCellTbr_0"},
         {"Armv8a_1", "DebugCellTbr_0"},
         {"Armv8a_2", "DebugCellTbr_0"},
         {"Armv8a_3", "DebugCellTbr_0"},
         {"TraceAggregator_0", "DebugCellTbr_0"},
         {"TraceAggregator_1", "DebugCellTbr_0"},
         {"SystemStm", "DebugCellTbr_1"},
         {"TraceAggregator_2", "DebugCellTbr_1"},
         {"Armv7m3_0", "DebugCellTbr_2"},
         {"Armv7r5f_0", "DebugCellTbr_2"},
         {"Armv7r5f_1", "DebugCellTbr_2"},
         {"TraceAggregator_3", "DebugCellTbr_2"},
        },
        {
         {"Armv8a_0", "etmv4", "CsDap_0", 1, 0x90440000},
         {"Armv8a_1", "etmv4", "CsDap_0", 1, 0x90540000},
         {"Armv8a_2", "etmv4", "CsDap_0", 1, 0x90840000},
         {"Armv8a_3", "etmv4", "CsDap_0", 1, 0x90940000},
         {"Armv7r5f_0", "etmv3", "CsDap_0", 1, 0x9D01C000},
         {"Armv7r5f_1", "etmv3", "CsDap_0", 1, 0x9D01D000},
        }};
        // Both Q5x event units have base 0x01BC0000 without clashing, because each sits on page 0
        // of its own core, while the Q9x unit is reached through CsDap_0 on page 1. Cells and
        // trace units share one name table in Simulate, where a repeated name would replace the
        // earlier model; the suffixes .evx, .adtf and .debug keep those cells apart from the cores
        // they belong to. So the name Q5x_0 alone has no model here and its link to DebugCellTbr_3
        // connects nothing, whereas Q9x_0 has a trace unit, whose output goes to DebugCellTbr_0.
        const SocMap vell2{"vell2", 0x0C302001,
        {
         {"tap",                      kSocTapProcessorId, false},
         {"Armv8a_0",                 kArmv8aProcessorId, true},
         {"Armv8a_1",                 kArmv8aProcessorId, true},
         {"Q5x_0",                    kQ5xProcessorId, false},
         {"Q5x_1",                    kQ5xProcessorId, false},
         {"Q9x_0",                    kQ9xProcessorId, false},
         {"Armv7r5f_0",               kArmv7rProcessorId, true, Armv7rNumber(0)},
         {"Armv7r5f_1",               kArmv7rProcessorId, true, Armv7rNumber(1)},
         {"Armv7r5f_2",               kArmv7rProcessorId, true, Armv7rNumber(2)},
         {"Armv7r5f_3",               kArmv7rProcessorId, true, Armv7rNumber(3)},
         {"Armv7r5f_4",               kArmv7rProcessorId, true, Armv7rNumber(4)},
         {"Armv7r5f_5",               kArmv7rProcessorId, true, Armv7rNumber(5)},
         {"Armv7m3_0",                kArmv7mProcessorId, true, kArmv7mNumber},
         {"SystemStm",                kSystemTraceProcessorId, false},
         {"CsDap_0",                  kDapProcessorId, false},
         {"Mirel_0",                  kHtsProcessorId, false},
         {"Ostra_0",                  kHtsProcessorId, false},
         {"Vision_0",                 kVisionProcessorId, false, 0, true},
        },
        {
         {"SystemStm",                "stm500",           "CsDap_0", 1, 0x9D200000, kStmStimulus},
         {"DebugCellTbr_0",           "tbr",              "CsDap_0", 1, 0x9C005000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_1",           "tbr",              "CsDap_0", 1, 0x9C015000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_2",           "tbr",              "CsDap_0", 1, 0x9C025000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_3",           "tbr",              "CsDap_0", 1, 0x9C035000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellTbr_4",           "tbr",              "CsDap_0", 1, 0x9C045000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellAtbRep_0",        "atb-replicator",   "CsDap_0", 1, 0x9C004000, "ports=2"},
         {"DebugCellAtbRep_1",        "atb-replicator",   "CsDap_0", 1, 0x9C014000, "ports=2"},
         {"DebugCellAtbRep_2",        "atb-replicator",   "CsDap_0", 1, 0x9C024000, "ports=2"},
         {"DebugCellAtbRep_3",        "atb-replicator",   "CsDap_0", 1, 0x9C034000, "ports=2"},
         {"DebugCellAtbRep_4",        "atb-replicator",   "CsDap_0", 1, 0x9C044000, "ports=2"},
         {"Tpiu_0",                   "tpiu",             "CsDap_0", 1, 0x00004000, ""},
         {"GlobalTimestampCounter",   "gtc",              "CsDap_0", 2, 0x00A90000, ""},
         {"CsTf_0",                   "trace-funnel",     "CsDap_0", 1, 0x00005000, "ports=8"},
         {"DebugCellTallyset2_0",     "tallyset",         "CsDap_0", 1, 0x9C012000, ""},
         {"DebugCellTallyset2_1",     "tallyset",         "CsDap_0", 1, 0x9C022000, ""},
         {"DebugSsCsCti_0",           "cti",              "CsDap_0", 1, 0xC0001000, ""},
         {"DebugSsCsCti_1",           "cti",              "CsDap_0", 1, 0xA0001000, ""},
         {"DebugCellCsCti_0",         "cti",              "CsDap_0", 1, 0x9C006000, ""},
         {"DebugCellCsCti_1",         "cti",              "CsDap_0", 1, 0x9C016000, ""},
         {"DebugCellCsCti_2",         "cti",              "CsDap_0", 1, 0x9C018000, ""},
         {"DebugCellCsCti_3",         "cti",              "CsDap_0", 1, 0x9C019000, ""},
         {"DebugCellCsCti_4",         "cti",              "CsDap_0", 1, 0x9C01A000, ""},
         {"DebugCellCsCti_5",         "cti",              "CsDap_0", 1, 0x9C01B000, ""},
         {"DebugCellCsCti_6",         "cti",              "CsDap_0", 1, 0x9C01C000, ""},
         {"DebugCellCsCti_7",         "cti",              "CsDap_0", 1, 0x9C01D000, ""},
         {"DebugCellCsCti_8",         "cti",              "CsDap_0", 1, 0x9C01E000, ""},
         {"DebugCellCsCti_9",         "cti",              "CsDap_0", 1, 0x9C01F000, ""},
         {"DebugCellCsCti_10",        "cti",              "CsDap_0", 1, 0x9C026000, ""},
         {"DebugCellCsCti_11",        "cti",              "CsDap_0", 1, 0x9C028000, ""},
         {"DebugCellCsCti_12",        "cti",              "CsDap_0", 1, 0x9C029000, ""},
         {"DebugCellCsCti_13",        "cti",              "CsDap_0", 1, 0x9C02A000, ""},
         {"DebugCellCsCti_14",        "cti",              "CsDap_0", 1, 0x9C02B000, ""},
         {"DebugCellCsCti_15",        "cti",              "CsDap_0", 1, 0x9C02C000, ""},
         {"DebugCellCsCti_16",        "cti",              "CsDap_0", 1, 0x9C02D000, ""},
         {"DebugCellCsCti_17",        "cti",              "CsDap_0", 1, 0x9C02E000, ""},
         {"DebugCellCsCti_18",        "cti",              "CsDap_0", 1, 0x9C02F000, ""},
         {"DebugCellCsCti_19",        "cti",              "CsDap_0", 1, 0x9C036000, ""},
         {"DebugCellCsCti_20",        "cti",              "CsDap_0", 1, 0x9C038000, ""},
         {"DebugCellCsCti_21",        "cti",              "CsDap_0", 1, 0x9C039000, ""},
         {"DebugCellCsCti_22",        "cti",              "CsDap_0", 1, 0x9C03A000, ""},
         {"DebugCellCsCti_23",        "cti",              "CsDap_0", 1, 0x9C03B000, ""},
         {"DebugCellCsCti_24",        "cti",              "CsDap_0", 1, 0x9C03C000, ""},
         {"DebugCellCsCti_25",        "cti",              "CsDap_0", 1, 0x9C046000, ""},
         {"DebugCellCsCti_26",        "cti",              "CsDap_0", 1, 0x9C048000, ""},
         {"DebugCellCsCti_27",        "cti",              "CsDap_0", 1, 0x9C049000, ""},
         {"DebugCellCsCti_28",        "cti",              "CsDap_0", 1, 0x9C04A000, ""},
         {"DebugCellCsCti_29",        "cti",              "CsDap_0", 1, 0x9C04B000, ""},
         {"DebugCellCsCti_30",        "cti",              "CsDap_0", 1, 0x9C04C000, ""},
         {"ComputeClusterTallySet_0", "tallyset",         "CsDap_0", 1, 0x90100000, ""},
         {"CoreBayCsCti_0",           "cti",              "CsDap_0", 1, 0x90420000, ""},
         {"CoreBayCsCti_1",           "cti",              "CsDap_0", 1, 0x90520000, ""},
         {"CoreBayCsCti_2",           "cti",              "CsDap_0", 1, 0x91403000, ""},
         {"CoreBayCsCti_3",           "cti",              "CsDap_0", 1, 0x90C00000, ""},
         {"CoreBayCsCti_4",           "cti",              "CsDap_0", 1, 0x90C01000, ""},
         {"CoreBayCsCti_5",           "cti",              "CsDap_0", 1, 0x90C02000, ""},
         {"CoreBayCsCti_6",           "cti",              "CsDap_0", 1, 0x90C03000, ""},
         {"CoreBayCsCti_7",           "cti",              "CsDap_0", 1, 0x9D418000, ""},
         {"CoreBayCsCti_8",           "cti",              "CsDap_0", 1, 0x9D419000, ""},
         {"CoreBayCsCti_9",           "cti",              "CsDap_0", 1, 0x9D518000, ""},
         {"CoreBayCsCti_10",          "cti",              "CsDap_0", 1, 0x9D519000, ""},
         {"CoreBayCsCti_11",          "cti",              "CsDap_0", 1, 0x9D018000, ""},
         {"CoreBayCsCti_12",          "cti",              "CsDap_0", 1, 0x9D019000, ""},
         {"CoreBayTallySet_0",        "tallyset",         "CsDap_0", 1, 0x90110000, ""},
         {"Stm500CsCti_0",            "cti",              "CsDap_0", 1, 0x9D001000, ""},
         {"DRU0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90180000, "moduleId=0xC6"},
         {"DRU0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90181000, "moduleId=0xC6"},
         {"DRU1_TARGET",              "bwt2",             "CsDap_0", 1, 0x90182000, "moduleId=0xC6"},
         {"DRU1_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90183000, "moduleId=0xC6"},
         {"CSI0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90184000, "moduleId=0xC6"},
         {"CSI0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90185000, "moduleId=0xC6"},
         {"CSI4_TARGET",              "bwt2",             "CsDap_0", 1, 0x90186000, "moduleId=0xC6"},
         {"CSI4_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90187000, "moduleId=0xC6"},
         {"CSI8_TARGET",              "bwt2",             "CsDap_0", 1, 0x90188000, "moduleId=0xC6"},
         {"CSI8_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90189000, "moduleId=0xC6"},
         {"EMIF0_INITIATOR",          "bwt2",             "CsDap_0", 1, 0x9018A000, "moduleId=0xC6"},
         {"CSI9_TARGET",              "bwt2",             "CsDap_0", 1, 0x9018B000, "moduleId=0xC6"},
         {"CSI9_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x9018C000, "moduleId=0xC6"},
         {"Q5x0_MDMA",                "bwt2",             "CsDap_0", 1, 0x9018D000, "moduleId=0xC6"},
         {"Q5x1_MDMA",                "bwt2",             "CsDap_0", 1, 0x9018E000, "moduleId=0xC6"},
         {"Q5x0_SDMA",                "bwt2",             "CsDap_0", 1, 0x9018F000, "moduleId=0xC6"},
         {"Q5x1_SDMA",                "bwt2",             "CsDap_0", 1, 0x90190000, "moduleId=0xC6"},
         {"PKT_DDR_0",                "bwt2",             "CsDap_0", 1, 0x90191000, "moduleId=0xC6"},
         {"PKT_DDR_1",                "bwt2",             "CsDap_0", 1, 0x90192000, "moduleId=0xC6"},
         {"PKTSS_HMST",               "bwt2",             "CsDap_0", 1, 0x90193000, "moduleId=0xC6"},
         {"PKTSS_LMST",               "bwt2",             "CsDap_0", 1, 0x90194000, "moduleId=0xC6"},
         {"PKTSS_SRAM_0",             "bwt2",             "CsDap_0", 1, 0x90195000, "moduleId=0xC6"},
         {"PKTSS_SRAM_1",             "bwt2",             "CsDap_0", 1, 0x90196000, "moduleId=0xC6"},
         {"ONCHIP_SRAM",              "bwt2",             "CsDap_0", 1, 0x90197000, "moduleId=0xC6"},
         {"AC_WEFT_SLV_0",            "bwt2",             "CsDap_0", 1, 0x90198000, "moduleId=0xC6"},
         {"AC_WEFT_SLV_1",            "bwt2",             "CsDap_0", 1, 0x90199000, "moduleId=0xC6"},
         {"AC_WEFT_SLV_2",            "bwt2",             "CsDap_0", 1, 0x9019A000, "moduleId=0xC6"},
         {"AC_WEFT_SLV_4",            "bwt2",             "CsDap_0", 1, 0x9019B000, "moduleId=0xC6"},
         {"MIREL_SRAM_SLV",           "bwt2",             "CsDap_0", 1, 0x9019C000, "moduleId=0xC6"},
         {"OSTRA_SRAM_SLV",           "bwt2",             "CsDap_0", 1, 0x9019D000, "moduleId=0xC6"},
         {"PCIE_HSLV_0",              "bwt2",             "CsDap_0", 1, 0x9019E000, "moduleId=0xC6"},
         {"PCIE_HSLV_1",              "bwt2",             "CsDap_0", 1, 0x9019F000, "moduleId=0xC6"},
         {"PCIE_HSLV_2",              "bwt2",             "CsDap_0", 1, 0x901A0000, "moduleId=0xC6"},
         {"PCIE_HSLV_3",              "bwt2",             "CsDap_0", 1, 0x901A1000, "moduleId=0xC6"},
         {"PCIE_LSLV_0",              "bwt2",             "CsDap_0", 1, 0x901A2000, "moduleId=0xC6"},
         {"PCIE_LSLV_1",              "bwt2",             "CsDap_0", 1, 0x901A3000, "moduleId=0xC6"},
         {"PCIE_LSLV_2",              "bwt2",             "CsDap_0", 1, 0x901A4000, "moduleId=0xC6"},
         {"PCIE_LSLV_3",              "bwt2",             "CsDap_0", 1, 0x901A5000, "moduleId=0xC6"},
         {"MCU_EXPORT_SLV_0",         "bwt2",             "CsDap_0", 1, 0x901A6000, "moduleId=0xC6"},
         {"MCU_SRAM_SLV_1",           "bwt2",             "CsDap_0", 1, 0x901A7000, "moduleId=0xC6"},
         {"MCU_FSS_S0_2",             "bwt2",             "CsDap_0", 1, 0x901A8000, "moduleId=0xC6"},
         {"MCU_FSS_S1_3",             "bwt2",             "CsDap_0", 1, 0x901A9000, "moduleId=0xC6"},
         {"L1D_L2",                   "bwt2",             "CsDap_0", 1, 0x901AA000, "moduleId=0xC6"},
         {"L1P_L2",                   "bwt2",             "CsDap_0", 1, 0x901AB000, "moduleId=0xC6"},
         {"SE0_L2",                   "bwt2",             "CsDap_0", 1, 0x901AC000, "moduleId=0xC6"},
         {"SE1_L2",                   "bwt2",             "CsDap_0", 1, 0x901AD000, "moduleId=0xC6"},
         {"L2_L1D",                   "bwt2",             "CsDap_0", 1, 0x901AE000, "moduleId=0xC6"},
         {"MMU_L2",                   "bwt2",             "CsDap_0", 1, 0x901AF000, "moduleId=0xC6"},
         {"TraceAggregator_0",        "trace-aggregator", "CsDap_0", 1, 0x90140000, "moduleId=0xC5"},
         {"TraceAggregator_1",        "trace-aggregator", "CsDap_0", 1, 0x90141000, "moduleId=0xC5"},
         {"TraceAggregator_2",        "trace-aggregator", "CsDap_0", 1, 0x90142000, "moduleId=0xC5"},
         {"TraceAggregator_3",        "trace-aggregator", "CsDap_0", 1, 0x90143000, "moduleId=0xC5"},
         {"TraceAggregator_4",        "trace-aggregator", "CsDap_0", 1, 0x90144000, "moduleId=0xC5"},
         {"TraceAggregator_5",        "trace-aggregator", "CsDap_0", 1, 0x90145000, "moduleId=0xC5"},
         {"TraceAggregator_6",        "trace-aggregator", "CsDap_0", 1, 0x90146000, "moduleId=0xC5"},
         {"SOC PKTSS Ring Accl.",     "ringacc",          "CsDap_0", 2, 0x31160000, "moduleId=0xC7"},
         {"MCU PKTSS Ring Accl.",     "ringacc",          "CsDap_0", 2, 0x285D0000, "moduleId=0xC7"},
         // The DSP cores' event-triggering units, whose ownership register
         // DP_PID (Q5x) also identifies the core's trace unit, and the Q5x
         // cores' trace formatters.
         {"Q5x_0.evx",                "evx-unit",         "Q5x_0",   0, 0x01BC0000, kQ5xUnit},
         {"Q5x_1.evx",                "evx-unit",         "Q5x_1",   0, 0x01BC0000, kQ5xUnit},
         {"Q9x_0.evx",                "evx-unit",         "CsDap_0", 1, 0x91400000, kQ9xUnit},
         {"Q5x_0.adtf",               "coresight-cell",   "CsDap_0", 1, 0x1EE00000, kAdtf},
         {"Q5x_1.adtf",               "coresight-cell",   "CsDap_0", 1, 0x1EE01000, kAdtf},
         {"Vision_0.debug",           "vision-debug",     "Vision_0", 1, 0x00000000, kVisionDebug},
        },
        {
         {"Armv8a_0", "DebugCellTbr_0"},
         {"Armv8a_1", "DebugCellTbr_0"},
         {"Q9x_0", "DebugCellTbr_0"},
         {"CoreBayTallySet_0", "DebugCellTbr_0"},
         {"TraceAggregator_6", "DebugCellTbr_0"},
         {"ComputeClusterTallySet_0", "DebugCellTbr_0"},
         {"TraceAggregator_0", "DebugCellTbr_0"},
         {"TraceAggregator_1", "DebugCellTbr_0"},
         {"Armv7r5f_0", "DebugCellTbr_1"},
         {"Armv7r5f_1", "DebugCellTbr_1"},
         {"Armv7r5f_2", "DebugCellTbr_1"},
         {"Armv7r5f_3", "DebugCellTbr_1"},
         {"SystemStm", "DebugCellTbr_1"},
         {"TraceAggregator_2", "DebugCellTbr_1"},
         {"Armv7m3_0", "DebugCellTbr_2"},
         {"Armv7r5f_4", "DebugCellTbr_2"},
         {"Armv7r5f_5", "DebugCellTbr_2"},
         {"TraceAggregator_3", "DebugCellTbr_2"},
         {"TraceAggregator_4", "DebugCellTbr_2"},
         {"TraceAggregator_5", "DebugCellTbr_2"},
         {"Q5x_0", "DebugCellTbr_3"},
         {"Q5x_1", "DebugCellTbr_4"},
        },
        {
         {"Armv8a_0", "etmv4", "CsDap_0", 1, 0x90440000},
         {"Armv8a_1", "etmv4", "CsDap_0", 1, 0x90540000},
         {"Q9x_0", "q9-transmitter", "CsDap_0", 1, 0x91402000},
         {"Armv7r5f_0", "etmv3", "CsDap_0", 1, 0x9D41C000},
         {"Armv7r5f_1", "etmv3", "CsDap_0", 1, 0x9D41D000},
         {"Armv7r5f_2", "etmv3", "CsDap_0", 1, 0x9D51C000},
         {"Armv7r5f_3", "etmv3", "CsDap_0", 1, 0x9D51D000},
         {"Armv7r5f_4", "etmv3", "CsDap_0", 1, 0x9D01C000},
         {"Armv7r5f_5", "etmv3", "CsDap_0", 1, 0x9D01D000},
        }};
        // Names keep the numbers they have on vell2, with gaps: CoreBayCsCti_7 follows
        // CoreBayCsCti_1 and has the same base, 0x9D418000, on both. That does not hold for every
        // cell, so a base must not be copied from another SoC by name: EMIF0_INITIATOR is at
        // 0x90188000 here, at 0x9018A000 on vell2 and at 0x90186000 on vell1. Every link leads to
        // DebugCellTbr_0, the only router of this map. The first two aggregators are spelt with a
        // leading e, and the links have to spell them the same way to find their models.
        const SocMap vell3{"vell3", 0x0C303001,
        {
         {"tap",                      kSocTapProcessorId, false},
         {"Armv8a_0",                 kArmv8aProcessorId, true},
         {"Armv8a_1",                 kArmv8aProcessorId, true},
         {"Armv7r5f_0",               kArmv7rProcessorId, true, Armv7rNumber(0)},
         {"Armv7r5f_1",               kArmv7rProcessorId, true, Armv7rNumber(1)},
         {"Armv7r5f_4",               kArmv7rProcessorId, true, Armv7rNumber(4)},
         {"Armv7r5f_5",               kArmv7rProcessorId, true, Armv7rNumber(5)},
         {"Armv7m3_0",                kArmv7mProcessorId, true, kArmv7mNumber},
         {"SystemStm",                kSystemTraceProcessorId, false},
         {"CsDap_0",                  kDapProcessorId, false},
        },
        {
         {"SystemStm",                "stm500",           "CsDap_0", 1, 0x9D200000, kStmStimulus},
         {"DebugCellTbr_0",           "tbr",              "CsDap_0", 1, 0x9C005000, "partNumber=0x9E8;ramSizeCode=3"},
         {"DebugCellAtbRep_0",        "atb-replicator",   "CsDap_0", 1, 0x9C004000, "ports=2"},
         {"Tpiu_0",                   "tpiu",             "CsDap_0", 1, 0x00004000, ""},
         {"GlobalTimestampCounter",   "gtc",              "CsDap_0", 2, 0x00A90000, ""},
         {"CsTf_0",                   "trace-funnel",     "CsDap_0", 1, 0x00005000, "ports=8"},
         {"DebugCellTallyset2_0",     "tallyset",         "CsDap_0", 1, 0x9C002000, ""},
         {"DebugSsCsCti_0",           "cti",              "CsDap_0", 1, 0xC0001000, ""},
         {"DebugSsCsCti_1",           "cti",              "CsDap_0", 1, 0xA0001000, ""},
         {"DebugCellCsCti_0",         "cti",              "CsDap_0", 1, 0x9C006000, ""},
         {"DebugCellCsCti_1",         "cti",              "CsDap_0", 1, 0x9C008000, ""},
         {"DebugCellCsCti_2",         "cti",              "CsDap_0", 1, 0x9C009000, ""},
         {"DebugCellCsCti_3",         "cti",              "CsDap_0", 1, 0x9C00A000, ""},
         {"DebugCellCsCti_4",         "cti",              "CsDap_0", 1, 0x9C00B000, ""},
         {"DebugCellCsCti_5",         "cti",              "CsDap_0", 1, 0x9C00C000, ""},
         {"DebugCellCsCti_6",         "cti",              "CsDap_0", 1, 0x9C00D000, ""},
         {"DebugCellCsCti_7",         "cti",              "CsDap_0", 1, 0x9C00E000, ""},
         {"DebugCellCsCti_8",         "cti",              "CsDap_0", 1, 0x9C00F000, ""},
         {"ComputeClusterTallySet_0", "tallyset",         "CsDap_0", 1, 0x90100000, ""},
         {"CoreBayCsCti_0",           "cti",              "CsDap_0", 1, 0x90420000, ""},
         {"CoreBayCsCti_1",           "cti",              "CsDap_0", 1, 0x90520000, ""},
         {"CoreBayCsCti_7",           "cti",              "CsDap_0", 1, 0x9D418000, ""},
         {"CoreBayCsCti_8",           "cti",              "CsDap_0", 1, 0x9D419000, ""},
         {"CoreBayCsCti_11",          "cti",              "CsDap_0", 1, 0x9D018000, ""},
         {"CoreBayCsCti_12",          "cti",              "CsDap_0", 1, 0x9D019000, ""},
         {"Stm500CsCti_0",            "cti",              "CsDap_0", 1, 0x9D001000, ""},
         {"DRU0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90180000, "moduleId=0xC6"},
         {"DRU0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90181000, "moduleId=0xC6"},
         {"DRU1_TARGET",              "bwt2",             "CsDap_0", 1, 0x90182000, "moduleId=0xC6"},
         {"DRU1_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90183000, "moduleId=0xC6"},
         {"CSI0_TARGET",              "bwt2",             "CsDap_0", 1, 0x90184000, "moduleId=0xC6"},
         {"CSI0_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90185000, "moduleId=0xC6"},
         {"CSI4_TARGET",              "bwt2",             "CsDap_0", 1, 0x90186000, "moduleId=0xC6"},
         {"CSI4_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x90187000, "moduleId=0xC6"},
         {"EMIF0_INITIATOR",          "bwt2",             "CsDap_0", 1, 0x90188000, "moduleId=0xC6"},
         {"CSI9_TARGET",              "bwt2",             "CsDap_0", 1, 0x90189000, "moduleId=0xC6"},
         {"CSI9_INITIATOR",           "bwt2",             "CsDap_0", 1, 0x9018A000, "moduleId=0xC6"},
         {"PKT_DDR_0",                "bwt2",             "CsDap_0", 1, 0x9018B000, "moduleId=0xC6"},
         {"PKT_DDR_1",                "bwt2",             "CsDap_0", 1, 0x9018C000, "moduleId=0xC6"},
         {"PKTSS_HMST",               "bwt2",             "CsDap_0", 1, 0x9018D000, "moduleId=0xC6"},
         {"PKTSS_LMST",               "bwt2",             "CsDap_0", 1, 0x9018E000, "moduleId=0xC6"},
         {"PKTSS_SRAM_0",             "bwt2",             "CsDap_0", 1, 0x9018F000, "moduleId=0xC6"},
         {"PKTSS_SRAM_1",             "bwt2",             "CsDap_0", 1, 0x90190000, "moduleId=0xC6"},
         {"ONCHIP_SRAM",              "bwt2",             "CsDap_0", 1, 0x90191000, "moduleId=0xC6"},
         {"PCIE_HSLV_1",              "bwt2",             "CsDap_0", 1, 0x90192000, "moduleId=0xC6"},
         {"MCU_EXPORT_SLV_0",         "bwt2",             "CsDap_0", 1, 0x90193000, "moduleId=0xC6"},
         {"MCU_SRAM_SLV_1",           "bwt2",             "CsDap_0", 1, 0x90194000, "moduleId=0xC6"},
         {"MCU_FSS_S0_2",             "bwt2",             "CsDap_0", 1, 0x90195000, "moduleId=0xC6"},
         {"eTraceAggregator_0",       "trace-aggregator", "CsDap_0", 1, 0x90140000, "moduleId=0xC5"},
         {"eTraceAggregator_1",       "trace-aggregator", "CsDap_0", 1, 0x90141000, "moduleId=0xC5"},
         {"TraceAggregator_2",        "trace-aggregator", "CsDap_0", 1, 0x90142000, "moduleId=0xC5"},
         {"TraceAggregator_3",        "trace-aggregator", "CsDap_0", 1, 0x90143000, "moduleId=0xC5"},
         {"TraceAggregator_4",        "trace-aggregator", "CsDap_0", 1, 0x90144000, "moduleId=0xC5"},
         {"TraceAggregator_5",        "trace-aggregator", "CsDap_0", 1, 0x90145000, "moduleId=0xC5"},
         {"TraceAggregator_6",        "trace-aggregator", "CsDap_0", 1, 0x90146000, "moduleId=0xC5"},
         {"RingAcc_0",                "ringacc",          "CsDap_0", 2, 0x285D0000, "moduleId=0xC7"},
        },
        {
         {"Armv8a_0", "DebugCellTbr_0"},
         {"Armv8a_1", "DebugCellTbr_0"},
         {"eTraceAggregator_0", "DebugCellTbr_0"},
         {"eTraceAggregator_1", "DebugCellTbr_0"},
         {"TraceAggregator_2", "DebugCellTbr_0"},
         {"TraceAggregator_3", "DebugCellTbr_0"},
         {"TraceAggregator_4", "DebugCellTbr_0"},
         {"TraceAggregator_5", "DebugCellTbr_0"},
         {"TraceAggregator_6", "DebugCellTbr_0"},
         {"ComputeClusterTallySet_0", "DebugCellTbr_0"},
         {"DebugCellTallyset2_0", "DebugCellTbr_0"},
        },
        {
         {"Armv8a_0", "etmv4", "CsDap_0", 1, 0x90440000},
         {"Armv8a_1", "etmv4", "CsDap_0", 1, 0x90540000},
         {"Armv7r5f_0", "etmv3", "CsDap_0", 1, 0x9D41C000},
         {"Armv7r5f_1", "etmv3", "CsDap_0", 1, 0x9D41D000},
         {"Armv7r5f_4", "etmv3", "CsDap_0", 1, 0x9D01C000},
         {"Armv7r5f_5", "etmv3", "CsDap_0", 1, 0x9D01D000},
        }};
        // A full copy, lists included, so a change to a row of vell1 above reaches this revision
        // too, and the two assignments that follow leave vell1 as it was. A cell that differs
        // between the revisions would have to be changed in the copy after this point.
        SocMap vell1pg2 = vell1;
        // The copy needs a name of its own: FindSocMap answers the first match, so a second map
        // called vell1 would never be found. SocBoards also compares names to decide whether a
        // board is already simulated as the wanted SoC, so going from vell1 to vell1pg2 makes the
        // board afresh even though the cells are the same.
        vell1pg2.name = "vell1pg2";
        // Only the top hexadecimal digit differs from vell1's 0x0C301001. SimulateProcessor puts
        // this value into the identification register of the board's TAP, and it is the one thing
        // in the simulated hardware that tells the two revisions apart.
        vell1pg2.deviceId = 0x1C301001;
        // The braces copy each map into the vector, so nothing refers to the local maps once the
        // lambda has returned. The order has no effect on lookups as long as the names differ. A
        // new SoC has to be added to this list as well as defined above, or FindSocMap will not
        // know it.
        return std::vector<SocMap>{vell1, vell1pg2, vell2, vell3};
    }());
    // The vector is const and is not changed after it is built, so its elements keep their
    // addresses until the process ends; the pointers that the lookups hand out rely on that.
    // Initialisation of a local static runs once even if several threads arrive together, and
    // later calls only read, so no lock is needed here. SocBoards::Simulate does in fact look up
    // its map before it takes its own mutex.
    return maps;
}

}  // namespace

// Answers the map with exactly this name, or null. The match is case-sensitive and covers the
// whole name: "vell1" does not find vell1pg2, and "Vell1" or an empty name finds nothing. The
// pointer is to the shared table, so the caller must not delete it and may keep it for as long as
// the process runs. The first call pays for building all the maps. SocBoards::Simulate turns a
// null into std::invalid_argument before it touches the board.
const SocMap* FindSocMap(const std::string& name)
{
    // The loop variable has to be a reference: with a copy, the address returned below would be
    // that of a local that is gone when the function returns.
    for (const SocMap& map : Maps()) {
        // The left side is a std::string, so this compares characters and not addresses.
        if (name == map.name) {
            return &map;
        }
    }
    // An unknown name gets no default map, so a misspelt SoC in a configuration shows up as an
    // error at the caller and not as a board with the wrong cells.
    return nullptr;
}

// Looks up a processor by its bare name in the map, "Armv7r5f_4" and not the global
// "<board>/Armv7r5f_4" that SocBoards makes from it. The same name can give different answers on
// different SoCs: "Armv7r5f_2" finds a row with number Armv7rNumber(2) on vell2 and null on vell3.
// Only the processor list is searched, so a cell such as "Tpiu_0" gives null, while "SystemStm" is
// found because it is also a processor. The map is taken by reference and cannot be null, so the
// result of FindSocMap has to be checked before it is passed on.
const SocProcessor* FindSocProcessor(const SocMap& map, const std::string& name)
{
    // A reference again, so that the address handed back is that of the row in the map and not of
    // a copy. The scan is linear, which is enough for the longest list here, vell2's eighteen
    // processors.
    for (const SocProcessor& processor : map.processors) {
        // The first match wins, so processor names have to be unique within a map. They have to be
        // unique for the simulation too, as two rows with one name would make the same global name
        // on a board and the second would reset the first one's target.
        if (name == processor.name) {
            // The row belongs to the caller's map and lives only as long as that map's processor
            // list stays unchanged. For a map from FindSocMap that is the rest of the process; for
            // a map the caller built or copied, the pointer must not outlive it.
            return &processor;
        }
    }
    // Null means that this SoC lacks the processor, which is an ordinary answer, since the maps
    // differ in their cores: vell1 has four Armv8-A cores where vell2 and vell3 have two. Callers
    // have to check for it before they read the row.
    return nullptr;
}

}  // namespace EmuTgtLinkSimulation
