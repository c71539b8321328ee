// The ETMv4 trace unit of vell2's Armv8a_0 simulated behind the cell
// fixture's debug port, and a driver call table that records the unit's
// acquisitions and releases (by resource kind) and fails chosen calls; every
// other call reaches the real driver.
//
//     Testing::CellFixture cells;
//     Testing::CortexAEtmModel etm;   // made after the fixture
//     ArmDebugCallsOverride_t calls{Testing::EtmCalls::Table()};
//     ...
//     EXPECT_EQ(Testing::EtmCalls::releasedKinds, (std::vector<uint32_t>{kAddressKind, kUnitKind}));
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "arm_debug.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "corvane3_testing/cell_fixture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

// The resource kinds an id carries in bits 27:22, its instance in 21:16.
constexpr uint32_t kAddressKind = e_ETM_RSC_ADDRESS_COMPARATOR;
constexpr uint32_t kRangeKind = e_ETM_RSC_ADDRESS_RANGE;
constexpr uint32_t kContextKind = e_ETM_RSC_CONTEXT_ID_COMPARATOR;
constexpr uint32_t kEventKind = e_ETM_RSC_EVENT;
constexpr uint32_t kUnitKind = e_ETM_RSC_VIEW_INST;
constexpr uint32_t kVmidKind = e_ETM_RSC_VMID_COMPARATOR;
constexpr uint32_t kSelectorKind = e_ETM_RSC_SELECTOR;
constexpr uint32_t kTrueSelectorKind = e_ETM_RSC_TRUE_SELECTOR;
constexpr uint32_t kSingleShotKind = e_ETM_RSC_SINGLE_SHOT_CONTROL;

inline uint32_t KindOf(arm_debug_resource_t id)
{
    return id >> 22 & 0x3F;
}

inline uint32_t InstanceOf(arm_debug_resource_t id)
{
    return id >> 16 & 0x3F;
}

// The unit's registers: page 1 of the debug port, at the core's ETM base.
struct CortexAEtmModel {
    static constexpr uint8_t kPage = 1;
    static constexpr uint64_t kBase = 0x90440000;
    static constexpr uint64_t kTrcprgctlr = kBase + 0x004;
    static constexpr uint64_t kTrcconfigr = kBase + 0x010;
    static constexpr uint64_t kTrceventctl0r = kBase + 0x020;
    static constexpr uint64_t kTrcrsctlr0 = kBase + 0x200;
    static constexpr uint64_t kTrcssccr0 = kBase + 0x280;

    static uint32_t Word(uint64_t address) { return CellFixture::Word(kPage, address); }
    // Whether the unit is tracing (TRCPRGCTLR.EN).
    static bool Enabled() { return (Word(kTrcprgctlr) & 1u) != 0; }

    static constexpr const char* kDap = CellFixture::kDapProcessor;
    const std::unique_ptr<ArmDebugTesting::ReadOnlyBits> configuration =
        ArmDebugTesting::Etmv4IdRegister4({}).InMemory(kDap, kPage, kBase + 0x1F0);
    const std::unique_ptr<ArmDebugTesting::ReadOnlyBits> identification =
        ArmDebugTesting::Etmv4IdRegister0(4).InMemory(kDap, kPage, kBase + 0x1E0);
    const ArmDebugTesting::CoreSightLock lock{kDap, kPage, kBase + 0xFB0, kBase + 0xFB4};
    ArmDebugTesting::OsLock osLock{kDap, kPage, kBase + 0x300, kBase + 0x304, ArmDebugTesting::OsLock::kLockedBit,
                                   1};
    // TRCSTATR.IDLE is set while TRCPRGCTLR.EN is clear.
    ArmDebugTesting::StatusFollowsControl programming{kDap,
                                                      kPage,
                                                      kTrcprgctlr,
                                                      1u << 0,
                                                      kBase + 0x00C,
                                                      1u << 1,
                                                      ArmDebugTesting::StatusFollowsControl::kSetWhileClear};
};

// What the recording entries saw, and the calls they fail; Reset before
// each test.
struct EtmCalls {
    static inline std::vector<uint32_t> acquiredKinds;
    static inline std::vector<uint32_t> releasedKinds;
    static inline std::vector<arm_debug_etm_addrcompare_t> comparators;
    static inline int disables = 0;
    // A kind the unit refuses as if none were free; 0 none.
    static inline uint32_t refusedKind = 0;
    // Non-zero: the call answers this code instead of reaching the driver.
    static inline int addressCompareResult = 0;
    static inline int clearSingleShotResult = 0;
    static inline int programResult = 0;

    static void Reset()
    {
        acquiredKinds.clear();
        releasedKinds.clear();
        comparators.clear();
        disables = 0;
        refusedKind = 0;
        addressCompareResult = 0;
        clearSingleShotResult = 0;
        programResult = 0;
    }
    static int Acquire(int handle, uint32_t kind, arm_debug_resource_t* id)
    {
        acquiredKinds.push_back(kind);
        return kind == refusedKind ? 70 : ARM_DEBUG_etm_acquire_rsc(handle, kind, id);
    }
    static int Release(int handle, arm_debug_resource_t id)
    {
        releasedKinds.push_back(KindOf(id));
        return ARM_DEBUG_etm_release_rsc(handle, id);
    }
    static int AddressCompare(int handle, arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare)
    {
        comparators.push_back(compare);
        return addressCompareResult != 0 ? addressCompareResult : ARM_DEBUG_etm_set_addrcompare(handle, id, compare);
    }
    static int ClearSingleShot(int handle, arm_debug_resource_t id, arm_debug_resource_t comparator)
    {
        return clearSingleShotResult != 0 ? clearSingleShotResult
                                          : ARM_DEBUG_etm_clear_single_shot_cmp(handle, id, comparator);
    }
    static int Program(int handle, arm_debug_etm_program_options_t options)
    {
        return programResult != 0 ? programResult : ARM_DEBUG_etm_program_etm(handle, options);
    }
    static int Disable(int handle)
    {
        ++disables;
        return ARM_DEBUG_etm_disable(handle);
    }

    static ArmDebugCalls_t Table()
    {
        ArmDebugCalls_t calls;
        calls.etm_acquire_rsc = &Acquire;
        calls.etm_release_rsc = &Release;
        calls.etm_set_addrcompare = &AddressCompare;
        calls.etm_clear_single_shot_cmp = &ClearSingleShot;
        calls.etm_program_etm = &Program;
        calls.etm_disable = &Disable;
        return calls;
    }
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
