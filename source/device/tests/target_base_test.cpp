/*
 * Checks the default answers of a target and the path from its name to an adapter in EmuTgtLink:
 * the device translates the local name to the registered global one, loads the library on demand
 * and returns the adapter of the processor simulated under that name. For a device lookup to
 * succeed, the name has to be both simulated and registered. Tests about an absent library use a
 * fresh process or declare the library unloadable.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"
#include "device_base.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_adapter_loader.h"
#include "target_base.h"
#include "test_soc_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::ArmTgtAccess;
using Qx::Kel::Lumen::TargetAdapter;
using EmuTgtLinkTesting::SimulateProcessor;
using QxTesting::ChildRequire;

// A target class that overrides nothing.
class PlainTarget_t : public TargetBase_t {
public:
    using TargetBase_t::TargetBase_t;
};

// Searches the process's own memory map, which Linux lists in /proc/self/maps, and so finds out
// whether the library is loaded without causing a load.
bool EmuTgtLinkIsMapped()
{
    return QxTesting::ReadFile("/proc/self/maps").find("/EmuTgtLink.so") != std::string::npos;
}

using TargetBase = TestSocFixture;

TEST_F(TargetBase, TargetThatOverridesNothingGivesTheDefaultAnswers)
{
    PlainTarget_t target(device.get(), "ArmCore_0");
    EXPECT_EQ(target.GetDevice(), device.get());
    EXPECT_EQ(target.Name(), "ArmCore_0");
    EXPECT_FALSE(target.IsModifiableWhileRunning());
    EXPECT_FALSE(target.IsModifiableRegardlessOfExecution());
    EXPECT_EQ(target.LoadEvxDatabase(), -1);
    EXPECT_EQ(target.GetEvxJobManager(), nullptr);
    EXPECT_FALSE(target.SupportsDebug());
    EXPECT_FALSE(target.SupportsTrace());
    // Filled beforehand: the default ConnectTrace succeeds and must leave the text alone.
    std::string error = "untouched";
    EXPECT_TRUE(target.ConnectTrace(error));
    EXPECT_EQ(error, "untouched");
    target.DisconnectTrace();
    EXPECT_EQ(target.GetTraceSource(), nullptr);
    EXPECT_EQ(target.GetTraceModule(), nullptr);
    EXPECT_EQ(target.GetTraceConfig(), nullptr);
    CpuInfo_t info;
    // A marker value: the default GetCpuInfo fills in nothing, so it must come back unchanged.
    info.cpuId = 0x55;
    target.GetCpuInfo(info);
    EXPECT_EQ(info.cpuId, 0x55u);
    EXPECT_FALSE(target.GetAdapterState()) << "ArmCore_0 has no global name the library knows";
}

TEST_F(TargetBase, TargetNeedsADevice)
{
    try {
        // The constructor itself has to throw, so FAIL is reached just when it accepts a null
        // device.
        PlainTarget_t target(nullptr, "ArmCore_0");
        FAIL() << "made without a device";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "null device pointer");
    }
}

TEST_F(TargetBase, UnregisteredNameLoadsNoLibrary)
{
    // A fresh process is needed because another test may already have loaded the library into this
    // one. The order of checks matters as well: once the registered name has loaded it, the
    // unregistered name could prove nothing.
    QxTesting::InFreshProcess([this] {
        ChildRequire(!EmuTgtLinkIsMapped(), "nothing loaded the library yet");
        ChildRequire(device->GetTargetAdapter("Board/Nothing") == nullptr, "no adapter");
        ChildRequire(!EmuTgtLinkIsMapped(), "an unregistered name loads nothing");
        ChildRequire(device->GetTargetAdapter("ArmCore_0") == nullptr, "the library simulates no processor");
        ChildRequire(EmuTgtLinkIsMapped(), "a registered name loads the library");
    });
}

TEST_F(TargetBase, MissingLibraryIsLookedForAtEveryRequest)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set(Platform::kUnloadableLibrariesVariable, "EmuTgtLink");
    // The counter may already hold refusals from earlier, so the difference is checked. Three
    // requests must add 3, which shows that a failed load is not remembered.
    const int refusedBefore = Platform::RefusedLoadCount();
    for (int request = 0; request < 3; ++request) {
        EXPECT_EQ(device->GetTargetAdapter("ArmCore_0"), nullptr);
    }
    EXPECT_EQ(Platform::RefusedLoadCount() - refusedBefore, 3);
}

TEST(TargetAdapterLoader, BothEntriesGiveTheAdapterOfTheNamedProcessor)
{
    ASSERT_TRUE(SimulateProcessor("Board/tap_0", false, true));
    TargetAdapterLoader loader;
    TargetAdapter* adapter = loader.NewTargetAdapter("Board/tap_0");
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter, EmuTgtLinkTesting::Adapter("Board/tap_0"));
    // Both entries must return the very same object, not two adapters for one processor.
    EXPECT_EQ(loader.NewTgtAccess("Board/tap_0"), adapter);
    EXPECT_EQ(loader.NewTargetAdapter("Board/none"), nullptr);

    QxTesting::ScopedEnvironment environment;
    environment.Set(Platform::kUnloadableLibrariesVariable, "EmuTgtLink");
    // Uses a new loader, since the one above has already been served by the library.
    EXPECT_EQ(TargetAdapterLoader().NewTargetAdapter("Board/tap_0"), nullptr) << "without the library";
}

// An adapter of another kind that offers an Arm face of its own.
class AdapterWithArmFace : public EmuTgtLinkTesting::RefusingTargetAdapter {
public:
    // Number 0 gives a pointer to a member, so the face belongs to this adapter and is gone when
    // the adapter is.
    void* GetInterface(int number) override { return number == 0 ? &face : nullptr; }

    class Face : public ArmTargetAdapter {
    public:
        bool CheckAddress(uint32_t) override { return false; }
    } face;
};

TEST_F(TargetBase, ArmFaceOfAnAdapter)
{
    // The first flag decides the kind: true gives an adapter that converts to the Arm type, false
    // one that does not, as the checks below show.
    ASSERT_TRUE(SimulateProcessor("Board/ArmCore_0", true, true));
    ASSERT_TRUE(SimulateProcessor("Board/Q5x_0", false, true));
    device->RegisterGlobalComponent("Board/ArmCore_0", 0x41000400, 0, 0, 0);
    device->RegisterGlobalComponent("Board/Q5x_0", 0x1234, 0, 0, 0);
    TargetAdapter* arm = device->GetTargetAdapter("ArmCore_0");
    TargetAdapter* dsp = device->GetTargetAdapter("Q5x_0");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(dsp, nullptr);
    AdapterWithArmFace other;

    EXPECT_EQ(DeviceBase_t::ToArmTargetAdapter(nullptr), nullptr);
    // The expected pointer is cast down to ArmTgtAccess and up again to ArmTargetAdapter, so the
    // result must be the base part of the same object.
    EXPECT_EQ(DeviceBase_t::ToArmTargetAdapter(arm), static_cast<ArmTargetAdapter*>(dynamic_cast<ArmTgtAccess*>(arm)))
        << "the adapter itself";
    EXPECT_EQ(DeviceBase_t::ToArmTargetAdapter(dsp), nullptr);
    // This adapter is not an Arm adapter itself, so the result has to come from its GetInterface.
    EXPECT_EQ(DeviceBase_t::ToArmTargetAdapter(&other), &other.face) << "the adapter's own conversion";
}

TEST_F(TargetBase, AdapterStateFollowsTheProcessor)
{
    ASSERT_TRUE(SimulateProcessor("Board/Cortex-A53 #1", true, false));
    device->RegisterGlobalComponent("Board/Cortex-A53 #1", 0x41000400, 1, 0, 0);
    std::string error;
    TargetBase_t* target = device->GetTarget("ArmCore_1", error);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->GetAdapterState());
    // Changes the last flag from false to true for the same name. The target pointer obtained
    // before now answers true, so the state is read at the call and not stored when the target is
    // made.
    SimulateProcessor("Board/Cortex-A53 #1", true, true);
    EXPECT_TRUE(target->GetAdapterState());
    EXPECT_NE(target->GetTargetAdapter(), nullptr);
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
