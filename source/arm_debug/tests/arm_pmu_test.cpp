// The performance monitors of Armv7 (v2) and Armv8 (v3) cores: discovery,
// counters handed out and released by id, and counts read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_pmu.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace ArmDebugTesting;

constexpr uint64_t kPmuBase = 0x80030000;
constexpr uint64_t kPmcr = kPmuBase + 0xE04;
constexpr uint64_t kPmcfgr = kPmuBase + 0xE00;
constexpr uint64_t kOverflowStatus = kPmuBase + 0xC80;
constexpr uint64_t kLockAccess = kPmuBase + 0xFB0;
constexpr uint64_t kLockStatus = kPmuBase + 0xFB4;

constexpr arm_debug_resource_t kCycleCounter = 0x30000008;

// The registers by their architecture names; event counter n of v2 lies at
// 4n, of v3 at 8n.
std::map<uint64_t, std::string> PmuNames(uint32_t eventCounterStride)
{
    std::map<uint64_t, std::string> names = {
        {kPmcr, "PMCR"},          {kPmuBase + 0xC00, "PMCNTENSET"}, {kPmuBase + 0xC20, "PMCNTENCLR"},
        {kOverflowStatus, "PMOVS"}, {kLockAccess, "PMLAR"},        {kPmuBase + 0x07C, "PMCCNTR"},
        {kPmuBase + 0x0F8, "PMCCNTR"}};
    for (uint32_t index = 0; index < 8; ++index) {
        names[kPmuBase + eventCounterStride * index] = "PMEVCNTR" + std::to_string(index);
        names[kPmuBase + 0x400 + 4 * index] = "PMEVTYPER" + std::to_string(index);
    }
    return names;
}

const std::map<uint64_t, std::string> kV2Names = PmuNames(4);
const std::map<uint64_t, std::string> kV3Names = PmuNames(8);

int Add(arm_pmu_base& pmu, uint32_t type, uint8_t event, arm_debug_resource_t* id)
{
    const arm_debug_pmu_config_t config{type, event};
    return pmu.add_counter(&config, id);
}

class Pmu : public ArmDebugTest {};

TEST_F(Pmu, AnArmv7UnitInMemoryIsUnlockedOnlyWhenLockedThenEnabled)
{
    struct LockCase {
        const char* description;
        bool locked;  // a CoreSight lock model, else PMLSR reads 1
        std::vector<std::string> writes;
    };
    const LockCase cases[] = {
        {"PMLSR reads 3", true,
         {"PMLAR=0xc5acce55", "PMCR=0x1", "PMEVTYPER0=0x11", "PMEVCNTR0=0x0", "PMOVS=0x1", "PMCNTENSET=0x1"}},
        {"PMLSR reads 1", false, {"PMCR=0x1", "PMEVTYPER0=0x11", "PMEVCNTR0=0x0", "PMOVS=0x1", "PMCNTENSET=0x1"}},
    };
    for (const LockCase& lockCase : cases) {
        SCOPED_TRACE(lockCase.description);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        const auto pmcr = Armv7PmuControl(3).InMemory(kCpu, kPage, kPmcr);
        const CoreSightLock lock(kCpu, kPage, kLockAccess, kLockStatus);
        if (!lockCase.locked) {
            Poke(kLockStatus, CoreSightLock::kUnlocked);
        }
        arm_pmu_v2 pmu(access.get(), 1, false, kPmuBase);
        const std::size_t mark = Mark();
        arm_debug_resource_t id = 0;
        EXPECT_EQ(Add(pmu, 1, 0x11, &id), 0);
        EXPECT_EQ(id, 0x30000000u);
        // The event registers of the memory view carry names, so an access
        // by id reaches them.
        EXPECT_THAT(WritesSince(mark, kV2Names), ElementsAreArray(lockCase.writes));
        EXPECT_EQ(Word(kLockStatus), CoreSightLock::kUnlocked);
    }
}

struct PmuStep {
    const char* description;
    char operation;  // 'a' add, 'r' remove, 'g' get (read)
    uint32_t typeOrId;
    int result;
    arm_debug_resource_t id;  // handed out by a successful add
    std::vector<std::string> writes;
};

TEST_F(Pmu, CountersAreHandedOutByLowestFreeIndexAndReleasedByTheirIds)
{
    const auto pmcfgr = Armv8PmuConfiguration(3, true).InMemory(kCpu, kPage, kPmcfgr);
    arm_pmu_v3 pmu(access.get(), 2, false, kPmuBase);
    const PmuStep steps[] = {
        {"first event counter, after discovery", 'a', 1, 0, 0x30000000,
         {"PMCR=0x1", "PMEVTYPER0=0x23", "PMEVCNTR0=0x0", "PMOVS=0x1", "PMCNTENSET=0x1"}},
        {"second", 'a', 1, 0, 0x30000001, {"PMEVTYPER1=0x23", "PMEVCNTR1=0x0", "PMOVS=0x2", "PMCNTENSET=0x2"}},
        {"third", 'a', 1, 0, 0x30000002, {"PMEVTYPER2=0x23", "PMEVCNTR2=0x0", "PMOVS=0x4", "PMCNTENSET=0x4"}},
        {"a fourth of three", 'a', 1, 53, 0, {}},
        {"remove the second", 'r', 0x30000001, 0, 0, {"PMCNTENCLR=0x2"}},
        {"remove it again", 'r', 0x30000001, 54, 0, {}},
        {"the freed index is handed out again", 'a', 1, 0, 0x30000001,
         {"PMEVTYPER1=0x23", "PMEVCNTR1=0x0", "PMOVS=0x2", "PMCNTENSET=0x2"}},
        {"the cycle counter", 'a', 0, 0, kCycleCounter,
         {"PMCCNTR=0x0", "PMOVS=0x80000000", "PMCNTENSET=0x80000000"}},
        {"a second cycle counter", 'a', 0, 53, 0, {}},
        {"remove the cycle counter", 'r', kCycleCounter, 0, 0, {"PMCNTENCLR=0x80000000"}},
        {"remove it again", 'r', kCycleCounter, 54, 0, {}},
        {"read the free cycle counter", 'g', kCycleCounter, 54, 0, {}},
        {"remove a DWT id", 'r', 0x40000000, 54, 0, {}},
        {"read a DWT id", 'g', 0x40000000, 54, 0, {}},
        {"remove local part 9", 'r', 0x30000009, 54, 0, {}},
        {"remove an event counter never handed out", 'r', 0x30000005, 54, 0, {}},
    };
    for (const PmuStep& step : steps) {
        SCOPED_TRACE(step.description);
        const std::size_t mark = Mark();
        arm_debug_resource_t id = 0xFFFFFFFF;
        arm_debug_pmu_counter_status_t status{};
        int result = -1;
        if (step.operation == 'a') {
            result = Add(pmu, step.typeOrId, 0x23, &id);
            EXPECT_EQ(id, result == 0 ? step.id : 0xFFFFFFFF) << "the id is written only on success";
        } else if (step.operation == 'r') {
            result = pmu.remove_counter(step.typeOrId);
        } else {
            result = pmu.read_counter(step.typeOrId, &status);
        }
        EXPECT_EQ(result, step.result);
        EXPECT_THAT(WritesSince(mark, kV3Names), ElementsAreArray(step.writes));
    }
}

TEST_F(Pmu, WithoutACycleCounterEveryCycleRequestIsRefused)
{
    const auto pmcfgr = Armv8PmuConfiguration(6, false).InMemory(kCpu, kPage, kPmcfgr);
    arm_pmu_v3 pmu(access.get(), 2, false, kPmuBase);
    arm_debug_resource_t id = 0;
    EXPECT_EQ(Add(pmu, 0, 0, &id), 53);
    EXPECT_EQ(Add(pmu, 1, 0x11, &id), 0) << "event counters are there";
    const std::size_t mark = Mark();
    EXPECT_EQ(Add(pmu, 0, 0, &id), 53);
    EXPECT_THAT(CallsSince(mark), IsEmpty()) << "discovered once";
}

TEST_F(Pmu, MoreCountersThanMappedAreCutToSix)
{
    const auto pmcr = Armv7PmuControl(8).InMemory(kCpu, kPage, kPmcr);
    arm_pmu_v2 pmu(access.get(), 1, false, kPmuBase);
    arm_debug_resource_t id = 0;
    for (uint32_t index = 0; index < 6; ++index) {
        ASSERT_EQ(Add(pmu, 1, 0x11, &id), 0);
        EXPECT_EQ(id, 0x30000000 + index);
    }
    EXPECT_EQ(Word(kPmuBase + 0x400 + 4 * 5), 0x11u) << "PMXEVTYPER5";
    const std::size_t mark = Mark();
    EXPECT_EQ(Add(pmu, 1, 0x11, &id), 53);
    EXPECT_THAT(CallsSince(mark), IsEmpty());
}

struct CounterRead {
    const char* description;
    bool armv8;
    arm_debug_resource_t id;
    uint8_t overflow;
    uint8_t is64bit;
    uint32_t value32;
    uint64_t value64;
};

TEST_F(Pmu, ReadsReportTheCountAndItsOverflowFlagWithoutClearingIt)
{
    const CounterRead reads[] = {
        {"Armv8 cycle counter: both words", true, kCycleCounter, 1, 1, 0x22222222, 0x3333333322222222},
        {"Armv8 event counter 1", true, 0x30000001, 0, 0, 0x11, 0x11},
        {"Armv8 event counter 2, never allocated, is read too", true, 0x30000002, 1, 0, 0x44, 0x44},
        {"Armv7 cycle counter: 32 bits in both fields", false, kCycleCounter, 1, 0, 0x7C7C, 0x7C7C},
        {"Armv7 event counter 1", false, 0x30000001, 0, 0, 0x04, 0x04},
    };
    for (const CounterRead& read : reads) {
        SCOPED_TRACE(read.description);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        const auto pmcr = Armv7PmuControl(6).InMemory(kCpu, kPage, kPmcr);
        const auto pmcfgr = Armv8PmuConfiguration(6, true).InMemory(kCpu, kPage, kPmcfgr);
        arm_pmu_v2 v2(access.get(), 1, false, kPmuBase);
        arm_pmu_v3 v3(access.get(), 2, false, kPmuBase);
        arm_pmu_base& pmu = read.armv8 ? static_cast<arm_pmu_base&>(v3) : v2;
        arm_debug_resource_t id = 0;
        ASSERT_EQ(Add(pmu, 0, 0, &id), 0);
        ASSERT_EQ(Add(pmu, 1, 0x11, &id), 0);
        ASSERT_EQ(Add(pmu, 1, 0x11, &id), 0);
        // Cycle counter and event counter 2 overflowed; the counts.
        Poke(kOverflowStatus, 0x80000004);
        Poke(kPmuBase + 0x0F8, 0x22222222);
        Poke(kPmuBase + 0x0FC, 0x33333333);
        Poke(kPmuBase + 0x07C, 0x7C7C);
        Poke(kPmuBase + 0x008, 0x11);  // Armv8 event counter 1
        Poke(kPmuBase + 0x010, 0x44);  // Armv8 event counter 2
        Poke(kPmuBase + 0x004, 0x04);  // Armv7 event counter 1

        const std::size_t mark = Mark();
        arm_debug_pmu_counter_status_t status{9, 9, 9, 9};
        EXPECT_EQ(pmu.read_counter(read.id, &status), 0);
        EXPECT_EQ(status.overflow, read.overflow);
        EXPECT_EQ(status.is_64bit, read.is64bit);
        EXPECT_EQ(status.value_32, read.value32);
        EXPECT_EQ(status.value_64, read.value64);
        EXPECT_THAT(WritesSince(mark, kV3Names), IsEmpty());
        EXPECT_EQ(Word(kOverflowStatus), 0x80000004u);
    }
}

TEST_F(Pmu, AnArmv7UnitInRegisterModeSelectsItsCountersByCp15Names)
{
    ASSERT_TRUE(Armv7PmuControl(4).InRegister(kCpu, "CP15_PERFORMANCE_MONITOR_CONTROL"));
    arm_pmu_v2 pmu(access.get(), 1, true, kPmuBase);
    std::size_t mark = Mark();
    arm_debug_resource_t id = 0;
    EXPECT_EQ(Add(pmu, 1, 0x08, &id), 0);
    EXPECT_THAT(WritesSince(mark, {}),
                ElementsAre("CP15_PERFORMANCE_MONITOR_CONTROL=0x1", "CP15_COUNTER_SELECTION=0x0",
                            "CP15_EVENT_SELECTION=0x8", "CP15_PERFORMANCE_MONITOR_COUNT=0x0",
                            "CP15_OVERFLOW_FLAG_STATUS=0x1", "CP15_COUNT_ENABLE_SET=0x1"))
        << "no lock in register mode";

    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "CP15_PERFORMANCE_MONITOR_COUNT", 77));
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "CP15_OVERFLOW_FLAG_STATUS", 1));
    mark = Mark();
    arm_debug_pmu_counter_status_t status{};
    EXPECT_EQ(pmu.read_counter(id, &status), 0);
    EXPECT_EQ(status.value_32, 77u);
    EXPECT_EQ(status.overflow, 1);
    EXPECT_THAT(WritesSince(mark, {}), ElementsAre("CP15_COUNTER_SELECTION=0x0"));

    mark = Mark();
    EXPECT_EQ(pmu.write_counter(id, 100), 0);
    EXPECT_THAT(WritesSince(mark, {}), ElementsAre("CP15_OVERFLOW_FLAG_STATUS=0x1", "CP15_COUNTER_SELECTION=0x0",
                                                   "CP15_PERFORMANCE_MONITOR_COUNT=0x64"));
}

TEST_F(Pmu, WriteCounterClearsTheOverflowFlagThenSetsTheCount)
{
    const auto pmcr = Armv7PmuControl(2).InMemory(kCpu, kPage, kPmcr);
    arm_pmu_v2 pmu(access.get(), 1, false, kPmuBase);
    EXPECT_EQ(pmu.write_counter(kCycleCounter, 5), 54) << "not allocated";
    arm_debug_resource_t id = 0;
    ASSERT_EQ(Add(pmu, 0, 0, &id), 0);
    const std::size_t mark = Mark();
    EXPECT_EQ(pmu.write_counter(id, 0x2A), 0);
    EXPECT_THAT(WritesSince(mark, kV2Names), ElementsAre("PMOVS=0x80000000", "PMCCNTR=0x2a"));
    // Event counters are reached through the counter selection only.
    EXPECT_THROW(pmu.write_counter(0x30000000, 1), std::runtime_error);
}

TEST_F(Pmu, FailedAccessesLeaveTheCounterFreeAndADiscoveryThatFailedIsRepeated)
{
    const auto pmcr = Armv7PmuControl(1).InMemory(kCpu, kPage, kPmcr);
    const CoreSightLock lock(kCpu, kPage, kLockAccess, kLockStatus);
    arm_pmu_v2 pmu(access.get(), 1, false, kPmuBase);
    arm_debug_resource_t id = 0;

    // PMCR is read, then PMLSR, which fails: the unit is neither unlocked nor enabled.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 2, nullptr, 9));
    EXPECT_EQ(Add(pmu, 1, 0x11, &id), 4);
    std::size_t mark = Mark();
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kPmuBase + 0xC00, nullptr, 9));
    EXPECT_EQ(Add(pmu, 1, 0x11, &id), 5);
    EXPECT_THAT(WritesSince(mark, kV2Names),
                ElementsAre("PMLAR=0xc5acce55", "PMCR=0x1", "PMEVTYPER0=0x11", "PMEVCNTR0=0x0", "PMOVS=0x1",
                            "PMCNTENSET=0x1 failed"))
        << "discovered again";

    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    const auto resetPmcr = Armv7PmuControl(1).InMemory(kCpu, kPage, kPmcr);
    mark = Mark();
    EXPECT_EQ(Add(pmu, 1, 0x11, &id), 0) << "counter 0 stayed free";
    EXPECT_EQ(id, 0x30000000u);
    EXPECT_THAT(WritesSince(mark, kV2Names),
                ElementsAre("PMEVTYPER0=0x11", "PMEVCNTR0=0x0", "PMOVS=0x1", "PMCNTENSET=0x1"))
        << "discovered once it succeeded";

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(pmu.remove_counter(id), 5);
    EXPECT_EQ(pmu.remove_counter(id), 0) << "the failed removal kept it";
}

TEST_F(Pmu, BadRequestsAreRefusedByName)
{
    const auto pmcr = Armv7PmuControl(1).InMemory(kCpu, kPage, kPmcr);
    arm_pmu_v2 pmu(access.get(), 1, false, kPmuBase);
    arm_debug_resource_t id = 0;
    try {
        Add(pmu, 2, 0, &id);
        ADD_FAILURE() << "type 2 taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "arm_debug_pmu_config_t::type field parameter setting not supported");
    }
    try {
        arm_pmu_v3 registers(access.get(), 2, true, kPmuBase);
        ADD_FAILURE() << "register mode taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "arm_pmu_v3 resources are not accessible via CPU register accesses");
    }
}

TEST_F(Pmu, RegisterMapsNameTheirRolesAndRefuseOthers)
{
    arm_pmu_v2 v2(access.get(), 1, false, kPmuBase);
    arm_pmu_v3 v3(access.get(), 2, false, kPmuBase);
    EXPECT_STREQ(v2.get_reg_name(30), "PMXEVTYPER0");
    EXPECT_EQ(v2.get_mem_offset(25), 0x014u);
    EXPECT_STREQ(v3.get_reg_name(25), "PMEVCNTR5_EL0");
    EXPECT_EQ(v3.get_mem_offset(25), 0x028u);
    EXPECT_STREQ(v3.get_reg_name(10), "PMCCNTR_EL0[63:0]");
    EXPECT_EQ(v3.get_mem_offset(15), 0xC40u);
    EXPECT_THROW(v3.get_reg_name(15), std::runtime_error) << "no name";
    EXPECT_THROW(v2.get_mem_offset(7), std::runtime_error) << "the counter selection is a CP15 register only";
    EXPECT_THROW(v2.get_reg_name(26), std::runtime_error);
    EXPECT_THROW(v3.get_mem_offset(7), std::runtime_error);
}

}  // namespace
}  // namespace ArmDebugTests
