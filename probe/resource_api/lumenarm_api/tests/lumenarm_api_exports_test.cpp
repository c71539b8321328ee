// lumenarm_api loaded by name and driven through its C exports only, as the
// debugger host drives it, over simulated processors of the tests' own: the
// entries it exports, the answers and texts for ids with and without a
// system, the creation of a system and its refusals, and one id created
// twice. The library's own log is read from the file its set-up names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "HostProcessorNumbers.h"
#include "arm_debug_testing/id_register_presets.h"
#include "debug_resource_api.h"
#include "debug_resource_api_testing/error_argument.h"
#include "debug_resource_api_testing/lumenarm_api_library.h"
#include "host_testing/job_tree_builder.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using DebugResourceApiTesting::kSentinel;
using DebugResourceApiTesting::TextOf;
using TargetOperations::ArmCoreProcessorNumber;
using ::testing::Contains;
using ::testing::IsEmpty;

constexpr const char* kLibrary = "lumenarm_api";
constexpr const char* kCpu = "Exports/Arm";
// The id the tests create their systems under. They share one loaded library, so a system left
// behind by one test would still be there in the next.
constexpr int kSystem = 3;
// No test creates a system for this id, so it gives the answers for an unknown one.
constexpr int kUnknown = 99;

// The library's log at level 1, named after the fixed date and the own
// process; the trace folders preset elsewhere, so that the set-up shows.
class LoggingSetUp : public ::testing::Environment {
public:
    // Runs before the first test. The library is first loaded by Library() inside a test, so it
    // finds these variables in place.
    void SetUp() override
    {
        environment_.Set("QX_TRACE_LOGGING", "1");
        environment_.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        // The log's file name depends on this date: month 3, day 5 and year 2027 without padding
        // are the "352027" that LibraryLog looks for. Changing one means changing the other.
        environment_.Set(Platform::kFixedClockVariable, "2027-03-05 12:00:00.000");
        // A value the library's set-up is expected to overwrite; the creation test later finds the
        // profile's folder in its place.
        environment_.Set("QX_TRACE_SETTINGS_DIR", "/preset/settings");
        environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
    }

private:
    QxTesting::ScopedEnvironment environment_;
};

// Registered while the program's globals are initialised. GoogleTest takes the object over and
// deletes it, so it must come from new and must not be deleted here.
const auto* const kLoggingSetUp = ::testing::AddGlobalTestEnvironment(new LoggingSetUp);

std::string ProfileTraceFolder()
{
    return Platform::GetEnvironmentVariable("USERPROFILE").value_or("") + "/.QX-trace";
}

// The records the library logged since the mark, as their letter and
// message: "E lumenarm_api: ...".
class LibraryLog {
public:
    // The mark is the number of lines at construction, so the object has to be made just before
    // the call whose records are wanted.
    LibraryLog() : start_(Lines().size()) {}

    std::vector<std::string> Records() const
    {
        const std::vector<std::string> lines = Lines();
        // If the file now has fewer lines than at the mark, std::min keeps the start within the
        // list and the result is empty, instead of forming an iterator past the end.
        return QxTesting::LogRecords({lines.begin() + static_cast<std::ptrdiff_t>(std::min(start_, lines.size())),
                                      lines.end()});
    }

private:
    static std::vector<std::string> Lines()
    {
        // The file is read anew on each call, so records written since the last call are found.
        // The process id in the name keeps parallel runs apart.
        return QxTesting::ReadLines(ProfileTraceFolder() + "/qx_trace_log_352027_" + std::to_string(::getpid()) +
                                    ".txt");
    }

    std::size_t start_;
};

using Api = DebugResourceApiTesting::LumenArmApiLibrary;

// The library stays loaded.
const Api& Library()
{
    // The object is made on first use and never deleted, so no destructor runs at exit that could
    // unload the library while something still refers to it.
    static const Api& api = *new Api;
    return api;
}

// IF the program address == address THEN HaltCPU.
const JobTreeNode* HaltAt(HostTesting::JobTreeBuilder& tree, uint64_t address)
{
    // The nodes belong to the tree, so the returned pointer is good only as long as the builder
    // passed in.
    JobTreeNode& root = tree.Root();
    root.left = &tree.If(&tree.Comparison(eOperatorEqual, eInputProgramAddressBus, address, eInputParamAddress),
                         &tree.Action(eActionHaltCPU, {}));
    return &root;
}

// A kind-13 core (one watchpoint, two breakpoints), simulated afresh.
Qx::Kel::Lumen::TargetAdapter* CortexR(const char* name)
{
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
    // failure the adapter is still handed out. The processor's data and register are set after the
    // reset, so that they describe the fresh state.
    EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(name, true, true));
    EXPECT_TRUE(EmuTgtLinkTesting::Reset(name));
    EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(name, 0, ArmCoreProcessorNumber(13, 0), "Armv7r5f_0"));
    EXPECT_TRUE(ArmDebugTesting::Armv7DebugId(2, 1, 1).InRegister(name, "REG_DIDR"));
    return EmuTgtLinkTesting::Adapter(name);
}

// ReleaseLumenTools serves as the probe because its result differs: -1 for an id without a system
// and 0 for one with a system, even if the job holds nothing. It is a real release of job 1, so it
// must not be used while that job has to stay programmed.
bool HasSystem(int id)
{
    char* error = kSentinel;
    return Library().ReleaseLumenTools(id, 1, &error) == 0;
}

TEST(LumenArmApi, ExportsTheArmEntriesAndNoneOfTheAcceleratorsOwn)
{
    const Api& api = Library();
    EXPECT_NE(api.BreakpointSizeIsRequired, nullptr);
    // The library is opened once more by name, to look up symbols that the wrapper has no members
    // for.
    const Platform::LibraryHandle handle = Platform::OpenLibrary(kLibrary);
    ASSERT_NE(handle, nullptr);
    for (const char* name : {"EnableAllLumenTools", "DisableAllLumenTools", "DisableLumenTools",
                             "ProgramLUMENUNITInDetectMode", "CanAccessWhileRunning", "CanAccessRegardlessOfExecution"}) {
        EXPECT_EQ(Platform::FindSymbol(handle, name), nullptr) << name;
    }
    // This gives back only the handle opened here; the one behind Library() keeps the library
    // loaded for the other tests.
    Platform::CloseLibrary(handle);
}

TEST(LumenArmApi, EachExportAnswersForAnIdWithAndWithoutASystem)
{
    const Api& api = Library();
    char* error = kSentinel;
    // The rows for a known id need this system. The sentinel set before the call is expected to be
    // replaced by null on success.
    ASSERT_EQ(api.CreateSystem(kSystem, CortexR(kCpu), nullptr, &error), 0) << TextOf(error);
    EXPECT_EQ(TextOf(error), "(null)");

    constexpr const char* kNotFound = "Analysis system not found";
    // 18446744073709551615, which the counter and timer reads return when there is no value to
    // give.
    const std::string allOnes = std::to_string(~uint64_t{0});
    // One export with its answers for both ids. The call turns everything it returns into one
    // text, so exports with different signatures fit one table. "(null)" means the export cleared
    // the error pointer, "(untouched)" that the sentinel is still there.
    struct Row {
        const char* name;
        std::function<std::string(int id, char** error)> call;
        std::string unknownResult;
        std::string unknownText;
        std::string knownResult;
        std::string knownText;
    };
    HostTesting::JobTreeBuilder tree;
    // A root with neither IF nor actions asks for nothing, so programming it succeeds without
    // needing any resource.
    const JobTreeNode* empty = &tree.Root();
    const auto read = [](ReadCounterValueFunction function) {
        return [function](int id, char** text) {
            // Starts as true so that a cleared flag is noticed: for the known system the read
            // fails but the flag comes back false, while for the unknown id it is still true.
            bool overflow = true;
            const uint64_t value = function(id, 1, 0, &overflow, text);
            return std::to_string(value) + (overflow ? " overflow" : "");
        };
    };
    const Row rows[] = {
        {"ProgramLUMENUNIT",
         [&](int id, char** text) {
             std::vector<int> blocking;
             return std::to_string(api.ProgramLUMENUNIT(empty, id, 1, &blocking, text));
         },
         "-1", kNotFound, "0", "(null)"},
        {"ProgramLUMENUNITInTestMode",
         [&](int id, char** text) { return std::to_string(api.ProgramLUMENUNITInTestMode(empty, id, 1, text)); },
         "-1", kNotFound, "0", "(null)"},
        {"ReleaseLumenTools", [&](int id, char** text) { return std::to_string(api.ReleaseLumenTools(id, 1, text)); },
         "-1", kNotFound, "0", "(untouched)"},
        {"LumenToolsPreRun", [&](int id, char** text) { return std::to_string(api.LumenToolsPreRun(id, text)); }, "0",
         kNotFound, "0", "(null)"},
        {"ReadCounterValue", read(api.ReadCounterValue), allOnes + " overflow", kNotFound, allOnes,
         "Read counter value failed."},
        {"ReadTimerValue", read(api.ReadTimerValue), allOnes + " overflow", kNotFound, allOnes,
         "Read timer value failed."},
        {"HasPreciseHWBP", [&](int id, char** text) { return std::to_string(api.HasPreciseHWBP(id, false, text)); },
         "0", kNotFound, "1", "(null)"},
        {"IsPreciseHWBP", [&](int id, char** text) { return std::to_string(api.IsPreciseHWBP(id, 1, text)); }, "0",
         kNotFound, "0", "(null)"},
        {"GetStopCpuJobNumber", [&](int id, char** text) { return std::to_string(api.GetStopCpuJobNumber(id, text)); },
         "-1", kNotFound, "-1", "(null)"},
        {"DSPHaltRefresh", [&](int id, char** text) { return std::to_string(api.DSPHaltRefresh(id, text)); }, "-1",
         kNotFound, "0", "(null)"},
        {"BreakpointSizeIsRequired",
         [&](int id, char** text) {
             // The 7 is a value the export does not give itself, so "required 7" shows that an
             // unknown id leaves the output alone.
             int required = 7;
             const int result = api.BreakpointSizeIsRequired(id, &required, text);
             return std::to_string(result) + " required " + std::to_string(required);
         },
         "-1 required 7", kNotFound, "0 required 1", "(null)"},
        {"GetCurrentState", [&](int id, char** text) { return std::to_string(api.GetCurrentState(id, 0, text)); }, "0",
         "(untouched)", "0", "(untouched)"},
        {"ResetSystem", [&](int id, char** text) { return std::to_string(api.ResetSystem(id, text)); }, "10",
         "(untouched)", "10", "(untouched)"},
        {"UpdateMemoryMap", [&](int id, char** text) { return std::to_string(api.UpdateMemoryMap(id, text)); }, "0",
         "(null)", "0", "(null)"},
    };
    // All rows run on the same system in the order of the table, so a row that removed it or kept
    // resources would change the answers of the rows after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        error = kSentinel;
        EXPECT_EQ(row.call(kUnknown, &error), row.unknownResult);
        EXPECT_EQ(TextOf(error), row.unknownText);
        // The sentinel is put back before each call; otherwise the text left by the unknown id
        // would pass for this call's answer.
        error = kSentinel;
        EXPECT_EQ(row.call(kSystem, &error), row.knownResult);
        EXPECT_EQ(TextOf(error), row.knownText);
        // Without an error argument.
        EXPECT_EQ(row.call(kUnknown, nullptr), row.unknownResult);
        EXPECT_EQ(row.call(kSystem, nullptr), row.knownResult);
    }

    // The texts are the library's constants.
    error = kSentinel;
    bool overflow = false;
    api.ReadCounterValue(kSystem, 1, 0, &overflow, &error);
    const char* const text = error;
    // The system goes before the text is compared. A text stored inside the system would no longer
    // be readable at that point.
    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
    EXPECT_FALSE(HasSystem(kSystem));
    EXPECT_STREQ(text, "Read counter value failed.");
    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0) << "an id without a system";
}

TEST(LumenArmApi, ASystemIsCreatedForACoreThatMayBeUsed)
{
    constexpr const char* kConfiguration = "REG_SYSTEM_TARGET_CONFIG";
    constexpr const char* kRefused = "EVX is not supported when advanced mode is off";
    // What the simulated core reports and how creation must answer. The fault, if there is one, is
    // injected for the configuration register, and the record is a line expected in the library's
    // log besides the error text.
    struct Case {
        const char* what;
        uint32_t idWord;
        uint32_t number;
        uint64_t configuration;
        int faultKind;  // 0: none
        int result;
        const char* text;
        const char* record;  // null: none
    };
    const uint32_t kind1 = ArmCoreProcessorNumber(1, 0);
    // Bit 10 of the configuration alone decides for kind 1: 0xFFFFFBFF has every other bit set and
    // is refused, 1u << 10 has only that bit and is accepted. The three fault rows use the
    // accepted value, so their refusal comes from the failed read and not from the bit.
    const Case cases[] = {
        {"a simulator", 0x1, ArmCoreProcessorNumber(13, 0), 0, 0, -1, "EVX does not support simulator", nullptr},
        {"kind 1 with advanced mode off", 0, kind1, 0xFFFFFBFF, 0, -1, kRefused, nullptr},
        {"kind 1 with advanced mode on", 0, kind1, 1u << 10, 0, 0, "(null)", nullptr},
        {"kind 1 without the configuration", 0, kind1, 1u << 10, kEmuTgtLinkFaultRegisterLookup, -1, kRefused,
         "E lumenarm_api: Get Register ID failed for the name: REG_SYSTEM_TARGET_CONFIG"},
        {"kind 1 with the configuration failing", 0, kind1, 1u << 10, kEmuTgtLinkFaultRegister, -1, kRefused,
         "E lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration"},
        {"kind 1 with the configuration throwing", 0, kind1, 1u << 10, kEmuTgtLinkFaultThrowOnRegister, -1, kRefused,
         "E lumenarm_api: TARGET_ACCESS_ERR in accessing system configuration information"},
        {"a target adapter throwing", 0, ArmCoreProcessorNumber(13, 0), 0, kEmuTgtLinkFaultThrowOnCall, -1,
         "Target Access Failed", nullptr},
        {"a core of no kind known", 0, 0, 0, 0, 0, "(null)", nullptr},
    };
    const Api& api = Library();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The core is set up again for each case, with the reset ahead of the new values and the
        // fault last, so that the set-up calls themselves do not run into it.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, c.idWord, c.number, nullptr));
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, kConfiguration, c.configuration));
        if (c.faultKind != 0) {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, c.faultKind, 1, kConfiguration, 5));
        }
        // Without this a system from an earlier case would still answer HasSystem below. For an id
        // that has none the release does nothing and returns 0.
        api.ReleaseSystem(kSystem, nullptr);
        // The mark is set after the release, so only records of the creation count.
        const LibraryLog log;
        char* error = kSentinel;
        EXPECT_EQ(api.CreateSystem(kSystem, EmuTgtLinkTesting::Adapter(kCpu), nullptr, &error), c.result);
        EXPECT_EQ(TextOf(error), c.text);
        // A refused creation must not leave a half-made system under the id.
        EXPECT_EQ(HasSystem(kSystem), c.result == 0);
        if (c.record != nullptr) {
            EXPECT_THAT(log.Records(), Contains(c.record));
        }
    }
    api.ReleaseSystem(kSystem, nullptr);
    // The preset folder has been replaced by the one under the user's profile, which only the
    // library's set-up could have done.
    EXPECT_EQ(Platform::GetEnvironmentVariable("QX_TRACE_SETTINGS_DIR"), ProfileTraceFolder() + "/settings")
        << "the set-up ran";

    char* error = kSentinel;
    // A null adapter gives the same text as an adapter that throws, rather than a crash.
    EXPECT_EQ(api.CreateSystem(kSystem, nullptr, nullptr, &error), -1) << "no target adapter";
    EXPECT_EQ(TextOf(error), "Target Access Failed");
    EXPECT_FALSE(HasSystem(kSystem));
}

TEST(LumenArmApi, ASecondSystemOfAnIdReplacesTheFirst)
{
    const Api& api = Library();
    char* error = nullptr;
    ASSERT_EQ(api.CreateSystem(kSystem, CortexR("Exports/First"), nullptr, &error), 0);
    // The first system is deliberately not released before this. The call must succeed and take
    // over the id.
    ASSERT_EQ(api.CreateSystem(kSystem, CortexR("Exports/Second"), nullptr, &error), 0);
    HostTesting::JobTreeBuilder tree;
    std::vector<int> blocking;
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x1000), kSystem, 4, &blocking, &error), 0);
    uint64_t address = 0;
    // The halt address is found in the second core's breakpoint register, so the id now leads to
    // that core.
    EXPECT_TRUE(EmuTgtLinkTesting::GetRegister("Exports/Second", "BPWP_BP_ADDR0", &address));
    EXPECT_EQ(address, 0x1000u);
    // The first core's access log is searched too, since a system that programmed both cores would
    // pass the check above.
    for (const std::string& line : EmuTgtLinkTesting::AccessLogLines("Exports/First")) {
        EXPECT_EQ(line.find("BPWP_BP"), std::string::npos) << line;
    }
    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
}

TEST(LumenArmApi, WhatTheTargetThrowsWhileProgrammingIsTheAccessFailureText)
{
    const Api& api = Library();
    char* error = nullptr;
    ASSERT_EQ(api.CreateSystem(kSystem, CortexR(kCpu), nullptr, &error), 0);
    // The fault sits on the register that receives the breakpoint's address, so creation is
    // already done and the throw comes in the middle of programming.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultThrowOnRegister, 0, "BPWP_BP_ADDR0", 0));
    HostTesting::JobTreeBuilder tree;
    std::vector<int> blocking;
    // The exception must not leave the C export; it arrives as -1 with a text. The blocking list
    // stays empty because no other job stood in the way.
    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x1000), kSystem, 4, &blocking, &error), -1);
    EXPECT_EQ(TextOf(error), "Target Access Failed");
    EXPECT_THAT(blocking, IsEmpty());

    EXPECT_EQ(api.ProgramLUMENUNIT(HaltAt(tree, 0x2000), kSystem, 5, nullptr, &error), -1) << "no blocking list";
    // The job whose programming failed can still be released with a plain 0, so the failure leaves
    // the system usable.
    EXPECT_EQ(api.ReleaseLumenTools(kSystem, 4, &error), 0);
    EXPECT_EQ(api.ReleaseSystem(kSystem, nullptr), 0);
}

}  // namespace
