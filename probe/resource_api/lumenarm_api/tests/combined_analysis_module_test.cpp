// The analysis system's construction on simulated processors: the core kind
// from the host's numbering, the resources discovered per core kind (the
// trace macrocell's on EmuTgtLink's etmv3 model or plain PTM registers) and
// the cross-trigger interface from the CPU's device record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "HostProcessorNumbers.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "platform/filesystem.h"
#include "combined_analysis_module.h"
#include "etm_test_support.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "resource_test_support.h"
#include "trace_log_testing/trace_log_capture.h"
#include "uLogManager.h"

namespace {

using LumenArmTesting::Described;
using LumenArmTesting::EtmConfiguration;
using LumenArmTesting::LoggedRecords;
using TargetOperations::ArmCoreProcessorNumber;
using namespace LumenArm;

// Used both in the processor's description and as the name of its device record; the cross-trigger
// interface is found when the two agree.
constexpr const char* kProcessorName = "Armv7r5f_0";

// A descriptor of the family with that kind field (bits 21..10) and
// target-type bits.
constexpr int32_t Descriptor(uint32_t family, uint32_t kindField, uint32_t targetType = 0)
{
    // The fields are joined without masks, so a kind field must fit its twelve bits or it would
    // run into the family. Family 4 with kind field 13 gives 0x1003400.
    return static_cast<int32_t>(family << 22 | kindField << 10 | targetType);
}

// The kind comes from the processor number when it has eight digits and begins with 112: in
// 11213002 digits 4 and 5 are 13. Otherwise the descriptor decides, if its family is the Arm
// cores', and failing both the kind is 0.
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
    // In the descriptor bit 8 of the kind field is dropped, so 0x10D gives 0x0D, 13, while 0xE0C
    // has that bit clear and passes unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(CoreKind(c.number, c.descriptor), c.kind) << c.what;
    }
}

class AnalysisSystemTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    AnalysisSystemTest() : SimulatedCpuTest("AnalysisSystem/Arm") {}

    // To be called before a CCombinedAnalysisModule is built, because its constructor reads the
    // description, and again after a Reset, as the loops below do.
    void Describe(uint32_t number)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, number, kProcessorName));
    }

    // Empty unless a test adds a record. Without one no cross-trigger interface is found and the
    // resource list starts with the Glacis trigger unit, shown as Light.
    ChipIdLookupTesting::ChipIdDatabase devices;
};

// The breakpoints that can compare a context are listed ahead of the plain ones, highest first;
// then come the watchpoints, the two performance counters and the trigger control. The order
// matters because it is the order of the resource list.
TEST_F(AnalysisSystemTest, TheArm11KindPutsItsContextCapableBreakpointsFirst)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint64_t>> registers;
        int faultKind;  // 0: none
        const char* faulted;
        const char* found;
    };
    // Six breakpoints of which two are context-capable, starting at number 4: these are 4 and 5,
    // so the list runs 5, 4 and then 0 to 3.
    const std::vector<std::pair<const char*, uint64_t>> sixAndTwo = {
        {"BPWP_NUM_BP_AVAILABLE", 6}, {"BPWP_NUM_BP_WITH_CONTEXT", 2}, {"BPWP_FIRST_CONTEXT_BP", 4},
        {"BPWP_NUM_WP_AVAILABLE", 2}};
    // What fails decides how far the discovery gets. Without the context count all the breakpoints
    // are plain; without the breakpoint count everything after Light is missing; without the
    // watchpoint count the breakpoints stay but the counters and the trigger control are missing.
    // A watchpoint count of 0xFFFFFFFF is held to 16.
    const Case cases[] = {
        {"six breakpoints, two context-capable from 4", sixAndTwo, 0, nullptr,
         "Light v6B5c v6B4c v6B0 v6B1 v6B2 v6B3 v6W0 v6W1 PMN0 PMN1 Trigger"},
        {"the context counts not found", {{"BPWP_NUM_BP_AVAILABLE", 2}, {"BPWP_NUM_WP_AVAILABLE", 1}}, 0, nullptr,
         "Light v6B0 v6B1 v6W0 PMN0 PMN1 Trigger"},
        {"the context count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_BP_WITH_CONTEXT",
         "Light v6B0 v6B1 v6B2 v6B3 v6B4 v6B5 v6W0 v6W1 PMN0 PMN1 Trigger"},
        {"the breakpoint count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_BP_AVAILABLE", "Light"},
        {"the watchpoint count unreadable", sixAndTwo, kEmuTgtLinkFaultRegister, "BPWP_NUM_WP_AVAILABLE",
         "Light v6B5c v6B4c v6B0 v6B1 v6B2 v6B3"},
        {"the watchpoint count throwing", sixAndTwo, kEmuTgtLinkFaultThrowOnRegister, "BPWP_NUM_WP_AVAILABLE",
         "Light v6B5c v6B4c v6B0 v6B1 v6B2 v6B3"},
        {"more than the architecture has",
         {{"BPWP_NUM_BP_AVAILABLE", 0}, {"BPWP_NUM_WP_AVAILABLE", 0xFFFFFFFF}}, 0, nullptr,
         "Light v6W0 v6W1 v6W2 v6W3 v6W4 v6W5 v6W6 v6W7 v6W8 v6W9 v6W10 v6W11 v6W12 v6W13 v6W14 v6W15 PMN0 PMN1 Trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        // Closed, the register set does not find a name the row leaves out, which the row without
        // context counts depends on.
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        Describe(ArmCoreProcessorNumber(3, 0));
        for (const auto& [name, value] : c.registers) {
            SetRegister(name, value);
        }
        // Injected after the registers are set, so the faulted one exists and is found, and it is
        // the read that fails or throws.
        if (c.faultKind != 0) {
            InjectFault(c.faultKind, c.faulted);
        }
        const CCombinedAnalysisModule system(cpu, &devices);
        EXPECT_EQ(system.coreKind, 3);
        // The flag is separate from the order of the list: it is true here although PMN0 and PMN1
        // stand behind the comparators.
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
    // PMCR: two event counters (N, bits 15..11).
    SetRegister("CP15_PERFORMANCE_MONITOR_CONTROL", 2u << 11);
    const CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(system.coreKind, 13);
    // The watchpoint field 0 means one, W0; the breakpoint field 2 means three; the context field
    // 0 means one, and that is the highest breakpoint, B2c. The two event counters are followed by
    // PMU31, the cycle counter, which N does not count.
    EXPECT_EQ(Described(system.resources), "Light W0 B0 B1 B2c PMU0 PMU1 PMU31") << "the counters after the comparators";
    EXPECT_FALSE(system.countersFirst);
    EXPECT_EQ(system.ctiBase, 0u);
}

// The availability register decides when it is found: bits 0 and 1 stand for the watchpoint units
// and bit 20 for a run counter. The Glacis type is asked only when that register is not there.
TEST_F(AnalysisSystemTest, KindsOneAndTwoFindTheirWatchpointUnitsAndRunCountersByAvailabilityElseByGlacisType)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint64_t>> registers;
        // The register whose read fails, or null. An unreadable availability or type gives no
        // resource at all, not a default set.
        const char* unreadable;
        const char* found;
        // Whether unit 1, where there is one, was given the pin manager. The one row with false is
        // the unknown type, which yields unit 1 alone.
        bool pinManager;
    };
    // Bits 21 and 22 depend on the version record: with it 0x700000 gives three run counters,
    // without it one, and 0x600000 without it gives none. An availability of 0 is an answer too,
    // so type 1 in the same row adds nothing.
    const Case cases[] = {
        {"unit 0 available", {{"REG_ANALYSIS_RESOURCE_AVAIL", 1}, {"REG_GLACIS", 1}}, nullptr, "EW0", true},
        {"unit 1 available", {{"REG_ANALYSIS_RESOURCE_AVAIL", 2}}, nullptr, "EW1", true},
        {"both available", {{"REG_ANALYSIS_RESOURCE_AVAIL", 3}}, nullptr, "EW0 EW1", true},
        {"none available, the type not asked", {{"REG_ANALYSIS_RESOURCE_AVAIL", 0}, {"REG_GLACIS", 1}}, nullptr, "",
         true},
        {"the availability unreadable", {{"REG_ANALYSIS_RESOURCE_AVAIL", 3}}, "REG_ANALYSIS_RESOURCE_AVAIL", "", true},
        {"a run counter available", {{"REG_ANALYSIS_RESOURCE_AVAIL", 1u << 20}}, nullptr, "Run", true},
        {"three run counters, no version record: only bit 20 counts",
         {{"REG_ANALYSIS_RESOURCE_AVAIL", 0x700003}}, nullptr, "EW0 EW1 Run", true},
        {"bits 21 and 22 without bit 20, no version record", {{"REG_ANALYSIS_RESOURCE_AVAIL", 0x600000}}, nullptr, "",
         true},
        {"three run counters with the version record",
         {{"REG_ANALYSIS_RESOURCE_AVAIL", 0x700000}, {"GLAC_VERSION", 0xFFFFFFFF}}, nullptr, "Run Run Run", true},
        {"type 1", {{"REG_GLACIS", 1}}, nullptr, "EW0 EW1 Run", true},
        {"type 2", {{"REG_GLACIS", 2}}, nullptr, "EW0 EW1", true},
        {"type 3 with the version record", {{"REG_GLACIS", 3}, {"GLAC_VERSION", 0xFFFFFFFF}}, nullptr,
         "EW0 EW1 Run", true},
        {"another type", {{"REG_GLACIS", 4}}, nullptr, "EW1", false},
        {"the type unreadable", {{"REG_GLACIS", 1}}, "REG_GLACIS", "", true},
        {"neither register", {}, nullptr, "", true},
    };
    // Both kinds go through the same rows and must find the same resources.
    for (const int kind : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + ": " + c.what);
            ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
            ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
            Describe(ArmCoreProcessorNumber(kind, 0));
            for (const auto& [name, value] : c.registers) {
                SetRegister(name, value);
            }
            if (c.unreadable != nullptr) {
                InjectFault(kEmuTgtLinkFaultRegister, c.unreadable);
            }
            const CCombinedAnalysisModule system(cpu, &devices);
            EXPECT_EQ(system.coreKind, kind);
            EXPECT_EQ(Described(system.resources), c.found);
            std::size_t runCounters = 0;
            for (const auto& resource : system.resources) {
                // These kinds find watchpoint units and run counters and nothing else here, so
                // whatever is not a CARMWatchPoint is taken for a run counter.
                auto* const unit = dynamic_cast<CARMWatchPoint*>(resource.get());
                if (unit == nullptr) {
                    ++runCounters;
                    EXPECT_NE(std::find(system.counters.begin(), system.counters.end(), resource.get()),
                              system.counters.end())
                        << "a run counter answers counter reads";
                    continue;
                }
                // Pin index 58 picks out unit 1; unit 0 is not checked, as the pin manager makes
                // the difference for unit 1.
                if (unit->GetPinIndex() == 58) {
                    EXPECT_EQ(unit->IsSequenceCapable(), c.pinManager) << "unit 1 with the system's pin manager";
                }
            }
            // With the search above this makes the two sets equal: each run counter is in the
            // counter list, and the list holds nothing beyond them.
            EXPECT_EQ(system.counters.size(), runCounters);
        }
    }
}

// Kind 14 finds flash-patch and DWT comparators, then the DWT counters, the DWT event trace and
// the ITM; kind 10 stops after the comparators. The discovery goes step by step, so a register
// that cannot be read cuts off what would follow it.
TEST_F(AnalysisSystemTest, CortexMKindsFindTheirComparatorsAndKindFourteenItsDwtCountersAndTraces)
{
    struct Case {
        const char* what;
        int kind;
        uint64_t dwtControl;
        const char* faulted;
        const char* found;
    };
    // DWT_CTRL gives its number of comparators in the top four bits, so 2 there yields DW0 and
    // DW1.
    constexpr uint64_t kTwoComparators = 2ull << 28;
    // Bit 25 set means no cycle counter, which removes DC0; bit 24 set means no profiling
    // counters, which removes DC1 to DC5. With 3u << 24 both are set and the comparator count is
    // 0, so the event trace and the ITM are left.
    const Case cases[] = {
        {"kind 14, every counter", 14, kTwoComparators, nullptr,
         "Light FP0 FP1 DW0 DW1 DC0 DC1 DC2 DC3 DC4 DC5 DWTEvt ITM"},
        {"kind 14 without the cycle counter", 14, kTwoComparators | 1u << 25, nullptr,
         "Light FP0 FP1 DW0 DW1 DC1 DC2 DC3 DC4 DC5 DWTEvt ITM"},
        {"kind 14 without the profiling counters", 14, kTwoComparators | 1u << 24, nullptr,
         "Light FP0 FP1 DW0 DW1 DC0 DWTEvt ITM"},
        {"kind 14 without any counter", 14, 3u << 24, nullptr, "Light FP0 FP1 DWTEvt ITM"},
        {"kind 14, DWT_CTRL unreadable", 14, kTwoComparators, "DWT_CTRL", "Light FP0 FP1"},
        {"kind 14, FP_CTRL unreadable", 14, kTwoComparators, "FP_CTRL", "Light"},
        {"kind 14, trace not enabled", 14, kTwoComparators, "REG_VECTOR_CATCH", "Light"},
        {"kind 10: comparators only", 10, kTwoComparators, nullptr, "Light FP0 FP1 DW0 DW1"},
        {"kind 10, FP_CTRL unreadable: no DWT comparator", 10, kTwoComparators, "FP_CTRL", "Light"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        Describe(ArmCoreProcessorNumber(c.kind, 0));
        // The number of code comparators starts at bit 4 of FP_CTRL: 2 there yields FP0 and FP1.
        SetRegister("FP_CTRL", 2u << 4);
        SetRegister("DWT_CTRL", c.dwtControl);
        // A bit already set, so that the check below also shows that enabling the trace keeps the
        // others: 0x1 becomes 0x1000001.
        SetRegister("REG_VECTOR_CATCH", 0x1);
        if (c.faulted != nullptr) {
            InjectFault(kEmuTgtLinkFaultRegister, c.faulted);
        }
        const CCombinedAnalysisModule system(cpu, &devices);
        EXPECT_EQ(system.coreKind, c.kind);
        EXPECT_EQ(Described(system.resources), c.found);
        EXPECT_FALSE(system.countersFirst);
        // A fault on REG_VECTOR_CATCH keeps the trace from being enabled. A fault on FP_CTRL or
        // DWT_CTRL comes later, so kind 14 still has cortexM true although its resources are
        // missing.
        const bool enabled = c.faulted == nullptr || std::string(c.faulted) != "REG_VECTOR_CATCH";
        EXPECT_EQ(system.cortexM, c.kind == 14 && enabled) << "the Cortex-M phase once the trace is enabled";
        // Checked on the rows without a fault; where the fault is on this very register the
        // read-back would fail as well.
        if (c.faulted == nullptr) {
            EXPECT_EQ(RegisterValue("REG_VECTOR_CATCH"), 0x1000001u) << "TRCENA set before the discovery";
        }
    }
}

// A device record with a CTI base makes the CTI the first resource, in the place the Glacis
// trigger unit has otherwise. LocateCti can be called again and then replaces what the constructor
// found.
TEST_F(AnalysisSystemTest, TheCtiOfTheCpusRecordStandsFirst)
{
    Describe(ArmCoreProcessorNumber(3, 0));
    // The watchpoint count is not set here. With the register set left open it reads as 0, so
    // there is no watchpoint and the discovery still goes on to the counters.
    SetRegister("BPWP_NUM_BP_AVAILABLE", 1);
    auto& record = devices.AddDevice(kProcessorName);
    // The text is hexadecimal without a prefix: 9D018000 becomes 0x9D018000.
    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "9D018000");
    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_PAGE", "1");
    // Not const, unlike in most tests here, because LocateCti changes the system's base and page.
    CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(Described(system.resources), "CTI v6B0 PMN0 PMN1 Trigger");
    EXPECT_EQ(system.ctiBase, 0x9D018000u);
    EXPECT_EQ(system.ctiPage, 1u);

    record.SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "");
    EXPECT_FALSE(system.LocateCti(&devices)) << "an empty base";
    EXPECT_EQ(system.ctiBase, 0u);
    EXPECT_EQ(system.ctiPage, 1u);
    // With no database both fields go back to 0, so nothing of the record read earlier remains.
    EXPECT_FALSE(system.LocateCti(nullptr)) << "no database";
    EXPECT_EQ(system.ctiPage, 0u);

    const CCombinedAnalysisModule withoutDatabase(cpu, nullptr);
    EXPECT_EQ(Described(withoutDatabase.resources), "Light v6B0 PMN0 PMN1 Trigger")
        << "the Glacis trigger unit in its place";
}

// Without a description there is no core kind, and without a kind nothing is discovered. The
// system is still built, with an empty resource list and advanced mode on, so callers get a usable
// object.
TEST_F(AnalysisSystemTest, WithoutAProcessorDescriptionNothingIsFoundOrAsked)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureDescription, false));
    // The record is there on purpose: a lookup would find it and set the base, so the base of 0
    // and the count of 0 show that none took place.
    devices.AddDevice(kProcessorName).SetCharacteristic("DEV_CHAR_LOCAL_CTI_BASE", "9D018000");
    const auto tail = Tail();
    CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(system.processorInfo, nullptr);
    EXPECT_EQ(system.coreKind, kCoreKindUnknown);
    EXPECT_TRUE(system.resources.empty());
    EXPECT_EQ(system.ctiBase, 0u);
    EXPECT_EQ(devices.Counts().findEntry, 0) << "the database is not asked";
    EXPECT_TRUE(system.IsAdvancedModeOn());
    // Only the description is asked for: by the system, the trace
    // macrocell's register file and its register access.
    EXPECT_THAT(tail.Lines(), ::testing::AllOf(::testing::SizeIs(3),
                                               ::testing::Each(::testing::StartsWith("GetProcessorInfo "))));
}

// The trace macrocell's discovery: the etmv3 model through the CPU's debug
// access port, or plain PTM registers by name.
class TraceMacrocellDiscoveryTest : public LumenArmTesting::EtmMacrocellTest {
protected:
    explicit TraceMacrocellDiscoveryTest(LumenArmTesting::EtmPath path = LumenArmTesting::EtmPath::kDebugPort)
        : EtmMacrocellTest(path)
    {
    }

    void Describe(uint32_t coreKind) const
    {
        // The core kind goes in through the processor number: kind 12 becomes the digits 12 after
        // the leading 112.
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, 0, ArmCoreProcessorNumber(coreKind, 0), kCpuName));
    }

    // The model placed afresh with the configuration code.
    void PlaceEtm(uint32_t configuration)
    {
        // The old model has to go before the new one is placed at the same base. Without this line
        // the assignment below would build the new one while the old one still stood there.
        etm.reset();
        etm = std::make_unique<EmuTgtLinkTesting::PlacedModel>(
            kDap, "etmv3", 1, kBase, EmuTgtLinkTesting::ModelParameterText({{"config", configuration}}));
        ASSERT_TRUE(etm->Placed());
    }
};

// Core kind 12 finds no comparator on these CPUs and a performance monitor
// of no event counter: the Glacis trigger unit and the cycle counter before
// the ETM's resources.
constexpr const char* kEtmResourcesOfTwoPairsTwoCountersAndASequencer =
    "Light PMU31 ETMTrigger ETMStorePC ETMStorePC ETMStorePC ETMStorePC ETMStoreData ETMStoreData ETMStoreData ETMStoreData "
    "ETMCounter1 ETMEnable1 ETMReload1 ETMCounter2 ETMEnable2 ETMReload2 "
    "ETMSeq12 ETMSeq21 ETMSeq23 ETMSeq31 ETMSeq32 ETMSeq13";

// The order of the power-up is what this test holds: the registers can be relied on only once the
// macrocell is powered and unlocked, so both come before the register file reads the
// configuration.
TEST_F(TraceMacrocellDiscoveryTest, AnEtmIsPoweredUpAndItsResourcesMadeInOrder)
{
    Describe(12);
    // Bit 0 of the control is the power-down bit. It starts set, so the power-up has something to
    // clear: 0x401 becomes 0x400.
    SetWord(0x000, 0x401);
    Mark();
    const QxTesting::TraceLogCapture log;
    const CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(Described(system.resources), kEtmResourcesOfTwoPairsTwoCountersAndASequencer);
    ASSERT_EQ(system.etmCounters.size(), 2u);
    // ETM counters are numbered from 1, so the second in the list is unit 2.
    EXPECT_EQ(system.etmCounters[1]->GetUnitNumber(), 2);
    // The cycle counter PMU31 is among the resources but not in this list, which holds the two ETM
    // counters alone.
    EXPECT_THAT(system.counters, ::testing::ElementsAre(system.etmCounters[0], system.etmCounters[1]));
    ASSERT_NE(system.registerFile, nullptr);
    EXPECT_EQ(system.etmAccess, system.registerFile->GetAccessAdapter());
    EXPECT_NE(system.etmAccess, cpu) << "through the debug access port";

    const std::vector<std::string> writes = Writes();
    // Guards the slice below: the range of four must exist, and writes made later in the discovery
    // may follow it.
    ASSERT_GE(writes.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(writes.begin(), writes.begin() + 4),
                ::testing::ElementsAre("ETM_POWER_DOWN_STATUS 0x1", "ETM_LOCK_ACCESS 0xc5acce55",
                                       "ETM_CONTROL 0x400", "ETM_CONTROL 0x400"))
        << "powered up, unlocked and the power-down bit cleared before the register file is made";
    uint32_t lockStatus = 0;
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(kDap, 1, kBase + 0xFB4, &lockStatus));
    EXPECT_EQ(lockStatus, 1u) << "the software lock open";
    const std::vector<std::string> records = LoggedRecords(log);
    // The control is logged as 0x400, not the 0x401 set above, so the register file read it after
    // the power-down bit was cleared.
    EXPECT_THAT(records, ::testing::Contains("M ARM Entity: CETMRegFile::Init config=0x14002, control=0x400."));
    EXPECT_THAT(records, ::testing::Not(::testing::Contains(::testing::HasSubstr("power"))))
        << "the power-up's records are for log level 3";
}

// Two gates come before the ETM's resources. A macrocell whose status does not follow the control
// leaves no register file at all. A control that reads 0 or all ones keeps the register file but
// yields no resource. Past both, the configuration sets the numbers.
TEST_F(TraceMacrocellDiscoveryTest, WhatTheControlAndConfigurationSayDecidesTheResources)
{
    const struct {
        const char* what;
        uint32_t coreKind;
        uint32_t configuration;
        uint32_t control;
        // Whether the model's status stops following what is written to the control, so that
        // waiting for the power-up does not succeed.
        bool statusStuck;
        const char* resources;
        bool registerFileKept;
    } cases[] = {
        {"two pairs, two counters, a sequencer", 12, EtmConfiguration(2, 0, 2, true), 0x400, false,
         kEtmResourcesOfTwoPairsTwoCountersAndASequencer, true},
        {"one pair", 12, EtmConfiguration(1), 0x400, false,
         "Light PMU31 ETMTrigger ETMStorePC ETMStorePC ETMStoreData ETMStoreData", true},
        {"no pair, a counter", 12, EtmConfiguration(0, 0, 1), 0x400, false,
         "Light PMU31 ETMTrigger ETMCounter1 ETMEnable1 ETMReload1", true},
        {"control 0", 12, EtmConfiguration(2), 0, false, "Light PMU31", true},
        {"a status that never follows", 12, EtmConfiguration(2, 0, 0, true), 0x400, true, "Light PMU31", false},
        {"core kind 1 reads its ETM without powering it up", 1, EtmConfiguration(1), 0x400, false,
         "ETMTrigger ETMStorePC ETMStorePC ETMStoreData ETMStoreData", true},
        {"core kind 2's control all ones", 2, EtmConfiguration(2), 0xFFFFFFFF, false, "", true},
        {"core kind 13's comparators first", 13, EtmConfiguration(1), 0x400, false,
         "Light W0 B0c PMU31 ETMTrigger ETMStorePC ETMStorePC ETMStoreData ETMStoreData", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceEtm(c.configuration);
        Describe(c.coreKind);
        WriteWord(0x000, c.control);
        // The control is written as 0, the status is frozen, and then the control is put back. It
        // reads 0x400 again while the status stays behind, which is the mismatch the power-up has
        // to give up on.
        if (c.statusStuck) {
            WriteWord(0x000, 0);
            ASSERT_TRUE(etm->SetValue("statusStuck", 1));
            SetWord(0x000, c.control);
        }
        // Placed after the set-up, so the writes counted below are those of the system's
        // construction.
        Mark();
        const CCombinedAnalysisModule system(cpu, &devices);
        EXPECT_EQ(Described(system.resources), c.resources);
        // The register file and its access adapter are kept or dropped together, so code that
        // finds one may count on the other.
        EXPECT_EQ(system.registerFile != nullptr, c.registerFileKept);
        EXPECT_EQ(system.etmAccess != nullptr, c.registerFileKept);
        const std::vector<std::string> writes = Writes();
        // Kinds 12 and 13 write the power-down status once, even in the rows where no ETM resource
        // results; kinds 1 and 2 do not write it.
        EXPECT_EQ(std::count(writes.begin(), writes.end(), "ETM_POWER_DOWN_STATUS 0x1"),
                  c.coreKind == 12 || c.coreKind == 13 ? 1 : 0);
    }
}

// Follows one job through the ETM: programmed, refreshed at a halt and released. The host's
// operations 12 and 13 form a pair around the programming of a resource, and the ETM's event
// resources are programmed outside such pairs.
TEST_F(TraceMacrocellDiscoveryTest, ProgrammingBracketsEveryResourceButTheEvents)
{
    Describe(12);
    CCombinedAnalysisModule system(cpu, &devices);
    ASSERT_EQ(Described(system.resources), kEtmResourcesOfTwoPairsTwoCountersAndASequencer);
    EntityList entities;
    // Job 7 asks for a trigger when the program address equals 0x1000. This takes an address
    // comparator for the comparison and the trigger event for the action.
    auto condition = LumenArmTesting::Comparison(kOperatorWordEqual, eInputProgramAddressBus, 0x1000, 7);
    condition->inputParam = eInputParamAddress;
    entities.push_back(LumenArmTesting::Entity(std::move(condition), {kActionKindTriggerTransmitter}, 7));
    entities.back()->stateNumber = -1;
    // Set by hand before ProgramJob, to the same number as the condition and the entity carry.
    system.jobNumber = 7;
    std::vector<int> blocking;
    Mark();
    ASSERT_TRUE(system.ProgramJob(entities, blocking));
    // Index 2 because Light and PMU31 stand before the ETM's first resource. The pointer stays
    // valid after the release, as the system owns its resources until it is destroyed.
    CARMAnalysisResource* const trigger = system.resources[2].get();
    EXPECT_EQ(entities.back()->actions.front().resource, trigger);
    EXPECT_THAT(EmuTgtLinkTesting::BracketsAndRegisterWrites(cpuTail->Lines()),
                ::testing::ElementsAre("HostOperation12", "HostOperation13", "HostOperation12", "HostOperation13",
                                       "HostOperation12", "HostOperation13", "HostOperation12", "HostOperation13"))
        << "the Glacis trigger unit, the cycle counter and the two ETM counters, which write nothing while free";
    EXPECT_THAT(Writes(), ::testing::IsSupersetOf({"ETM_TRIG_EVNT 0x0", "ETM_ADDR_CMP1 0x1000", "ETM_ADDR_ACC1 0x19"}));

    // Offset 0x174 is the second counter's value; the counter object shows it only after
    // HaltRefresh has read it.
    SetWord(0x174, 42);
    EXPECT_EQ(system.HaltRefresh(), 0);
    EXPECT_EQ(system.etmCounters[1]->GetValue(), 42u) << "ETM_CNT_VAL2 read at the halt";
    Mark();
    system.ReleaseJob(7);
    // The release writes the trigger event again instead of leaving the 0x0 of the job, so the
    // released comparison no longer fires the trigger.
    EXPECT_THAT(Writes(), ::testing::Contains("ETM_TRIG_EVNT 0x406f"));
    EXPECT_TRUE(trigger->IsFree());
}

class PtmDiscoveryTest : public TraceMacrocellDiscoveryTest {
protected:
    PtmDiscoveryTest() : TraceMacrocellDiscoveryTest(LumenArmTesting::EtmPath::kPtmByName) {}
};

TEST_F(PtmDiscoveryTest, APtmIsUnlockedAndItsResourcesReadFromItsControlAndConfiguration)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "REG_PTM_CNTRL", 0x400));
    // One comparator pair and one counter: a pair yields two StorePC and two StoreData resources,
    // a counter yields the counter with its enable and its reload.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "REG_PTM_CONFIG_CODE", EtmConfiguration(1, 0, 1)));
    const CCombinedAnalysisModule system(cpu, &devices);
    EXPECT_EQ(Described(system.resources),
              "Light W0 B0c PMU31 ETMTrigger ETMStorePC ETMStorePC ETMStoreData ETMStoreData ETMCounter1 ETMEnable1 ETMReload1");
    ASSERT_NE(system.registerFile, nullptr);
    EXPECT_TRUE(system.registerFile->IsPtm());
    EXPECT_EQ(system.etmAccess, cpu) << "by name";
    // Starts at 0, so the 1 below is what the discovery left in the register.
    uint64_t osLock = 0;
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kCpu, "REG_PTM_OS_LOCK_ACCESS", &osLock));
    EXPECT_EQ(osLock, 1u);

    // The same processor with its control at 0: the comparators and the cycle counter are found as
    // before, but no resource of the macrocell, although the configuration still names a pair and
    // a counter.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "REG_PTM_CNTRL", 0));
    const CCombinedAnalysisModule withoutControl(cpu, &devices);
    EXPECT_EQ(Described(withoutControl.resources), "Light W0 B0c PMU31");
}

// The power-up's records at log level 3 (the level variable's 6), in a child
// with a log of its own.
TEST_F(TraceMacrocellDiscoveryTest, ThePowerUpsRecordsAreWrittenAtLogLevelThree)
{
    Describe(13);
    // The power-down bit is set, so that there is a bit to clear and the second record is written.
    SetWord(0x000, 0x401);
    // Made in the parent and declared before the child runs, so the folder is there for the
    // child's log.
    const QxTesting::TemporaryFolder folder;
    // The log manager is a single instance for the whole process, so changing its level here would
    // reach the other tests. The child has its own and hands the records back as text.
    const std::string records = QxTesting::InChildProcess(folder, [this, &folder] {
        // Level 3 also echoes every line to standard output.
        QxTesting::ChildRequire(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output");
        // The variables must be set before CreateLog, which is given their names and takes the
        // level and the folder from them.
        QxTesting::ScopedEnvironment environment;
        environment.Set("QX_TRACE_LOGGING", "6");
        environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
        // A fixed amount of free space, so the log does not depend on the disk of the machine that
        // runs the test.
        environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        QxTesting::ChildRequire(QX_KEL::uLogManager::Instance().CreateLog("level3.txt", "QX_TRACE_LOGGING",
                                                                           "QX_TRACE_LOGGING_DIR", true),
                                "the child's log");
        // Built once the log exists; the power-up runs in this constructor, and its records would
        // otherwise be lost.
        const CCombinedAnalysisModule system(cpu, &devices);
        std::string text;
        for (const std::string& record : QxTesting::LogRecords(QxTesting::ReadLines(folder / "level3.txt"))) {
            // Each record ends in a line break, so the patterns below, which include it, match up
            // to the end of a record and not just its beginning.
            text += record + "\n";
        }
        return text;
    });
    EXPECT_THAT(records, ::testing::HasSubstr("M ETM is powered up\n"));
    EXPECT_THAT(records, ::testing::HasSubstr("M Cleared ETM power down bit\n"));
}

}  // namespace
