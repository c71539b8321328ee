// The Cortex-A imprecise breakpoints from their first to their last: the
// core's ETMv4 unit simulated behind the cell fixture's debug port, and the
// core's CTI block a recording fake, so that the halt route the device's
// cross-trigger table gives the core is configured, re-armed and taken down
// through the device's manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "arm_debug.h"
#include "arm_debug_calls.h"
#include "call_log.h"
#include "cortex_a_etm_testing.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "fake_xtrig_targets.h"
#include "target_armv8a.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;
using Testing::CortexAEtmModel;
using Testing::EtmCalls;
using Testing::InstanceOf;
using Testing::kAddressKind;
using Testing::kEventKind;
using Testing::KindOf;
using Testing::kSelectorKind;
using Testing::kSingleShotKind;
using Testing::kUnitKind;

constexpr const char* kCore = "Armv8a_0";
constexpr const char* kCti = "CoreBayCsCti_0";
// RST of TRCSSCCRn: the control fires again at every match.
constexpr uint32_t kFiresAgain = 1u << 24;

class CortexA : public TargetArmV8a_t {
public:
    using TargetArmV8a_t::_GetWhatJobCausedHalt;
    using TargetArmV8a_t::TargetArmV8a_t;
};

// A vell2 device whose Armv8a_0 is the test's Cortex-A target and whose CTI
// block of that core is the recording fake; the rest as the device makes it.
class CtiFakeDevice : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        if (componentName == kCore) {
            return new CortexA(this, componentName);
        }
        if (componentName == kCti) {
            return new TestSoc::FakeCti_t(this, componentName, GetComponentId(componentName), calls);
        }
        return Corvane3Device_t::CreateTarget(componentName, error);
    }

    const std::shared_ptr<TestSoc::CallLog> calls = std::make_shared<TestSoc::CallLog>();
};

class CortexAImpreciseBreakpoints : public EvxPropertyKitTesting::KitTest {
protected:
    CortexAImpreciseBreakpoints() : override_(EtmCalls::Table())
    {
        EtmCalls::Reset();
        // The infrastructure is made before the first cross-trigger is asked
        // for, as the session's users make it.
        cti_ = cells_.Get<TestSoc::FakeCti_t>(kCti);
        target_ = cells_.Get<CortexA>(kCore);
        database_ = target_ != nullptr ? target_->LoadEvxDatabase() : -1;
    }

    void SetUp() override
    {
        ASSERT_NE(cti_, nullptr) << cells_.Error();
        ASSERT_NE(target_, nullptr) << cells_.Error();
        ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    }

    int32_t Add(IProperty* job) { return target_->AddJob(job, nullptr, false, 0, errors_.Callback()); }
    int32_t AddImprecise()
    {
        Held<IProperty> job = EvxFrameworkTesting::DatabaseJob(database_, "Breakpoint");
        EvxFrameworkTesting::Tick(EvxTrace::FindProperty(job.get(), "Imprecise"));
        return Add(job.get());
    }
    int32_t AddTraceStart()
    {
        Held<IProperty> job = EvxFrameworkTesting::DatabaseJob(database_, "Trace");
        EvxFrameworkTesting::Choose(database_, job.get(), "Actions", "Start Trace");
        return Add(job.get());
    }
    void Remove(int32_t job) { target_->RemoveJob(job, false, errors_.Callback()); }

    std::vector<uint32_t> RecordedKinds(int32_t job) const
    {
        std::vector<uint32_t> kinds;
        for (const arm_debug_resource_t id : target_->JobResources().at(job)) {
            kinds.push_back(KindOf(id));
        }
        return kinds;
    }
    // The single-shot control's register, and the bit of a breakpoint's
    // comparator there.
    uint32_t SingleShotWord() const
    {
        return etm_.Word(etm_.kTrcssccr0 + 4 * InstanceOf(target_->SingleShotControl()));
    }
    uint32_t ComparatorBit(int32_t job) const { return 1u << InstanceOf(target_->ImpreciseBreakpoints().at(job)); }
    const std::shared_ptr<TestSoc::CallLog>& CtiCalls()
    {
        return static_cast<CtiFakeDevice&>(cells_.Device()).calls;
    }
    XTriggerManager_t* Manager()
    {
        std::string error;
        return cells_.Device().GetXTriggerManager(error);
    }

    CellFixture cells_{CellFixture::NewDevice<CtiFakeDevice>(), true};
    CortexAEtmModel etm_;
    ArmDebugCallsOverride_t override_;
    ErrorRecorder errors_;
    TestSoc::FakeCti_t* cti_ = nullptr;
    CortexA* target_ = nullptr;
    int database_ = -1;
};

TEST_F(CortexAImpreciseBreakpoints, TheFirstSetsUpWhatTheyShareAndTheLastTakesItDown)
{
    const int32_t first = AddImprecise();
    ASSERT_EQ(first, 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(EtmCalls::acquiredKinds,
              (std::vector<uint32_t>{kUnitKind, kAddressKind, kSingleShotKind, kSelectorKind, kEventKind}));
    EXPECT_EQ(RecordedKinds(first), (std::vector<uint32_t>{kAddressKind, kUnitKind}));
    ASSERT_EQ(KindOf(target_->SingleShotControl()), kSingleShotKind);
    ASSERT_EQ(KindOf(target_->HaltSelector()), kSelectorKind);
    ASSERT_EQ(KindOf(target_->HaltOutput()), kEventKind);
    EXPECT_FALSE(target_->IsPreciseBP(first, nullptr));

    // The selector selects the single-shot control in its group; the control
    // holds the comparator and fires again; the output follows the selector.
    const uint32_t selector = InstanceOf(target_->HaltSelector());
    EXPECT_EQ(etm_.Word(etm_.kTrcrsctlr0 + 4 * selector), 0x30000u | 1u << InstanceOf(target_->SingleShotControl()));
    EXPECT_EQ(SingleShotWord(), kFiresAgain | ComparatorBit(first));
    EXPECT_EQ(etm_.Word(etm_.kTrceventctl0r) >> 8 * InstanceOf(target_->HaltOutput()) & 0xFF, selector);
    EXPECT_TRUE(etm_.Enabled());
    // Output 0 to the core's halt request: trigger kind 4.
    EXPECT_EQ(InstanceOf(target_->HaltOutput()), 0u);
    EXPECT_EQ(cti_->Links(), (std::set<std::string>{"channel 0 trigger-in 4", "channel 0 trigger-out 0"}));
    EXPECT_EQ(target_->HaltTriggerId(), 0);

    // A second one adds only its comparator and a claim on the unit.
    EtmCalls::acquiredKinds.clear();
    const std::size_t ctiCalls = CtiCalls()->Calls().size();
    const int32_t second = AddImprecise();
    ASSERT_EQ(second, 1) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(EtmCalls::acquiredKinds, (std::vector<uint32_t>{kUnitKind, kAddressKind}));
    EXPECT_EQ(SingleShotWord(), kFiresAgain | ComparatorBit(first) | ComparatorBit(second));
    EXPECT_EQ(CtiCalls()->Calls().size(), ctiCalls) << CtiCalls()->Text();

    // Removing the first leaves the shared resources and the route.
    const uint32_t secondBit = ComparatorBit(second);
    const arm_debug_resource_t control = target_->SingleShotControl();
    Remove(first);
    EXPECT_EQ(EtmCalls::releasedKinds, (std::vector<uint32_t>{kAddressKind, kUnitKind}));
    EXPECT_EQ(target_->SingleShotControl(), control);
    EXPECT_EQ(SingleShotWord(), kFiresAgain | secondBit);
    EXPECT_EQ(cti_->Links().size(), 2u);
    EXPECT_EQ(EtmCalls::disables, 0);
    EXPECT_TRUE(etm_.Enabled());

    // The last one gives everything back and stops the unit.
    EtmCalls::releasedKinds.clear();
    Remove(second);
    EXPECT_EQ(EtmCalls::releasedKinds,
              (std::vector<uint32_t>{kAddressKind, kUnitKind, kSingleShotKind, kSelectorKind, kEventKind}));
    EXPECT_EQ(target_->SingleShotControl(), 0u);
    EXPECT_EQ(target_->HaltSelector(), 0u);
    EXPECT_EQ(target_->HaltOutput(), 0u);
    EXPECT_TRUE(target_->ImpreciseBreakpoints().empty());
    EXPECT_TRUE(cti_->Links().empty());
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(Manager()->ActiveRoutes().empty());
    EXPECT_EQ(EtmCalls::disables, 1);
    EXPECT_FALSE(etm_.Enabled());
    EXPECT_TRUE(errors_.Reports().empty()) << ::testing::PrintToString(errors_.Messages());
    EXPECT_TRUE(target_->JobResources().empty());
}

TEST_F(CortexAImpreciseBreakpoints, TheOutputsInstanceChoosesTheTriggerKind)
{
    // Outputs 0 and 1 are taken: output 2 is trigger kind 6.
    ASSERT_TRUE(target_->ConnectDriver(errors_.Callback()));
    for (int taken = 0; taken < 2; ++taken) {
        arm_debug_resource_t id = 0;
        ASSERT_EQ(ARM_DEBUG_etm_acquire_rsc(target_->ArmHandle(), e_ETM_RSC_EVENT, &id), 0);
    }
    ASSERT_EQ(AddImprecise(), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(InstanceOf(target_->HaltOutput()), 2u);
    EXPECT_EQ(cti_->Links(), (std::set<std::string>{"channel 0 trigger-in 6", "channel 0 trigger-out 0"}));
}

TEST_F(CortexAImpreciseBreakpoints, TheUnitKeepsTracingForATraceStartJob)
{
    const int32_t start = AddTraceStart();
    ASSERT_EQ(start, 0) << ::testing::PrintToString(errors_.Messages());
    const int32_t breakpoint = AddImprecise();
    ASSERT_EQ(breakpoint, 1) << ::testing::PrintToString(errors_.Messages());
    Remove(breakpoint);
    EXPECT_EQ(target_->HaltOutput(), 0u) << "the shared resources went";
    EXPECT_EQ(EtmCalls::disables, 0);
    EXPECT_TRUE(etm_.Enabled());
    EXPECT_EQ(target_->TraceStartJobs(), std::list<int32_t>{start});
    EXPECT_TRUE(target_->IsPreciseBP(start, nullptr)) << "only imprecise breakpoints are not";
    EXPECT_TRUE(errors_.Reports().empty()) << ::testing::PrintToString(errors_.Messages());

    Remove(start);
    EXPECT_TRUE(target_->TraceStartJobs().empty());
}

TEST_F(CortexAImpreciseBreakpoints, AHaltQueryArmsAFiredRouteAgain)
{
    EXPECT_EQ(target_->_GetWhatJobCausedHalt(nullptr), -1);
    EXPECT_TRUE(CtiCalls()->Calls().empty()) << "no imprecise breakpoint: nothing to ask";

    ASSERT_EQ(AddImprecise(), 0) << ::testing::PrintToString(errors_.Messages());
    const std::string programIn = "target CoreBayCsCti_0 program on channel 0 trigger-in 4";
    const std::string programOut = "target CoreBayCsCti_0 program on channel 0 trigger-out 0";
    CtiCalls()->Clear();
    EXPECT_EQ(target_->_GetWhatJobCausedHalt(nullptr), -1);
    EXPECT_EQ(CtiCalls()->Calls(), std::vector<std::string>{"target CoreBayCsCti_0 trigger-out state 0"})
        << "an output not active is left alone";

    cti_->Script().activeTriggerOuts = {0};
    CtiCalls()->Clear();
    EXPECT_EQ(target_->_GetWhatJobCausedHalt(nullptr), -1);
    EXPECT_EQ(CtiCalls()->Count(programIn), 1) << CtiCalls()->Text();
    EXPECT_EQ(CtiCalls()->Count(programOut), 1) << CtiCalls()->Text();
}

TEST_F(CortexAImpreciseBreakpoints, AFailedBreakpointGivesBackOnlyWhatItAcquired)
{
    // The first one, refused a selector: its control, comparator and claim.
    EtmCalls::refusedKind = kSelectorKind;
    EXPECT_EQ(AddImprecise(), -1);
    EXPECT_EQ(EtmCalls::releasedKinds, (std::vector<uint32_t>{kSingleShotKind, kAddressKind, kUnitKind}));
    EXPECT_EQ(target_->SingleShotControl(), 0u);
    EXPECT_TRUE(target_->ImpreciseBreakpoints().empty());
    EXPECT_TRUE(CtiCalls()->Calls().empty());
    EXPECT_TRUE(errors_.Reports().empty()) << "only a refused trace unit is reported";

    // The first one, its route refused by the CTI: everything, and the
    // route's group is free again.
    EtmCalls::refusedKind = 0;
    EtmCalls::releasedKinds.clear();
    cti_->Script().programFailure = "refused";
    EXPECT_EQ(AddImprecise(), -1);
    EXPECT_EQ(EtmCalls::releasedKinds,
              (std::vector<uint32_t>{kEventKind, kSelectorKind, kSingleShotKind, kAddressKind, kUnitKind}));
    EXPECT_EQ(target_->HaltOutput(), 0u);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(Manager()->ActiveRoutes().empty());
    EXPECT_TRUE(errors_.Reports().empty());

    cti_->Script().programFailure.clear();
    const int32_t first = AddImprecise();
    ASSERT_EQ(first, 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(target_->HaltTriggerId(), 0);

    // A second one whose comparator is not programmed: its comparator and
    // claim; the shared ones stay.
    EtmCalls::releasedKinds.clear();
    EtmCalls::addressCompareResult = 51;
    const arm_debug_resource_t control = target_->SingleShotControl();
    EXPECT_EQ(AddImprecise(), -1);
    EXPECT_EQ(EtmCalls::releasedKinds, (std::vector<uint32_t>{kAddressKind, kUnitKind}));
    EXPECT_EQ(target_->SingleShotControl(), control);
    EXPECT_EQ(SingleShotWord(), kFiresAgain | ComparatorBit(first));
    EXPECT_EQ(target_->ImpreciseBreakpoints().size(), 1u);

    // A second one the unit refuses to program: its comparator leaves the
    // shared control too, as the next programming shows.
    EtmCalls::addressCompareResult = 0;
    EtmCalls::programResult = 51;
    EtmCalls::releasedKinds.clear();
    EXPECT_EQ(AddImprecise(), -1);
    EXPECT_EQ(EtmCalls::releasedKinds, (std::vector<uint32_t>{kAddressKind, kUnitKind}));
    EtmCalls::programResult = 0;
    Held<IProperty> traceOn = EvxFrameworkTesting::DatabaseJob(database_, "Trace");
    ASSERT_GE(Add(traceOn.get()), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(SingleShotWord(), kFiresAgain | ComparatorBit(first));
    EXPECT_TRUE(errors_.Reports().empty()) << ::testing::PrintToString(errors_.Messages());
}

TEST_F(CortexAImpreciseBreakpoints, ARemovalReportsEachStepThatFailsAndGoesOn)
{
    const int32_t only = AddImprecise();
    ASSERT_EQ(only, 0) << ::testing::PrintToString(errors_.Messages());
    EtmCalls::clearSingleShotResult = 51;
    Remove(only);
    ASSERT_EQ(errors_.Reports().size(), 1u) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(errors_.Reports()[0].message.rfind("Failed to disable resources.", 0), 0u)
        << errors_.Reports()[0].message;
    EXPECT_EQ(target_->SingleShotControl(), 0u);
    EXPECT_TRUE(cti_->Links().empty());
    EXPECT_EQ(EtmCalls::disables, 1);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
