// The interface as another module sees it, through the probe module: every
// module that links the drivers keeps its own systems and handle numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arm_debug.h"
#include "platform/dynamic_library.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Open_t = int (*)(int*, const arm_debug_init_t*);
using Close_t = int (*)(int);
using ItmEnable_t = int (*)(int);
using Function_t = void* (*)(const char*);
using NewAccess_t = void* (*)(const char*, unsigned);
using DeleteAccess_t = void (*)(void*);
using Read32_t = int (*)(void*, uint64_t, uint32_t*);
using Write32_t = int (*)(void*, uint64_t, uint32_t);

// One loaded copy of the probe.
struct Probe {
    // Nothing is reported when the load or the lookup fails. The result stays in library and
    // function, so a test has to check one of them, or the pointer it got through them, before
    // calling anything.
    explicit Probe(const std::string& name) : library(Platform::OpenLibrary(name))
    {
        function = reinterpret_cast<Function_t>(Platform::FindSymbol(library, "ArmDebugProbe_Function"));
    }

    // Looks the name up among the library's own exports. The caller supplies the function type and
    // the cast takes it on trust, so Export has to match the real signature.
    template <typename Export>
    Export Bind(const char* name) const
    {
        return reinterpret_cast<Export>(Platform::FindSymbol(library, name));
    }

    // Asks the probe's lookup function instead of the loader. The result is null both when the
    // lookup function is missing and when it does not know the name, so one ASSERT_NE on the
    // result covers both cases.
    template <typename Interface>
    Interface Interfaced(const char* name) const
    {
        return function != nullptr ? reinterpret_cast<Interface>(function(name)) : nullptr;
    }

    Platform::LibraryHandle library;
    Function_t function = nullptr;
};

TEST(ArmDebugLibraries, EachCopyOfTheDriversNumbersItsOwnSystemsFromZero)
{
    const Probe original("qx_arm_debug_probe");
    ASSERT_NE(original.library, nullptr);
    QxTesting::TemporaryFolder folder;
    const std::string path = Platform::LibraryPath(original.library);
    // The loader hands out the same instance when one file is opened twice. Two files with
    // different names load as two modules, each with its own static data.
    for (const char* copy : {"first_probe.so", "second_probe.so"}) {
        std::filesystem::copy_file(path, folder / copy);
    }
    const Probe first(folder / "first_probe.so");
    const Probe second(folder / "second_probe.so");
    // A zeroed init names no unit at all; opening such a system still has to succeed and hand out
    // a number.
    const arm_debug_init_t none{};
    // The first copy has used 0 and 1 by the time the second one starts, and the second must count
    // from 0 again.
    for (const Probe* probe : {&first, &second}) {
        const auto open = probe->Interfaced<Open_t>("ARM_DEBUG_open");
        const auto close = probe->Interfaced<Close_t>("ARM_DEBUG_close");
        ASSERT_NE(open, nullptr);
        ASSERT_NE(close, nullptr);
        int handle = -1;
        EXPECT_EQ(open(&handle, &none), 0);
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(open(&handle, &none), 0);
        EXPECT_EQ(handle, 1);
        EXPECT_EQ(close(0), 0);
        EXPECT_EQ(close(1), 0);
    }
    // Handles 0 and 1 could also come back because the first copy closed them. Different function
    // addresses show that two modules really were loaded.
    EXPECT_NE(first.Interfaced<Open_t>("ARM_DEBUG_open"), second.Interfaced<Open_t>("ARM_DEBUG_open"));
}

TEST(ArmDebugLibraries, TheProbeNamesTheInterfaceFunctionsOnly)
{
    const Probe probe("qx_arm_debug_probe");
    ASSERT_NE(probe.function, nullptr);
    for (const char* name : {"ARM_DEBUG_open", "ARM_DEBUG_close", "get_arm_system", "remove_arm_system",
                             "ARM_DEBUG_etm_clear_single_shot_cmp", "ARM_DEBUG_pmu_add",
                             "ARM_DEBUG_A53_core_remove_watchpoint", "ARM_DEBUG_V7M_dwt_remove_trace"}) {
        EXPECT_NE(probe.function(name), nullptr) << name;
    }
    // Near misses: the bare prefix, an export of the probe itself and a lower-case spelling. The
    // lookup must match whole names, case included.
    for (const char* name : {"ARM_DEBUG_", "ArmDebugProbe_Function", "", "arm_debug_open"}) {
        EXPECT_EQ(probe.function(name), nullptr) << name;
    }
    EXPECT_EQ(probe.function(nullptr), nullptr);
}

TEST(ArmDebugLibraries, TheProbeDrivesAnItmOnASimulatedProcessor)
{
    constexpr uint32_t kItmBase = 0xE0000000;
    constexpr uint64_t kItmTcr = kItmBase + 0xE80;
    const Probe probe("qx_arm_debug_probe");
    const auto newAccess = probe.Bind<NewAccess_t>("ArmDebugProbe_NewAccess");
    const auto deleteAccess = probe.Bind<DeleteAccess_t>("ArmDebugProbe_DeleteAccess");
    const auto read32 = probe.Bind<Read32_t>("ArmDebugProbe_Read32");
    const auto write32 = probe.Bind<Write32_t>("ArmDebugProbe_Write32");
    // These four pointers are called without further checks, so the test stops here if one is
    // missing.
    ASSERT_TRUE(newAccess && deleteAccess && read32 && write32);

    void* access = newAccess("Probe/CortexM3_0", 0);
    ASSERT_NE(access, nullptr);
    arm_debug_init_t init{};
    init.itm_access = static_cast<TargetAccess_t*>(access);
    init.itm_type = e_ARM_DEBUG_ITM_V7M;
    init.itm_base = kItmBase;
    int handle = -1;
    ASSERT_EQ(probe.Interfaced<Open_t>("ARM_DEBUG_open")(&handle, &init), 0);
    // Bit 0 is clear in the starting value. The enable has to set it and keep the rest, which
    // turns 0x00010004 into 0x00010005.
    ASSERT_EQ(write32(access, kItmTcr, 0x00010004), 0);
    EXPECT_EQ(probe.Interfaced<ItmEnable_t>("ARM_DEBUG_V7M_itm_enable")(handle), 0);
    uint32_t control = 0;
    EXPECT_EQ(read32(access, kItmTcr, &control), 0);
    EXPECT_EQ(control, 0x00010005u);
    // The system was opened on this access, so the handle is closed before the access is deleted.
    EXPECT_EQ(probe.Interfaced<Close_t>("ARM_DEBUG_close")(handle), 0);
    deleteAccess(access);
}

}  // namespace
