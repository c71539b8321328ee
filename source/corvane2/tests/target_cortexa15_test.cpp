// The Cortex-A15 target: its connection over four bundles, its CPU
// description, its trace answers and attributes, on the Arm debug driver
// over the simulated core and debug access port of the Arm fixture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "corvane2_testing/arm_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using SocCommon::ArmDebugCalls_t;
using SocCommon::ArmDebugCallsOverride_t;
using Testing::ArmFixture;

// The bundles the target built, open to the tests.
class ExposedA15_t : public TargetCortexA15_t {
public:
    using TargetCortexA15_t::TargetCortexA15_t;

    // Gives the raw pointers in the order the target keeps its bundles: four slots, a null one for
    // a bundle not yet built, index 0 being the CPU registers. The target goes on owning them, so
    // the list is of use only while the target lives.
    std::vector<const TargetAccess_t*> Bundles() const
    {
        std::vector<const TargetAccess_t*> built;
        for (const auto& bundle : bundles_) {
            built.push_back(bundle.get());
        }
        return built;
    }
};

// The driver's closes, counted.
struct Closes {
    // Static, so the number carries over from one test to the next within the process; a test has
    // to set it to 0 before it counts.
    static inline int count = 0;
    static int Close(int handle)
    {
        // Counted before the driver is asked, so a close that fails counts too.
        ++count;
        return ARM_DEBUG_close(handle);
    }
};

// Every test starts with a ready fixture in arm_; a test that wants a device whose processors are
// not registered yet builds a second fixture of its own with false.
class CortexA15Target : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override { ASSERT_TRUE(arm_.Ready()); }

    ArmFixture arm_;
};

TEST_F(CortexA15Target, IsWhatTheDeviceCreatesForACortexA15Core)
{
    std::string error;
    TargetBase_t* target = arm_.Device().GetTarget(ArmFixture::kA15, error);
    // The cast gives null both for a missing target and for a target of another class, so this one
    // check covers both, and the device's text tells them apart.
    ASSERT_NE(dynamic_cast<TargetCortexA15_t*>(target), nullptr) << error;
    EXPECT_GE(target->LoadEvxDatabase(), 0) << "EVXT_property_cvn2_armv7a15.xml";
    // The core's name must be known to the constructor, which throws on any name it has no
    // Cortex-A15 detail for.
    EXPECT_THROW(TargetCortexA15_t(&arm_.Device(), "Q5_0"), std::runtime_error) << "no Cortex-A15 detail";
}

// Walks one target through three states: nothing reachable, only the debug access port registered,
// then the core registered as well. The bundles are built one by one and survive a connection that
// fails halfway, so a retry fills only the empty slots.
TEST_F(CortexA15Target, AConnectionWithoutAnAdapterFailsAndTheNextBuildsOnlyWhatIsMissing)
{
    ArmFixture bare(false);
    auto target = bare.MakeA15<ExposedA15_t>();
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "ConnectTrace::ARM_DEBUG_open - error initializing ARM_DEBUG driver");
    EXPECT_THAT(target->Bundles(), ::testing::Each(nullptr));

    // The debug access port reaches the units; the core's registers are
    // still out of reach.
    bare.Device().RegisterGlobalComponent(ArmFixture::kDapProcessor, kDapProcessorId, 0, 0, 0);
    EvxFrameworkTesting::ErrorRecorder errors;
    ReferenceCounting::Held<TargetOperations::IProperty> job = EvxFrameworkTesting::NewJob("Breakpoint");
    EvxFrameworkTesting::AddLocation(job.get(), "Location", 0x1000);
    EvxFrameworkTesting::AddText(job.get(), "Access Mode", "Any");
    // Adding a job opens the driver connection by itself. It fails on the core's registers, yet
    // leaves the other three bundles built, which the next checks rely on.
    EXPECT_EQ(target->AddJob(job.get(), nullptr, false, 0, errors.Callback()), -1);
    EXPECT_THAT(errors.Messages(), ::testing::Contains("ConnectDriver: Memory allocation error[22007]"));
    const std::vector<const TargetAccess_t*> units = target->Bundles();
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0], nullptr) << "the CPU registers";
    EXPECT_THAT(std::vector<const TargetAccess_t*>(units.begin() + 1, units.end()),
                ::testing::Each(::testing::NotNull()));

    bare.Device().RegisterGlobalComponent(ArmFixture::kA15Processor, kCortexA15ProcessorId, 0, 0, 0);
    EXPECT_TRUE(target->ConnectTrace(error)) << error;
    const std::vector<const TargetAccess_t*> connected = target->Bundles();
    EXPECT_NE(connected[0], nullptr);
    // Pointers are compared, not contents: equal addresses mean that the three objects from the
    // failed attempt are still in place.
    EXPECT_EQ(std::vector<const TargetAccess_t*>(connected.begin() + 1, connected.end()),
              std::vector<const TargetAccess_t*>(units.begin() + 1, units.end()))
        << "the bundles built before are kept";
}

TEST_F(CortexA15Target, OnlyATargetThatConnectedClosesTheDriver)
{
    ArmDebugCalls_t calls;
    calls.close = &Closes::Close;
    // In place before either target is made and still alive when both are destroyed, so each
    // destruction is seen by the counter.
    ArmDebugCallsOverride_t counting(calls);
    Closes::count = 0;
    // Made and destroyed at once without a connection, so the destructor has no driver to close.
    arm_.MakeA15().reset();
    EXPECT_EQ(Closes::count, 0);
    auto connected = arm_.MakeA15();
    std::string error;
    ASSERT_TRUE(connected->ConnectTrace(error)) << error;
    // The destructor closes the driver once for the whole target, not once for each of its four
    // bundles.
    connected.reset();
    EXPECT_EQ(Closes::count, 1);
}

TEST_F(CortexA15Target, DescribesTheCpuFromTheAdapterOrAsTheDecodersCortexA15)
{
    ArmFixture bare(false);
    auto anonymous = bare.MakeA15();
    CpuInfo_t info{};
    anonymous->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Arm7a15_0");
    EXPECT_EQ(info.family, 40u);
    EXPECT_EQ(info.subfamily, 15u);
    // The id is family times 100 plus subfamily: 40 * 100 + 15 = 4015.
    EXPECT_EQ(info.cpuId, 4015u) << "the decoders' Cortex-A15";
    EXPECT_EQ(info.extra, 4015u);

    // The processor word carries the family from bit 22, the subfamily from bit 10 and the
    // revision from bit 3; the separate 3 comes back as the extra field. The id is then computed
    // as before: 7 * 100 + 9 = 709.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(ArmFixture::kA15Processor, (7u << 22) | (9u << 10) | (5u << 3), 3,
                                                    "A15 core 0"));
    auto described = arm_.MakeA15();
    // The same structure is filled again, so the fields checked below must replace what the first
    // target left there, the name included.
    described->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "A15 core 0");
    EXPECT_EQ(info.family, 7u);
    EXPECT_EQ(info.subfamily, 9u);
    EXPECT_EQ(info.revision, 5u);
    EXPECT_EQ(info.extra, 3u);
    EXPECT_EQ(info.cpuId, 709u);
}

TEST_F(CortexA15Target, AnswersTheTraceQuestionsOfItsRoutes)
{
    auto target = arm_.MakeA15();
    int32_t kind = 0;
    std::string decoder;
    EXPECT_TRUE(target->GetDecoderInfo(kind, decoder));
    // The same number is given as text by the "Protocol" attribute, so the two answers have to
    // change together.
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(decoder, "CoresightDecoder");
    EXPECT_EQ(target->AvailableReceivers(), (std::vector<std::string>{"ETB", "Vanta Trace"}));
    EXPECT_TRUE(target->IsStmMaster());
    EXPECT_EQ(target->GetTypeName(), "ArmV7a");
    EXPECT_EQ(target->GetName(), "Arm7a15_0");
    EXPECT_EQ(target->GetAtid(), 0u) << "before any SetAtid";
    // SetAtid only stores the number in the target. The trace unit's register still reads 0
    // afterwards, and no connection is needed.
    target->SetAtid(5);
    EXPECT_EQ(target->GetAtid(), 5u);
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kPtmBase + 0x200), 0u) << "ETMTRACEIDR written at the next pass";
    std::string error;
    // Any attribute name is accepted here, whereas a characteristic that is not known is refused
    // with its key in the text.
    EXPECT_TRUE(target->SetTraceAttribute("Anything", "1", error));
    std::string value;
    EXPECT_FALSE(target->LookupCharacteristic("Arm7a15_0", "Key", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Key");
}

TEST_F(CortexA15Target, AttributesComeFromThePtmAndTheCpsr)
{
    auto target = arm_.MakeA15();
    // Thumb state, little-endian.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(ArmFixture::kA15Processor, "CPSR", 0x600001F3));
    // 0x21 is 33, the text expected for ATBID below.
    target->SetAtid(0x21);
    // The numeric answers are of type 2 and the two mode flags of type 0. With CPSR 0x600001F3,
    // bit 5 (T) is set and bit 9 (E) is clear, hence Thumb 1, Arm 0 and endianity 1.
    const struct {
        const char* name;
        const char* value;
        int32_t type;
    } rows[] = {
        {"ETMPacketSize", "8", 2},
        {"ETMSignalSize", "0", 2},
        {"TargetMemoryAccessSize", "2", 2},
        {"ETMDataAccess", "0", 2},
        {"ETMConfigurationCode", "83886084", 2},  // 0x05000004
        {"ETMID", "1092416256", 2},               // 0x411CF300
        {"TargetEndianity", "1", 2},
        {"TargetIsArmMode", "0", 0},
        {"TargetIsThumbMode", "1", 0},
        {"ATBID", "33", 2},
        {"Protocol", "6", 2},
    };
    for (const auto& row : rows) {
        std::string value;
        int32_t type = -1;
        std::string error;
        EXPECT_TRUE(target->GetTraceAttribute(row.name, value, type, error)) << row.name << ": " << error;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
    }
    // 0x600003D3 has bit 9 set and bit 5 clear, which turns both answers round: big-endian and Arm
    // state. The target is the same, so the register is read again for each query and not
    // remembered.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(ArmFixture::kA15Processor, "CPSR", 0x600003D3));
    std::string value;
    int32_t type = -1;
    std::string error;
    ASSERT_TRUE(target->GetTraceAttribute("TargetEndianity", value, type, error));
    EXPECT_EQ(value, "0") << "E set: big-endian";
    ASSERT_TRUE(target->GetTraceAttribute("TargetIsArmMode", value, type, error));
    EXPECT_EQ(value, "1");

    // Names are matched with their case: "ATBID" is answered, "atbid" is not.
    EXPECT_FALSE(target->GetTraceAttribute("atbid", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
    ASSERT_TRUE(
        EmuTgtLinkTesting::InjectFault(ArmFixture::kA15Processor, kEmuTgtLinkFaultRegisterLookup, 0, "CPSR", 7));
    // Marker texts, which tell "left alone" from "cleared". An unknown name sets the error text,
    // but a register that cannot be read leaves both strings as the caller had them.
    value = "kept";
    error = "kept";
    EXPECT_FALSE(target->GetTraceAttribute("TargetIsThumbMode", value, type, error));
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(error, "kept") << "a failed read gives no text";
}

TEST_F(CortexA15Target, ARefusedEnableGivesTheDriversText)
{
    auto target = arm_.MakeA15();
    ArmDebugCalls_t calls;
    // Only the enable call is replaced. The text expected below is the driver's own for code 67,
    // passed on unchanged by the target.
    calls.etm_enable = [](int) { return 67; };
    ArmDebugCallsOverride_t refusing(calls);
    std::string error;
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "Trace resource is not available.");
    error.clear();
    // Disabling works although the enable before it was refused, so a caller may clean up without
    // tracking whether the enable went through.
    EXPECT_TRUE(target->DisableTrace(error)) << error;
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
