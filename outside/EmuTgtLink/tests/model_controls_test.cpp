// The controls of the simulation's cell models, on the plain "cell" kind:
// placing and finding, faults and stuck writes, the test's watch, and what a
// reset or a bad argument does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"

namespace {

using namespace EmuTgtLinkTesting;

constexpr const char* kCpu = "ModelBoard/Core_0";
constexpr uint64_t kBase = 0x4000;

class ModelControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulateProcessor(kCpu, false, true));
        ASSERT_TRUE(Reset(kCpu));
        adapter = Adapter(kCpu);
        ASSERT_NE(adapter, nullptr);
    }

    int ReadWord(uint64_t address, uint32_t& value) { return adapter->ReadMemory(&value, address, 4, 1); }
    int WriteWord(uint64_t address, uint32_t value) { return adapter->WriteMemory(&value, address, 4, 1); }

    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
};

TEST_F(ModelControls, ACellIsPlainMemoryButForItsFaultsAndStuckWrites)
{
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=0x10");
    ASSERT_GT(cell, 0);
    EXPECT_EQ(FindModel(kCpu, 1, kBase), cell);
    EXPECT_EQ(FindModel(kCpu, 0, kBase), -1);

    ASSERT_EQ(WriteWord(kBase + 4, 0x1234), 0);
    uint32_t value = 0;
    ASSERT_EQ(ReadWord(kBase + 4, value), 0);
    EXPECT_EQ(value, 0x1234u);

    ASSERT_TRUE(FailModelWord(cell, 4, kEmuTgtLinkModelFailRead, 0x55));
    EXPECT_EQ(ReadWord(kBase + 4, value), 0x55);
    ASSERT_TRUE(FailModelWord(cell, 8, kEmuTgtLinkModelFailWrite, 0x56));
    EXPECT_EQ(WriteWord(kBase + 8, 1), 0x56);
    ASSERT_TRUE(FailModelWord(cell, 12, kEmuTgtLinkModelStick, 1));
    EXPECT_EQ(WriteWord(kBase + 12, 7), 0) << "a stuck write succeeds";
    uint32_t stored = 0;
    ASSERT_TRUE(Peek(kCpu, 1, kBase + 12, &stored));
    EXPECT_EQ(stored, 0u) << "and does not take";
    EXPECT_EQ(WriteWord(kBase + 12, 7), 0);
    ASSERT_TRUE(Peek(kCpu, 1, kBase + 12, &stored));
    EXPECT_EQ(stored, 7u) << "the next write takes";
    EXPECT_FALSE(FailModelWord(cell, 0, 99, 0)) << "no such fault";
}

TEST_F(ModelControls, TheWatchSeesAndChangesWhatAnAccessCarries)
{
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=8");
    ASSERT_GT(cell, 0);
    std::vector<uint32_t> seen;
    const auto read = [](void* context, uint32_t offset, uint32_t* value) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(offset);
        *value |= 0x100;
        return 0;
    };
    const auto write = [](void*, uint32_t offset, uint32_t* value) { return offset == 4 ? 0x60 : (*value += 1, 0); };
    ASSERT_TRUE(WatchModel(cell, read, write, &seen));

    ASSERT_EQ(WriteWord(kBase, 1), 0);
    uint32_t value = 0;
    ASSERT_EQ(ReadWord(kBase, value), 0);
    EXPECT_EQ(value, 0x102u) << "the write stored 2, the read answers with bit 8";
    EXPECT_EQ(WriteWord(kBase + 4, 1), 0x60);
    EXPECT_EQ(seen, std::vector<uint32_t>{0});
}

TEST_F(ModelControls, AResetOrARemovalLeavesPlainMemory)
{
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=4");
    ASSERT_TRUE(FailModelWord(cell, 0, kEmuTgtLinkModelFailRead, 0x55));
    ASSERT_TRUE(RemoveModel(cell));
    EXPECT_FALSE(RemoveModel(cell));
    uint32_t value = 0;
    EXPECT_EQ(ReadWord(kBase, value), 0);

    const int again = PlaceModel(kCpu, "cell", 1, kBase, "span=4");
    ASSERT_GT(again, cell) << "ids are not used twice";
    ASSERT_TRUE(FailModelWord(again, 0, kEmuTgtLinkModelFailRead, 0x55));
    ASSERT_TRUE(Reset(kCpu));
    EXPECT_EQ(ReadWord(kBase, value), 0);
    EXPECT_EQ(FindModel(kCpu, 1, kBase), -1);
    EXPECT_FALSE(SetModelValue(again, "anything", 1));
}

TEST_F(ModelControls, BadArgumentsAnswerFailure)
{
    EXPECT_EQ(PlaceModel("ModelBoard/Nobody", "cell", 1, kBase, ""), -1) << "not simulated";
    EXPECT_EQ(PlaceModel(kCpu, "no such kind", 1, kBase, ""), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span"), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span=x"), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span=3"), -1);
    EXPECT_EQ(PlaceModel(nullptr, "cell", 1, kBase, ""), -1);
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "");
    ASSERT_GT(cell, 0);
    uint64_t value = 0;
    EXPECT_FALSE(GetModelValue(cell, "no such value", &value));
    EXPECT_FALSE(GetModelValue(cell, nullptr, &value));
    EXPECT_FALSE(WriteModelData(cell, "no such data", {1, 2}));
    EXPECT_TRUE(ReadModelData(cell, "no such data").empty());
    EXPECT_FALSE(WatchModel(cell + 1000, nullptr, nullptr, nullptr));
}

}  // namespace
