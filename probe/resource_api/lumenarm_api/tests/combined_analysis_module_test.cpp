// The analysis system's construction on simulated processors: the core kind
// from the host's numbering, the resources discovered per core kind and the
// cross-trigger interface from the CPU's device record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HostProcessorNumbers.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "combined_analysis_module.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Described;
using TargetOperations::ArmCoreProcessorNumber;
using namespace LumenArm;

constexpr const char* kProcessorName = "Armv7r5f_0";

// A descriptor of the family with that kind field (bits 21..10) and
// target-type bits.
constexpr int32_t Descriptor(uint32_t family, uint32_t kindField, uint32_t targetType = 0)
{
    return static_cast<int32_t>(family << 22 | kindField << 10 | targetType);
}

TEST(CoreKind, ComesFromAnArmCoreNumberElseFromAnArmCoreDescriptor)
{
    constexpr uint32_t kFamily = TargetOperations::kArmCoreFamily;
    const struct {
        const char* what;
        uint32_t number;
        int32_t descriptor;
        int kind;
    } cases[] = {
        {"digits 4 and 5 of 112KKnnn", 11213002, 0, 13},
        {"kind 3", 11203000, 0, 3},
        {"the number before the descriptor", 11203000, Descriptor(kFamily, 13), 3},
        {"seven digits", 1121300, 0, 0},
        {"nine digits", 112130000, 0, 0},
        {"another family's number", 11313000, 0, 0},
        {"the descriptor without a number", 0, Descriptor(kFamily, 13), 13},
        {"the descriptor of another family's number", 11313000, Descriptor(kFamily, 21, 2), 21},
        {"bit 8 of the kind masked off", 0, Descriptor(kFamily, 0x10D), 13},
        {"bits 11..9 kept", 0, Descriptor(kFamily, 0xE0C), 0xE0C},
        {"another family's descriptor", 0, Descriptor(4, 13), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreKind(c.number, c.descriptor), c.kind) << c.what;
    }
}

class AnalysisSystemTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    AnalysisSystemTest() : SimulatedCpuTest("AnalysisSystem/Arm") {}

    void Describe(uint32_t number)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, number, kProcessorName));
    }

    ChipIdLookupTesting::ChipIdDatabase devices;
};

TEST_F(AnalysisSystemTest, TheArm11KindPutsItsContextCapableBreakpointsFirst)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint64_t>> registers;
        int faultKind;  // 0: none
        const char* faulted;
        const char* found;
    };
    const std::vector<std::pair<const char*, uint64_t>> sixAndTwo = {
        {"BPWP_NUM_BP_AVAILABLE", 6}, {"BPWP_NUM_BP_WITH_CONTEXT", 2}, {"BPWP_FIRST_CONTEXT_BP", 4},
        {"BPWP_NUM_WP_AVAILABLE", 2}};
    const Case cases[] = {
        {"six breakpoints, two context-capable from 4", sixAndTwo, 0, nullptr,
         "v6B5c v6B4c v6B0 v6B1 v6B2 v6B3 v6W0 v6W1 Trigger"},
        {"the context counts not found", {{"BPWP_NUM_BP_AVAILABLE", 2}, {"BPWP_NUM_WP_AVAILABLE", 1}}, 0, nullptr,
         "v6B0 v6B1 v6W0 Trigger"},
        {"the context count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_BP_WITH_CONTEXT",
         "v6B0 v6B1 v6B2 v6B3 v6B4 v6B5 v6W0 v6W1 Trigger"},
        {"the breakpoint count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_BP_AVAILABLE", ""},
        {"the watchpoint count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_WP_AVAILABLE",
         "v6B5c v6B4c v6B0 v6B1 v6B2 v6B3"},
        {"the watchpoint count throwing", sixAndTwo, kEmuTgtLinkFaultThrowOnRegister, "BPWP_NUM_WP_AVAILABLE",
         "v6B5c v6B4c v6B0 v6B1 v6B2 v6B3"},
        {"more than the architecture has",
         {{"BPWP_NUM_BP_AVAILABLE", 0}, {"BPWP_NUM_WP_AVAILABLE", 0xFFFFFFFF}}, 0, nullptr,
         "v6W0 v6W1 v6W2 v6W3 v6W4 v6W5 v6W6 v6W7 v6W8 v6W9 v6W10 v6W11 v6W12 v6W13 v6W14 v6W15 Trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        Describe(ArmCoreProcessorNumber(3, 0));
        for (const auto& [name, value] : c.registers) {
            SetRegister(name, value);
        }
        if (c.faultKind != 0) {
            InjectFault(c.faultKind, c.faulted);
        }
        const CCombinedAnalysisModule system(cpu, &devices);
        EXPECT_EQ(system.coreKind, 3);
        EXPECT_TRUE(system.countersFirst);
        EXPECT_FALSE(system.cortexM);
        EXPECT_EQ(Described(system.resources), c.found);
    }
}

TEST_F(AnalysisSystemTest, TheCortexAKindsReadTheirComparatorsAndReadCountersOnlyFromTheirResources)
{
    Describe(ArmCoreProcessorNumber(13, 0));
    // REG_DIDR: WRPs 31..28, BRPs 27..24, CTX_CMPs 23..20, each one less.
    SetRegister("REG_DIDR", 0u << 28 | 2u << 24 | 0u << 20);
    const CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(system.coreKind, 13);
    EXPECT_EQ(Described(system.resources), "W0 B0 B1 B2c");
    EXPECT_FALSE(system.countersFirst);
    EXPECT_EQ(system.ctiBase, 0u);
}

TEST_F(AnalysisSystemTest, TheCtiOfTheCpusRecordStandsFirst)
{
    Describe(ArmCoreProcessorNumber(3, 0));
    SetRegister("BPWP_NUM_BP_AVAILABLE", 1);
    auto& record = devices.AddDevice(kProcessorName);
    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "9D018000");
    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_PAGE", "1");
    CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(Described(system.resources), "CTI v6B0 Trigger");
    EXPECT_EQ(system.ctiBase, 0x9D018000u);
    EXPECT_EQ(system.ctiPage, 1u);

    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "");
    EXPECT_FALSE(system.LocateCti(&devices)) << "an empty base";
    EXPECT_EQ(system.ctiBase, 0u);
    EXPECT_EQ(system.ctiPage, 1u);
    EXPECT_FALSE(system.LocateCti(nullptr)) << "no database";
    EXPECT_EQ(system.ctiPage, 0u);

    const CCombinedAnalysisModule withoutDatabase(cpu, nullptr);
    EXPECT_EQ(Described(withoutDatabase.resources), "v6B0 Trigger");
}

TEST_F(AnalysisSystemTest, WithoutAProcessorDescriptionNothingIsFoundOrAsked)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureDescription, false));
    devices.AddDevice(kProcessorName).SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "9D018000");
    const auto tail = Tail();
    CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(system.processorInfo, nullptr);
    EXPECT_EQ(system.coreKind, kCoreKindUnknown);
    EXPECT_TRUE(system.resources.empty());
    EXPECT_EQ(system.ctiBase, 0u);
    EXPECT_EQ(devices.Counts().findEntry, 0) << "the database is not asked";
    EXPECT_TRUE(system.IsAdvancedModeOn());
    EXPECT_THAT(tail.Lines(), ::testing::ElementsAre(::testing::StartsWith("GetProcessorInfo ")));
}

}  // namespace
