// The ITM software-message trace: the stimulus ports a job's StartTrace
// actions name, written to "TraceCntrl-itm.ini" in the settings folder that
// QX_TRACE_SETTINGS_DIR names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "itm_sw_msg_trace.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using namespace LumenArm;

std::unique_ptr<CARMEntity> PortEntity(std::vector<uint32_t> targets)
{
    auto entity = Entity(Comparison(kOperatorWordNone, 0, 0), {});
    for (const uint32_t target : targets) {
        CEntityAction action;
        action.kind = kActionKindStartTrace;
        action.targetCode = target;
        action.jobNumber = 3;
        entity->actions.push_back(action);
    }
    return entity;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The file's text with the ports of type 1.
std::string Expected(std::vector<int> ports)
{
    std::string text;
    for (int port = 0; port < kItmPortCount; ++port) {
        const bool chosen = std::find(ports.begin(), ports.end(), port) != ports.end();
        text += "ITMChannelType_" + std::to_string(port) + "=" + (chosen ? "1" : "0") + "\n";
    }
    return text;
}

class ItmTest : public ::testing::Test {
protected:
    void SetUp() override { environment.Set("QX_TRACE_SETTINGS_DIR", folder.Path().string()); }

    std::filesystem::path File() const { return folder.Path() / "TraceCntrl-itm.ini"; }

    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
};

TEST_F(ItmTest, TheChosenPortsAreWrittenInPortOrderAndForgottenOnRelease)
{
    ITMSwMsgTrace itm(nullptr);
    EXPECT_EQ(itm.ProgramLumenTools(), kResultNotServed) << "free";
    auto entity = PortEntity({10231, 10200, 10232, 2u << 16 | 10205});
    ASSERT_EQ(itm.Allocate(*entity), kResultDone);
    EXPECT_TRUE(entity->condition->taken);
    std::vector<bool> taken;
    for (const auto& action : entity->actions) {
        taken.push_back(action.taken);
    }
    EXPECT_EQ(taken, (std::vector<bool>{true, true, false, true})) << "10232 passed over";
    ASSERT_EQ(itm.ProgramLumenTools(), kResultDone);
    EXPECT_EQ(FileText(File()), Expected({0, 5, 31}));
    EXPECT_EQ(itm.ProgramLumenTools(), kResultNotServed) << "programmed";

    EXPECT_TRUE(itm.ReleaseLumenTool(99));
    EXPECT_TRUE(itm.IsFree());
    EXPECT_EQ(FileText(File()), Expected({0, 5, 31})) << "the file kept";

    // Only a port outside the range: every port 0.
    auto outside = PortEntity({10232});
    ASSERT_EQ(itm.Allocate(*outside), kResultDone);
    ASSERT_EQ(itm.ProgramLumenTools(), kResultDone);
    EXPECT_EQ(FileText(File()), Expected({}));

    // A comparison is not this resource's.
    auto compared = PortEntity({10200});
    compared->condition->op = kOperatorWordEqual;
    EXPECT_EQ(itm.Allocate(*compared), kResultNotServed);
    EXPECT_FALSE(compared->actions.front().taken);
}

TEST_F(ItmTest, WithoutASettingsFolderOrAWritableFileProgrammingFailsAndStaysAllocated)
{
    const std::filesystem::path root = std::filesystem::path("/") / "TraceCntrl-itm.ini";
    const bool rootFileBefore = std::filesystem::exists(root);
    for (const bool unset : {false, true}) {
        SCOPED_TRACE(unset ? "unset" : "empty");
        if (unset) {
            environment.Unset("QX_TRACE_SETTINGS_DIR");
        } else {
            environment.Set("QX_TRACE_SETTINGS_DIR", "");
        }
        ITMSwMsgTrace itm(nullptr);
        EXPECT_EQ(itm.GetSettingsPath(), "");
        auto entity = PortEntity({10200});
        ASSERT_EQ(itm.Allocate(*entity), kResultDone);
        EXPECT_EQ(itm.ProgramLumenTools(), kResultFailed);
        EXPECT_TRUE(itm.IsAllocated());
        EXPECT_EQ(std::filesystem::exists(root), rootFileBefore) << "no file at the filesystem's root";
        EXPECT_FALSE(std::filesystem::exists("TraceCntrl-itm.ini"));
    }

    environment.Set("QX_TRACE_SETTINGS_DIR", (folder.Path() / "missing").string());
    ITMSwMsgTrace itm(nullptr);
    auto entity = PortEntity({10200});
    ASSERT_EQ(itm.Allocate(*entity), kResultDone);
    EXPECT_EQ(itm.ProgramLumenTools(), kResultFailed);
    EXPECT_TRUE(itm.IsAllocated());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
