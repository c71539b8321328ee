// The device-type table of the board files and the driver ids behind it.
#include "proc_ids.h"

#include <ios>

#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

// Ties a board file's type name to the driver id and to the name shown for it. Lookups by type
// compare the first field exactly, which is why it has to be lower case.
struct DeviceType {
    const char* name;  // lower case; empty for the ids of "cortex_axx"
    const char* upperName;
    uint32_t procId;
};

// One row per id: the "cortex_axx" type names three ids by device name.
constexpr DeviceType kDeviceTypes[] = {
    {"tapsel_a", "TAPSEL_A", PROC_ID_TAPSEL_A},
    {"tapsel_b", "TAPSEL_B", PROC_ID_TAPSEL_B},
    {"tapsel_c", "TAPSEL_C", PROC_ID_TAPSEL_C},
    {"tapsel_c_easy", "TAPSEL_C_EASY", PROC_ID_TAPSEL_C_EASY},
    {"tapsel_d", "TAPSEL_D", PROC_ID_TAPSEL_D},
    {"tapsel_d_easy", "TAPSEL_D_EASY", PROC_ID_TAPSEL_D_EASY},
    {"qdsp_qax", "QDSP_QAX", PROC_ID_QDSP_QAX},
    {"qdsp_qbx", "QDSP_QBX", PROC_ID_QDSP_QBX},
    {"qdsp_qcx", "QDSP_QCX", PROC_ID_QDSP_QCX},
    {"qdsp_qdx", "QDSP_QDX", PROC_ID_QDSP_QDX},
    {"qdsp_qexx", "QDSP_QEXX", PROC_ID_QDSP_QEXX},
    {"qdsp_qfxx", "QDSP_QFXX", PROC_ID_QDSP_QFXX},
    {"qdsp_q2xx", "QDSP_Q2XX", PROC_ID_QDSP_Q2XX},
    {"qdsp_qgxx", "QDSP_QGXX", PROC_ID_QDSP_QGXX},
    {"qdsp_q1xx", "QDSP_Q1XX", PROC_ID_QDSP_Q1XX},
    {"qdsp_q1plus", "QDSP_Q1PLUS", PROC_ID_QDSP_Q1PLUS},
    {"qdsp_qha", "QDSP_QHA", PROC_ID_QDSP_QHA},
    {"qdsp_qhb", "QDSP_QHB", PROC_ID_QDSP_QHB},
    {"qdsp_qhc", "QDSP_QHC", PROC_ID_QDSP_QHC},
    {"qdsp_qja", "QDSP_QJA", PROC_ID_QDSP_QJA},
    {"qdsp_qjb", "QDSP_QJB", PROC_ID_QDSP_QJB},
    {"qdsp_qjc", "QDSP_QJC", PROC_ID_QDSP_QJC},
    {"qdsp_qjd", "QDSP_QJD", PROC_ID_QDSP_QJD},
    {"qdsp_q3a", "QDSP_Q3A", PROC_ID_QDSP_Q3A},
    {"qdsp_q3plus", "QDSP_Q3PLUS", PROC_ID_QDSP_Q3PLUS},
    {"qdsp_q3b", "QDSP_Q3B", PROC_ID_QDSP_Q3B},
    {"qdsp_q5xx", "QDSP_Q5XX", PROC_ID_QDSP_Q5XX},
    {"", "CORTEX_A8", PROC_ID_CORTEX_A8},
    {"", "CORTEX_A8", PROC_ID_CORTEX_A9},
    {"", "CORTEX_A15", PROC_ID_CORTEX_A15},
    {"cortex_rxx", "CORTEX_RXX", PROC_ID_CORTEX_RXX},
    {"cortex_mxx", "CORTEX_MXX", PROC_ID_CORTEX_MXX},
    {"arm7xx", "ARM7XX", PROC_ID_ARM7XX},
    {"arm9xx", "ARM9XX", PROC_ID_ARM9XX},
    {"arm11xx", "ARM11XX", PROC_ID_ARM11XX},
    {"cs_child", "CS_CHILD", PROC_ID_CS_CHILD},
    {"cs_dap_pc", "CS_DAP_PC", PROC_ID_CS_DAP_PC},
    {"cs_dap", "CS_DAP", PROC_ID_CS_DAP},
    {"cs_tfi", "CS_TFI", PROC_ID_CS_TFI},
    {"cs_etb", "CS_ETB", PROC_ID_CS_ETB},
    {"cs_adtf", "CS_ADTF", PROC_ID_CS_ADTF},
    {"cs_stm", "CS_STM", PROC_ID_CS_STM},
    {"etb11", "ETB11", PROC_ID_ETB11},
    {"ime", "IME", PROC_ID_IME},
    {"ilf", "ILF", PROC_ID_ILF},
    {"vxa_calc3", "VXA_CALC3", PROC_ID_VXA_CALC3},
    {"vxa_ecd3", "VXA_ECD3", PROC_ID_VXA_ECD3},
    {"vxa_ilf3", "VXA_ILF3", PROC_ID_VXA_ILF3},
    {"vxa_ime3", "VXA_IME3", PROC_ID_VXA_IME3},
    {"vxa_ipe3", "VXA_IPE3", PROC_ID_VXA_IPE3},
    {"vxa_mc3", "VXA_MC3", PROC_ID_VXA_MC3},
    {"fcu", "FCU", PROC_ID_FCU},
    {"ymu", "YMU", PROC_ID_YMU},
    {"rsc32", "RSC32", PROC_ID_RSC32},
};
// Stops the build when a row is added or lost without this count being changed with it.
static_assert(sizeof kDeviceTypes / sizeof kDeviceTypes[0] == 54);

// The table above knows more processors than the agent accepts. A new core needs its row there to
// be recognised and an entry here to be accepted.
constexpr uint32_t kSupported[] = {
    PROC_ID_CORTEX_A8, PROC_ID_CORTEX_A9,  PROC_ID_CORTEX_A15,  PROC_ID_CORTEX_RXX, PROC_ID_CORTEX_MXX,
    PROC_ID_QDSP_QHA,  PROC_ID_QDSP_QHB,   PROC_ID_QDSP_QHC,    PROC_ID_QDSP_QJA,   PROC_ID_QDSP_QJB,
    PROC_ID_QDSP_QJC,  PROC_ID_QDSP_QJD,   PROC_ID_QDSP_Q3A,    PROC_ID_QDSP_Q3PLUS, PROC_ID_QDSP_Q3B,
    PROC_ID_QDSP_Q5XX,
};

// Shows the whole id in hexadecimal and then its four fields in decimal; std::dec is needed
// because std::hex would otherwise stay on for the fields too.
void ShowUnknownId(uint32_t id)
{
    ShowBuilt(kErrorLevel, [id](std::ostream& line) {
        line << "Unknown device id: 0x" << std::hex << id << std::dec << " (" << Ktf::DriverIdFamily(id) << ","
             << Ktf::DriverIdPart(id) << "," << Ktf::DriverIdVariant(id) << "," << Ktf::DriverIdRevision(id) << ")";
    });
}

}  // namespace

// Maps an id reported by a driver to the table's own id for that processor. Family and part must
// agree, the variant counts just for the routers, and the revision is ignored, so two revisions of
// one core give the same result. Without a match the id is shown as an error and 0 is returned.
uint32_t ProcIdOfDriverId(uint32_t driverId)
{
    const uint32_t family = Ktf::DriverIdFamily(driverId);
    for (const DeviceType& row : kDeviceTypes) {
        // Only the routers tell their kinds apart by variant.
        const bool variantCounts = family == kFamilyRouter;
        if (Ktf::DriverIdFamily(row.procId) == family && Ktf::DriverIdPart(row.procId) == Ktf::DriverIdPart(driverId) &&
            (!variantCounts || Ktf::DriverIdVariant(row.procId) == Ktf::DriverIdVariant(driverId))) {
            // The row's id is returned, not the one passed in, because the other lookups here
            // compare whole ids and would miss one with a different revision.
            return row.procId;
        }
    }
    ShowUnknownId(driverId);
    return 0;
}

// Needs an exact id, as ProcIdOfDriverId returns it. An id without a row, 0 from a failed lookup
// included unless a row holds it, is shown as an error and named "UNKNOWN".
std::string ProcessorTypeName(uint32_t procId)
{
    for (const DeviceType& row : kDeviceTypes) {
        if (row.procId == procId) {
            return row.upperName;
        }
    }
    ShowUnknownId(procId);
    return "UNKNOWN";
}

uint32_t ProcIdOfTypeName(const std::string& lowerCaseType)
{
    // Without this test an empty type would equal the empty name of the "cortex_axx" rows and come
    // back as PROC_ID_CORTEX_A8, the first of them.
    if (lowerCaseType.empty()) {
        return 0;
    }
    for (const DeviceType& row : kDeviceTypes) {
        if (lowerCaseType == row.name) {
            return row.procId;
        }
    }
    // Unlike the lookups by id, an unknown type is not reported here; the caller sees just the 0.
    return 0;
}

// Compares the whole id, so a raw driver id should go through ProcIdOfDriverId first.
bool IsSupportedProcessor(uint32_t procId)
{
    for (const uint32_t supported : kSupported) {
        if (supported == procId) {
            // Keeps 0, the value for "no processor" in the lookups above, from being accepted even
            // if the list should hold it.
            return procId != 0;
        }
    }
    return false;
}

}  // namespace PYL_GDB_AGENT
