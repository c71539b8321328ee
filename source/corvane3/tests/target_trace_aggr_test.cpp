/*
 * Exercises the trace aggregator target against register models, from construction through job
 * handling to switching the hardware on and off. Jobs come from an XML file of property trees and
 * enter through AddJob; their effect is read back from the aggregator's trigger source, from the
 * configuration held by the targets of its masters, or from model registers once trace is
 * connected and enabled. Connecting has to come before enabling, and the ATB id has to be set
 * before the enable that programs it. Two devices other than the fixture's own serve for throwing
 * lookups and for the naming rule.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane3_test_device.h"
#include "corvane3_testing/cell_fixture.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_identity.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/system_trace_master_models.h"
#include "ip_testing/system_trace_source_models.h"
#include "property_db_trees.h"
#include "qx_testing/platform_log_capture.h"
#include "target_bwt2.h"
#include "target_ringacc.h"
#include "target_trace_aggr.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using IpTesting::Bwt2Model;
using IpTesting::RingAccModel;
using IpTesting::TraceAggrModel;
using QxTesting::ChildRequire;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// vell2's aggregator of the SoC's packet subsystem: bus-traffic monitors
// Q5x0_MDMA to ONCHIP_SRAM and the ring accelerator.
constexpr const char* kAggregator = "TraceAggregator_2";
// The trailing period belongs to the component name, which is passed to the device as it stands.
constexpr const char* kRing = "SOC PKTSS Ring Accl.";
// Needed where the ring model is placed by address behind the debug access port, instead of being
// attached by component name.
constexpr uint64_t kRingBase = 0x31160000;
constexpr const char* kJobTrees = "EVXT_system_trace_jobs_test.xml";

// Declaration order matters here: the model and the target are initialised from cells, so cells
// has to be declared before them, and it is then also destroyed after the model.
class TargetTraceAggr : public ::testing::Test {
protected:
    // The member initialisers have already run at this point. A fatal failure here keeps the test
    // body from running on cells that are not ready.
    void SetUp() override { ASSERT_TRUE(cells.Ready()); }

    // Passes the named tree with the recording callback, so a test can check the returned code
    // and, separately, whether errors.Messages() received anything.
    int32_t AddJob(TargetTraceAggr_t& aggregator, const char* tree)
    {
        return aggregator.AddJob(jobs.Tree(tree), nullptr, false, 0, errors.Callback());
    }

    template <typename Master>
    Master* MasterTarget(const char* name)
    {
        return cells.Get<Master>(name);
    }

    Testing::CellFixture cells;
    std::unique_ptr<TraceAggrModel> model = cells.Attach<TraceAggrModel>(kAggregator, kTraceAggregatorModuleId);
    // A raw pointer that the fixture does not delete. It is looked up after the model is attached,
    // so register accesses made through it have a model to answer them.
    TargetTraceAggr_t* target = cells.Get<TargetTraceAggr_t>(kAggregator);
    Testing::PropertyDbTrees jobs{kJobTrees};
    ErrorRecorder errors;
    std::string error;
};

TEST_F(TargetTraceAggr, TheDeviceMakesItAsASystemTraceSource)
{
    ASSERT_NE(target, nullptr) << cells.Error();
    // The job manager is the target object itself seen through its job base. The cast makes both
    // sides the same pointer type, which matters because a base subobject can have its own
    // address.
    EXPECT_EQ(target->GetEvxJobManager(), static_cast<JobBase_t*>(target));
    EXPECT_EQ(target->GetTraceModule()->GetTypeName(), "TRACEAGGR");
    EXPECT_EQ(target->GetTraceModule()->GetName(), kAggregator);
    EXPECT_EQ(target->GetTraceModule()->GetVersion(), "1.0");
    int32_t decoderType = 0;
    std::string decoder;
    EXPECT_TRUE(target->GetDecoderInfo(decoderType, decoder));
    EXPECT_EQ(decoderType, 1);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    EXPECT_THAT(target->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_FALSE(target->IsStmMaster());
    EXPECT_EQ(target->GetMasterIds(), cells.Device().GetTraceAggregatorDetailByName(kAggregator).members);
    // Before a job is added the source is 0, 0 and an empty name. The category cases below rely on
    // these same values to show that a job left the aggregator untouched.
    const AggrXTriggerSource_t source = target->GetXTriggerSource();
    EXPECT_EQ(source.kindIndex, 0);
    EXPECT_EQ(source.subKindIndex, 0);
    EXPECT_EQ(source.componentName, "");

    std::string value;
    EXPECT_FALSE(target->LookupCharacteristic("cpu", "Key", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Key");

    // A bus-traffic monitor's name is refused by the constructor itself, so no half-made
    // aggregator exists for a component of another kind.
    EXPECT_THROW(TargetTraceAggr_t(&cells.Device(), "Q5x0_MDMA"), std::runtime_error);
}

TEST_F(TargetTraceAggr, AttributesAnswerTheStreamAndTheJob)
{
    ASSERT_NE(target, nullptr) << cells.Error();
    // Any id other than the default would do; 33 comes back as the decimal text of the ATBID row.
    target->SetAtid(33);
    // Each row holds the attribute's exact key, the expected text and the expected type code.
    // ZeroSupress and ClockRate are "0" here because no job has been added yet; the same two keys
    // are asked again after the job.
    const struct {
        const char* name;
        const char* value;
        int32_t type;
    } rows[] = {
        {"STM_STP_Version", "2", 2}, {"STP_Global_Timestamp", "1", 0}, {"Needs_Preprocess", "1", 0},
        {"STM_data_flip", "0", 0},   {"HEAD_Present_0", "0", 0},       {"HEAD_Present_1", "0", 0},
        {"HEAD_Pointer_0", "0", 2},  {"HEAD_Pointer_1", "0", 2},       {"Trace Data Frequency", "1", 6},
        {"ATBID", "33", 2},          {"Protocol", "1", 2},             {"ZeroSupress", "0", 0},
        {"ClockRate", "0", 2},
    };
    for (const auto& row : rows) {
        std::string value;
        int32_t type = -1;
        EXPECT_TRUE(target->GetTraceAttribute(row.name, value, type, error)) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
    }

    // The job's settings.
    ASSERT_EQ(AddJob(*target, "Aggregator Use Case"), 0);
    std::string value;
    int32_t type = -1;
    ASSERT_TRUE(target->GetTraceAttribute("ZeroSupress", value, type, error));
    EXPECT_EQ(value, "1");
    ASSERT_TRUE(target->GetTraceAttribute("ClockRate", value, type, error));
    EXPECT_EQ(value, "250");

    // Keys match exactly: "atbid" fails although "ATBID" is answered. The sentinels "kept" and 77
    // are set again on each pass to prove that a failed query leaves both outputs alone and writes
    // only the error text.
    for (const char* unknown : {"atbid", "STM_ATB_Id", "STP_Aggregator_Names", ""}) {
        value = "kept";
        type = 77;
        EXPECT_FALSE(target->GetTraceAttribute(unknown, value, type, error)) << unknown;
        EXPECT_EQ(value, "kept");
        EXPECT_EQ(type, 77);
        EXPECT_EQ(error, "Unknown attribute");
    }
    // Setting an attribute reports success but does not change the stream: the id stays 33, so a
    // caller that wants another id has to go through SetAtid.
    EXPECT_TRUE(target->SetTraceAttribute("ATBID", "5", error));
    EXPECT_EQ(target->GetAtid(), 33u);
}

TEST_F(TargetTraceAggr, EachNamedCategoryAppliesItsFirstModule)
{
    // Expected return code of AddJob, then the trigger source's kind, module and component name.
    // "Error Module" returns 0 yet leaves the source at its initial values, so a zero return alone
    // does not show that a use case was applied.
    const struct {
        const char* tree;
        int32_t result;
        int kind;
        int module;
        const char* source;
    } cases[] = {
        {"One Category Two Modules", 0, 3, 2, "Q5x0_MDMA"},
        {"Two Categories", 0, 3, 5, "none"},
        // Not an event-trace job: the job base does not hand it on.
        {"Error Category", -1, 0, 0, ""},
        {"Error Module", 0, 0, 0, ""},
    };
    // A new aggregator for each row keeps the trigger source of one job from being mistaken for
    // the result of the next.
    for (const auto& row : cases) {
        // Another aggregator than the device's target: a target destroyed
        // under a name makes the device forget the target of that name.
        TargetTraceAggr_t aggregator(&cells.Device(), "TraceAggregator_0");
        EXPECT_EQ(AddJob(aggregator, row.tree), row.result) << row.tree;
        const AggrXTriggerSource_t source = aggregator.GetXTriggerSource();
        EXPECT_EQ(source.kindIndex, row.kind) << row.tree;
        EXPECT_EQ(source.subKindIndex, row.module) << row.tree;
        EXPECT_EQ(source.componentName, row.source) << row.tree;
    }
    // Holds for the row returning -1 as well: the failure is given by the return code, not through
    // the callback.
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

TEST_F(TargetTraceAggr, TheUseCaseSwitchesEveryMasterOffThenTheSelectedOnes)
{
    ASSERT_NE(target, nullptr) << cells.Error();
    auto* selected = MasterTarget<TargetBwt2_t>("Q5x0_MDMA");
    auto* ring = MasterTarget<TargetRingAcc_t>(kRing);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(ring, nullptr);

    ASSERT_EQ(AddJob(*target, "Aggregator Use Case"), 0);
    // Nothing is connected or enabled in this test, so the job's effect is read from the
    // configuration that the master's target stores for a later start.
    const Bwt2Config_t probe = selected->GetMasterInfo().config;
    EXPECT_EQ(probe.mode, 2u) << "logging";
    EXPECT_EQ(probe.sample_period, 8192u);
    EXPECT_EQ(MasterTarget<TargetBwt2_t>("PKT_DDR_0")->GetMasterInfo().config.mode, 2u) << "through 0x81000021";
    // Mode 3 is what a master without settings in the job ends up with, against mode 2 for the
    // selected ones. The same master is the one that has to be stopped after its enable in
    // AnEventTraceJobDecidesWhichMastersTrace.
    EXPECT_EQ(MasterTarget<TargetBwt2_t>("Q5x1_MDMA")->GetMasterInfo().config.mode, 3u) << "no settings";
    const RingAccConfig_t rings = ring->GetMasterInfo().config;
    // The ring number chosen by the job. When the ring is enabled in a later test, the same 5
    // shows up in the low bits of its register.
    EXPECT_EQ(rings.ring, 5);
    EXPECT_EQ(rings.overflow_event, 0x10);
    EXPECT_EQ(rings.error_event, 0x20);
    const AggrXTriggerSource_t source = target->GetXTriggerSource();
    EXPECT_EQ(source.kindIndex, 3);
    EXPECT_EQ(source.subKindIndex, 4);
    EXPECT_EQ(source.componentName, "Q5x0_MDMA");
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

// A device whose target lookup throws for one of the aggregator's masters.
class ThrowingLookupDevice : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    // Only one name throws; other lookups go to the real device. The aggregator can therefore be
    // built normally, and the exception arises in the middle of the job's walk over the masters.
    TargetBase_t* GetTarget(const std::string& name, std::string& error) override
    {
        if (name == "Q5x1_MDMA") {
            throw std::runtime_error("no target for Q5x1_MDMA");
        }
        return Corvane3Device_t::GetTarget(name, error);
    }
};

TEST_F(TargetTraceAggr, AFailingMasterLookupEndsTheJobWithoutThrowing)
{
    // Declared before the aggregator, which keeps a pointer to the device, so that the aggregator
    // is destroyed first.
    auto device = Testing::MakeDevice<ThrowingLookupDevice>(kVell2DeviceId, "Vell2");
    TargetTraceAggr_t aggregator(device.get(), kAggregator);
    // Starts at 0 so that the -1 checked below can only have come from AddJob, not from an
    // assignment skipped by an exception.
    int32_t result = 0;
    EXPECT_NO_THROW(result = AddJob(aggregator, "Aggregator Use Case"));
    EXPECT_EQ(result, -1);
    EXPECT_THAT(errors.Messages(), IsEmpty()) << "job errors stay silent";
}

TEST_F(TargetTraceAggr, TheCpuNameHoldsTheDeviceNameOnce)
{
    CpuInfo_t info;
    // A stale value, so that the zero expected below proves the call clears the field itself.
    info.extra = 99;
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Vell2/TraceAggregator_2");
    EXPECT_EQ(info.family, kSystemTraceFamily);
    EXPECT_EQ(info.subfamily, kSystemTraceSubfamily);
    // The id is composed in decimal: the family takes the places above the last two digits, and
    // the subfamily is added to it.
    EXPECT_EQ(info.cpuId, kSystemTraceFamily * 100 + kSystemTraceSubfamily);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 0u);

    // This device's name is already the start of "TraceAggregator_2", so the result is the bare
    // component name and not "TraceAggregator/TraceAggregator_2". "Vell2" above does not occur in
    // it and is put in front with a slash.
    auto device = Testing::MakeDevice(kVell2DeviceId, "TraceAggregator");
    TargetTraceAggr_t named(device.get(), kAggregator);
    named._GetCpuInfo(info);
    EXPECT_STREQ(info.name, kAggregator);
}

TEST_F(TargetTraceAggr, EnableProgramsTheTraceIdOnceUntilDisabled)
{
    // Without a connection both directions fail with the same text, and no register access is
    // asked for.
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "Trace aggregator not connected");
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "Trace aggregator not connected");

    // Connected twice on purpose: connections are counted, and the two disconnections at the end
    // of the test take the count from 2 to 1 and then to 0.
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->SetAtid(21);
    // Remembers the position in the access log, so that the check after the enable sees only what
    // the enable itself caused.
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_TRUE(model->Enabled());
    EXPECT_EQ(model->Word(TraceAggrModel::kStpTraceId), 21u);
    EXPECT_FALSE(cells.Writes(mark).empty());
    mark = cells.Mark();
    // A repeated enable succeeds without touching the cell at all. The full access log is checked
    // here, reads included, not only the writes.
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty()) << "programmed once";

    ASSERT_TRUE(target->DisableTrace(error)) << error;
    EXPECT_FALSE(model->Enabled());
    // Changing the id takes effect at the next enable after a disable, which is where the driver
    // rejects 130 for exceeding 127.
    target->SetAtid(130);
    EXPECT_FALSE(target->EnableTrace(error)) << "an id above 127";
    EXPECT_EQ(error, "Bad parameter passed to IP driver");

    // Counted: the second disconnection closes, and the claim stays.
    target->DisconnectTrace();
    // One of the two connections is left, so disabling is still accepted although the trace is
    // already off. After the next disconnection the count is 0 and the same call fails.
    EXPECT_TRUE(target->DisableTrace(error)) << error;
    target->DisconnectTrace();
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(model->Owner(), IpTesting::OwnershipModel::kThisDebugger);
}

TEST(TargetTraceAggrAccess, WithoutTheAccessComponentsAdapterItDoesNotConnect)
{
    // The fixture is built without the adapter. The target can still be made, so the missing
    // adapter is first noticed when connecting.
    Testing::CellFixture cells(false);
    auto* target = cells.Get<TargetTraceAggr_t>(kAggregator);
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for CsDap_0for TRACE_AGGR access");
}

// Through the job manager, as the host applies a job: the masters it names
// trace with their settings once the route enables them, the others stop.
TEST_F(TargetTraceAggr, AnEventTraceJobDecidesWhichMastersTrace)
{
    auto named = cells.Attach<Bwt2Model>("Q5x0_MDMA", kBwt2ModuleId);
    auto switchedOff = cells.Attach<Bwt2Model>("Q5x1_MDMA", kBwt2ModuleId);
    auto unnamed = cells.Attach<Bwt2Model>("Q5x0_SDMA", kBwt2ModuleId);
    // Placed in the debug access port's address space rather than on the ring's own page, because
    // a ring with job settings is reached through that port.
    RingAccModel ringThroughDap{Testing::CellFixture::kDapProcessor, 0, kRingBase, kRingAccModuleId};
    // Both models start out running, so finding them stopped below proves that enabling their
    // targets switched them off, and not that they were idle from the start.
    switchedOff->SetRunning(true);
    unnamed->SetRunning(true);

    JobBase_t* jobManager = target->GetEvxJobManager();
    ASSERT_EQ(jobManager->AddJob(jobs.Tree("Aggregator Use Case"), nullptr, false, 0, errors.Callback()), 0);

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->SetAtid(20);
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    // Every master is connected and enabled alike, whether the job names it or not. Enabling
    // succeeds for the unselected ones too; the configuration left by the job decides whether the
    // cell then runs or stops.
    for (const char* master : {"Q5x0_MDMA", "Q5x1_MDMA", "Q5x0_SDMA", kRing}) {
        TargetBase_t* masterTarget = cells.Device().GetTarget(master, error);
        // Connecting belongs to the target base and enabling to the trace source, hence the cast.
        // It also yields null for a null target, so the assertion below covers a failed lookup
        // too.
        auto* source = dynamic_cast<TraceSource_t*>(masterTarget);
        ASSERT_NE(source, nullptr) << master;
        ASSERT_TRUE(masterTarget->ConnectTrace(error)) << master << ": " << error;
        ASSERT_TRUE(source->EnableTrace(error)) << master << ": " << error;
    }
    EXPECT_TRUE(model->Enabled());
    EXPECT_TRUE(named->Running());
    EXPECT_EQ(cells.Get<TargetBwt2_t>("Q5x0_MDMA")->GetMasterInfo().config.mode, 2u) << "logging";
    EXPECT_FALSE(switchedOff->Running());
    EXPECT_FALSE(unnamed->Running());
    // The top bit is set and the low bits hold 5, the ring number from the job.
    EXPECT_EQ(ringThroughDap.Gcfg(), 0x80000005u) << "ring 5 enabled";
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

// The platform log of the aggregator's attributes and jobs.
TEST(TargetTraceAggrLog, QueriesUseCasesAndFailuresAreLogged)
{
    // The work runs in a fresh process with a log file of its own, so exact record counts are not
    // disturbed by other tests. Conditions go through ChildRequire because a gtest failure
    // recorded in a child would not reach the parent's results.
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Testing::CellFixture cells;
        Testing::PropertyDbTrees jobs{kJobTrees};
        auto* target = cells.Get<TargetTraceAggr_t>(kAggregator);
        ChildRequire(target != nullptr, "an aggregator");
        // The log file is read again on each call, so records written since the last query are
        // included.
        const auto records = [&](const std::vector<std::string>& tags) {
            return QxTesting::PlatformLogRecords(logFile, tags);
        };
        const auto count = [&](const std::vector<std::string>& tags, const std::string& record) {
            // Kept in a local because both iterators have to come from the same vector; each call
            // to records returns a new one.
            const std::vector<std::string> all = records(tags);
            return std::count(all.begin(), all.end(), record);
        };

        std::string value;
        int32_t type = 0;
        std::string error;
        target->SetAtid(9);
        target->GetTraceAttribute("ATBID", value, type, error);
        // An unknown attribute leaves the caller's string alone, and the log line prints that
        // string, so "kept" is what the record has to show.
        value = "kept";
        target->GetTraceAttribute("Unknown", value, type, error);
        ChildRequire(count({"MP"}, "MP GetTraceAttribute|Trace aggregator: Attribute ATBID = 9.") == 1,
                     "a known attribute is logged");
        ChildRequire(count({"MP"}, "MP GetTraceAttribute|Trace aggregator: Attribute Unknown = kept.") == 1,
                     "an unknown one too");

        // Counts how often a job applied a use case, as the difference of the matching records
        // before and after it. Earlier jobs in the same log therefore do not add to the result.
        const auto applications = [&](const char* tree) {
            const auto before = count({"FE"}, "FE SetUseCase|");
            target->AddJob(jobs.Tree(tree), nullptr, false, 0, nullptr);
            return count({"FE"}, "FE SetUseCase|") - before;
        };
        ChildRequire(applications("One Category Two Modules") == 1, "one category applies once");
        ChildRequire(applications("Two Categories") == 2, "two categories apply twice");
        ChildRequire(applications("Error Module") == 0, "no module, no application");

        // The errors of the job, not the device's. The logger ends every
        // message with a '.', also one that ends in its own.
        const auto useCaseErrors = [&] {
            std::vector<std::string> found;
            for (const std::string& record : records({"E"})) {
                // Searching backwards from position 0 can only match at the start, which makes
                // this a prefix test.
                if (record.rfind("E SetUseCase|", 0) == 0) {
                    found.push_back(record);
                }
            }
            return found;
        };
        // The left operand runs the job and has to come first; only then does the right one read
        // the log. That check covers the whole log, so the earlier jobs must not have left a
        // SetUseCase error either.
        ChildRequire(applications("Aggregator Use Case") == 1 && useCaseErrors().empty(),
                     "a boolean that names no master is no failure:\n" + ::testing::PrintToString(useCaseErrors()));
        // The count is ignored: the job is run only for the error record it leaves.
        applications("Refused Master");
        // Comparing whole vectors demands exactly one record. The id is printed as a signed
        // number: its top bit is set, and -2139095035 has the bit pattern 0x80800005.
        ChildRequire(useCaseErrors() ==
                         std::vector<std::string>{"E SetUseCase|Failed trace aggregator usecase enum: -2139095035.."},
                     "the refused master's id:\n" + ::testing::PrintToString(useCaseErrors()));

        auto device = Testing::MakeDevice<ThrowingLookupDevice>(kVell2DeviceId, "Vell2");
        TargetTraceAggr_t aggregator(device.get(), kAggregator);
        // No error callback is passed here, so the return code and the log record are the only
        // traces of the failure.
        ChildRequire(aggregator.AddJob(jobs.Tree("Aggregator Use Case"), nullptr, false, 0, nullptr) == -1,
                     "a lookup that throws fails the job");
        // The record consists of the exception's own text under the name of the job step, with the
        // logger's '.' added.
        ChildRequire(count({"E"}, "E _JobEventTrace|no target for Q5x1_MDMA.") == 1,
                     "and is logged:\n" + ::testing::PrintToString(records({"E"})));
    });
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
