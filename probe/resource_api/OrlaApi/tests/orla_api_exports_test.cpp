// OrlaApi loaded by name and driven through its C exports only, as the
// debugger host drives it, over processors of the tests' own carrying the
// accelerator's debug logic: the entries it exports, the fixed answers, the
// forwarding entries for ids with and without a system, the systems of an
// id, and the failures of the target and its adapter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug_resource_api.h"
#include "debug_resource_api_testing/error_argument.h"
#include "debug_resource_api_testing/orla_api_library.h"
#include "host_testing/job_tree_builder.h"
#include "platform/dynamic_library.h"
#include "vision_cpu_test.h"

namespace {

using DebugResourceApiTesting::kSentinel;
using DebugResourceApiTesting::TextOf;
using HostTesting::JobTreeBuilder;
using ::testing::IsEmpty;

// The tests create systems under kSystem only; kUnknown never gets one and so takes the path of a
// failed lookup.
constexpr int kSystem = 3;
constexpr int kUnknown = 99;
constexpr const char* kInvalidCpu = "Invalid CPU ID.";

using Api = DebugResourceApiTesting::OrlaApiLibrary;

// The library stays loaded.
const Api& Library()
{
    static const Api& api = *new Api;
    return api;
}

// IF the program address == address THEN HaltCPU.
const JobTreeNode* HaltAt(JobTreeBuilder& tree, uint64_t address)
{
    // The nodes come from the builder, so the caller keeps it alive for as long as the returned
    // root is in use.
    JobTreeNode& root = tree.Root();
    root.sub = &tree.If(&tree.Comparison(eOperatorEqual, eInputProgramAddressBus, address),
                        &tree.Action(eActionHaltCPU, {}));
    return &root;
}

// An answer and the text it left, in one line: "-1 Invalid CPU ID.".
using Call = std::function<std::string(int systemId, char** error)>;

std::string Answered(const Call& call, int systemId)
{
    // Starts at the sentinel instead of null, so that an entry that sets the error to null differs
    // from one that leaves the argument untouched.
    char* error = kSentinel;
    const std::string result = call(systemId, &error);
    return result + " " + TextOf(error);
}

// A bool is promoted to int by to_string, so a true answer reads "1" in the expected lines.
template <typename Result>
std::string Text(Result result)
{
    return std::to_string(result);
}

class OrlaApiExports : public OrlaTesting::VisionCpuTest {
protected:
    OrlaApiExports() : VisionCpuTest("OrlaApiExports/Vision", "breakpoints=1;watchpoints=1") {}

    // The library and its table outlive each test. A system left under kSystem would answer in the
    // next test in place of the one that test means to create. Releasing an id that has no system
    // is accepted, so tests may release it themselves.
    void TearDown() override { api.ReleaseSystem(kSystem, nullptr); }

    // Uses the halt refresh as a probe, since it answers -1 for an id without a system. It is a
    // real refresh and can read registers, so it does not belong between taking a log tail and
    // checking it.
    bool HasSystem(int id) const
    {
        char* error = nullptr;
        return api.DSPHaltRefresh(id, &error) == 0;
    }

    const Api& api = Library();
};

TEST_F(OrlaApiExports, ExportsItsEntriesAndNotTheArmLibrarysOwn)
{
    EXPECT_NE(api.CanAccessRegardlessOfExecution, nullptr) << "all 21 bound";
    // A second handle, closed again below; the one behind Library() keeps the library loaded.
    const Platform::LibraryHandle handle = Platform::OpenLibrary("OrlaApi");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Platform::FindSymbol(handle, "BreakpointSizeIsRequired"), nullptr);
    Platform::CloseLibrary(handle);
}

TEST_F(OrlaApiExports, TheEntriesWithNothingBehindThemGiveFixedAnswers)
{
    JobTreeBuilder tree;
    const JobTreeNode* job = HaltAt(tree, 0x1000);
    // Builds a Call around either read function. The flag starts at the given value and any change
    // is appended to the answer, which then no longer matches. ReadCounterValue is tried with both
    // values because an entry that wrote false would go unnoticed if the flag started as false.
    const auto read = [](ReadCounterValueFunction function, bool overflow) {
        return [function, overflow](int id, char** error) {
            bool flag = overflow;
            const uint64_t value = function(id, 1, 0, &flag, error);
            return Text(value) + (flag == overflow ? "" : " overflow written");
        };
    };
    struct Row {
        const char* name;
        Call call;
        std::string answer;
    };
    const Row rows[] = {
        {"DisableLumenTools", [&](int id, char** e) { return Text(api.DisableLumenTools(id, 1, 0, 0, e)); },
         "-1 (null)"},
        {"ResetSystem", [&](int id, char** e) { return Text(api.ResetSystem(id, e)); }, "0 (null)"},
        {"ReadCounterValue", read(api.ReadCounterValue, true), "0 (null)"},
        {"ReadCounterValue, no overflow", read(api.ReadCounterValue, false), "0 (null)"},
        {"ReadTimerValue", read(api.ReadTimerValue, true), "0 (null)"},
        {"ProgramLUMENUNITInTestMode",
         [&](int id, char** e) { return Text(api.ProgramLUMENUNITInTestMode(job, id, 1, e)); }, "0 (null)"},
        {"ProgramLUMENUNITInDetectMode",
         [&](int id, char** e) { return Text(api.ProgramLUMENUNITInDetectMode(job, id, 1, e)); }, "0 (null)"},
        {"CanAccessWhileRunning", [&](int id, char** e) { return Text(api.CanAccessWhileRunning(id, e)); },
         "0 (null)"},
        {"CanAccessRegardlessOfExecution",
         [&](int id, char** e) { return Text(api.CanAccessRegardlessOfExecution(id, e)); }, "0 (null)"},
        {"LumenToolsPreRun", [&](int id, char** e) { return Text(api.LumenToolsPreRun(id, e)); }, "0 (null)"},
        {"EnableAllLumenTools", [&](int id, char** e) { return Text(api.EnableAllLumenTools(id, e)); }, "0 (null)"},
        {"DisableAllLumenTools", [&](int id, char** e) { return Text(api.DisableAllLumenTools(id, e)); },
         "0 (null)"},
        {"GetCurrentState", [&](int id, char** e) { return Text(api.GetCurrentState(id, 2, e)); }, "0 (null)"},
        {"UpdateMemoryMap", [&](int id, char** e) { return Text(api.UpdateMemoryMap(id, e)); }, "0 (null)"},
    };
    char* error = nullptr;
    ASSERT_EQ(api.CreateSystem(kSystem, cpu, nullptr, &error), 0);
    // Taken after CreateSystem, so that the accesses made while the units were discovered do not
    // count against the entries.
    const auto tail = Tail();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Answered(row.call, kSystem), row.answer);
        EXPECT_EQ(Answered(row.call, kUnknown), row.answer) << "the id is not looked at";
        // Only the result is compared here: for "-1 (null)" the first space is at position 2,
        // which leaves "-1". The call itself shows that a null error argument is tolerated.
        EXPECT_EQ(row.call(kSystem, nullptr), row.answer.substr(0, row.answer.find(' '))) << "no error argument";
    }
    EXPECT_THAT(tail.Lines(), IsEmpty()) << "nothing reaches the target";
}

TEST_F(OrlaApiExports, TheForwardingEntriesAnswerForAnIdWithAndWithoutASystem)
{
    JobTreeBuilder tree;
    // A root without any chain converts to no tree at all, so ProgramJob fails with its text for
    // an empty list before a unit is involved.
    const JobTreeNode* empty = &tree.Root();
    struct Row {
        const char* name;
        Call call;
        std::string unknown;
        std::string known;
    };
    // Where both columns hold the same number, the text tells the cases apart: GetStopCpuJobNumber
    // gives -1 for an unknown id and also when no job stopped the core. The precise-breakpoint
    // entries give 0 for an unknown id, the same as a plain "no".
    const Row rows[] = {
        {"ProgramLUMENUNIT",
         [&](int id, char** e) {
             // The list goes in with one job already in it, so that clearing it would show as well
             // as adding to it.
             std::vector<int> blocking{4};
             const int result = api.ProgramLUMENUNIT(empty, id, 1, &blocking, e);
             return Text(result) + (blocking == std::vector<int>{4} ? "" : " blocking list changed");
         },
         "-1 Invalid CPU ID.", "-1 Invalid EVX job tree."},
        {"ReleaseLumenTools of a job never programmed",
         [&](int id, char** e) { return Text(api.ReleaseLumenTools(id, 1, e)); }, "-1 Invalid CPU ID.", "0 (null)"},
        {"DSPHaltRefresh", [&](int id, char** e) { return Text(api.DSPHaltRefresh(id, e)); }, "-1 Invalid CPU ID.",
         "0 (null)"},
        {"GetStopCpuJobNumber", [&](int id, char** e) { return Text(api.GetStopCpuJobNumber(id, e)); },
         "-1 Invalid CPU ID.", "-1 (null)"},
        {"HasPreciseHWBP", [&](int id, char** e) { return Text(api.HasPreciseHWBP(id, false, e)); },
         "0 Invalid CPU ID.", "1 (null)"},
        {"HasPreciseHWBP with a flag", [&](int id, char** e) { return Text(api.HasPreciseHWBP(id, true, e)); },
         "0 Invalid CPU ID.", "0 (null)"},
        {"IsPreciseHWBP", [&](int id, char** e) { return Text(api.IsPreciseHWBP(id, 1, e)); }, "0 Invalid CPU ID.",
         "0 (null)"},
    };
    char* error = kSentinel;
    ASSERT_EQ(api.CreateSystem(kSystem, cpu, nullptr, &error), 0);
    EXPECT_EQ(TextOf(error), "(null)");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Answered(row.call, kUnknown), row.unknown);
        EXPECT_EQ(Answered(row.call, kSystem), row.known);
        // With a null error argument the calls only have to return; their answers were checked
        // above.
        row.call(kUnknown, nullptr);
        row.call(kSystem, nullptr);
    }
}

TEST_F(OrlaApiExports, TheFirstSystemOfAnIdStaysUntilItIsReleased)
{
    // A processor of its own, so that its access log holds nothing from the first system.
    constexpr const char* kSecond = "OrlaApiExports/Second";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kSecond, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kSecond));
    char* error = kSentinel;
    ASSERT_EQ(api.CreateSystem(kSystem, cpu, nullptr, &error), 0);
    EXPECT_EQ(api.CreateSystem(kSystem, EmuTgtLinkTesting::Adapter(kSecond), nullptr, &error), 0);
    EXPECT_EQ(TextOf(error), "(null)");
    // Constructing an OrlaSystem with an adapter begins with DBG_CAP, so a log without that name
    // shows that the second call constructed none.
    for (const std::string& line : EmuTgtLinkTesting::AccessLogLines(kSecond)) {
        EXPECT_EQ(line.find("DBG_CAP"), std::string::npos) << "no second system was made: " << line;
    }

    JobTreeBuilder tree;
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x1000), kSystem, 4, nullptr, &error), 0);
    // The address arrives in the fixture's own processor, which shows that the first adapter is
    // still the one in use.
    EXPECT_EQ(RegisterValue("DBG_HWBP_0_ADDR"), 0x1000u);

    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
    // One release is enough after two CreateSystem calls: the second did not queue another system
    // behind the first.
    EXPECT_FALSE(HasSystem(kSystem));
    error = kSentinel;
    EXPECT_EQ(api.DSPHaltRefresh(kSystem, &error), -1);
    EXPECT_EQ(TextOf(error), kInvalidCpu);
    EXPECT_EQ(api.ReleaseSystem(kUnknown, nullptr), 0) << "an id without a system";
}

TEST_F(OrlaApiExports, ASystemIsMadeWhateverItsDiscoveryFound)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool adapter;
        // What a breakpoint job then answers.
        std::string job;
    };
    // The last two cases leave the system without units. The comparison then stays unmatched, the
    // tree is not satisfied and ProgramJob answers with its text for missing resources. A missing
    // processor description does not get in the way of discovery, so that job is programmed.
    const Case cases[] = {
        {"a CPU without a processor description",
         [this] { ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureDescription, false)); },
         true, "0 (null)"},
        {"DBG_CAP unreadable", [this] { InjectFault(kEmuTgtLinkFaultRegister, "DBG_CAP"); }, true,
         "-1 This task cannot be accomplished with the existing EVX resources."},
        {"no target adapter", [] {}, false, "-1 This task cannot be accomplished with the existing EVX resources."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, so the loop repeats it before each case prepares
        // the processor.
        SetUp();
        c.prepare();
        char* error = kSentinel;
        EXPECT_EQ(api.CreateSystem(kSystem, c.adapter ? cpu : nullptr, nullptr, &error), 0);
        EXPECT_EQ(TextOf(error), "(null)");
        EXPECT_TRUE(HasSystem(kSystem));
        JobTreeBuilder tree;
        const Call job = [&](int id, char** e) {
            return Text(api.ProgramLUMENUNIT(HaltAt(tree, 0x10), id, 4, nullptr, e));
        };
        EXPECT_EQ(Answered(job, kSystem), c.job);
        // Every case uses the same id. Without this release the next CreateSystem would keep the
        // present system, and the case would test the wrong one.
        EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
    }
}

TEST_F(OrlaApiExports, FailuresOfTheTargetAndItsAdapterAnswerWithTheirTexts)
{
    constexpr const char* kInternal = "Entity DLL internal fail.";
    char* error = kSentinel;
    // Makes the first adapter call throw, so creation stops before a system is in the table and
    // the same id can be created again below.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    EXPECT_EQ(api.CreateSystem(kSystem, cpu, nullptr, &error), -1) << "the processor description threw";
    EXPECT_EQ(TextOf(error), kInternal);
    EXPECT_FALSE(HasSystem(kSystem));

    ASSERT_EQ(api.CreateSystem(kSystem, cpu, nullptr, &error), 0);
    JobTreeBuilder tree;
    // This time the exception comes out of ProgramJob, whose catch block makes every unit forget
    // the job before it rethrows; the entry turns it into the internal text.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kEmuTgtLinkFaultThrowOnCall, 4, nullptr, 0));
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x1000), kSystem, 4, nullptr, &error), -1);
    EXPECT_EQ(TextOf(error), kInternal);
    EXPECT_FALSE(api.IsPreciseHWBP(kSystem, 4, &error)) << "the unit forgot the job";
    // The fixture has a single breakpoint unit, so job 5 fits only if job 4 has really let go of
    // it.
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x2000), kSystem, 5, nullptr, &error), 0) << "and is free";

    // With this register failing, the unit cannot be cleared. OrlaSystem::ReleaseJob drops the
    // unit's text and reports only that it failed, so the entry supplies the text expected here.
    InjectFault(kEmuTgtLinkFaultRegister, "DBG_HWBP_0_CNTL");
    EXPECT_EQ(api.ReleaseLumenTools(kSystem, 5, &error), -1);
    EXPECT_EQ(TextOf(error), "Unable to release EVX hardware!") << "in place of the unit's text";
    // Keeping the job leaves a later release something to find. TearDown then removes the system
    // while it still holds job 5.
    EXPECT_TRUE(api.IsPreciseHWBP(kSystem, 5, &error)) << "the unit keeps the job it could not clear";
}

}  // namespace
