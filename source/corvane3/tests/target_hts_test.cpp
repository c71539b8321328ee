/*
 * Checks on the simulated device that this target hands out no job manager, loads no database and
 * refuses a job, while it still supports debug.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corvane3_testing/cell_fixture.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "property_db_trees.h"
#include "target_hts.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using ::testing::ElementsAre;

TEST(TargetHts, EveryJobKindIsRefusedAndTheDeviceSeesNoJobManager)
{
    Testing::CellFixture cells;
    auto* hts = cells.Get<TargetHts_t>("Mirel_0");
    ASSERT_NE(hts, nullptr) << cells.Error();
    EXPECT_EQ(hts->GetEvxJobManager(), nullptr);
    EXPECT_EQ(hts->XtrigComponentId(), 267);
    EXPECT_TRUE(hts->SupportsDebug());
    EXPECT_TRUE(hts->IsModifiableWhileRunning());
    EXPECT_EQ(hts->LoadEvxDatabase(), -1);

    Testing::PropertyDbTrees trees{"EVXT_tallyset2_jobs_test.xml"};
    EvxFrameworkTesting::ErrorRecorder errors;
    // The target is itself a JobBase_t, so AddJob can be reached although GetEvxJobManager returns
    // null. The refusal has to give -1 and exactly one message.
    JobBase_t& jobs = *hts;
    EXPECT_EQ(jobs.AddJob(trees.Tree("Level 32"), nullptr, false, 0, errors.Callback()), -1);
    EXPECT_THAT(errors.Messages(), ElementsAre("Profile Event is not supported on this target."));
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
