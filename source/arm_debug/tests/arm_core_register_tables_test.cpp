#include "arm_core_register_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The expected registers come from the architecture's debug register maps,
// not from the tables under test:
// - Armv7: Arm Architecture Reference Manual, Armv7-A and Armv7-R edition
//   (ARM DDI 0406C), "Debug register summary" of the debug registers
//   chapter, which numbers the memory-mapped registers; the offset is four
//   times the register number.
// - Armv8: Arm Architecture Reference Manual for A-profile architecture
//   (ARM DDI 0487), the external debug register map ("Memory-mapped
//   accesses to the external debug interface"), which gives byte offsets.
// Three entries carry names of their own, kept as the tables have them:
// "DBGBXVR0"/"DBGBXVR1" for the Armv7 registers numbered 148 and 149 (the
// manual's DBGBXVR4/DBGBXVR5), and "EDFR0" for the Armv8 register at 0xD28
// (the manual's EDDFR).

namespace {

struct Register {
    std::string name;
    std::uint32_t offset;
};

// Registers <name>0 to <name>count-1, the first at the offset, each next one
// stride bytes further.
struct Bank {
    const char* name;
    std::uint32_t count;
    std::uint32_t firstOffset;
    std::uint32_t stride;
};

void AppendBanks(std::vector<Register>& registers, std::initializer_list<Bank> banks)
{
    for (const Bank& bank : banks) {
        for (std::uint32_t n = 0; n < bank.count; ++n) {
            registers.push_back({bank.name + std::to_string(n), bank.firstOffset + bank.stride * n});
        }
    }
}

// Armv7 register numbers.
constexpr std::uint32_t kDBGDIDR = 0;
constexpr std::uint32_t kDBGDSCRext = 34;
constexpr std::uint32_t kDBGBVR = 64;
constexpr std::uint32_t kDBGBCR = 80;
constexpr std::uint32_t kDBGWVR = 96;
constexpr std::uint32_t kDBGWCR = 112;
constexpr std::uint32_t kDBGBXVR = 144;
constexpr std::uint32_t kDBGLAR = 1004;
constexpr std::uint32_t kDBGLSR = 1005;

// Armv7 debug registers are 32-bit words, numbered by their position.
constexpr std::uint32_t kArmv7RegisterBytes = 4;

std::uint32_t Armv7Offset(std::uint32_t registerNumber)
{
    return kArmv7RegisterBytes * registerNumber;
}

std::vector<Register> ExpectedArmv7Registers()
{
    std::vector<Register> registers{{"DBGDIDR", Armv7Offset(kDBGDIDR)}, {"DBGDSCR", Armv7Offset(kDBGDSCRext)}};
    AppendBanks(registers, {{"DBGBVR", 6, Armv7Offset(kDBGBVR), kArmv7RegisterBytes},
                            {"DBGBCR", 6, Armv7Offset(kDBGBCR), kArmv7RegisterBytes},
                            {"DBGWVR", 4, Armv7Offset(kDBGWVR), kArmv7RegisterBytes},
                            {"DBGWCR", 4, Armv7Offset(kDBGWCR), kArmv7RegisterBytes}});
    registers.push_back({"DBGBXVR0", Armv7Offset(kDBGBXVR + 4)});
    registers.push_back({"DBGBXVR1", Armv7Offset(kDBGBXVR + 5)});
    registers.push_back({"DBGLAR", Armv7Offset(kDBGLAR)});
    registers.push_back({"DBGLSR", Armv7Offset(kDBGLSR)});
    return registers;
}

// Further Armv7 register numbers, of the Armv7-R debug registers.
constexpr std::uint32_t kDBGWFAR = 6;
constexpr std::uint32_t kDBGVCR = 7;
constexpr std::uint32_t kDBGECR = 9;
constexpr std::uint32_t kDBGDSCCR = 10;
constexpr std::uint32_t kDBGDTRRXext = 32;
constexpr std::uint32_t kDBGDTRTXext = 35;
constexpr std::uint32_t kDBGDRCR = 36;
constexpr std::uint32_t kDBGPCSR = 40;
constexpr std::uint32_t kDBGCIDSR = 41;
constexpr std::uint32_t kDBGOSLAR = 192;
constexpr std::uint32_t kDBGOSLSR = 193;
constexpr std::uint32_t kDBGOSSRR = 194;
constexpr std::uint32_t kDBGPRCR = 196;
constexpr std::uint32_t kDBGPRSR = 197;

// Registers by their Armv7 register numbers.
void AppendNumbered(std::vector<Register>& registers,
                    std::initializer_list<std::pair<const char*, std::uint32_t>> numbered)
{
    for (const auto& [name, number] : numbered) {
        registers.push_back({name, Armv7Offset(number)});
    }
}

std::vector<Register> ExpectedArmv7RRegisters()
{
    std::vector<Register> registers;
    AppendNumbered(registers, {{"DBGDIDR", kDBGDIDR},
                               {"DBGWFAR", kDBGWFAR},
                               {"DBGVCR", kDBGVCR},
                               {"DBGECR", kDBGECR},
                               {"DBGDSCCR", kDBGDSCCR},
                               {"DBGDTRRXext", kDBGDTRRXext},
                               {"DBGDSCRext", kDBGDSCRext},
                               {"DBGDTRTXext", kDBGDTRTXext},
                               {"DBGDRCR", kDBGDRCR},
                               {"DBGPCSR", kDBGPCSR},
                               {"DBGCIDSR", kDBGCIDSR}});
    AppendBanks(registers, {{"DBGBVR", 8, Armv7Offset(kDBGBVR), kArmv7RegisterBytes},
                            {"DBGBCR", 8, Armv7Offset(kDBGBCR), kArmv7RegisterBytes},
                            {"DBGWVR", 8, Armv7Offset(kDBGWVR), kArmv7RegisterBytes},
                            {"DBGWCR", 8, Armv7Offset(kDBGWCR), kArmv7RegisterBytes}});
    AppendNumbered(registers, {{"DBGOSLAR", kDBGOSLAR},
                               {"DBGOSLSR", kDBGOSLSR},
                               {"DBGOSSRR", kDBGOSSRR},
                               {"DBGPRCR", kDBGPRCR},
                               {"DBGPRSR", kDBGPRSR}});
    return registers;
}

// Armv8 external debug offsets.
constexpr std::uint32_t kEDWAR = 0x030;
constexpr std::uint32_t kEDSCR = 0x088;
constexpr std::uint32_t kEDDFR = 0xD28;
constexpr std::uint32_t kDBGBVR_EL1 = 0x400;
constexpr std::uint32_t kDBGBCR_EL1 = 0x408;
constexpr std::uint32_t kDBGWVR_EL1 = 0x800;
constexpr std::uint32_t kDBGWCR_EL1 = 0x808;
// Breakpoint and watchpoint register n lies 16 bytes after register n - 1.
constexpr std::uint32_t kBankStride = 16;

std::vector<Register> ExpectedArmv8Registers()
{
    std::vector<Register> registers{{"EDWAR", kEDWAR}, {"EDSCR", kEDSCR}, {"EDFR0", kEDDFR}};
    AppendBanks(registers, {{"DBGBVR", 6, kDBGBVR_EL1, kBankStride},
                            {"DBGBCR", 6, kDBGBCR_EL1, kBankStride},
                            {"DBGWVR", 4, kDBGWVR_EL1, kBankStride},
                            {"DBGWCR", 4, kDBGWCR_EL1, kBankStride}});
    return registers;
}

// Ids run from 0 without gaps, each entry as expected.
void ExpectTable(const std::map<std::uint32_t, arm_register_info>& table, const std::vector<Register>& expected)
{
    ASSERT_EQ(table.size(), expected.size());
    std::uint32_t id = 0;
    for (const auto& [tableId, info] : table) {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_EQ(tableId, id);
        EXPECT_STREQ(info.name, expected[id].name.c_str());
        EXPECT_EQ(info.offset, expected[id].offset) << expected[id].name;
        ++id;
    }
}

TEST(ArmCoreRegisterTables, A15TableHoldsTheArmv7DebugRegisters)
{
    ExpectTable(arm_core_A15_register_table, ExpectedArmv7Registers());
    EXPECT_EQ(arm_core_A15_register_table.size(), 26u);
    EXPECT_EQ(arm_core_A15_register_table.count(26), 0u);
}

TEST(ArmCoreRegisterTables, BaseTableHoldsTheArmv7RDebugRegisters)
{
    ExpectTable(arm_core_base_register_table, ExpectedArmv7RRegisters());
    EXPECT_EQ(arm_core_base_register_table.size(), 48u);
}

TEST(ArmCoreRegisterTables, A53TableHoldsTheArmv8ExternalDebugRegisters)
{
    ExpectTable(arm_core_A53_register_table, ExpectedArmv8Registers());
    EXPECT_EQ(arm_core_A53_register_table.size(), 23u);
    EXPECT_EQ(arm_core_A53_register_table.count(23), 0u);
}

TEST(ArmSystemList, EmptyAtLoad)
{
    EXPECT_THAT(arm_system_list(), ::testing::IsEmpty());
}

}  // namespace
