// The debugger host's target of a processor of the simulated vell2 SoC in the
// tests: the target's memory is that processor's, and lumen knows the CPU.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EmuTgtLinkModels.h"
#include "LumenTesting.h"
#include "host_testing/test_target.h"

namespace EvxHostTesting {

// The host's target of the vell2 processor (its name "vell2/<processor>"),
// with the host's CPU id; lumen knows the CPU by that name and the lumen id.
inline std::unique_ptr<HostTesting::TestTarget> Vell2Target(const char* processor, std::uint32_t cpuId,
                                                            std::uint32_t lumenId)
{
    const std::string name = std::string("vell2/") + processor;
    std::uint32_t processorId = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::SimulateSoc("vell2", "vell2"));
    EXPECT_EQ(EmuTgtLinkTesting::FindSocProcessor("vell2", processor, &processorId), 1) << processor;
    auto target = std::make_unique<HostTesting::TestTarget>(name, cpuId);
    target->SetIdWord(processorId);
    target->UseAdapter(EmuTgtLinkTesting::Adapter(name.c_str()));
    LumenTest_AddCpu(name.c_str(), lumenId);
    return target;
}

}  // namespace EvxHostTesting
