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

// Each pass simulates a board named after its SoC, so the ten cases use three names and
// SimulateSoc has to succeed again for a name already simulated. A case's processor is then looked
// up as "board/processor".
TEST(SocBoards, TheArmCoresGiveTheirNumbersInTheHostsNumberingAndKeepTheirDescriptors)
{
    struct Case {
        const char* soc;
        const char* processor;
        // The nonzero numbers follow 11200000 + kind * 1000 + core: kind 13, core 5 gives 11200000
        // + 13000 + 5 = 11213005. A processor of another kind reports 0, which means it has no
        // number and is no error.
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
        // The number is read by two routes, the processor info and the adapter itself, and both
        // have to agree, also when it is 0.
        EXPECT_EQ(info->GetNumber(), c.number);
        EXPECT_EQ(adapter->GetProcessorNumber(), c.number);
        uint32_t processorId = 0;
        // The id comes from the SoC's own table without going through the board, so this shows
        // that the simulated processor kept its descriptor even where its number is 0.
        ASSERT_EQ(FindSocProcessor(c.soc, c.processor, &processorId), 1);
        EXPECT_EQ(info->GetIdWord(), processorId);
    }

    uint32_t debugPortId = 0;
    ASSERT_EQ(FindSocProcessor("vell2", "CsDap_0", &debugPortId), 1);
    // The port's adapter reported 0 in the cases above, while its descriptor maps to 603, so the
    // two answers are not interchangeable.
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
        // Pointers are compared, so Adapter has to give the same object for a name each time, and
        // not merely an equal one.
        EXPECT_EQ(Adapter((std::string("DebugPortBoard/") + processor).c_str())->GetDebugPortAdapter(), debugPort);
    }
    // The port has no port above it; code that follows GetDebugPortAdapter from processor to
    // processor ends here on null.
    EXPECT_EQ(debugPort->GetDebugPortAdapter(), nullptr);
}

// The vision accelerator's debug logic by register name, as its analysis
// system reaches it.
TEST(SocBoards, TheVisionAcceleratorsDebugLogicAnswersByName)
{
    ASSERT_TRUE(SimulateSoc("VisionBoard", "vell2"));
    const char* const vision = "VisionBoard/Vision_0";
    TargetAdapter* adapter = Adapter(vision);
    ASSERT_NE(adapter, nullptr);
    uint32_t processorId = 0;
    ASSERT_EQ(FindSocProcessor("vell2", "Vision_0", &processorId), 1);
    EXPECT_EQ(processorId, 0x01C00400u);
    EXPECT_EQ(TargetOperations::DescriptorFamily(processorId), 7u);
    // The adapter exists but offers no Arm interface, so the rest of the test works through
    // register names alone.
    EXPECT_EQ(adapter->GetInterface(Qx::Kel::Lumen::kArmTargetAdapterInterface), nullptr);

    // A failed lookup returns its own error before any read, so id 0 is never used as a register
    // and value keeps what it held.
    const auto read = [&](const char* name, uint32_t& value) {
        uint32_t id = 0;
        const int lookup = adapter->GetRegisterId(name, &id);
        return lookup != 0 ? lookup : adapter->ReadRegister(id, &value);
    };
    const auto write = [&](const char* name, uint32_t value) {
        uint32_t id = 0;
        const int lookup = adapter->GetRegisterId(name, &id);
        return lookup != 0 ? lookup : adapter->WriteRegister(id, value);
    };
    uint32_t value = 0;
    ASSERT_EQ(read("DBG_CAP", value), 0);
    EXPECT_EQ(value, 0x2200u) << "two breakpoint and two watchpoint units";
    // The write reports success although it changes nothing; a caller learns that the register is
    // read-only by reading it back.
    ASSERT_EQ(write("DBG_CAP", 0), 0);
    ASSERT_EQ(read("DBG_CAP", value), 0);
    EXPECT_EQ(value, 0x2200u) << "read-only";
    for (const char* name : {"DBG_HWBP_1_AMASK", "DBG_HWWP_1_DATA", "EMU_INPUT_TRIG_EN_REG"}) {
        ASSERT_EQ(write(name, 0x1234), 0) << name;
        ASSERT_EQ(read(name, value), 0) << name;
        EXPECT_EQ(value, 0x1234u) << name;
    }
    // The units are numbered 0 and 1, so index 2 is out of range. A watchpoint has a DATA register
    // and a breakpoint has none, and the last name belongs to no group at all.
    for (const char* name : {"DBG_HWBP_2_CNTL", "DBG_HWWP_2_ADDR", "DBG_HWBP_0_DATA", "REG_ANYTHING"}) {
        EXPECT_NE(read(name, value), 0) << name << " is not a register of the accelerator";
    }

    const int logic = FindModel(vision, 1, 0);
    ASSERT_GT(logic, 0);
    ASSERT_EQ(write("DBG_OWN", 1), 0);
    ASSERT_EQ(read("DBG_OWN", value), 0);
    // Bits 1 and 2 tell who owns the logic: 2 after the debugger's claim, 4 while another holds
    // it. The mask leaves the other bits unchecked.
    EXPECT_EQ(value & 6, 2u) << "claimed";
    EXPECT_EQ(ModelValue(logic, "owner"), 1u);
    ASSERT_EQ(write("DBG_OWN", 0), 0);
    EXPECT_EQ(ModelValue(logic, "owner"), 0u) << "freed";
    ASSERT_TRUE(SetModelValue(logic, "owner", 2));
    // A claim that fails still returns 0, so a claimant has to read DBG_OWN back to know whether
    // it won.
    ASSERT_EQ(write("DBG_OWN", 1), 0);
    ASSERT_EQ(read("DBG_OWN", value), 0);
    EXPECT_EQ(value & 6, 4u) << "another debugger's logic stays its";

    // The owner is still 2 here, and the control writes below take effect all the same. Clearing
    // DBG_CNTL first leaves only status bits in the values read later.
    ASSERT_EQ(write("DBG_CNTL", 0), 0);
    ASSERT_EQ(write("DBG_HWWP_1_CNTL", 0x3), 0);
    // The value set is the index of the unit that hits, not a flag. Unit 1 was programmed with 0x3
    // and the hit adds bit 2: 0x3 | 0x4 = 0x7.
    ASSERT_TRUE(SetModelValue(logic, "watchpointHit", 1));
    ASSERT_EQ(read("DBG_HWWP_1_CNTL", value), 0);
    EXPECT_EQ(value, 0x7u);
    ASSERT_EQ(read("DBG_CNTL", value), 0);
    EXPECT_EQ(value, 0x200u);
    ASSERT_TRUE(SetModelValue(logic, "breakpointHit", 0));
    ASSERT_EQ(read("DBG_HWBP_0_CNTL", value), 0);
    EXPECT_EQ(value & 4, 4u);
    // Channel 1 adds 0x2000 to the 0x200 already there, and channel 0 then adds 0x1000, giving
    // 0x3200. The bits gather up, as neither a read nor a later event clears them.
    ASSERT_TRUE(SetModelValue(logic, "channelFired", 1));
    ASSERT_EQ(read("DBG_CNTL", value), 0);
    EXPECT_EQ(value, 0x2200u);
    ASSERT_TRUE(SetModelValue(logic, "channelFired", 0));
    ASSERT_EQ(read("DBG_CNTL", value), 0);
    EXPECT_EQ(value, 0x3200u);
    EXPECT_FALSE(SetModelValue(logic, "breakpointHit", 2)) << "no third breakpoint unit";
    EXPECT_FALSE(SetModelValue(logic, "channelFired", 2));
    EXPECT_FALSE(SetModelValue(logic, "owner", 4));
}

}  // namespace
