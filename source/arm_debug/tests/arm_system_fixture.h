// Arm systems opened through the interface of arm_debug.h on the simulated
// processor, one kind per core target, all units on the one access bundle.
// A test's systems are closed when it ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "arm_debug.h"
#include "arm_debug_testing/recording_logger.h"
#include "arm_etm_fixture.h"
#include "platform_logger.h"

namespace ArmDebugTests {

constexpr uint64_t kCoreBase = 0x80010000;
constexpr uint64_t kPmuBase = 0x80020000;

// The levels of the frame's lines: error, entry, exit and failure.
constexpr int32_t kFrameLines = PLATFORM_LOG_ERROR | PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT |
                                PLATFORM_LOG_DRIVER;

// The kinds of system the core targets open, and one of every unit the
// interface reaches without a core target.
enum class SystemKind { None, CortexM, R5F, A53, Ptm, A15 };

class ArmSystemTest : public EtmTest {
protected:
    void TearDown() override { CloseAll(); }

    // The frame's lines that the scenario writes, recorded in a child
    // process that closes the test's systems before it ends (systems still
    // open at the end of a process are never freed).
    std::vector<ArmDebugTesting::LogRecord> Record(const std::function<void()>& scenario)
    {
        return ArmDebugTesting::RecordPlatformLog(kFrameLines, [&] {
            scenario();
            CloseAll();
        });
    }

    arm_debug_init_t Init(SystemKind kind)
    {
        arm_debug_init_t init{};
        switch (kind) {
        case SystemKind::None:
            break;
        case SystemKind::CortexM:
            init.fpb_access = init.itm_access = init.dwt_access = access.get();
            init.fpb_type = e_ARM_DEBUG_FPB_V7M;
            init.itm_type = e_ARM_DEBUG_ITM_V7M;
            init.dwt_type = e_ARM_DEBUG_DWT_V7M;
            init.fpb_base = static_cast<uint32_t>(kFpbBase);
            init.itm_base = static_cast<uint32_t>(kItmBase);
            init.dwt_base = static_cast<uint32_t>(kDwtBase);
            break;
        case SystemKind::R5F:
            init.core_access = init.pmu_access = init.etm_access = access.get();
            init.core_type = e_ARM_DEBUG_CORE_R5F;
            init.pmu_type = e_ARM_DEBUG_PMU_V2;
            init.etm_type = e_ARM_DEBUG_ETM_3P3;
            break;
        case SystemKind::A53:
            init.core_access = init.pmu_access = init.etm_access = access.get();
            init.core_type = e_ARM_DEBUG_CORE_A53;
            init.pmu_type = e_ARM_DEBUG_PMU_V3;
            init.etm_type = e_ARM_DEBUG_ETM_4;
            init.core_memory_mapped = init.pmu_memory_mapped = 1;
            break;
        case SystemKind::Ptm:
            init.etm_access = access.get();
            init.etm_type = e_ARM_DEBUG_PTM_1P1;
            break;
        case SystemKind::A15:
            init.core_access = init.cpu_reg_access = access.get();
            init.core_type = e_ARM_DEBUG_CORE_A15;
            break;
        }
        init.core_base = kCoreBase;
        init.pmu_base = kPmuBase;
        init.etm_base = kEtmBase;
        init.etm_trace_id = kEtmTraceId;
        return init;
    }

    // Opens the system; its trace unit finds the models of its type.
    int Open(SystemKind kind)
    {
        if (kind == SystemKind::R5F) {
            MakeUnit<arm_etm_3p3>(kEtmv3Type);
        } else if (kind == SystemKind::Ptm) {
            MakeUnit<arm_ptm_1p1>(kPtmType);
        } else if (kind == SystemKind::A53) {
            MakeEtmv4Unit();
        }
        return Open(Init(kind));
    }

    int Open(const arm_debug_init_t& init)
    {
        int handle = -1;
        EXPECT_EQ(ARM_DEBUG_open(&handle, &init), 0);
        opened_.push_back(handle);
        return handle;
    }

private:
    // Without a failure line for a system the test closed itself.
    void CloseAll()
    {
        for (const int handle : opened_) {
            remove_arm_system(handle);
        }
    }

    std::vector<int> opened_;
};

}  // namespace ArmDebugTests
