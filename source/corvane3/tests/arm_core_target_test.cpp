// The frame of the Arm core targets: opening the driver with each kind's
// record, the job records and their removal, the CPU description and the
// trace attributes, with the driver calls recorded or failed through the
// call table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/unit_models.h"
#include "core_target_access.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "target_armv7m.h"
#include "target_armv7r.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::CellFixture;

// What the recording driver saw, and what it answers.
struct Recorded {
    // Static because the call table holds plain function pointers without a context argument. The
    // state therefore outlives a test, and Reset has to run before the next one records.
    static inline std::vector<arm_debug_init_t> opens;
    static inline int openResult = 0;
    static inline std::vector<std::pair<int, arm_debug_resource_t>> releases;
    // The release that fails (by its position, counted from 1), 0 none.
    static inline size_t failingRelease = 0;

    static void Reset()
    {
        opens.clear();
        openResult = 0;
        releases.clear();
        failingRelease = 0;
    }
    static int Open(int* handle, const arm_debug_init_t* init)
    {
        // Copied, since the record belongs to the caller. The call is noted and the handle 5
        // written even when openResult makes the open fail.
        opens.push_back(*init);
        *handle = 5;
        return openResult;
    }
    static int Close(int) { return 0; }
    static int Release(int handle, arm_debug_resource_t id)
    {
        releases.emplace_back(handle, id);
        // The entry was just appended, so the size is this call's position counted from 1: with
        // failingRelease 2 the second release answers 61. The size is never 0 here, which is why 0
        // means that none fails.
        return releases.size() == failingRelease ? 61 : 0;
    }
};

// The release operations of all resource kinds share one recorder, so their order across kinds can
// be checked. Which operation was chosen is not recorded; a test that cares replaces that entry.
ArmDebugCalls_t RecordingCalls()
{
    ArmDebugCalls_t calls;
    calls.open = &Recorded::Open;
    calls.close = &Recorded::Close;
    calls.pmu_remove = &Recorded::Release;
    calls.V7M_dwt_remove_counter = &Recorded::Release;
    calls.V7M_fpb_remove_breakpoint = &Recorded::Release;
    calls.R5_core_remove_breakpoint = &Recorded::Release;
    calls.etm_release_rsc = &Recorded::Release;
    return calls;
}

// The reports of a job call.
struct Reports {
    std::vector<std::pair<int32_t, std::string>> lines;
    // The callback keeps the address of this object, so a Reports must stay where it was built
    // while a target may still report to it.
    JobErrorCallback callback{&Reports::Add, this};
    static void Add(void* context, int32_t code, bool, const char* message)
    {
        static_cast<Reports*>(context)->lines.emplace_back(code, message);
    }
};

class ArmCoreTargetTest : public ::testing::Test {
protected:
    static constexpr const char* kCortexRProcessor = "Vell2/Armv7r5f_0";

    // The override is built after the cells and destroyed before them, following the order of the
    // members below.
    ArmCoreTargetTest() : override_(RecordingCalls())
    {
        Recorded::Reset();
        // The Cortex-R PMU is reached through the core's own registers.
        EmuTgtLinkTesting::SimulateProcessor(kCortexRProcessor, true, true);
        // Only the first Cortex-R core gets a global name. AnEtmCoreWithoutEveryBundleDoesNotOpen
        // relies on the second one having none.
        cells_.Device().RegisterGlobalComponent(kCortexRProcessor, kArmv7rProcessorId, 0, 0, 0);
    }

    CellFixture cells_;
    ArmDebugCallsOverride_t override_;
};

TEST_F(ArmCoreTargetTest, EachKindOpensItsDriverWithItsRecordOnce)
{
    auto* m = cells_.Get<TargetArmV7m_t>("Armv7m3_0");
    auto* r = cells_.Get<TargetArmV7r_t>("Armv7r5f_0");
    auto* a = cells_.Get<TargetArmV8a_t>("Armv8a_0");
    ASSERT_NE(m, nullptr) << cells_.Error();
    ASSERT_NE(r, nullptr) << cells_.Error();
    ASSERT_NE(a, nullptr) << cells_.Error();
    for (ArmCoreTarget_t* target : std::vector<ArmCoreTarget_t*>{m, r, a}) {
        EXPECT_TRUE(target->ConnectDriver(nullptr)) << target->Name();
        // The second connect must succeed without another open: six calls in this loop leave three
        // records.
        EXPECT_TRUE(target->ConnectDriver(nullptr)) << target->Name();
    }
    ASSERT_EQ(Recorded::opens.size(), 3u);
    struct Expected {
        bool core, pmu, fpb, itm, dwt, etm;
        int32_t coreType, pmuType, fpbType, itmType, dwtType, etmType;
        uint64_t coreBase, pmuBase;
        uint32_t fpbBase, itmBase, dwtBase;
        uint64_t etmBase;
        uint32_t coreMapped, pmuMapped;
    };
    // The rows follow the order of the loop above, because the records are matched by position.
    // The Cortex-M row has just the FPB, ITM and DWT; the other two have core, PMU and ETM. The
    // last two columns tell how the registers are reached: 1, 0 for the Cortex-R, whose PMU is not
    // memory mapped, and 1, 1 for the Armv8-A core.
    const Expected expected[] = {
        {false, false, true, true, true, false, 0, 0, 1, 1, 1, 0, 0, 0, 0xE0002000, 0xE0000000, 0xE0001000, 0, 0, 0},
        {true, true, false, false, false, true, 3, 1, 0, 0, 0, 1, 0x9D410000, 0x9D411000, 0, 0, 0, 0x9D41C000, 1, 0},
        {true, true, false, false, false, true, 1, 2, 0, 0, 0, 3, 0x90410000, 0x90430000, 0, 0, 0, 0x90440000, 1, 1},
    };
    for (size_t kind = 0; kind < 3; ++kind) {
        const arm_debug_init_t& got = Recorded::opens[kind];
        const Expected& want = expected[kind];
        // Adds the row's index to a failure message, which would otherwise not tell the three
        // kinds apart.
        SCOPED_TRACE(kind);
        EXPECT_EQ(got.core_access != nullptr, want.core);
        EXPECT_EQ(got.pmu_access != nullptr, want.pmu);
        EXPECT_EQ(got.fpb_access != nullptr, want.fpb);
        EXPECT_EQ(got.itm_access != nullptr, want.itm);
        EXPECT_EQ(got.dwt_access != nullptr, want.dwt);
        EXPECT_EQ(got.etm_access != nullptr, want.etm);
        EXPECT_EQ(got.cpu_reg_access, nullptr);
        EXPECT_EQ(got.core_type, want.coreType);
        EXPECT_EQ(got.pmu_type, want.pmuType);
        EXPECT_EQ(got.fpb_type, want.fpbType);
        EXPECT_EQ(got.itm_type, want.itmType);
        EXPECT_EQ(got.dwt_type, want.dwtType);
        EXPECT_EQ(got.etm_type, want.etmType);
        EXPECT_EQ(got.core_base, want.coreBase);
        EXPECT_EQ(got.pmu_base, want.pmuBase);
        EXPECT_EQ(got.fpb_base, want.fpbBase);
        EXPECT_EQ(got.itm_base, want.itmBase);
        EXPECT_EQ(got.dwt_base, want.dwtBase);
        EXPECT_EQ(got.etm_base, want.etmBase);
        EXPECT_EQ(got.core_memory_mapped, want.coreMapped);
        EXPECT_EQ(got.pmu_memory_mapped, want.pmuMapped);
    }
}

TEST(ArmCoreTargetWithoutAdapter, DoesNotOpenOrReportAndTriesAgain)
{
    // This test does not use the fixture class, so it installs the recording table and clears the
    // recorder itself.
    ArmDebugCallsOverride_t override(RecordingCalls());
    Recorded::Reset();
    CellFixture cells(false);
    auto* target = cells.Get<TargetArmV7m_t>("Armv7m3_0");
    ASSERT_NE(target, nullptr) << cells.Error();
    Reports reports;
    EXPECT_FALSE(target->ConnectDriver(&reports.callback));
    // The repeated call shows that a missing adapter gives the same quiet refusal again: no open
    // and no report. The text appears only through ConnectTrace, which returns it in its error
    // argument.
    EXPECT_FALSE(target->ConnectDriver(&reports.callback));
    EXPECT_TRUE(Recorded::opens.empty());
    EXPECT_TRUE(reports.lines.empty());
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "ConnectTrace::ARM_DEBUG_open - error initializing ARM_DEBUG driver");
}

TEST_F(ArmCoreTargetTest, AnEtmCoreWithoutEveryBundleDoesNotOpen)
{
    // The second Cortex-R core's own adapter, which its PMU needs, is not
    // registered.
    auto* target = cells_.Get<TargetArmV7r_t>("Armv7r5f_1");
    ASSERT_NE(target, nullptr) << cells_.Error();
    EXPECT_FALSE(target->ConnectDriver(nullptr));
    // The core must not open with part of its bundles, so the recorder stays empty.
    EXPECT_TRUE(Recorded::opens.empty());
}

TEST_F(ArmCoreTargetTest, AFailedOpenIsReportedWithItsNumber)
{
    Recorded::openResult = 2;
    auto* target = cells_.Get<TargetArmV8a_t>("Armv8a_1");
    ASSERT_NE(target, nullptr);
    Reports reports;
    EXPECT_FALSE(target->ConnectDriver(&reports.callback));
    ASSERT_EQ(reports.lines.size(), 1u);
    // The driver's result 2 reaches the user as 22002, both as the code and in the brackets of the
    // text.
    EXPECT_EQ(reports.lines[0].first, 22002);
    EXPECT_EQ(reports.lines[0].second, "ConnectDriver::ARM_DEBUG_open: Bad parameter passed to IP driver[22002]");
    // The recorder wrote handle 5 despite the failure, so the target must judge by the result and
    // not by the handle.
    EXPECT_FALSE(target->IsDriverConnected());
}

TEST_F(ArmCoreTargetTest, RemovalReleasesInOrderAndARetryOnlyWhatIsLeft)
{
    auto* target = cells_.Get<TargetArmV7r_t>("Armv7r5f_0");
    ASSERT_TRUE(target->ConnectDriver(nullptr));
    target->AddJobCounter(0, 0x10000001);
    target->AddJobBreakpoint(0, 0x20000002);
    target->AddJobEtmResource(0, 0x30000003);
    Reports reports;
    // The counter goes first and succeeds, the breakpoint is second and fails, and the removal
    // stops there without trying the ETM resource.
    Recorded::failingRelease = 2;
    target->RemoveJob(0, false, &reports.callback);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0].second.rfind("Remove job failed: ", 0), 0u);
    // The released counter has left the list, while the refused breakpoint and the untried
    // resource keep their order for the retry.
    EXPECT_EQ(target->JobResources().at(0), (std::vector<arm_debug_resource_t>{0x20000002, 0x30000003}));

    Recorded::failingRelease = 0;
    target->RemoveJob(0, false, &reports.callback);
    // Four calls over both removals: the counter once, the breakpoint twice because its first
    // release failed, and the ETM resource once.
    EXPECT_EQ(Recorded::releases, (std::vector<std::pair<int, arm_debug_resource_t>>{
                                      {5, 0x10000001}, {5, 0x20000002}, {5, 0x20000002}, {5, 0x30000003}}));
    // A job that was released completely leaves no empty entry behind in either map.
    EXPECT_EQ(target->JobResources().count(0), 0u);
    EXPECT_EQ(target->JobCounters().count(0), 0u);
    // Still the one report from the first attempt, so a successful retry is silent.
    EXPECT_EQ(reports.lines.size(), 1u);
}

TEST_F(ArmCoreTargetTest, AJobWithoutRecordsIsReportedAndCallsNoDriver)
{
    auto* target = cells_.Get<TargetArmV7m_t>("Armv7m3_0");
    Reports reports;
    // No record was ever added for job 9, and the driver was not even opened; the removal must end
    // with the report alone.
    target->RemoveJob(9, false, &reports.callback);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0].second.rfind("Unable to locate resources associated with specified job", 0), 0u);
    EXPECT_TRUE(Recorded::releases.empty());
}

TEST_F(ArmCoreTargetTest, AnIdHandedOutAgainIsReleasedByItsNewOwnersOperation)
{
    auto* target = cells_.Get<TargetArmV7m_t>("Armv7m3_0");
    ArmDebugCalls_t calls = RecordingCalls();
    // The breakpoint release fails, so a wrong pick shows.
    calls.V7M_fpb_remove_breakpoint = [](int, arm_debug_resource_t) { return 61; };
    ArmDebugCallsOverride_t failingBreakpoints(calls);
    // The id 0x7 first belongs to a breakpoint of job 0 and then to a counter of job 1. Removing
    // job 1 has to use the counter's release, so the later record decides the operation.
    target->AddJobBreakpoint(0, arm_debug_fpb_breakpoint_config_t{0x100, 16}, 0x7);
    target->AddJobCounter(1, 0x7);
    Reports reports;
    target->RemoveJob(1, false, &reports.callback);
    EXPECT_TRUE(reports.lines.empty());
    // The failing breakpoint stub records nothing, so one entry proves that the counter's
    // operation ran.
    EXPECT_EQ(Recorded::releases.size(), 1u);
}

TEST_F(ArmCoreTargetTest, WithoutAnAdapterTheCpuIsTheComponentWithTheKindsDefaults)
{
    // A second set of cells made without the adapter; the fixture's own cells_ would provide one.
    CellFixture bare(false);
    auto* target = bare.Get<TargetArmV8a_t>("Armv8a_0");
    CpuInfo_t info{};
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Armv8a_0");
    EXPECT_EQ(info.family, kArmFamily);
    EXPECT_EQ(info.subfamily, 1u);
    // The id is the family times 100 plus the subfamily, here the default subfamily 1.
    EXPECT_EQ(info.cpuId, kArmFamily * 100 + 1);
}

TEST_F(ArmCoreTargetTest, ACoreThatDescribesItselfGivesTheFieldsOfItsIdWord)
{
    // The word carries the family from bit 22, the subfamily from bit 10 and the revision from bit
    // 3. With 7, 9 and 5 it is 0x1C02428, and the CPU id becomes 7 * 100 + 9 = 709. The separate
    // argument 3 comes back as the extra field.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCortexRProcessor, (7u << 22) | (9u << 10) | (5u << 3), 3,
                                                    "R5F core 0"));
    auto* target = cells_.Get<TargetArmV7r_t>("Armv7r5f_0");
    CpuInfo_t info{};
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.family, 7u);
    EXPECT_EQ(info.subfamily, 9u);
    EXPECT_EQ(info.revision, 5u);
    EXPECT_EQ(info.extra, 3u);
    EXPECT_EQ(info.cpuId, 709u);
    EXPECT_STREQ(info.name, "R5F core 0");
}

TEST_F(ArmCoreTargetTest, AttributesOfTheThreeKinds)
{
    ArmDebugCalls_t calls = RecordingCalls();
    // Answers 0xC for ETMCR and 1234567 for other registers. So ETMControl reads "12", the whole
    // word in decimal, ETMDataAccess reads "3", its bits 2 and 3, and ETMVTrcIdr0 shows the
    // fallback number.
    calls.etm_read_mmr = [](int, const char* name, uint64_t* value) {
        *value = std::string(name) == "ETMCR" ? 0xC : 1234567;
        return 0;
    };
    ArmDebugCallsOverride_t registers(calls);
    ArmCoreTarget_t* m = cells_.Get<TargetArmV7m_t>("Armv7m3_0");
    ArmCoreTarget_t* r = cells_.Get<TargetArmV7r_t>("Armv7r5f_0");
    ArmCoreTarget_t* a = cells_.Get<TargetArmV8a_t>("Armv8a_0");
    struct Case {
        ArmCoreTarget_t* target;
        const char* name;
        bool answered;
        int32_t kind;
        std::string value;
        std::string error;
    };
    // A channel suffix that is no number reads like channel 0, and channel 32 lies beyond the
    // channels 0 to 31, so it is refused without a text. The Armv8-A target words its refusal
    // differently from the other two, and the comparison is exact.
    const Case cases[] = {
        {m, "Protocol", true, 2, "2", ""},
        {r, "Protocol", true, 2, "3", ""},
        {a, "Protocol", true, 2, "7", ""},
        {m, "ITMChannelType_0", true, 1, "1", ""},
        {m, "ITMChannelType_1", true, 1, "0", ""},
        {m, "ITMChannelType_x", true, 1, "1", ""},
        {m, "ITMChannelType_32", false, 0, "", ""},
        {m, "ITM Timestamp Prescale", true, 2, "1", ""},
        {r, "ETMDataAccess", true, 2, "3", ""},
        {r, "ETMControl", true, 2, "12", ""},
        {a, "ETMVTrcIdr0", true, 2, "1234567", ""},
        {m, "Nothing", false, 0, "", "Unknown attribute"},
        {r, "Nothing", false, 0, "", "Unknown attribute"},
        {a, "Nothing", false, 0, "", "Unknown Attrubute"},
    };
    for (const Case& c : cases) {
        std::string value;
        std::string error;
        // Starts at 0, so an unanswered attribute also shows that the kind was left alone.
        int32_t kind = 0;
        EXPECT_EQ(c.target->GetTraceAttribute(c.name, value, kind, error), c.answered) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        int32_t decoderType = 0;
        std::string decoder;
        // Where the target names a decoder, its type has to agree with the Protocol attribute, or
        // the host would decode the stream as another protocol.
        if (std::string(c.name) == "Protocol" && c.target->GetDecoderInfo(decoderType, decoder)) {
            EXPECT_EQ(std::to_string(decoderType), value);
        }
    }
}

TEST_F(ArmCoreTargetTest, AnEtmCoreKeepsItsTraceIdWhenTheUnitRefusesANewOne)
{
    ArmDebugCalls_t calls = RecordingCalls();
    // Refuses 0x40 with result 2 and accepts other ids, so the first SetAtid below succeeds and
    // the second fails.
    calls.etm_set_trace_id = [](int, uint32_t id) { return id == 0x40 ? 2 : 0; };
    ArmDebugCallsOverride_t refusing(calls);
    for (ArmCoreTarget_t* target : std::vector<ArmCoreTarget_t*>{cells_.Get<TargetArmV7r_t>("Armv7r5f_0"),
                                                                 cells_.Get<TargetArmV8a_t>("Armv8a_0")}) {
        target->SetAtid(0x12);
        target->SetAtid(0x40);
        EXPECT_EQ(target->GetAtid(), 0x12u) << target->Name();
    }
}

TEST_F(ArmCoreTargetTest, AnUnopenedEtmCoreOpensItsOwnDriverBeforeSwitchingTraceOnOrOff)
{
    // Static so that the lambda can reach it without a capture; a capturing lambda would not
    // convert to the table's function pointer. It is cleared because it survives a repeated run of
    // the test.
    static std::vector<int> switchedHandles;
    switchedHandles.clear();
    ArmDebugCalls_t calls = RecordingCalls();
    calls.etm_enable = [](int handle) {
        switchedHandles.push_back(handle);
        return 0;
    };
    // Enable and disable share one stub, so both handles land in the same list in call order.
    calls.etm_disable = calls.etm_enable;
    ArmDebugCallsOverride_t switching(calls);
    auto* target = cells_.Get<TargetArmV7r_t>("Armv7r5f_0");
    std::string error;
    EXPECT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_TRUE(target->DisableTrace(error)) << error;
    // The enable opened the driver and the disable used it again.
    EXPECT_EQ(Recorded::opens.size(), 1u);
    // Not handle 0, which may be another core's system.
    EXPECT_EQ(switchedHandles, (std::vector<int>{5, 5}));

    Recorded::openResult = 2;
    auto* unopened = cells_.Get<TargetArmV8a_t>("Armv8a_1");
    EXPECT_FALSE(unopened->EnableTrace(error));
    EXPECT_EQ(error, "EnableTrace::ARM_DEBUG_open - error initializing ARM_DEBUG driver");
    EXPECT_FALSE(unopened->DisableTrace(error));
    EXPECT_EQ(error, "DisableTrace::ARM_DEBUG_open - error initializing ARM_DEBUG driver");
    // Still the two calls of the first core: without an open driver neither switch may touch a
    // trace unit.
    EXPECT_EQ(switchedHandles.size(), 2u);
}

TEST(ArmCoreTargetTrace, CortexMOpensEveryStimulusPortThenTheItmAndClosesThemOnDisconnect)
{
    constexpr uint8_t kPage = 7;
    constexpr uint64_t kItmBase = 0xE0000000;
    // No recording table is installed here, so the driver's effect is read back from the simulated
    // memory instead of from recorded calls.
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    const ArmDebugTesting::ReadOnlyBits fpbControl(CellFixture::kDapProcessor, kPage, 0xE0002000, 0x7FF0, 0x20);
    const ArmDebugTesting::ReadOnlyBits dwtControl(CellFixture::kDapProcessor, kPage, 0xE0001000, 0xFF000000,
                                                   0x40000000);
    auto* target = cells.Get<TargetArmV7m_t>("Armv7m3_0");
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    // The test's own access to the same page, so the checks do not depend on the target's driver.
    auto memory = CreateTargetAccess(&cells.Device(), cells.Device().GetComponentId(CellFixture::kDapComponent),
                                     kPage, error);
    ASSERT_NE(memory, nullptr) << error;
    auto word = [&](uint64_t address) {
        // A preset that no check expects, so a read that writes nothing cannot pass for 0.
        uint32_t value = 0xBAD;
        memory->mem[kTaRead32].Read32(address, &value);
        return value;
    };

    ASSERT_TRUE(target->EnableTrace(error)) << error;
    // Eight words of 32 enable bits cover 256 stimulus ports, from 0xE00 to 0xE1C.
    for (uint64_t ports = 0; ports < 8; ++ports) {
        EXPECT_EQ(word(kItmBase + 0xE00 + 4 * ports), 0xFFFFFFFFu) << ports;
    }
    EXPECT_EQ(word(kItmBase + 0xE40), 0u) << "privilege mask";
    // Only bit 0 is compared; the test leaves the other control bits open.
    EXPECT_EQ(word(kItmBase + 0xE80) & 1u, 1u) << "ITMENA";

    target->DisconnectTrace();
    for (uint64_t ports = 0; ports < 8; ++ports) {
        EXPECT_EQ(word(kItmBase + 0xE00 + 4 * ports), 0u) << ports;
    }

    target->SetAtid(0x12);
    // 112 is 0x70, the first of the ids that CoreSight reserves, so the target keeps 0x12.
    target->SetAtid(112);
    EXPECT_EQ(target->GetAtid(), 0x12u);
}

TEST_F(ArmCoreTargetTest, EachKindsDatabaseListsTheJobsItServes)
{
    struct Case {
        ArmCoreTarget_t* target;
        const char* database;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {cells_.Get<TargetArmV7m_t>("Armv7m3_0"), "EVXT_property_cvn3_armv7m3.xml",
         {"Breakpoint", "Watchpoint", "Count Event", "Trace DWT Event"}},
        {cells_.Get<TargetArmV7r_t>("Armv7r5f_0"), "EVXT_property_cvn3_armv7r5f.xml",
         {"Breakpoint", "Context Breakpoint", "Watchpoint", "Count Event", "Trace"}},
        {cells_.Get<TargetArmV8a_t>("Armv8a_0"), "EVXT_property_cvn3_armv8a53.xml",
         {"Breakpoint", "Context Breakpoint", "Watchpoint", "Count Event", "Profile Cycles", "Trace"}},
    };
    for (const Case& c : cases) {
        const int database = c.target->LoadEvxDatabase();
        ASSERT_GE(database, 0) << c.database << ": " << EvxPropertyKitTest_LastDatabaseError();
        // Asking for the file by name has to give the same database id, which proves that the
        // target loaded this file and no other.
        EXPECT_EQ(database, CreatePropertyDBByName(c.database, 0));
        ReferenceCounting::Held<TargetOperations::IProperty> root(GetRootProperty(database));
        auto* type = dynamic_cast<TargetOperations::IStringProperty*>(root.get());
        ASSERT_NE(type, nullptr) << c.database;
        EXPECT_STREQ(root->GetName(), "Type");
        // The array is sized before it is filled, since GetAllowedValues gets no length. The
        // pointers are turned into strings below while root is still held.
        std::vector<const char*> kinds(type->GetNumAllowedValues());
        type->GetAllowedValues(kinds.data());
        // Compares the order as well as the names.
        EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.end()), c.kinds) << c.database;
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
