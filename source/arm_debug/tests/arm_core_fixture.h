// Breakpoints and watchpoints of a core debug unit, run as a list of steps:
// each add or remove with its result, the id it hands out and the registers
// it writes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"

namespace ArmDebugTests {

template <typename Core>
struct CoreStep {
    const char* description;
    std::function<int(Core&, arm_debug_resource_t*)> call;
    int result;
    arm_debug_resource_t id;  // handed out by a successful add; 0 for a remove
    std::vector<std::string> writes;
};

template <typename Core>
class ArmCoreTest : public ArmDebugTest {
protected:
    template <typename Config>
    static std::function<int(Core&, arm_debug_resource_t*)> AddBreakpoint(Config config)
    {
        return [config](Core& core, arm_debug_resource_t* id) { return core.add_breakpoint(&config, id); };
    }

    template <typename Config>
    static std::function<int(Core&, arm_debug_resource_t*)> AddWatchpoint(Config config)
    {
        return [config](Core& core, arm_debug_resource_t* id) { return core.add_watchpoint(&config, id); };
    }

    static std::function<int(Core&, arm_debug_resource_t*)> Remove(arm_debug_resource_t id)
    {
        return [id](Core& core, arm_debug_resource_t*) { return core.remove(id); };
    }

    // Runs the steps in order; writes are named as in WritesSince.
    static void RunSteps(Core& core, const std::vector<CoreStep<Core>>& steps,
                         const std::map<uint64_t, std::string>& names)
    {
        for (const CoreStep<Core>& step : steps) {
            SCOPED_TRACE(step.description);
            const std::size_t mark = Mark();
            arm_debug_resource_t id = 0xFFFFFFFF;
            EXPECT_EQ(step.call(core, &id), step.result);
            EXPECT_EQ(id, step.result == 0 && step.id != 0 ? step.id : 0xFFFFFFFF)
                << "an add writes the id only on success";
            EXPECT_THAT(WritesSince(mark, names), ::testing::ElementsAreArray(step.writes));
        }
    }
};

}  // namespace ArmDebugTests
