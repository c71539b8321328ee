// The performance-probe statistics sub-operation: the shared probes and what
// the first object clears, the job tree's settings as the setups read them
// (subsystem, filters, labels, sample window), the availability of the second
// filter, enabling and disabling with their failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ppf_fixture.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::TestTarget;
using PpfTesting::IProperty;
using PpfTesting::JobTree;
using PpfTesting::PpfTest;
using ReferenceCounting::Held;
using TargetOperations::g_MasterShift;
using TargetOperations::g_PerformanceProbes;
using TargetOperations::PPFOperation;
using TargetOperations::ServerSetupState;
using TargetOperations::SubOperation;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

// The use-case test looks for this text inside captured log lines and counts the hits, so it must
// stay a substring of what a refused Enable() logs, character for character.
constexpr const char* kInvalidUseCase = "PPFOperation: Error in Enable() - Invalid Use Case Index.";
constexpr std::uint32_t kTransmitterFunction = 0x8000000F;

// Enables the operation's statistic over its own tree.
bool Enable(PPFOperation& operation, std::int32_t& job)
{
    // The error text is dropped; callers judge by the result and by what was written. `job` is
    // passed by reference and receives the handle. It can change even when the result is false: a
    // setup refused early leaves it alone, but a failure while writing to the target comes after
    // the handle is given.
    std::string error;
    return operation.ProgramJob(true, operation.RootProperty(), error, job);
}

bool Disable(PPFOperation& operation, std::int32_t job)
{
    // Here `job` is a copy, so a caller can disable the same number twice and compare against it
    // afterwards.
    std::string error;
    return operation.ProgramJob(false, operation.RootProperty(), error, job);
}

// A use case put into the settings file beside the statistics'.
void PublishOther(std::int32_t jobId)
{
    // Goes straight to the settings through a manager of its own, so the entry belongs to no
    // operation and no probe counter. Tests use it to tell apart what an operation removes from
    // the file and what it must leave there.
    Qx::Kel::Trace::CDeviceConfigManager* manager =
        TargetOperations::CreateSystraceConfigManager(nullptr, TargetOperations::GetChipIdLookup());
    auto* systrace = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(manager);
    // A fatal assertion in a helper leaves the helper and not the calling test, so callers that
    // depend on the entry check the published count themselves.
    ASSERT_NE(systrace, nullptr);
    UsecaseInfo* info = systrace->GetStatisticsUsecases()->GetTemplate();
    info->SetJobId(jobId);
    systrace->GetStatisticsUsecases()->Add(info);
    // Saving has to come before the manager is destroyed: the entry so far exists in the manager's
    // list, while the tests look at the published settings.
    systrace->SaveLiveConfiguration();
    TargetOperations::DestroySystraceConfigManager(nullptr, manager);
}

TEST_F(PpfTest, TheFirstObjectBuildsTheProbesAndClearsThePublishedStatistics)
{
    // An entry is put in place and counted before the first object exists. Without it, the later
    // check for an empty list would pass even if construction cleared nothing.
    PublishOther(7);
    ASSERT_EQ(Published().size(), 1u);
    Held<PPFOperation> first = Make();
    ASSERT_EQ(g_PerformanceProbes.size(), 2u);
    EXPECT_EQ(g_PerformanceProbes[0]->name, "sc0");
    EXPECT_EQ(g_PerformanceProbes[1]->name, "sc1");
    EXPECT_TRUE(Published().empty());
    EXPECT_EQ(first->Page(), 1u);
    EXPECT_EQ(first->Adapter(), target_);
    EXPECT_FALSE(first->IsEnabled(0));

    // The same step again, now with one object alive. The entry must survive the second
    // construction, since clearing belongs to the first object; otherwise making another operation
    // would wipe the statistics of jobs that are running.
    PublishOther(8);
    const PerformanceProbe* probe = g_PerformanceProbes[0].get();
    Held<PPFOperation> second = Make();
    EXPECT_EQ(g_PerformanceProbes[0].get(), probe) << "the probes are shared";
    EXPECT_EQ(Published().size(), 1u) << "later objects clear nothing";
    EXPECT_EQ(PPFOperation::LiveCount(), 2u);
}

TEST_F(PpfTest, AnObjectWithoutServerBuildsNothing)
{
    // With a null server the object is still usable for its property tree: the root exists after
    // the database is read, while the adapter is null and the shared probe list stays empty.
    Held<PPFOperation> serverless(new PPFOperation(nullptr));
    serverless->InitFromPropertyDatabase(database_);
    EXPECT_TRUE(g_PerformanceProbes.empty());
    EXPECT_EQ(serverless->Adapter(), nullptr);
    EXPECT_NE(serverless->RootProperty(), nullptr);
}

TEST_F(PpfTest, MasterShiftIsTheDevicesTrueText)
{
    // The temporary object is released at the end of this statement, so the device is changed with
    // no operation alive. The setting is then read for a device without the shift, one with it,
    // and no server at all, where the answer is false.
    EXPECT_FALSE(Make()->ReadMasterShift());
    UseDevice("Ppf-Shifted");
    Held<PPFOperation> shifted = Make();
    EXPECT_TRUE(shifted->ReadMasterShift());
    Held<PPFOperation> serverless(new PPFOperation(nullptr));
    EXPECT_FALSE(serverless->ReadMasterShift());
}

TEST_F(PpfTest, TheSubsystemIsTheChoiceElseTheFirstPresentBelowIt)
{
    // Three sources are tried on one object. A direct choice gives its own index, 3 for the
    // accelerator. "Other" has no index of its own and hands over to the choice nested below it,
    // giving 5. A tree with neither property falls back to 0.
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    tree.Choose("Subsystem Type", "Accelerator (0x5000)");
    operation->SetRootProperty(tree.Root());
    EXPECT_EQ(operation->GetSubsystemIndex(), 3u);
    tree.Choose("Subsystem Type", "Other").Choose("Other Subsystem", "Security (0x6400)");
    operation->SetRootProperty(tree.Root());
    EXPECT_EQ(operation->GetSubsystemIndex(), 5u);
    Held<IProperty> plain(TargetOperations::Property::Construct({"PPF", ""}));
    operation->SetRootProperty(plain.get());
    EXPECT_EQ(operation->GetSubsystemIndex(), 0u);
}

TEST_F(PpfTest, FiltersComeFromTheFirstGroup)
{
    // Expected values run in this order: initiator match and mask, responder match and mask,
    // qualifier match and mask, read, write, kind. The two trailing zeros of a row are not
    // compared. Kind is 1 for an initiator filter and 2 for a responder filter.
    const struct {
        const char* name;
        std::function<void(JobTree&)> edit;
        bool masterShift;
        PPFFilter expected;
    } rows[] = {
        {"no selection: an initiator filter of both directions", [](JobTree&) {}, false,
         {0, 0, 0, 0, 0, 0, true, true, 1, 0, 0}},
        {"composite type: the leaf's match and mask",
         [](JobTree& tree) { tree.Choose("Filter By", "Initiator Type").Choose("Initiator Type", "Cluster"); }, false,
         {0x23, 0x0F, 0, 0, 0, 0, true, true, 1, 0, 0}},
        {"plain type: the choice's index",
         [](JobTree& tree) { tree.Choose("Filter By", "Initiator Type").Choose("Initiator Type", "MCU (0x20)"); },
         false, {1, 0xFF, 0, 0, 0, 0, true, true, 1, 0, 0}},
        {"by value in master ids",
         [](JobTree& tree) {
             // With the shift on, the value reaches the mask moved up by two bits: 0x10 becomes
             // 0x40. The match is formed from the chosen type as well, so both fields depend on
             // the flag in this row.
             tree.Choose("Filter By", "Initiator Value").Choose("Initiator Type", "DMA (0x30)");
             tree.SetInteger("Filter Value", 0x10);
         },
         true, {8, 0x40, 0, 0, 0, 0, true, true, 1, 0, 0}},
        {"responder by value: the complement",
         [](JobTree& tree) {
             // For a responder the value names the address bits to ignore, so the mask is its
             // 32-bit complement: 0x0F gives 0xFFFFFFF0. Storing the value itself would compare
             // the low four bits and ignore the rest.
             tree.Choose("Filter By", "Responder Value").Choose("Responder Type", "L3 Memory (0x4400)");
             tree.SetInteger("Filter Value", 0x0F);
         },
         false, {0, 0, 1, 0xFFFFFFF0, 0, 0, true, true, 2, 0, 0}},
        {"qualifier bits: 0 don't care, 1 must be 1",
         [](JobTree& tree) {
             // Qualifier n owns bit n in both fields. "1" on qualifier 1 sets bit 1 in mask and
             // match, giving 0x2 and 0x2, and "Don't Care" leaves bit 0 clear in the mask.
             tree.Choose("Initiator Qualifier 0", "Don't Care").Choose("Initiator Qualifier 1", "1");
         },
         false, {0, 0, 0, 0, 0x2, 0x2, true, true, 1, 0, 0}},
        {"responder qualifier bit 0 must be 0",
         [](JobTree& tree) {
             // Requiring a 0 sets the mask bit and leaves the match bit clear. That is what tells
             // it from "Don't Care", where the mask bit is clear too; the match alone could not
             // show the difference.
             tree.Choose("Filter By", "Any Responder").Choose("Responder Qualifier 0", "0");
         },
         false, {0, 0, 0, 0, 0, 0x1, true, true, 2, 0, 0}},
        {"reads only", [](JobTree& tree) { tree.Choose("Read Write", "Read"); }, false,
         {0, 0, 0, 0, 0, 0, true, false, 1, 0, 0}},
        {"writes only", [](JobTree& tree) { tree.Choose("Read Write", "Write"); }, false,
         {0, 0, 0, 0, 0, 0, false, true, 1, 0, 0}},
    };
    // One operation serves all rows and gets a new tree for each. The shift flag is global, so it
    // is assigned in every row; otherwise the row in master ids would leave it on for those after
    // it. The filter is a new one each time, so no field can carry over.
    Held<PPFOperation> operation = Make();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetTree(*operation, row.edit);
        g_MasterShift = row.masterShift;
        PPFFilter filter;
        ASSERT_TRUE(operation->SetFilterFromProperties(&filter, 0));
        EXPECT_EQ(filter.initiatorMatch, row.expected.initiatorMatch);
        EXPECT_EQ(filter.initiatorMask, row.expected.initiatorMask);
        EXPECT_EQ(filter.responderMatch, row.expected.responderMatch);
        EXPECT_EQ(filter.responderMask, row.expected.responderMask);
        EXPECT_EQ(filter.qualifierMatch, row.expected.qualifierMatch);
        EXPECT_EQ(filter.qualifierMask, row.expected.qualifierMask);
        EXPECT_EQ(filter.read, row.expected.read);
        EXPECT_EQ(filter.write, row.expected.write);
        EXPECT_EQ(filter.kind, row.expected.kind);
    }
    // A null filter is refused with false. An absent group is different: the call succeeds and
    // leaves kind at 0, which means no filter. Callers must therefore look at kind and not take
    // success as proof that a filter was set.
    EXPECT_FALSE(operation->SetFilterFromProperties(nullptr, 0));
    PPFFilter absent;
    ASSERT_TRUE(operation->SetFilterFromProperties(&absent, 1)) << "the second group is not shown";
    EXPECT_EQ(absent.kind, 0u);
}

TEST_F(PpfTest, TheLabelNamesTheSubsystemTheDirectionsAndTheFilteredSide)
{
    // A label is three parts joined by colons: subsystem, directions, filtered side. A type's text
    // is cut at its bracket and keeps the space before it, so "MCU (0x20)" yields "MCU " with a
    // trailing blank, which the expected text must keep.
    const struct {
        const char* name;
        std::function<void(JobTree&)> edit;
        const char* label;
    } rows[] = {
        {"defaults", [](JobTree&) {}, "DDR (0x4000):Rd/Wr:All Initiators"},
        {"a responder without type", [](JobTree& tree) { tree.Choose("Filter By", "Any Responder"); },
         "DDR (0x4000):Rd/Wr:All Responders"},
        {"a responder by value",
         [](JobTree& tree) {
             tree.Choose("Filter By", "Responder Value").SetInteger("Filter Value", 0x100);
         },
         "DDR (0x4000):Rd/Wr:DDR +0x100"},
        {"an initiator type, reads",
         [](JobTree& tree) {
             tree.Choose("Read Write", "Read").Choose("Filter By", "Initiator Type");
             tree.Choose("Initiator Type", "MCU (0x20)");
         },
         "DDR (0x4000):Rd:MCU "},
        {"writes", [](JobTree& tree) { tree.Choose("Read Write", "Write"); }, "DDR (0x4000):Wr:All Initiators"},
    };
    Held<PPFOperation> operation = Make();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetTree(*operation, row.edit);
        std::string label;
        // The same string goes into both calls, so the second result also proves that the label is
        // replaced and not appended to. With the flag set, the subsystem stands alone and the
        // choices for direction and filter have no effect.
        operation->BuildLabel(label, false);
        EXPECT_EQ(label, row.label);
        operation->BuildLabel(label, true);
        EXPECT_EQ(label, "DDR (0x4000)");
    }
}

TEST_F(PpfTest, SampleWindowsHaveTheTransmittersCodes)
{
    // The rows stand on both sides of every step: 1022 still gives 12 and 1023 gives 28, then the
    // code changes at 1791, 2303 and 3071. Moving a bound by one in either direction makes a row
    // fail.
    const struct {
        std::uint32_t window;
        std::uint32_t code;
    } rows[] = {{1022, 12}, {1023, 28}, {1790, 28}, {1791, 76}, {2302, 76}, {2303, 140},
                {3070, 140}, {3071, 252}, {4095, 252}};
    for (const auto& row : rows) {
        EXPECT_EQ(PPFOperation::SampleWindowCode(row.window), row.code) << row.window;
    }
    // The window has two ways to be 4095: the database's own default, and the fallback for a tree
    // without the property. The value 2000 in between shows that a window set in the tree is
    // really read.
    Held<PPFOperation> operation = Make();
    EXPECT_EQ(operation->GetSampleWindow(), 4095u) << "the database's default";
    JobTree tree(database_);
    tree.SetInteger("Sample Window", 2000);
    operation->SetRootProperty(tree.Root());
    EXPECT_EQ(operation->GetSampleWindow(), 2000u);
    Held<IProperty> plain(TargetOperations::Property::Construct({"PPF", ""}));
    operation->SetRootProperty(plain.get());
    EXPECT_EQ(operation->GetSampleWindow(), 4095u) << "none";
}

TEST_F(PpfTest, AShortSampleWindowGoesToTheTransmitter)
{
    // The factory goes into the shared server setup before the first operation is enabled, since
    // the transmitter is looked up by its function code among the sub-operations.
    ServerSetupState().subOperationFactory = &TargetOperations::RegistrySubOperationFactory;
    // The limit lies between 3070 and 3071. Up to 3070 the code for the window must be written to
    // the transmitter; from 3071 on an empty optional means that neither of the two registers may
    // be touched.
    const struct {
        std::uint64_t window;
        std::optional<std::uint32_t> code;
    } rows[] = {{1022, 12}, {1023, 28}, {3070, 140}, {3071, std::nullopt}, {4095, std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        Held<PPFOperation> operation = Make();
        JobTree tree(database_);
        tree.Choose("Use Cases", "Throughput").SetInteger("Sample Window", row.window);
        operation->SetRootProperty(tree.Root());
        // The record is emptied after construction and tree setup, so what it holds next comes
        // from enabling alone.
        ForgetWrites();
        std::int32_t job = -1;
        ASSERT_TRUE(Enable(*operation, job));
        // The writes are copied before the transmitter is looked up, so nothing the lookup might
        // do can enter the list being checked.
        const PerformanceProbeTesting::Writes writes = PerformanceProbeTesting::WritesSoFar();
        SubOperation* transmitter = TargetOperations::FindSubOperation(kTransmitterFunction);
        if (row.code) {
            ASSERT_NE(transmitter, nullptr);
            const std::uint32_t base = transmitter->BaseAddress();
            // The probe's own register writes are in the same list, so a superset is asked for and
            // not an exact match. This matcher ignores order, which is why the order is tested
            // separately below.
            EXPECT_THAT(writes, IsSupersetOf({PerformanceProbeTesting::Write{base + 0xFB0, 0xC5ACCE55},
                                              PerformanceProbeTesting::Write{base + 0x40, *row.code}}));
            // The search for the code starts at the first unlock. A code written just before it
            // would not be found, and a missing unlock also fails, because the second search then
            // starts at the end.
            const auto unlock = std::find(writes.begin(), writes.end(),
                                          PerformanceProbeTesting::Write{base + 0xFB0, 0xC5ACCE55});
            EXPECT_NE(std::find(unlock, writes.end(), PerformanceProbeTesting::Write{base + 0x40, *row.code}),
                      writes.end())
                << "the code after the unlock";
        } else if (transmitter != nullptr) {
            // The transmitter may exist although the window is long, so its presence is no error
            // here; what counts is that neither its unlock register nor its code register was
            // written.
            const std::uint32_t base = transmitter->BaseAddress();
            EXPECT_TRUE(std::none_of(writes.begin(), writes.end(), [base](const PerformanceProbeTesting::Write& write) {
                return write.first == base + 0x40 || write.first == base + 0xFB0;
            }));
        }
        EXPECT_TRUE(Disable(*operation, job));
    }
}

TEST_F(PpfTest, TheFactoryMakesItForItsCode)
{
    // Two codes lead to the same class, and the object keeps the code it was asked for as its
    // module id. Code that tells the two apart must therefore compare ids and not types.
    for (const std::uint32_t code : {0xC000000Au, 0xC000500Au}) {
        SCOPED_TRACE(code);
        const Held<SubOperation> made(TargetOperations::CreateSubOperation(code, server_));
        ASSERT_NE(dynamic_cast<PPFOperation*>(made.get()), nullptr);
        EXPECT_EQ(made->GetModuleId(), code);
        EXPECT_EQ(made->Page(), 1u);
        EXPECT_EQ(made->Adapter(), target_);
        EXPECT_NE(EvxTrace::FindProperty(made->RootProperty(), "Use Cases"), nullptr) << "its database's tree";
    }
    EXPECT_EQ(g_PerformanceProbes.size(), 0u) << "the last one made has gone";
}

TEST_F(PpfTest, ProbeOptionsAndTheAddressWindowComeFromTheTree)
{
    // Each option is set to something that can be told from its neighbours, 0x11 beside 0x22, so
    // swapped fields would show. The argument 1 picks the second shared probe, and the reference
    // taken from it sees the later changes too.
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    tree.Choose("Probe Option", "Option B").Choose("Extended Values", "A and B").Choose("Extended Mode", "On");
    tree.SetInteger("Extended Value A", 0x11).SetInteger("Extended Value B", 0x22).SetBoolean("Start Option", true);
    tree.Choose("Address Window", "On").SetLocation("Window Low", 0x80001000).SetLocation("Window High", 0x80002000);
    operation->SetRootProperty(tree.Root());
    operation->SetProbeOptions(1);
    const PerformanceProbe& probe = *g_PerformanceProbes[1];
    EXPECT_FALSE(probe.optionA);
    EXPECT_TRUE(probe.optionB);
    EXPECT_TRUE(probe.extMode0);
    EXPECT_TRUE(probe.extMode1);
    EXPECT_EQ(probe.extSelect, 3u);
    EXPECT_EQ(probe.extValueA, 0x11u);
    EXPECT_EQ(probe.extValueB, 0x22u);
    EXPECT_TRUE(probe.startOption);
    PPFCounter counter(0);
    ASSERT_TRUE(operation->SetAddressWindow(&counter));
    EXPECT_TRUE(counter.windowSet);
    EXPECT_EQ(counter.windowLow, 0x80001000);
    EXPECT_EQ(counter.windowHigh, 0x80002000u);

    // The selection is a pair of bits: "A and B" gave 3, and "B" alone must now give 2, so the bit
    // for A has to be cleared and not merely left from the first call.
    tree.Choose("Extended Values", "B").Choose("Address Window", "Off");
    operation->SetRootProperty(tree.Root());
    operation->SetProbeOptions(1);
    EXPECT_EQ(probe.extSelect, 2u);
    // A new counter is used because the first one already holds a window. With the window off, the
    // low bound stays at -1 and the flag stays false.
    PPFCounter unset(0);
    operation->SetAddressWindow(&unset);
    EXPECT_FALSE(unset.windowSet);
    EXPECT_EQ(unset.windowLow, -1);
}

TEST_F(PpfTest, TheSecondFilterIsOfferedWhileAProbeHasATwoFilterCounter)
{
    Held<PPFOperation> operation = Make();
    // Runs one update with the given choice and reports the availability flag. The flag sits on
    // the choice itself while it is "Off", and on the second group, "Filter 1", once it is "On",
    // so both places must follow the free counters.
    const auto offered = [&](const char* secondFilter) {
        JobTree host(database_);
        host.Choose("Second Filter", secondFilter);
        JobTree own(database_);
        operation->ApplyProperties(host.Root(), own.Root());
        const char* name = std::string(secondFilter) == "On" ? "Filter 1" : "Second Filter";
        auto* flagged = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(operation->RootProperty(), name));
        // An assertion that returns from the function cannot be used in a lambda with a result, so
        // the check is non-fatal and the return below guards against null.
        EXPECT_NE(flagged, nullptr) << name;
        return flagged != nullptr && flagged->GetFlag();
    };
    EXPECT_TRUE(offered("Off"));
    EXPECT_TRUE(offered("On"));
    // Subsystem 0 is sc0's, whose counters 2 to 4 have two filters.
    for (int c = 0; c < 3; ++c) {
        // Three allocations use up those counters. The flag must then go off in both states, even
        // where the second filter is already chosen.
        ASSERT_NE(g_PerformanceProbes[0]->AllocateCounter(99, 2), nullptr);
    }
    EXPECT_FALSE(offered("Off"));
    EXPECT_FALSE(offered("On"));
}

TEST_F(PpfTest, AKitExceptionEndsTheUpdateWithItsText)
{
    Held<PPFOperation> operation = Make();
    // The pointer is kept for comparison. The exception must be caught inside the update: the old
    // root stays in use and the text can be read as the last error.
    IProperty* before = operation->RootProperty();
    JobTree host(database_);
    JobTree own(database_);
    EvxPropertyKitTest_ThrowNext("UpdateSubProperties", "kit failure");
    operation->ApplyProperties(host.Root(), own.Root());
    EXPECT_EQ(operation->RootProperty(), before) << "the root is kept";
    EXPECT_STREQ(operation->GetLastError(), "kit failure");
}

TEST_F(PpfTest, AnInvalidUseCaseEnablesNothing)
{
    const QxTesting::TraceLogCapture trace;
    // The environment is pointed at the test data before the database is created by file name. A
    // negative index means failure, so it is checked before use.
    environment_.Set("LUMEN_XMLDB", EVX_SYSTRACE_TEST_DATA);
    const std::int32_t invalid = CreatePropertyDBByName("ppf_use_cases.xml", 0);
    ASSERT_GE(invalid, 0);
    Held<PPFOperation> operation = Make();
    // The handle counter is read after the object is made and before both attempts. A use case
    // refused at this stage must not use up a number, unlike a failure while programming.
    const std::uint32_t handle = SubOperation::s_nextJobHandle;
    std::int32_t job = -1;
    operation->InitFromPropertyDatabase(invalid);
    EXPECT_FALSE(Enable(*operation, job)) << "use case 10";
    Held<IProperty> plain(TargetOperations::Property::Construct({"PPF", ""}));
    operation->SetRootProperty(plain.get());
    EXPECT_FALSE(Enable(*operation, job)) << "no use case";
    EXPECT_EQ(job, -1);
    EXPECT_EQ(SubOperation::s_nextJobHandle, handle);
    // Exactly two lines are expected, one for each refused attempt, so both an unlogged refusal
    // and a message logged twice fail.
    std::size_t logged = 0;
    for (const std::string& line : trace.Lines()) {
        logged += line.find(kInvalidUseCase) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(logged, 2u);
}

TEST_F(PpfTest, EnablingProgramsTheProbeAndDisablingReleasesIt)
{
    const QxTesting::TraceLogCapture trace;
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    // The subsystem decides the probe: number 2 belongs to sc1, so the second probe must be taken
    // although the first is free.
    tree.Choose("Use Cases", "Throughput").Choose("Subsystem Type", "Peripherals (0x4800)");
    operation->SetRootProperty(tree.Root());
    std::int32_t job = -1;
    ASSERT_TRUE(Enable(*operation, job));
    EXPECT_EQ(operation->ProbeIndex(), 1u) << "sc1 watches subsystem 2";
    // Nothing was forgotten beforehand, so writes made while constructing the object would count
    // as well. The range is half open: 0x4C001000 is allowed and 0x4C002000 is not.
    const PerformanceProbeTesting::Writes enabled = PerformanceProbeTesting::WritesSoFar();
    EXPECT_FALSE(enabled.empty());
    EXPECT_TRUE(std::all_of(enabled.begin(), enabled.end(), [](const PerformanceProbeTesting::Write& write) {
        return write.first >= 0x4C001000 && write.first < 0x4C002000;
    })) << "only sc1's registers";
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("PPFOperation: Enter Enable()")));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("PPFOperation: Passed configuration")));

    ASSERT_TRUE(TargetOperations::SelectFunctionTable());
    // The master id is tied to the active state: it is 0x5D while the operation is active and all
    // ones as soon as it is not, although the job is still enabled on the probe.
    operation->SetRegisteredId(TargetOperations::kPerformanceProbeFunction);
    operation->SetActive(true);
    EXPECT_TRUE(operation->IsEnabled(0));
    EXPECT_EQ(operation->GetFirstMasterId(), 0x5Du) << "the master id of probe 1";
    operation->SetActive(false);
    EXPECT_EQ(operation->GetFirstMasterId(), 0xFFFFFFFFu);

    ForgetWrites();
    EXPECT_TRUE(Disable(*operation, job));
    EXPECT_FALSE(PerformanceProbeTesting::WritesSoFar().empty()) << "the probe released";
    EXPECT_TRUE(Published().empty());
    // A foreign entry now carries the job's old number. The second disabling must fail and leave
    // it there, so the counters' owners decide whether a job exists, and the settings are edited
    // after that.
    PublishOther(job);
    ForgetWrites();
    EXPECT_FALSE(Disable(*operation, job)) << "no probe holds it any more";
    EXPECT_TRUE(PerformanceProbeTesting::WritesSoFar().empty());
    EXPECT_EQ(Published().size(), 1u) << "the settings file untouched";
}

TEST_F(PpfTest, DisablingAJobThatWasNeverEnabledTouchesNothing)
{
    Held<PPFOperation> running = Make();
    SetTree(*running, [](JobTree& tree) { tree.Choose("Use Cases", "Throughput"); });
    std::int32_t job = -1;
    ASSERT_TRUE(Enable(*running, job));
    // Unused counters carry -1 as their owner, so looking for the owner -1 would match them. The
    // entry with job -1 sets the same trap in the settings. The running object is still alive, so
    // making the idle one clears nothing.
    PublishOther(-1);
    ForgetWrites();
    Held<PPFOperation> idle = Make();
    EXPECT_FALSE(Disable(*idle, -1)) << "the free counters' mark is no job";
    EXPECT_TRUE(PerformanceProbeTesting::WritesSoFar().empty());
    EXPECT_EQ(Published().size(), 2u) << "the use case without a job is kept";
    // The owner is unsigned and the handle signed, hence the cast; the running job must still hold
    // its counter.
    EXPECT_EQ(g_PerformanceProbes[0]->Counters[1].owner, static_cast<std::uint32_t>(job));
}

TEST_F(PpfTest, DestroyingOneObjectLeavesTheOthersTheirProbes)
{
    Held<PPFOperation> kept = Make();
    // Both objects refer to the same probe list. Destroying this one while a job runs must neither
    // delete the probes nor free the other's counter, or the later disabling would find no job to
    // release.
    Held<PPFOperation> dropped = Make();
    JobTree tree(database_);
    tree.Choose("Use Cases", "Throughput");
    kept->SetRootProperty(tree.Root());
    std::int32_t job = -1;
    ASSERT_TRUE(Enable(*kept, job));
    dropped.reset();
    ASSERT_EQ(g_PerformanceProbes.size(), 2u);
    ForgetWrites();
    EXPECT_TRUE(Disable(*kept, job));
    EXPECT_FALSE(PerformanceProbeTesting::WritesSoFar().empty()) << "its counters released";
    kept.reset();
    EXPECT_TRUE(g_PerformanceProbes.empty()) << "the last object deletes them";
}

TEST_F(PpfTest, AFailedProgrammingTakesBackTheSetup)
{
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    // This use case takes two counters, so undoing the setup has to release more than one.
    tree.Choose("Use Cases", "Average Burst Length");
    operation->SetRootProperty(tree.Root());
    // The failure is set after construction, so it strikes the register writes of enabling. By
    // then counters are taken and the handle is given: the number stays used up, while the
    // counters and the published entry must be undone.
    target_->SetOutcome("WriteMemory", TestTarget::Outcome::kFail);
    const std::uint32_t handle = SubOperation::s_nextJobHandle;
    std::int32_t job = -1;
    EXPECT_FALSE(Enable(*operation, job));
    EXPECT_EQ(job, static_cast<std::int32_t>(handle)) << "the handle was given";
    EXPECT_EQ(SubOperation::s_nextJobHandle, handle + 1);
    for (const auto& probe : g_PerformanceProbes) {
        EXPECT_TRUE(std::none_of(probe->Counters.begin(), probe->Counters.end(),
                                 [](const PPFCounter& counter) { return counter.taken; }));
    }
    EXPECT_TRUE(Published().empty());
}

TEST_F(PpfTest, CountersWithoutFilterAreNotTaken)
{
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    // Leaving out a counter that has no filter is no failure: the job still succeeds on the
    // remaining one. Code that uses a job's counters must therefore not assume that they start at
    // 0.
    tree.Choose("Use Cases", "Arbitration Conflicts");
    operation->SetRootProperty(tree.Root());
    std::int32_t job = -1;
    ASSERT_TRUE(Enable(*operation, job)) << "counter 0 has no filter; counter 1 is taken";
    EXPECT_FALSE(g_PerformanceProbes[0]->Counters[0].taken);
    EXPECT_EQ(g_PerformanceProbes[0]->Counters[1].owner, static_cast<std::uint32_t>(job));
}

}  // namespace
