#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_identity.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/system_trace_master_models.h"
#include "property_db_trees.h"
#include "target_bwt2.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::Bwt2Model;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kProbe = "DRU0_TARGET";
const AggregatorMasterInfo_t kMaster = {3, 0x47, "DRU0_T"};

class TargetBwt2 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.Ready()); }

    // Applies the job tree to the target, for a master the job traces or
    // not.
    void ApplyJob(const char* tree, bool masterEnabled)
    {
        EXPECT_TRUE(target.SetUseCaseProperties(jobs.JobManager(), jobs.Tree(tree)));
        target.SetMasterEnabled(masterEnabled);
    }

    Testing::CellFixture cells;
    std::unique_ptr<Bwt2Model> probe = cells.Attach<Bwt2Model>(kProbe, kBwt2ModuleId);
    TargetBwt2_t target{&cells.Device(), kProbe, kMaster};
    Testing::PropertyDbTrees jobs{Testing::kSystemTraceMasterTrees};
    std::string error;
};

TEST_F(TargetBwt2, JobTreesMapOntoTheConfiguration)
{
    ApplyJob("Probe Full", true);
    Bwt2Config_t config = target.GetMasterInfo().config;
    // The first mode property present decides: 0x808C0001, count.
    EXPECT_EQ(config.mode, 0u);
    EXPECT_EQ(config.sample_period, 100000u) << "read whole";
    EXPECT_EQ(config.master_group, 2u);
    EXPECT_EQ(config.addr_range_flag, 1);
    EXPECT_EQ(config.addr_low_lsb, 0x1000u);
    EXPECT_EQ(config.addr_low_msb, 0x12);
    EXPECT_EQ(config.addr_high_lsb, 0x2000u);
    EXPECT_EQ(config.addr_high_msb, 0x34);
    // 16-bit, boolean and byte attributes.
    EXPECT_EQ(config.attr0_value, 0x2ABC);
    EXPECT_EQ(config.attr0_mask, 0xFFF);
    EXPECT_EQ(config.attr1_value, 1);
    EXPECT_EQ(config.attr1_mask, 1);
    EXPECT_EQ(config.attr2_value, 0xFF);
    EXPECT_EQ(config.attr8_value, 0x777);
    EXPECT_EQ(config.attr25_value, 1);
    EXPECT_EQ(config.attr30_value, 0xABC);
    EXPECT_EQ(config.attr30_mask, 0xFFF);
    EXPECT_EQ(config.attr3_value, 0);

    // With the window and the attributes switched off, what lies below
    // them keeps its default.
    const struct {
        const char* tree;
        uint32_t mode;
    } cases[] = {{"Probe Latency", 1}, {"Probe Logging", 2}, {"Probe Without Mode", 3}};
    for (const auto& row : cases) {
        ApplyJob(row.tree, true);
        config = target.GetMasterInfo().config;
        EXPECT_EQ(config.mode, row.mode) << row.tree;
        EXPECT_EQ(config.sample_period, 8192u) << row.tree;
        EXPECT_EQ(config.addr_range_flag, 0) << row.tree;
        EXPECT_EQ(config.addr_low_lsb, 0u) << row.tree;
        EXPECT_EQ(config.addr_high_lsb, 0xFFFFFFFFu) << row.tree;
        EXPECT_EQ(config.addr_high_msb, 0xFFFF) << row.tree;
        EXPECT_EQ(config.attr4_value, 0) << row.tree;
        EXPECT_EQ(config.attr0_value, 0) << row.tree;
    }
}

TEST_F(TargetBwt2, BeforeAnyJobTheMasterHasTheDefaultRecord)
{
    const Bwt2MasterInfo_t info = target.GetMasterInfo();
    EXPECT_EQ(info.masterId, 0x47);
    EXPECT_EQ(info.masterName, "DRU0_T");
    EXPECT_EQ(info.probeDomain, 3);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.config.master_group, 0u);
    EXPECT_EQ(info.config.mode, 3u);
    EXPECT_EQ(info.config.sample_period, 65535u);
    EXPECT_EQ(info.config.addr_high_lsb, 0xFFFFFFFFu);
    EXPECT_EQ(info.config.addr_high_msb, 0xFFFF);
    EXPECT_EQ(info.config.no_status_check, 0);

    TraceSource_t& source = target;
    int32_t type = 0;
    std::string decoder;
    EXPECT_FALSE(source.GetDecoderInfo(type, decoder));
    EXPECT_THAT(source.AvailableReceivers(), IsEmpty());
    source.SetAtid(20);
    EXPECT_EQ(source.GetAtid(), 0u);
    EXPECT_TRUE(source.IsStmMaster());
    EXPECT_EQ(target.GetTypeName(), "BWT2");
    EXPECT_EQ(target.GetName(), kProbe);
}

TEST_F(TargetBwt2, ASelectedMasterIsStartedAndAnyOtherStopped)
{
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    EXPECT_EQ(probe->Owner(), IpTesting::OwnershipModel::kThisDebugger);
    ApplyJob("Probe Logging", true);
    ASSERT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_TRUE(probe->Running());
    EXPECT_EQ(probe->Control(), 0x200Du) << "mode 2, group 2, enabled";

    ApplyJob("Probe Logging", false);
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_FALSE(probe->Running());
    EXPECT_EQ(cells.Writes(mark).size(), 1u) << "only the control";
    target.DisconnectTrace();
}

TEST_F(TargetBwt2, AJobWithoutModeFailsEnableWhileDisableWorks)
{
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    ApplyJob("Probe Without Mode", true);
    EXPECT_FALSE(target.EnableTrace(error));
    EXPECT_EQ(error, "Bad parameter passed to IP driver");
    EXPECT_TRUE(target.DisableTrace(error)) << error;

    probe->FailWrites(Bwt2Model::kProbeCntl);
    EXPECT_FALSE(target.DisableTrace(error));
    EXPECT_EQ(error, "Unable to disable BWT2 probe (errStr = 5)");
    target.DisconnectTrace();
}

TEST_F(TargetBwt2, ConnectionsAreCountedAndAnUnmatchedDisconnectDoesNothing)
{
    EXPECT_FALSE(target.EnableTrace(error));
    EXPECT_EQ(error, "Bus watch 2 not connected");
    EXPECT_FALSE(target.DisableTrace(error));
    EXPECT_EQ(error, "Unable to disable BWT2 probe. Bus watch 2 not connected");

    // A disconnection without connection leaves the count at 0.
    target.DisconnectTrace();
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    target.DisconnectTrace();
    EXPECT_TRUE(target.DisableTrace(error)) << "still connected once: " << error;
    target.DisconnectTrace();
    EXPECT_FALSE(target.DisableTrace(error));
    target.DisconnectTrace();
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    target.DisconnectTrace();
    EXPECT_FALSE(target.DisableTrace(error)) << "one connection, one disconnection";
}

TEST_F(TargetBwt2, AFailedOpenGivesTheDriversText)
{
    probe->SetOwner(IpTesting::OwnershipModel::kAnotherOwner);
    probe->Stick(Bwt2Model::kProbeOwn);
    EXPECT_FALSE(target.ConnectTrace(error));
    EXPECT_EQ(error, "Ownership error");
}

// The master comes from the processor rows of the probe's aggregator.
TEST(TargetBwt2Device, TheDeviceMakesAProbeWithItsMasterAndTheAdapterTextNamesTheProbe)
{
    Testing::CellFixture cells(false);
    auto* target = cells.Get<TargetBwt2_t>(kProbe);
    ASSERT_NE(target, nullptr) << cells.Error();
    EXPECT_EQ(target->GetMasterInfo().masterName, "DRU0_TARGET");
    EXPECT_EQ(target->GetMasterInfo().masterId, 224);
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for DRU0_TARGETfor BWT2 access");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
