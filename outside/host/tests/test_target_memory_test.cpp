// The test host target's memory: its writes, reads and memory-window calls
// reach the simulated processor's adapter, whose answers and faults they
// hand back, and each can still be made to fail or to throw without reaching
// it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "host_testing/test_target.h"

namespace {

using HostTesting::TestTarget;
using Outcome = TestTarget::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kProcessor = "TestTargetMemory/ocp";

class TestTargetMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
    }

    TestTarget target_{std::string("Soc/Ocp")};
};

TEST_F(TestTargetMemory, WritesAndReadsGoToTheSimulatedProcessor)
{
    const std::uint32_t words[] = {0x11, 0x22};
    EXPECT_EQ(target_.WriteMemory(words, 0x1000, 8, 1), 0);
    std::uint32_t second = 0;
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, 1, 0x1004, &second));
    EXPECT_EQ(second, 0x22u);
    std::uint32_t read[2] = {};
    EXPECT_EQ(target_.ReadMemory(read, 0x1000, 8, 1), 0);
    EXPECT_EQ(read[0], 0x11u);
    EXPECT_EQ(target_.ModifyMemoryMap(0x2000, 0x100), 0);
    EXPECT_THAT(target_.Calls(),
                ElementsAre("WriteMemory(4096, 8, 1)", "ReadMemory(4096, 8, 1)", "ModifyMemoryMap(8192, 256)"));
    EXPECT_EQ(EmuTgtLinkTesting::AccessLogLines(kProcessor).size(), 3u);
}

TEST_F(TestTargetMemory, TheAdaptersFaultIsTheAnswer)
{
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, 0x1004, nullptr, 7));
    const std::uint32_t word = 1;
    EXPECT_EQ(target_.WriteMemory(&word, 0x1004, 4, 1), 7);
    EXPECT_EQ(target_.WriteMemory(&word, 0x1000, 4, 1), 0);
}

TEST_F(TestTargetMemory, AFailingOrThrowingCallDoesNotReachTheAdapter)
{
    const struct {
        const char* call;
        Outcome outcome;
    } rows[] = {
        {"WriteMemory", Outcome::kFail},     {"WriteMemory", Outcome::kThrow},
        {"ReadMemory", Outcome::kFail},      {"ReadMemory", Outcome::kThrow},
        {"ModifyMemoryMap", Outcome::kFail}, {"ModifyMemoryMap", Outcome::kThrow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.call) + (row.outcome == Outcome::kThrow ? " throws" : " fails"));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.SetOutcome(row.call, row.outcome);
        std::uint32_t word = 5;
        const auto call = [&] {
            const std::string name = row.call;
            return name == "WriteMemory"  ? target_.WriteMemory(&word, 0x1000, 4, 1)
                   : name == "ReadMemory" ? target_.ReadMemory(&word, 0x1000, 4, 1)
                                          : target_.ModifyMemoryMap(0x1000, 4);
        };
        if (row.outcome == Outcome::kThrow) {
            EXPECT_THROW(call(), std::runtime_error);
        } else {
            EXPECT_EQ(call(), -1);
        }
        EXPECT_THAT(EmuTgtLinkTesting::AccessLogLines(kProcessor), IsEmpty());
        target_.SetOutcome(row.call, Outcome::kAnswer);
    }
}

TEST(TestTargetWithoutAdapter, MemoryCallsFail)
{
    TestTarget target(std::string("Soc/Ocp"));
    std::uint32_t word = 0;
    EXPECT_EQ(target.WriteMemory(&word, 0x1000, 4, 1), -1);
    EXPECT_EQ(target.ReadMemory(&word, 0x1000, 4, 1), -1);
    EXPECT_EQ(target.ModifyMemoryMap(0x1000, 4), -1);
}

}  // namespace
