// Opening and closing Arm systems: handle numbers, failed builds, the lines
// open and close write, and systems opened from several threads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "arm_system_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ArmDebugTesting::MessagesAt;

using ArmSystems = ArmSystemTest;

// With first = 7 the second open gives 8, the failed build uses up 9 and the open after it gives
// 10.
TEST_F(ArmSystems, EachOpenTakesTheNextNumberAndAFailedBuildConsumesOne)
{
    const int first = Open(SystemKind::None);
    EXPECT_EQ(Open(SystemKind::None), first + 1);

    arm_debug_init_t unsupported = Init(SystemKind::None);
    unsupported.etm_type = static_cast<arm_debug_init_etm_type_t>(2);
    int consumed = -1;
    std::vector<ArmDebugTesting::LogRecord> records;
    // The child process counts in its own copy, so the number this open takes is not used up here.
    records = Record([&] { ARM_DEBUG_open(&consumed, &unsupported); });
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR),
                ElementsAre("arm_debug_init_etm_type_t setting is not supported"));
    // A failed open leaves its error text but no failure line such as close writes for an unknown
    // handle.
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_DRIVER), ::testing::IsEmpty());

    EXPECT_EQ(ARM_DEBUG_open(&consumed, &unsupported), 2);
    // Had the recorded open counted in this process too, this would be first + 3.
    EXPECT_EQ(consumed, first + 2) << "the recording ran in a child process";
    EXPECT_EQ(get_arm_system(consumed), nullptr);
    EXPECT_EQ(Open(SystemKind::None), first + 3);
}

TEST_F(ArmSystems, ANullArgumentConsumesNothingAndWritesNoHandle)
{
    const int first = Open(SystemKind::None);
    const arm_debug_init_t init = Init(SystemKind::None);
    // An arbitrary value that cannot be mistaken for one written by open, which must leave it
    // alone when an argument is null.
    int handle = 1234;
    EXPECT_EQ(ARM_DEBUG_open(&handle, nullptr), 2);
    EXPECT_EQ(handle, 1234);
    EXPECT_EQ(ARM_DEBUG_open(nullptr, &init), 2);
    EXPECT_EQ(Open(SystemKind::None), first + 1);

    const auto records = Record([&] { ARM_DEBUG_open(&handle, nullptr); });
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ElementsAre("Invalid argument(s)"));
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_FUNCTION_EXIT),
                ElementsAre("Handle number: " + std::to_string(first + 1)))
        << "the last number given";
}

TEST_F(ArmSystems, ABuildThatFailsHalfwayDeletesWhatItBuilt)
{
    // The trace unit and the performance monitor are built before the DWT
    // finds its bundle missing.
    arm_debug_init_t init = Init(SystemKind::R5F);
    init.dwt_type = e_ARM_DEBUG_DWT_V7M;
    int handle = -1;
    const auto records = Record([&] { ARM_DEBUG_open(&handle, &init); });
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ElementsAre("Pointer to Target Adapter was NULL"));
    EXPECT_EQ(ARM_DEBUG_open(&handle, &init), 2);
    // No system may be found under the handle after the failed open, although other units were
    // already built.
    EXPECT_EQ(get_arm_system(handle), nullptr);
}

TEST_F(ArmSystems, EveryUnsupportedTypeEndsTheBuildWithItsText)
{
    struct Row {
        // A plain function pointer is enough, because the setters capture nothing.
        void (*set)(arm_debug_init_t& init);
        const char* text;
    };
    const Row rows[] = {
        {[](arm_debug_init_t& init) { init.core_type = static_cast<arm_debug_init_core_type_t>(7); },
         "arm_debug_init_core_type_t setting is not supported"},
        {[](arm_debug_init_t& init) { init.pmu_type = static_cast<arm_debug_init_pmu_type_t>(7); },
         "arm_debug_init_pmu_type_t setting is not supported"},
        {[](arm_debug_init_t& init) { init.dwt_type = static_cast<arm_debug_init_dwt_type_t>(7); },
         "arm_debug_init_dwt_type_t setting is not supported"},
        {[](arm_debug_init_t& init) { init.fpb_type = static_cast<arm_debug_init_fpb_type_t>(7); },
         "arm_debug_init_fpb_type_t setting is not supported"},
        {[](arm_debug_init_t& init) { init.itm_type = static_cast<arm_debug_init_itm_type_t>(7); },
         "arm_debug_init_itm_type_t setting is not supported"},
        {[](arm_debug_init_t& init) {
             // The core type is a supported one here; the missing bundle is what ends the build.
             init.core_type = e_ARM_DEBUG_CORE_A15;
             init.core_access = nullptr;
         },
         "Pointer to Target Adapter was NULL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Made anew for each row, so that a setting from an earlier row cannot end the build first
        // and give the wrong text.
        arm_debug_init_t init = Init(SystemKind::None);
        row.set(init);
        int handle = -1;
        const auto records = Record([&] { ARM_DEBUG_open(&handle, &init); });
        EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ElementsAre(row.text));
    }
}

TEST_F(ArmSystems, AClosedHandleIsGoneForGood)
{
    const int handle = Open(SystemKind::CortexM);
    ASSERT_NE(get_arm_system(handle), nullptr);
    EXPECT_EQ(ARM_DEBUG_close(handle), 0);
    EXPECT_EQ(get_arm_system(handle), nullptr);

    // The system was closed before the child process starts, so both calls meet a handle that is
    // already gone.
    const auto records = Record([&] {
        ARM_DEBUG_close(handle);
        get_arm_system(handle);
    });
    // One line for two calls: close reports the unknown handle, while get_arm_system just returns
    // null and writes no failure line.
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_DRIVER),
                ElementsAre("Unable to close driver: handle=" + std::to_string(handle) +
                            ", err=Invalid handle passed to API"));
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_FUNCTION_EXIT), ElementsAre("System address: 0x0"));
    EXPECT_EQ(ARM_DEBUG_close(handle), 29);
    EXPECT_EQ(remove_arm_system(handle), 29);
}

// Each thread opens, looks up and closes its systems one after the other. The handles must be
// unique although the earlier ones are closed by then, because a number is not given out again.
TEST_F(ArmSystems, SystemsOpenedAndClosedFromEightThreadsGetUniqueHandles)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    const arm_debug_init_t init = Init(SystemKind::None);
    // Sized before the threads start, and each thread appends to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<int>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value, since the loop goes on changing its variable
        // while the threads run.
        threads.emplace_back([&, thread] {
            for (int round = 0; round < kRounds; ++round) {
                int handle = -1;
                // A round counts when all three steps work. A failed one adds no handle, and the
                // size check after the join finds it.
                if (ARM_DEBUG_open(&handle, &init) == 0 && get_arm_system(handle) != nullptr &&
                    ARM_DEBUG_close(handle) == 0) {
                    handles[thread].push_back(handle);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // The handles may be read after this loop, and a std::thread destroyed without a join
        // would end the program.
        thread.join();
    }
    std::set<int> unique;
    for (const std::vector<int>& own : handles) {
        EXPECT_EQ(own.size(), static_cast<std::size_t>(kRounds));
        unique.insert(own.begin(), own.end());
    }
    // 8 threads with 25 rounds make 200 handles; a number given out twice would leave fewer in the
    // set.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace
}  // namespace ArmDebugTests
