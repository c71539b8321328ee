// The adapter's breakpoint table over the simulated Cortex-M driver and the
// lumen stand-in, in this process: sequences of inserts and removals with
// their results, the table they leave and what reached the driver, lumen and
// the core's breakpoint unit; the disconnect; the job record; and the
// fall-backs when lumen cannot be used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LumenTesting.h"
#include "SimTarget.h"
#include "adapter_fixtures.h"
#include "agent_lines.h"
#include "qx_testing/scoped_environment.h"

namespace {

using namespace AdapterTesting;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

constexpr uint32_t kFpComp0 = 0xE0002008;

// The lumen stand-in's controls, bound from the library the adapter loads by
// name.
class LumenControls : public Controls {
public:
    // The reset makes a new object the start of a new log and job list, so it is created before
    // the adapter connects. The types given to Bind are casts the compiler cannot check and have
    // to match the exports by hand.
    LumenControls() : Controls(kBin + "lumen.so") { Bind<void (*)()>("LumenTest_Reset")(); }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> lines;
        // The stream copies the text, so the returned lines do not change with later calls. An
        // empty log gives an empty list.
        std::istringstream log(Bind<const char* (*)()>("LumenTest_CallLog")());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Arms a failure for the named operation. With kLumenError the text ends up at the end of the
    // adapter's message.
    void Fail(const char* operation, int kind, const char* text)
    {
        Bind<void (*)(const char*, int, const char*)>("LumenTest_Fail")(operation, kind, text);
    }
    LumenTesting::SubmittedJob Job(int index)
    {
        LumenTesting::SubmittedJob job;
        // Index 0 is the first job since the reset. If there is no such job the test is marked
        // failed and a default record is returned, so the caller's comparisons still run.
        EXPECT_TRUE(Bind<bool (*)(int, LumenTesting::SubmittedJob*)>("LumenTest_Job")(index, &job));
        return job;
    }
};

struct Step {
    bool insert;
    uint64_t address;
    // The number from the remote protocol's Z and z packets: 0 is a software breakpoint, 1 a
    // hardware one and 2 a write watchpoint.
    uint32_t type;
    uint32_t result;
};

struct Sequence {
    const char* name;
    bool lumen;                          // lumen loadable
    std::vector<std::string> scenario;   // the driver's scenario lines
    std::vector<Step> steps;
    // Maps address and type to the number of inserts not yet removed, as it stands before any
    // disconnect.
    std::map<std::pair<uint64_t, uint8_t>, uint32_t> table;  // what the steps leave
    std::vector<std::string> driverCalls;  // breakpoint calls, in order
    std::vector<std::string> lumenCalls;   // after AddTarget, in order
    std::vector<std::string> lines;        // shown among the adapter's lines
    bool disconnect = false;
};

// Keeps the calls with BP in their name, in order and with repeats, so that the other calls a
// connect makes need not be listed in the expectations.
std::vector<std::string> BreakpointCalls(DriverControls& driver)
{
    std::vector<std::string> calls;
    for (const std::string& line : driver.Calls()) {
        if (line.find("BP") != std::string::npos) {
            calls.push_back(line);
        }
    }
    return calls;
}

uint32_t Comparator(uint32_t index)
{
    uint32_t value = 0;
    // Reads the simulated core directly and not through the adapter. A failed read returns 0, the
    // same as a cleared comparator, so the expectation here is what tells them apart.
    EXPECT_EQ(SimTarget_BusRead(SimTarget_Get("vell1/Core"), kFpComp0 + 4 * index, 4, &value), 0);
    return value;
}

TEST(KtfAdapterBreakpoints, SequencesOnTheDriverAndThroughLumen)
{
    const Step setHw{true, 0x120, 1, kAdapterOk};
    const Step clearHw{false, 0x120, 1, kAdapterOk};
    // In the first two rows the count goes 1, 2, 1, 0: just the first insert and the second
    // removal go out, and the third removal still returns kAdapterOk but prints that nothing was
    // found. The driver log is decimal, so 288 is 0x120, 320 is 0x140 and 512 is 0x200; its last
    // number is 255 for hardware and 0 for software. Software breakpoints go to the driver even
    // when lumen is in use. A disconnect clears an entry once, whatever its count.
    const Sequence sequences[] = {
        {"lumen: set twice, removed three times", true, {}, {setHw, setHw, clearHw, clearHw, clearHw}, {}, {},
         {"SetHWBP(HWBP0x120, pylGdbServer, 0x120)", "KillJob(1, 0, 0)"},
         {"Using lumen hardware breakpoint support.", "clear_hwbp: bp not found"}},
        {"driver: set twice, removed three times", false, {}, {setHw, setHw, clearHw, clearHw, clearHw}, {},
         {"KTF_SETBP_EX 288 255", "KTF_CLEARBP_EX 288 255"}, {},
         {"Using driver hardware breakpoint support.", "clear_hwbp: bp not found"}},
        {"software refused: Z0 falls back, z0 removes the hardware entry", false,
         {"Core refuse-software-breakpoints"},
         {{true, 0x120, 0, kAdapterOk}, {false, 0x120, 0, kAdapterOk}}, {},
         {"KTF_SETBP_EX 288 0", "KTF_SETBP_EX 288 255", "KTF_CLEARBP_EX 288 255"}, {}, {}},
        {"software kept in the table", true, {}, {{true, 0x140, 0, kAdapterOk}}, {{{0x140, 0}, 1}},
         {"KTF_SETBP_EX 320 0"}, {}, {}},
        {"a watchpoint type", true, {}, {{true, 0x120, 2, 65}, {false, 0x120, 2, 65}}, {}, {}, {}, {}},
        {"lumen: disconnect with two entries, one counted twice", true, {},
         {setHw, setHw, {true, 0x200, 1, kAdapterOk}, {true, 0x140, 0, kAdapterOk}},
         {{{0x120, 1}, 2}, {{0x140, 0}, 1}, {{0x200, 1}, 1}},
         {"KTF_SETBP_EX 320 0", "KTF_CLEARBP_EX 320 0"},
         {"SetHWBP(HWBP0x120, pylGdbServer, 0x120)", "SetHWBP(HWBP0x200, pylGdbServer, 0x200)",
          "KillJob(1, 0, 0)", "KillJob(2, 0, 0)"},
         {},
         true},
        {"driver: disconnect with two entries, one counted twice", false, {},
         {setHw, setHw, {true, 0x200, 1, kAdapterOk}}, {{{0x120, 1}, 2}, {{0x200, 1}, 1}},
         {"KTF_SETBP_EX 288 255", "KTF_SETBP_EX 512 255", "KTF_CLEARBP_EX 288 255", "KTF_CLEARBP_EX 512 255"}, {},
         {}, true},
        {"no hardware breakpoint types", false, {"Core hbp-types 0"}, {{true, 0x120, 1, 65}}, {}, {}, {},
         {"Warning: Hardware breakpoint support not found.", "Hardware breakpoints not supported."}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        QxTesting::ScopedEnvironment environment;
        LumenControls lumen;
        if (!sequence.lumen) {
            // Set after the controls have opened lumen.so by path and before Connect, where the
            // adapter asks for it by name. The environment is local to the loop body, so the next
            // row starts without the setting.
            environment.Set(Platform::kUnloadableLibrariesVariable, "lumen");
        }
        SimTarget_Reset(SimTarget_Get("vell1/Core"));
        AgentTesting::CapturedLines lines;
        LinkedPackage root;
        DriverControls driver("pylh_drivercortexm.dvr");
        // The scenario has to follow the reset in the DriverControls constructor and precede
        // Connect.
        for (const std::string& line : sequence.scenario) {
            driver.Apply(line);
        }
        BoardDatabase board = LoadBoard(root);
        GdbKtfAdapter adapter("Core", &board, "VELL1");
        ASSERT_EQ(adapter.Connect(), kAdapterOk);
        EXPECT_EQ(adapter.usesLumenBreakpoints(), sequence.lumen);
        // A copy of what Connect alone logged; its length is used below to cut those calls from
        // the front of the full log.
        const std::vector<std::string> added = lumen.Calls();
        EXPECT_EQ(added, sequence.lumen ? std::vector<std::string>{"AddTarget(1)"} : std::vector<std::string>{});
        for (const Step& step : sequence.steps) {
            const uint32_t result = step.insert ? adapter.InsertBreakpoint(step.address, step.type, 2)
                                                : adapter.RemoveBreakpoint(step.address, step.type, 2);
            EXPECT_EQ(result, step.result) << (step.insert ? "Z" : "z") << step.type << " 0x" << std::hex
                                           << step.address;
        }
        // Compared before the disconnect, which empties the table.
        EXPECT_EQ(adapter.BreakpointCounts(), sequence.table);
        if (sequence.disconnect) {
            EXPECT_EQ(adapter.Disconnect(), kAdapterOk);
            EXPECT_THAT(adapter.BreakpointCounts(), IsEmpty());
        }
        EXPECT_EQ(BreakpointCalls(driver), sequence.driverCalls);
        std::vector<std::string> lumenCalls = lumen.Calls();
        lumenCalls.erase(lumenCalls.begin(), lumenCalls.begin() + static_cast<long>(added.size()));
        EXPECT_EQ(lumenCalls, sequence.lumenCalls);
        // Other lines may be present, so a row with an empty list checks nothing here.
        EXPECT_THAT(lines.Lines(), IsSupersetOf(sequence.lines));
        for (uint32_t index = 0; index < 6; ++index) {
            // When entries are meant to remain and there was no disconnect, the comparators are
            // not checked.
            if (sequence.table.empty() || sequence.disconnect) {
                EXPECT_EQ(Comparator(index), 0u) << "comparator " << index << " cleared";
            }
        }
    }
}

TEST(KtfAdapterBreakpoints, AJobRecordProgramsTheCoresComparator)
{
    LumenControls lumen;
    SimTarget_Reset(SimTarget_Get("vell1/Core"));
    // The constructor already connects, so the lumen controls and the core reset have to come
    // before it.
    ConnectedAdapter connected("Core", "pylh_drivercortexm.dvr");
    ASSERT_EQ(connected.adapter->InsertBreakpoint(0x1002, 1, 2), kAdapterOk);
    const LumenTesting::SubmittedJob job = lumen.Job(0);
    EXPECT_EQ(job.operation, "SetHWBP");
    EXPECT_EQ(job.cpuId, 1u) << "the target id AddTarget gave";
    EXPECT_EQ(job.jobName, "HWBP0x1002");
    EXPECT_EQ(job.group, "pylGdbServer");
    EXPECT_EQ(job.scalars, (std::vector<uint64_t>{1, 0x1002}));
    // Bit 0 enables the comparator, the middle bits hold the word address 0x1000, and the top two
    // bits, binary 10, select the upper halfword because 0x1002 has bit 1 set. Together that is
    // 0x80000000 + 0x1000 + 1.
    EXPECT_EQ(Comparator(0), 0x80001001u) << "the upper halfword of the word at 0x1000";
    EXPECT_EQ(connected.adapter->RemoveBreakpoint(0x1002, 1, 2), kAdapterOk);
    EXPECT_EQ(Comparator(0), 0u);
}

TEST(KtfAdapterBreakpoints, LumenFailuresFallBackToTheDriver)
{
    struct Row {
        const char* operation;
        int kind;
        // Whether lumen stays in use. A failure during Connect switches to the driver, whereas
        // SetHWBP fails later, at the insert, and does not switch.
        bool lumen;
        const char* line;
    };
    const Row rows[] = {
        {"AddTarget", LumenTesting::kLumenError, false, "Exception while adding target to lumen manager: refused"},
        {"GetlumenToolsJobMgrIF", LumenTesting::kNegativeAnswer, false, "Failed to create job manager."},
        {"GetlumenToolsMgrIF", LumenTesting::kNegativeAnswer, false, "Failed to create a lumen manager"},
        {"GetlumenToolsDBMgrIFEx", LumenTesting::kLumenError, false,
         "Exception during Job Manager creation: refused"},
        {"SetHWBP", LumenTesting::kLumenError, true,
         "Exception trying to set hwbp through lumen (address=0x120): refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        LumenControls lumen;
        // Armed after the reset in the constructor above, which comes first, and before the
        // connect that runs into it.
        lumen.Fail(row.operation, row.kind, "refused");
        AgentTesting::CapturedLines lines;
        ConnectedAdapter connected("Core", "pylh_drivercortexm.dvr");
        GdbKtfAdapter& adapter = *connected.adapter;
        EXPECT_EQ(adapter.usesLumenBreakpoints(), row.lumen);
        EXPECT_EQ(adapter.usesDriverBreakpoints(), !row.lumen);
        // When SetHWBP fails the insert reports 65 and is not retried through the driver; after a
        // failure in Connect the same insert succeeds there.
        EXPECT_EQ(adapter.InsertBreakpoint(0x120, 1, 2), row.lumen ? 65u : kAdapterOk);
        // Checked after the insert, since the SetHWBP line does not exist before it.
        EXPECT_THAT(lines.Lines(), Contains(row.line));
        if (!row.lumen) {
            EXPECT_THAT(lines.Lines(), Contains("Using driver hardware breakpoint support."));
        }
    }
}

}  // namespace
