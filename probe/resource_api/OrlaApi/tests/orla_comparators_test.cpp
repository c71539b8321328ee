// The breakpoint and watchpoint units on the accelerator's debug logic: what
// each covers of a tree and which action it takes along, the control words
// and registers they write, in order, and a register the adapter does not
// know.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/job_tree_builder.h"
#include "orla_comparators.h"
#include "orla_system.h"
#include "orla_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::JobTreeBuilder;
using Orla::OrlaComponent;
using Orla::OrlaSystem;
using Orla::TreeList;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kJob = 4;

// DBG_HWBP_<n>_CNTL.
constexpr uint32_t kBreakpointEnable = 1u << 0;
constexpr uint32_t kBreakpointHalt = 1u << 1;
// DBG_HWWP_<n>_CNTL.
constexpr uint32_t kWatchpointHalt = 1u << 0;
constexpr uint32_t kWatchpointEnable = 1u << 1;
constexpr uint32_t WatchpointAccess(uint32_t kind) { return kind << 3; }  // bits 4..3: 1 write, 2 any
constexpr uint32_t WatchpointSize(uint32_t size) { return size << 5; }    // bits 6..5: 1 8, 2 16, 3 32 bits
constexpr uint32_t kWatchpointData = 1u << 12;
// DBG_CNTL: the units may halt the core.
constexpr uint32_t kDebugControlHalt = 1u << 4;

class OrlaComparatorTest : public OrlaTesting::VisionCpuTest {
protected:
    OrlaComparatorTest() : VisionCpuTest("OrlaComparatorTest/Vision") {}

    // The job's one tree.
    std::unique_ptr<Orla::tree> Converted(JobTreeNode& root)
    {
        TreeList trees;
        EXPECT_FALSE(system.ConvertJobTree(kJob, &root, trees));
        EXPECT_EQ(trees.size(), 1u);
        return trees.empty() ? nullptr : std::move(trees.front());
    }

    OrlaSystem system{1, nullptr};
};

struct Unit {
    bool breakpoint;
    int number;
};

std::string Hex(uint32_t value)
{
    return OrlaTesting::Hex(value);
}

TEST_F(OrlaComparatorTest, UnitsCoverConditionsAndWriteTheirRegisters)
{
    struct Case {
        const char* name;
        std::function<JobTreeNode&(JobTreeBuilder&)> condition;
        std::vector<uint32_t> actions;
        std::vector<Unit> units;
        std::vector<std::string> writes;
        uint32_t debugControl;
        // The tree after the units were offered it: matched leaves and
        // consumed actions starred.
        const char* tree;
    };
    const auto compared = [](uint32_t input, uint64_t value, uint32_t dataSize = 0, uint64_t mask = 0) {
        return [=](JobTreeBuilder& b) -> JobTreeNode& {
            JobTreeNode& comparison = b.Comparison(eOperatorEqual, input, value);
            comparison.dataSize = dataSize;
            comparison.hasMask = mask != 0 ? 1 : 0;
            comparison.mask = mask;
            return comparison;
        };
    };
    const auto both = [](auto first, auto second, bool conjunction) {
        return [=](JobTreeBuilder& b) -> JobTreeNode& {
            return conjunction ? b.And(&first(b), &second(b)) : b.Or(&first(b), &second(b));
        };
    };
    const Case cases[] = {
        {"breakpoint 3 halting on a masked program address",
         compared(eInputProgramAddressBus, 0x1000, 0, 0xFFFFFFFC),
         {eActionHaltCPU},
         {{true, 3}},
         {"write DBG_HWBP_3_CNTL " + Hex(kBreakpointHalt | kBreakpointEnable), "write DBG_HWBP_3_ADDR 0x1000",
          "write DBG_HWBP_3_AMASK 0xfffffffc"},
         kDebugControlHalt,
         "[21*] 1==0x1000&0xfffffffc*"},
        {"a breakpoint that drives a pin leaves the action",
         compared(eInputProgramAddressBus, 0x2000),
         {eActionDrivePin0},
         {{true, 0}},
         {"write DBG_HWBP_0_CNTL " + Hex(kBreakpointEnable), "write DBG_HWBP_0_ADDR 0x2000",
          "write DBG_HWBP_0_AMASK 0x0"},
         0,
         "[22] 1==0x2000*"},
        {"a data-qualified 32-bit write watchpoint halting",
         both(compared(eInputWriteAddressBus, 0x3000, 32), compared(eInputWriteDataBus, 0x55), true),
         {eActionHaltCPU},
         {{false, 0}},
         {"write DBG_HWWP_0_CNTL " + Hex(0x106B), "write DBG_HWWP_0_ADDR 0x3000", "write DBG_HWWP_0_AMASK 0x0",
          "write DBG_HWWP_0_DATA 0x55"},
         kDebugControlHalt,
         "[21*] AND(6==0x3000:32*,7==0x55*)*"},
        {"a 16-bit read watchpoint without HaltCPU",
         compared(eInputReadAddressBus, 0x4000, 16, 0xFF),
         {eActionDrivePin0},
         {{false, 1}},
         {"write DBG_HWWP_1_CNTL " + Hex(0x42), "write DBG_HWWP_1_ADDR 0x4000", "write DBG_HWWP_1_AMASK 0xff",
          "write DBG_HWWP_1_DATA 0x0"},
         0,
         "[22] 8==0x4000&0xff:16*"},
        {"an 8-bit watchpoint on any data access",
         compared(eInputDataAddressBus, 0x5000, 8),
         {eActionHaltCPU},
         {{false, 2}},
         {"write DBG_HWWP_2_CNTL " + Hex(WatchpointSize(1) | WatchpointAccess(2) | kWatchpointEnable | kWatchpointHalt),
          "write DBG_HWWP_2_ADDR 0x5000", "write DBG_HWWP_2_AMASK 0x0", "write DBG_HWWP_2_DATA 0x0"},
         kDebugControlHalt,
         "[21*] 10==0x5000:8*"},
        {"a data comparison alone",
         compared(eInputDataDataBus, 0x77),
         {eActionHaltCPU},
         {{false, 3}},
         {"write DBG_HWWP_3_CNTL " + Hex(kWatchpointEnable | kWatchpointHalt), "write DBG_HWWP_3_ADDR 0x0",
          "write DBG_HWWP_3_AMASK 0x0", "write DBG_HWWP_3_DATA 0x77"},
         kDebugControlHalt,
         "[21*] 11==0x77*"},
        {"an OR of two program addresses takes two breakpoints, the first halting",
         both(compared(eInputProgramAddressBus, 0x10), compared(eInputProgramAddressBus, 0x20), false),
         {eActionHaltCPU},
         {{true, 0}, {true, 1}},
         {"write DBG_HWBP_0_CNTL 0x3", "write DBG_HWBP_0_ADDR 0x10", "write DBG_HWBP_0_AMASK 0x0",
          "write DBG_HWBP_1_CNTL 0x1", "write DBG_HWBP_1_ADDR 0x20", "write DBG_HWBP_1_AMASK 0x0"},
         kDebugControlHalt,
         "[21*] OR(1==0x10*,1==0x20*)"},
        {"a breakpoint covers no data address, a watchpoint no program address",
         both(compared(eInputWriteAddressBus, 0x10), compared(eInputProgramAddressBus, 0x20), true),
         {eActionHaltCPU},
         {{true, 1}, {false, 1}},
         {"write DBG_HWBP_1_CNTL 0x3", "write DBG_HWBP_1_ADDR 0x20", "write DBG_HWBP_1_AMASK 0x0"},
         kDebugControlHalt,
         "[21*] AND(6==0x10,1==0x20*)"},
        {"a watchpoint does not cover an OR, and leaves its operands unmatched",
         both(compared(eInputWriteAddressBus, 0x10), compared(eInputReadAddressBus, 0x20), false),
         {eActionHaltCPU},
         {{false, 0}},
         {},
         0,
         "[21] OR(6==0x10,8==0x20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobTreeBuilder builder;
        JobTreeNode& root = builder.Root();
        std::vector<JobTreeNode*> actions;
        for (const uint32_t action : c.actions) {
            actions.push_back(&builder.Action(action, {}));
        }
        for (std::size_t index = 0; index + 1 < actions.size(); ++index) {
            actions[index]->next = actions[index + 1];
        }
        root.sub = &builder.If(&c.condition(builder), actions.front());
        std::unique_ptr<Orla::tree> offered = Converted(root);
        ASSERT_NE(offered, nullptr);

        std::vector<std::unique_ptr<OrlaComponent>> units;
        for (const Unit& unit : c.units) {
            if (unit.breakpoint) {
                units.push_back(std::make_unique<Orla::Orla_HWBP>(unit.number, cpu, &system));
            } else {
                units.push_back(std::make_unique<Orla::Orla_HWWP>(unit.number, cpu, &system));
            }
        }
        system.SetDebugControl(0);
        const auto tail = Tail();
        const char* error = nullptr;
        for (const auto& unit : units) {
            EXPECT_EQ(unit->Allocate(*offered), Orla::kAllocateLookedAt);
        }
        for (std::size_t index = 0; index < units.size(); ++index) {
            EXPECT_FALSE(units[index]->Program(kJob, error));
            const std::string prefix = std::string("write DBG_HW") + (c.units[index].breakpoint ? "BP_" : "WP_") +
                                       std::to_string(c.units[index].number) + "_";
            const bool written = std::any_of(c.writes.begin(), c.writes.end(), [&](const std::string& write) {
                return write.rfind(prefix, 0) == 0;
            });
            EXPECT_EQ(units[index]->GetState(), written ? Orla::kUnitProgrammed : Orla::kUnitFree) << index;
        }
        EXPECT_EQ(error, nullptr);
        EXPECT_THAT(tail.RegisterAccesses(), ElementsAreArray(c.writes));
        EXPECT_EQ(system.GetDebugControl(), c.debugControl);
        EXPECT_EQ(OrlaTesting::Describe(*offered), c.tree);
    }
}

TEST_F(OrlaComparatorTest, AUnitWhoseRegisterTheAdapterDoesNotKnowStaysAllocated)
{
    InjectFault(kEmuTgtLinkFaultRegisterLookup, "DBG_HWWP_0_DATA");
    JobTreeBuilder builder;
    JobTreeNode& root = builder.Root();
    root.sub = &builder.If(&builder.Comparison(eOperatorEqual, eInputWriteAddressBus, 0x100),
                           &builder.Action(eActionHaltCPU, {}));
    const std::unique_ptr<Orla::tree> offered = Converted(root);
    ASSERT_NE(offered, nullptr);
    Orla::Orla_HWWP unit(0, cpu, &system);
    ASSERT_EQ(unit.Allocate(*offered), Orla::kAllocateLookedAt);

    const QxTesting::TraceLogCapture log;
    const char* error = nullptr;
    EXPECT_TRUE(unit.Program(kJob, error));
    EXPECT_STREQ(error, "DBG_HWWP_0_DATA Can not get the ID for the ANA register");
    EXPECT_EQ(unit.GetState(), Orla::kUnitAllocated);
    const std::vector<std::string> records = log.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "E OrlaApi: DBG_HWWP_0_DATA Can not get the ID for the ANA register");
    EXPECT_EQ(RegisterValue("DBG_HWWP_0_CNTL"), 0xBu) << "what was written stays";

    EXPECT_FALSE(unit.ReleaseJob(kJob + 1)) << "another job's";
    EXPECT_EQ(unit.GetState(), Orla::kUnitAllocated);
    EXPECT_FALSE(unit.ReleaseJob(kJob));
    EXPECT_EQ(unit.GetState(), Orla::kUnitFree);
    EXPECT_EQ(RegisterValue("DBG_HWWP_0_CNTL"), 0u);
}

}  // namespace
