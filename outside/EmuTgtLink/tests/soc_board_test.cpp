// The processors of boards simulated as a SoC, as the core debug-resource
// APIs see them: their numbers in the host's processor numbering and the
// debug access port they reach the memory-mapped cells through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"
#include "HostProcessorNumbers.h"

namespace {

using Qx::Kel::Lumen::ProcessorInfo;
using Qx::Kel::Lumen::TargetAdapter;
using namespace EmuTgtLinkTesting;

TEST(SocBoards, TheArmCoresGiveTheirNumbersInTheHostsNumberingAndKeepTheirDescriptors)
{
    struct Case {
        const char* soc;
        const char* processor;
        uint32_t number;
    };
    const Case cases[] = {
        {"vell1", "Armv7r5f_1", 11213001},  // core kind 13, core 1
        {"vell2", "Armv7r5f_5", 11213005},
        {"vell3", "Armv7r5f_4", 11213004},
        {"vell1", "Armv7m3_0", 11214000},  // core kind 14
        {"vell2", "Armv7m3_0", 11214000},
        {"vell3", "Armv7m3_0", 11214000},
        {"vell1", "Armv8a_3", 0},  // no kind the APIs serve
        {"vell2", "Armv8a_0", 0},
        {"vell3", "Armv8a_1", 0},
        {"vell2", "CsDap_0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soc) + " " + c.processor);
        const std::string board = std::string("NumberedBoard_") + c.soc;
        ASSERT_TRUE(SimulateSoc(board.c_str(), c.soc));
        TargetAdapter* adapter = Adapter((board + "/" + c.processor).c_str());
        ASSERT_NE(adapter, nullptr);
        ProcessorInfo* info = nullptr;
        ASSERT_EQ(adapter->GetProcessorInfo(&info), 0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetNumber(), c.number);
        EXPECT_EQ(adapter->GetProcessorNumber(), c.number);
        uint32_t processorId = 0;
        ASSERT_EQ(FindSocProcessor(c.soc, c.processor, &processorId), 1);
        EXPECT_EQ(info->GetIdWord(), processorId);
    }

    uint32_t debugPortId = 0;
    ASSERT_EQ(FindSocProcessor("vell2", "CsDap_0", &debugPortId), 1);
    EXPECT_EQ(TargetOperations::DescriptorProcessorNumber(debugPortId), 603u);
    EXPECT_TRUE(TargetOperations::IsDebugPortProcessorNumber(603));
}

TEST(SocBoards, EveryProcessorButTheDebugAccessPortHasItAsItsDebugPort)
{
    ASSERT_TRUE(SimulateSoc("DebugPortBoard", "vell2"));
    TargetAdapter* debugPort = Adapter("DebugPortBoard/CsDap_0");
    ASSERT_NE(debugPort, nullptr);
    for (const char* processor : {"tap", "Armv7r5f_0", "Armv7m3_0", "Armv8a_1", "Q5x_0", "SystemStm"}) {
        SCOPED_TRACE(processor);
        EXPECT_EQ(Adapter((std::string("DebugPortBoard/") + processor).c_str())->GetDebugPortAdapter(), debugPort);
    }
    EXPECT_EQ(debugPort->GetDebugPortAdapter(), nullptr);
}

}  // namespace
