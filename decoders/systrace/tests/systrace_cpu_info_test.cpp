#include <gtest/gtest.h>

#include "host_cpu_ids.h"
#include "systrace_library.h"

namespace {

using namespace Qx::Kel::Trace;

// A host CPU id, the family id the decoder takes it for, and what the
// system-trace filler makes of it.
struct CpuCase {
    std::uint32_t cpuId;
    std::uint32_t familyId;
    std::uint32_t addressSize;
    std::uint32_t memoryValueSize;
    bool dataTrace;
};

TEST(SystraceCpuInfo, FamilyIdAndCoreShapeByCpuId)
{
    const CpuCase cases[] = {
        // DSP families: their hundred or thousand maps to the family's id.
        {5500, HostCpuId::kQ5xFamily, 4, 8, true},
        {5599, HostCpuId::kQ5xFamily, 4, 8, true},
        {5712, HostCpuId::kQ5xLowPowerFamily, 4, 8, true},
        {HostCpuId::kQ5xLowPowerOutlier, HostCpuId::kQ5xLowPowerFamily, 4, 8, true},
        {5651, 5651, 4, 8, true},
        {80042, HostCpuId::kQ8xFamily, 4, 8, true},
        {8042, HostCpuId::kQ8xFamily, 4, 8, true},  // 8042 / 100 is the Q8x thousand too
        {90999, HostCpuId::kQ9xFamily, 4, 8, true},
        {91000, 91000, 4, 8, true},
        // Arm cores stand for themselves.
        {HostCpuId::kCortexA15, HostCpuId::kCortexA15, 4, 8, true},
        {HostCpuId::kCortexR5, HostCpuId::kCortexR5, 4, 8, true},
        {HostCpuId::kCortexM4, HostCpuId::kCortexM4, 4, 0, false},
        {HostCpuId::kCortexA53, HostCpuId::kCortexA53, 8, 8, true},
        {0, 0, 4, 8, true},
        {0xFFFFFFFF, 0xFFFFFFFF, 4, 8, true},
    };
    for (const CpuCase& test : cases) {
        SCOPED_TRACE(test.cpuId);
        EXPECT_EQ(CpuInfo::GetFamilyId(test.cpuId), test.familyId);

        CpuDescriptor cpu;
        cpu.cpuId = test.cpuId;
        cpu.kind = 3;
        CpuInfo info;
        info.isaLibraryPresent = true;
        info.isaLibraryName = "left over";
        info.stallCycleData = {true, 12};
        FillSystraceCpuInfo(cpu, info);
        EXPECT_EQ(info.cpuId, test.familyId);
        EXPECT_EQ(info.siliconRevision, 3u);
        EXPECT_EQ(info.addressSize, test.addressSize);
        EXPECT_EQ(info.memoryValueSize, test.memoryValueSize);
        EXPECT_EQ(info.dataTracePresent, test.dataTrace);
        EXPECT_EQ(info.dataBusSize, 4u);
        EXPECT_EQ(std::vector<std::uint32_t>(info.accessSizes, info.accessSizes + 4),
                  (std::vector<std::uint32_t>{1, 2, 4, 8}));
        EXPECT_FALSE(info.isaLibraryPresent);
        EXPECT_TRUE(info.isaLibraryName.empty());
        EXPECT_FALSE(info.stallCycleData.present);
        EXPECT_FALSE(info.loadAddressTraced || info.readWriteTypePresent || info.programDataReversed);
    }
}

}  // namespace
