// The Arm and DSP register maps and the CPU parts of the driver files.
#include "cpu_support.h"

#include <array>

#include "proc_ids.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr uint32_t N = kNoDriverRegister;

// r0-r15, the FPA registers f0-f7 (12 bytes each, as GDB's own Arm layout
// without a target description has them), fps, cpsr. Only r0-r15 fall inside
// the block.
constexpr uint32_t kArmCount = 26;
constexpr uint32_t kArmIds[kArmCount] = {
    0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x207, 0x208, 0x209, 0x20A, 0x20B, 0x20C, 0x20D, 0x20E, 0x20F,
    N, N, N, N, N, N, N, N,
    N,
    0x210,
};
constexpr uint32_t kArmSizes[kArmCount] = {
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    12, 12, 12, 12, 12, 12, 12, 12,
    4,
    4,
};

constexpr uint32_t kDspCount = 127;
constexpr std::array<uint32_t, kDspCount> kDspIdsB = {
    // 0 to 31
    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
    0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
    // 32, 33 (the PC)
    N, 0x00,
    // 34 to 36
    0x30, 0x2D, 0x31,
    // 37 to 68
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54,
    // 69 to 78
    0x29, 0x2A, 0x59, 0x58, 0x2E, 0x2F, 0x2B, 0x2C, 0x57, 0x82,
    // 79 to 98
    0x32, 0x33, 0x34, 0x5A, 0x5B, 0x6C, 0x69, 0x6A, 0x6D, 0x65, 0x66, 0x6B, 0x64, 0x67, 0x68, 0x5E, 0x5F, 0x60, 0x61, 0x63,
    // 99, 100: variant B only
    0x1CD, 0x1CC,
    // 101 to 112 (0x7B twice)
    0x76, 0x77, 0x78, 0x6F, 0x79, 0x7A, 0x7B, 0x7B, 0x7D, 0x7E, 0x7F, 0x1CA,
    // 113 to 119
    0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
    // 120 to 126
    N, N, N, N, N, N, N,
};

constexpr std::array<uint32_t, kDspCount> DspVariantA()
{
    std::array<uint32_t, kDspCount> ids = kDspIdsB;
    ids[99] = N;
    ids[100] = N;
    return ids;
}
constexpr std::array<uint32_t, kDspCount> kDspIdsA = DspVariantA();

constexpr std::array<uint32_t, kDspCount> DspSizes()
{
    std::array<uint32_t, kDspCount> sizes{};
    for (uint32_t& size : sizes) {
        size = 4;
    }
    return sizes;
}
constexpr std::array<uint32_t, kDspCount> kDspSizes = DspSizes();

enum class MapKind { Arm, DspA, DspB };

struct MapRow {
    uint32_t procId;
    MapKind kind;
};

constexpr MapRow kMaps[] = {
    {PROC_ID_CORTEX_A8, MapKind::Arm},
    {PROC_ID_CORTEX_A9, MapKind::Arm},
    {PROC_ID_CORTEX_A15, MapKind::Arm},
    {PROC_ID_CORTEX_RXX, MapKind::Arm},
    {PROC_ID_CORTEX_MXX, MapKind::Arm},
    {PROC_ID_QDSP_Q3B, MapKind::DspA},
    {PROC_ID_QDSP_Q5XX, MapKind::DspA},
    {PROC_ID_QDSP_Q3PLUS, MapKind::DspA},
    {PROC_ID_QDSP_QHA, MapKind::DspB},
    {PROC_ID_QDSP_QHB, MapKind::DspB},
    {PROC_ID_QDSP_QHC, MapKind::DspB},
    {PROC_ID_QDSP_QJA, MapKind::DspB},
    {PROC_ID_QDSP_QJB, MapKind::DspB},
    {PROC_ID_QDSP_QJC, MapKind::DspB},
    {PROC_ID_QDSP_QJD, MapKind::DspB},
    {PROC_ID_QDSP_Q3A, MapKind::DspB},
};

struct CpuPartRow {
    uint32_t procId;
    const char* part;
};

constexpr CpuPartRow kCpuParts[] = {
    {PROC_ID_CORTEX_MXX, "cortexm"},
    {PROC_ID_CORTEX_A8, "cortexa"},
    {PROC_ID_CORTEX_A9, "cortexa9"},
    {PROC_ID_CORTEX_A15, "cortexa15"},
    {PROC_ID_CORTEX_RXX, "cortexr"},
    {PROC_ID_ARM7XX, "arm7"},
    {PROC_ID_ARM9XX, "arm9"},
    {PROC_ID_ARM11XX, "arm11"},
    {PROC_ID_CS_STM, "csstm"},
    {PROC_ID_CS_DAP, "cs_dap"},
    {PROC_ID_CS_DAP_PC, "dap_pc"},
    {PROC_ID_TAPSEL_B, "tapsel_b"},
    {PROC_ID_TAPSEL_C, "tapsel_c"},
    {PROC_ID_TAPSEL_C_EASY, "tapsel_c"},
    {PROC_ID_TAPSEL_D, "tapsel_d"},
    {PROC_ID_TAPSEL_D_EASY, "tapsel_d"},
    {PROC_ID_QDSP_Q2XX, "q2x"},
    {PROC_ID_QDSP_QFXX, "q2x"},
    {PROC_ID_QDSP_QGXX, "qgx"},
    {PROC_ID_QDSP_Q1XX, "q1x"},
    {PROC_ID_QDSP_Q1PLUS, "q1xp"},
    {PROC_ID_QDSP_Q3A, "q3x_11"},
    {PROC_ID_QDSP_Q3PLUS, "q3x_plus"},
    {PROC_ID_QDSP_Q3B, "q3x_plus"},
    {PROC_ID_QDSP_Q5XX, "q3x_plus"},
    {PROC_ID_QDSP_QJD, "q3x_plus"},
    {PROC_ID_QDSP_QHA, "q4x"},
    {PROC_ID_QDSP_QHB, "q4x"},
    {PROC_ID_QDSP_QHC, "q4x"},
    {PROC_ID_QDSP_QJA, "q4x"},
    {PROC_ID_QDSP_QJB, "q4x"},
    {PROC_ID_QDSP_QJC, "q4x"},
};

}  // namespace

uint32_t MaskToSize(uint32_t value, uint32_t size)
{
    switch (size) {
    case 1:
        return value & 0xFFu;
    case 2:
        return value & 0xFFFFu;
    case 3:
        return value & 0xFFFFFFu;
    default:
        return value;
    }
}

std::unique_ptr<CpuSupport> CpuSupport::ForProcessor(uint32_t procId)
{
    for (const MapRow& row : kMaps) {
        if (row.procId != procId) {
            continue;
        }
        switch (row.kind) {
        case MapKind::Arm:
            return std::unique_ptr<CpuSupport>(new CpuSupport(kArmCount, kArmIds, kArmSizes, 64, 15));
        case MapKind::DspA:
            return std::unique_ptr<CpuSupport>(
                new CpuSupport(kDspCount, kDspIdsA.data(), kDspSizes.data(), 508, 33));
        case MapKind::DspB:
            return std::unique_ptr<CpuSupport>(
                new CpuSupport(kDspCount, kDspIdsB.data(), kDspSizes.data(), 508, 33));
        }
    }
    return nullptr;
}

std::string DriverFamilyPart(ConnectionKind kind)
{
    const uint32_t value = static_cast<uint32_t>(kind);
    if (value <= 3) {
        return "pylh_driver";
    }
    if (value <= 8) {
        return "pylk_driver";
    }
    return "";
}

std::string DriverCpuPart(uint32_t procId)
{
    for (const CpuPartRow& row : kCpuParts) {
        if (row.procId == procId) {
            return row.part;
        }
    }
    return "";
}

std::string DriverFilePath(const std::string& root, ConnectionKind kind, uint32_t procId)
{
    const std::string family = DriverFamilyPart(kind);
    const std::string cpu = DriverCpuPart(procId);
    if (family.empty() || cpu.empty()) {
        return "";
    }
    std::string path = root + "/probe/drivers/" + family + cpu + ".dvr";
    QX_KEL::uEnvironment::NormalizePath(path);
    return path;
}

}  // namespace PYL_GDB_AGENT
