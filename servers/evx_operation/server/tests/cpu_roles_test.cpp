// The CPU roles: the roles file's keys, one number or a list of a fixed
// length each, and what a missing file or a missing or bad key leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cpu_roles.h"
#include "qx_testing/temporary_folder.h"
#include "server_fixture.h"

namespace {

using EvxServerTesting::LogRecords;
using TargetOperations::CpuRoles;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The numbers checked here belong to the roles that InstalledCpuRoles gives, not to a file the
// test writes, so a change to them has to be made in both places.
TEST(CpuRoles, EachRoleMatchesItsNumbers)
{
    // The capture starts before the roles are fetched, so the last check also covers what the
    // fetch logs.
    const QxTesting::TraceLogCapture log;
    const CpuRoles& roles = TargetOperations::InstalledCpuRoles();
    EXPECT_TRUE(roles.IsArmDebugFamily(321));
    EXPECT_EQ(roles.ArmDebugFamily(), 321);
    // A list matches each of its numbers and not their neighbour: 3210 and 3211 are in it, 3212 is
    // not.
    EXPECT_TRUE(roles.IsFirstSmpCpu(3210) && roles.IsFirstSmpCpu(3211) && !roles.IsFirstSmpCpu(3212));
    EXPECT_TRUE(roles.IsOcpSocCpu(8800) && !roles.IsOcpSocCpu(880));
    EXPECT_TRUE(roles.IsGlacDspBlock(64) && !roles.IsGlacDspBlock(65));
    EXPECT_TRUE(roles.IsHexmodCpu(6500) && roles.IsHexmodCpu(6600)) << "0x19C8";
    // The kind follows from the place in the list: the first block is kind 1, the two behind it
    // are kind 2, and a block outside the list is 0.
    EXPECT_EQ(roles.CoreKindOfBlock(640), 1);
    EXPECT_EQ(roles.CoreKindOfBlock(650), 2);
    EXPECT_EQ(roles.CoreKindOfBlock(660), 2);
    EXPECT_EQ(roles.CoreKindOfBlock(641), 0);
    EXPECT_TRUE(roles.IsSecondVariantDpId(0x1234567));
    EXPECT_EQ(&TargetOperations::InstalledCpuRoles(), &roles) << "read once";
    EXPECT_THAT(LogRecords(log), IsEmpty());
}

TEST(CpuRoles, AMissingOrBadKeyMatchesNothing)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "roles.ini";
    // ARM_DEBUG_FAMILY has a character behind its number, FIRST_SMP_CPU_IDS is one number short,
    // OCP_SOC_CPU_ID is empty and HEXMOD_CPU_IDS has one too many. The hexadecimal number and the
    // list without spaces are good.
    QxTesting::WriteFile(path, "[CpuRoles]\nARM_DEBUG_FAMILY = 4x\nFIRST_SMP_CPU_IDS = 410\nOCP_SOC_CPU_ID =\n"
                               "GLAC_DSP_BLOCK = 0x33\nHEXMOD_CPU_IDS = 1, 2, 3\nCORE_KIND_BLOCKS = 5,6,7\n"
                               "[Other]\nSECOND_VARIANT_DP_ID = 9\n");
    const CpuRoles roles = CpuRoles::Read(path);
    EXPECT_FALSE(roles.IsArmDebugFamily(4));
    EXPECT_EQ(roles.ArmDebugFamily(), 0);
    EXPECT_FALSE(roles.IsFirstSmpCpu(410));
    // A bad key must not act as the number 0, or CPU 0 would match it.
    EXPECT_FALSE(roles.IsOcpSocCpu(0));
    EXPECT_TRUE(roles.IsGlacDspBlock(0x33));
    EXPECT_FALSE(roles.IsHexmodCpu(1));
    EXPECT_EQ(roles.CoreKindOfBlock(5), 1);
    EXPECT_EQ(roles.CoreKindOfBlock(7), 2);
    EXPECT_FALSE(roles.IsSecondVariantDpId(9)) << "a key of another section";
    const std::string in = " is missing or bad in " + path;
    // The two good keys leave no record, and ElementsAre fixes the order as well.
    EXPECT_THAT(LogRecords(log), ElementsAre("EVXOperationServer: CPU role ARM_DEBUG_FAMILY" + in,
                                             "EVXOperationServer: CPU role FIRST_SMP_CPU_IDS" + in,
                                             "EVXOperationServer: CPU role OCP_SOC_CPU_ID" + in,
                                             "EVXOperationServer: CPU role HEXMOD_CPU_IDS" + in,
                                             "EVXOperationServer: CPU role SECOND_VARIANT_DP_ID" + in));
}

TEST(CpuRoles, AMissingFileGivesNoRoles)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "none.ini";
    const CpuRoles roles = CpuRoles::Read(path);
    EXPECT_FALSE(roles.IsArmDebugFamily(0));
    EXPECT_EQ(roles.CoreKindOfBlock(0), 0);
    // A file that is not found gives one record in all, not one for each key.
    EXPECT_THAT(LogRecords(log), ElementsAre("EVXOperationServer: CPU role file " + path + " not found"));
}

}  // namespace
