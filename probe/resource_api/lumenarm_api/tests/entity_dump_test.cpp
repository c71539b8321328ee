// The log dump of converted entities, line by line, through the test
// program's own trace-side log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combined_analysis_module.h"
#include "host_testing/job_tree_builder.h"
#include "platform/filesystem.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "resource_test_support.h"
#include "trace_log_testing/trace_log_capture.h"
#include "uLogManager.h"

namespace {

using HostTesting::JobTreeBuilder;
using LumenArm::CCombinedAnalysisModule;
using LumenArm::EntityList;
using ::testing::ElementsAre;

// The messages of the lines written since the capture was made, each a
// message record with the time of day ("M     12:00:00:000 | ...").
std::vector<std::string> Messages(const QxTesting::TraceLogCapture& log)
{
    // Strips the record kind and the time, which change from run to run, and leaves only the text.
    std::vector<std::string> messages;
    for (const std::string& line : log.Lines()) {
        const std::size_t stamp = line.find(" | ");
        EXPECT_EQ(line.rfind("M     ", 0), 0u) << line;
        EXPECT_NE(stamp, std::string::npos) << line;
        // A line without the separator is kept whole, so it still appears in the comparison
        // instead of shifting the lines after it. The 3 is the length of " | ".
        messages.push_back(stamp != std::string::npos ? line.substr(stamp + 3) : line);
    }
    return messages;
}

// Converts the tree with a system that has no processor. That system is gone when the function
// returns, so the dump has to work from the entities alone.
EntityList Convert(const JobTreeNode& root)
{
    LumenArmTesting::SystemWithoutCpu bare;
    CCombinedAnalysisModule& system = bare.system;
    EntityList entities;
    EXPECT_EQ(system.ConvertJobTree(&root, entities, 3), 0);
    return entities;
}

// The messages of the dump of each entity of the tree, by its index.
std::vector<std::string> DumpOf(const JobTreeNode& root, std::size_t entityCount)
{
    const EntityList entities = Convert(root);
    EXPECT_EQ(entities.size(), entityCount);
    // Created after the conversion, so that lines logged while converting are not counted as part
    // of the dump.
    const QxTesting::TraceLogCapture log;
    for (std::size_t index = 0; index < entities.size(); ++index) {
        // The index passed here is the number printed after "Tree".
        entities[index]->DumpEntity(static_cast<int>(index));
    }
    return Messages(log);
}

// Covers the full form of a dump: header with state, actions with their targets, then the
// condition. The negation shows as a "!" directly before the operator.
TEST(EntityDump, AStatesActionsAndItsNegatedComparison)
{
    JobTreeBuilder tree;
    JobTreeNode& timer = tree.Action(eActionInitializeTimer, {7});
    timer.targetId = 1;
    timer.initialValue = 250;
    JobTreeNode& comparison = tree.Comparison(eOperatorLessOrEqual, eInputWriteAddressBus, 0x2000, eInputParamAddress);
    comparison.hasMask = 1;
    // Has bit 32 set to show that only the low 32 bits are printed: 0x1FFFF00FF comes out as
    // 0xffff00ff.
    comparison.mask = 0x1FFFF00FFull;
    JobTreeNode& root = tree.Root();
    // The printed state is one below the tree's: state 2 appears as "State 1".
    root.sub = &tree.State(
        2, &tree.StateIf(&tree.Not(&comparison), &tree.Actions({&timer, &tree.Action(eActionNone, {3})})));
    const EntityList entities = Convert(root);
    // Fatal, because the dump below indexes the first entity.
    ASSERT_EQ(entities.size(), 1u);

    const QxTesting::TraceLogCapture log;
    // The 4 differs from the entity's place in the list, which shows that the number printed is
    // the argument.
    entities[0]->DumpEntity(4);
    // Only the timer gets an "Initial Value" line. The action without a kind prints its target, 0,
    // and no value.
    EXPECT_THAT(Messages(log), ElementsAre("ARM Entity: Tree 4\tState 1", "\t\tActions:", "\t\t\teActionInitializeTimer",
                                           "\t\tAction Target ID: 1", "\t\tInitial Value: 250",
                                           "\t\t\t-Unknown Action-", "\t\tAction Target ID: 0", "\t\tIF: ",
                                           "\t\t\t-Unknown Input-", "!<= \t", "\t\t\t0x2000 \tMask: 0xffff00ff"));
}

// One InitializeCounter becomes two entities: the first sets the start value, the second
// increments the counter when the input equals `number`. The event code is visible only in the
// second one's condition.
TEST(EntityDump, ACountingEntityNamesItsInput)
{
    struct Case {
        uint32_t eventCode;
        const char* name;
    };
    // An Arm input, the host's input beside it by code (the Arm name comes
    // first), a host input, and a code that none is.
    const Case cases[] = {
        {0x1001, "PRG_ADDRESS"},
        {70, "STATE0_EVT"},
        {eInputReadDataBus, "eInputReadDataBus"},
        {eInputReadConstantDataBus, "eInputReadConstantDataBus"},
        {0x3000, "-Unknown Input-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobTreeBuilder tree;
        JobTreeNode& initialize = tree.Action(eActionInitializeCounter, {4});
        initialize.eventCode = c.eventCode;
        initialize.number = 1;
        initialize.targetId = 2;
        initialize.counterWidth = 64;
        // 2 to the power of 40 does not fit in 32 bits, so the expected 1099511627776 would not
        // appear if the value were cut on its way to the log.
        initialize.initialValue = 1ull << 40;
        JobTreeNode& root = tree.Root();
        root.right = &initialize;
        // The 64-bit InitializeCounter's kind has no name; its entity's
        // empty condition prints nothing.
        EXPECT_THAT(DumpOf(root, 2),
                    ElementsAre("ARM Entity: Tree 0\tState 0", "\t\tActions:", "\t\t\t-Unknown Action-",
                                "\t\tAction Target ID: 2", "\t\tInitial Value: 1099511627776",
                                "ARM Entity: Tree 1\tState 0", "\t\tActions:", "\t\t\teActionIncrementCounter",
                                "\t\tAction Target ID: 2", "\t\tIF: ", std::string("\t\t\t") + c.name, "== \t",
                                "\t\t\t0x1 \tMask: 0x0"));
    }
}

// An entity from outside any state has no "State" part in its header, while state 1 without
// contents still yields an entity, printed as "State 0" with no actions.
TEST(EntityDump, AnIfOfNoStateAndAStatePlaceholder)
{
    JobTreeBuilder tree;
    JobTreeNode& root = tree.Root();
    // The AND itself prints nothing; its two comparisons follow each other as separate IF blocks,
    // in the order of the tree.
    root.left = &tree.If(&tree.And(&tree.Comparison(eOperatorGreater, eInputProgramAddressBus, 0x10),
                                   &tree.Comparison(eOperatorEqual, eInputBranches, 1)),
                         &tree.Action(eActionEndAllTrace, {1}));
    root.sub = &tree.State(1);
    // The backslash in "-?\?-" keeps the two question marks and the dash from being read as a
    // trigraph, which would turn them into "~".
    EXPECT_THAT(DumpOf(root, 2),
                ElementsAre("ARM Entity: Tree 0", "\t\tActions:", "\t\t\teActionEndAllTrace", "\t\tAction Target ID: 0",
                            "\t\tIF: ", "\t\t\t-Unknown Input-", "> \t", "\t\t\t0x10 \tMask: 0x0", "\t\tIF: ",
                            "\t\t\t-Unknown Input-", "== \t", "\t\t\t0x1 \tMask: 0x0", "ARM Entity: Tree 1\tState 0",
                            "\t\tActions:", "\t\tIF: ", "\t\t\t-Unknown Input-", "  -?\?-  \t",
                            "\t\t\t0xffffffff \tMask: 0x0"));
}

// At log level 0 the dump writes nothing, though the log is open: in a child
// process, whose log a second log of level 0 replaces.
TEST(EntityDump, NothingAtLevelZero)
{
    const QxTesting::TemporaryFolder folder;
    const std::string written = QxTesting::InChildProcess(folder, [&folder] {
        JobTreeBuilder tree;
        JobTreeNode& root = tree.Root();
        root.sub = &tree.State(1);
        // The conversion comes before the level changes, so only the dump runs at level 0.
        const EntityList entities = Convert(root);
        const QxTesting::TraceLogCapture log;

        QxTesting::ScopedEnvironment environment;
        environment.Set("QX_TEST_LEVEL_ZERO", "0");
        environment.Set("QX_TEST_LEVEL_ZERO_DIR", folder.Path().string());
        environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        QxTesting::ChildRequire(
            QX_KEL::uLogManager::Instance().CreateLog("level_zero.txt", "QX_TEST_LEVEL_ZERO", "QX_TEST_LEVEL_ZERO_DIR",
                                                      true),
            "a log of level 0");
        // Both conditions are required before the dump, because an empty result would prove
        // nothing if the second log were missing or had another level.
        QxTesting::ChildRequire(QX_KEL::uLogManager::Instance().Level() == 0, "level 0");
        entities[0]->DumpEntity(0);
        std::string lines;
        for (const std::string& line : log.Lines()) {
            // The newline makes even an empty log line count, so the empty string expected below
            // means that no line at all was written.
            lines += line + "\n";
        }
        return lines;
    });
    EXPECT_EQ(written, "");
}

}  // namespace
