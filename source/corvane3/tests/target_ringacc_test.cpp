/*
 * Tests the ring accelerator as a trace master that a job configures and that connect, enable and
 * disable then drive. SetUseCaseProperties takes the settings from a job's property tree and may
 * also change the path to the hardware; SetMasterEnabled says whether the job traces this master.
 * Until a job has configured the target, enable and disable succeed without touching a register.
 * Two models with the same base address on different pages show which path was used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "corvane3_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/system_trace_master_models.h"
#include "property_db_trees.h"
#include "target_ringacc.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::RingAccModel;
using ::testing::IsEmpty;

constexpr const char* kRing = "SOC PKTSS Ring Accl.";
constexpr uint64_t kBase = 0x31160000;
const AggregatorMasterInfo_t kMaster = {1, 0x60, "PKTSS_RA"};

// Compares field by field, so a field added to RingAccConfig_t goes unchecked until it is added
// here as well.
bool SameConfiguration(const RingAccConfig_t& left, const RingAccConfig_t& right)
{
    return left.all_rings == right.all_rings && left.ring == right.ring && left.option_flag == right.option_flag &&
           left.overflow_event == right.overflow_event && left.error_event == right.error_event;
}

// Gives 0xE0000000 in the control register: 0x60000000 for the two flags and 0x80000000 for the
// enable bit.
constexpr RingAccConfig_t kDefault = {1, 0, 1, 0xFFFE, 0xFFFF};

class TargetRingAcc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.Ready()); }

    bool ApplyJob(const char* tree, bool masterEnabled)
    {
        const bool applied = target.SetUseCaseProperties(jobs.JobManager(), jobs.Tree(tree));
        // Called even when the job was refused, so a refused job is tested with its master
        // switched on.
        target.SetMasterEnabled(masterEnabled);
        return applied;
    }

    Testing::CellFixture cells;
    // Where the component table puts the ring accelerator (page 2), and
    // where a job that names CsDap_0 reaches it (page 0, same base).
    std::unique_ptr<RingAccModel> ownPath = cells.Attach<RingAccModel>(kRing, kRingAccModuleId);
    RingAccModel namedPath{Testing::CellFixture::kDapProcessor, 0, kBase, kRingAccModuleId};
    // Built here rather than fetched from the device, so the tests choose the master record. It is
    // given a pointer to the fixture's device, so it must stay declared after cells, to be
    // destroyed first.
    TargetRingAcc_t target{&cells.Device(), kRing, kMaster};
    Testing::PropertyDbTrees jobs{Testing::kSystemTraceMasterTrees};
    std::string error;
};

TEST_F(TargetRingAcc, UnconfiguredEnableAndDisableTouchNoHardware)
{
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    const std::size_t mark = cells.Mark();
    // Switching the master on is not enough to configure the target; only a job does that.
    target.SetMasterEnabled(true);
    EXPECT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_TRUE(target.DisableTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
    target.DisconnectTrace();

    // Not even connected.
    EXPECT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_TRUE(target.DisableTrace(error)) << error;
}

TEST_F(TargetRingAcc, ANamedComponentBecomesTheWayToTheRingAccelerator)
{
    ASSERT_TRUE(ApplyJob("Ring Named", true));
    EXPECT_TRUE(SameConfiguration(target.GetMasterInfo().config, {0, 5, 0, 0x10, 0x20}));
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    ASSERT_TRUE(target.EnableTrace(error)) << error;
    // The enable bit 0x80000000 plus ring 5. Both flags are 0 in this job, so nothing else is set.
    EXPECT_EQ(namedPath.Gcfg(), 0x80000005u);
    EXPECT_EQ(namedPath.Word(RingAccModel::kOverflow), 0x10u);
    EXPECT_EQ(namedPath.Word(RingAccModel::kErrorEvt), 0x20u);
    EXPECT_EQ(ownPath->Gcfg(), 0u);
    ASSERT_TRUE(target.DisableTrace(error)) << error;
    // Disable clears the enable bit and leaves the ring number in place.
    EXPECT_EQ(namedPath.Gcfg(), 0x5u);
    target.DisconnectTrace();

    // A job naming none restores the constructed way and the defaults, and
    // the target stays configured: enable now programs the defaults there.
    ASSERT_TRUE(ApplyJob("Ring None", true));
    EXPECT_TRUE(SameConfiguration(target.GetMasterInfo().config, kDefault));
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    ASSERT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_EQ(ownPath->Gcfg(), 0xE0000000u);

    // A master the job does not trace is stopped.
    ASSERT_TRUE(ApplyJob("Ring None", false));
    ASSERT_TRUE(target.EnableTrace(error)) << error;
    EXPECT_EQ(ownPath->Gcfg(), 0x60000000u);
    target.DisconnectTrace();
}

TEST_F(TargetRingAcc, NoComponentOrAnUnknownOneKeepsTheConstructedWay)
{
    const struct {
        const char* tree;
        bool applied;
    } cases[] = {
        {"Ring None", true},
        {"Ring Empty", true},
        {"Ring Without Component", true},
        {"Ring Unknown", false},
    };
    // One target serves all the rows. This works because none of them configures it, so each pass
    // starts from the same state.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.tree);
        EXPECT_EQ(ApplyJob(row.tree, true), row.applied);
        EXPECT_TRUE(SameConfiguration(target.GetMasterInfo().config, kDefault));
        // Taken before the connect, so that the one access of the open is counted and any access
        // by the enable would show as a second.
        const std::size_t mark = cells.Mark();
        ASSERT_TRUE(target.ConnectTrace(error)) << error;
        EXPECT_TRUE(target.EnableTrace(error)) << error;
        // Only the open's module-id check, on the component's own page.
        EXPECT_EQ(cells.AccessLog(mark).size(), 1u);
        EXPECT_EQ(ownPath->Gcfg(), 0u);
        target.DisconnectTrace();
    }
}

TEST_F(TargetRingAcc, AConfiguredTargetReportsItsFailures)
{
    ASSERT_TRUE(ApplyJob("Ring Named", true));
    // The same call succeeds on an unconfigured target; once configured, a missing connection is
    // an error.
    EXPECT_FALSE(target.EnableTrace(error));
    EXPECT_EQ(error, "Ring accelerator trace not connected");
    error.clear();
    EXPECT_FALSE(target.DisableTrace(error));
    EXPECT_EQ(error, "Ring accelerator trace not connected");

    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    ASSERT_TRUE(target.ConnectTrace(error)) << error;
    target.DisconnectTrace();
    // The failure now comes from the hardware and not from the connection, which proves that one
    // of the two connects is still in force.
    namedPath.StickEnable(true);
    EXPECT_FALSE(target.EnableTrace(error)) << "still connected once";
    EXPECT_EQ(error, "Hardware could not be programmed");
    namedPath.FailWrites(RingAccModel::kGcfg);
    EXPECT_FALSE(target.DisableTrace(error));
    EXPECT_EQ(error, "Unable to disable ring accelerator trace (errStr = 5)");
    target.DisconnectTrace();
    // One disconnect more than there were connects. It must do no harm, and the target stays
    // disconnected.
    target.DisconnectTrace();
    EXPECT_FALSE(target.EnableTrace(error));
    EXPECT_EQ(error, "Ring accelerator trace not connected");
}

TEST_F(TargetRingAcc, TheMasterRecordAndTheTraceSourceFace)
{
    const RingAccMasterInfo_t info = target.GetMasterInfo();
    EXPECT_EQ(info.masterId, 0x60);
    EXPECT_EQ(info.masterName, "PKTSS_RA");
    EXPECT_EQ(info.probeDomain, 1);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(SameConfiguration(info.config, kDefault));
    // Asked through the base reference, as code that knows only trace sources would do it.
    TraceSource_t& source = target;
    EXPECT_TRUE(source.IsStmMaster());
    EXPECT_EQ(source.GetAtid(), 0u);
    EXPECT_THAT(source.AvailableReceivers(), IsEmpty());
    EXPECT_EQ(target.GetTypeName(), "RINGACC");
}

TEST(TargetRingAccDevice, TheDeviceMakesARingAcceleratorWithItsMasterAndTheAdapterTextNamesIt)
{
    // Without an adapter the target can still be made and its master record read. Only the connect
    // fails.
    Testing::CellFixture cells(false);
    auto* target = cells.Get<TargetRingAcc_t>(kRing);
    ASSERT_NE(target, nullptr) << cells.Error();
    EXPECT_EQ(target->GetMasterInfo().masterName, "SOC PKTSS Ring Accl.");
    EXPECT_EQ(target->GetMasterInfo().masterId, 24);
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for SOC PKTSS Ring Accl.for RINGACC access");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
