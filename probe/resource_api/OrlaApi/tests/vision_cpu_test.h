// The vision accelerator's debug logic on a processor of the test's own,
// for the tests of its API in-process and through its exports: the
// processor, with the logic placed on it, and its access log's tail.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "EmuTgtLinkTesting.h"

namespace OrlaTesting {

// A processor simulated afresh for each test, with a closed register set
// that holds only the registers of its "vision-debug" logic (placed with
// the parameters); logic is the model's id.
class VisionCpuTest : public ::testing::Test {
protected:
    explicit VisionCpuTest(const char* name, const char* parameters = "breakpoints=4;watchpoints=4")
        : cpuName(name), parameters_(parameters)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(cpuName, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        logic = EmuTgtLinkTesting::PlaceModel(cpuName, "vision-debug", 1, 0, parameters_);
        ASSERT_GT(logic, 0);
        cpu = EmuTgtLinkTesting::Adapter(cpuName);
        ASSERT_NE(cpu, nullptr);
    }

    uint64_t RegisterValue(const char* name) const
    {
        uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(cpuName, name, &value)) << name;
        return value;
    }

    void InjectFault(int kind, const char* reg, int result = 5) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kind, 0, reg, result));
    }

    EmuTgtLinkTesting::AccessLogTail Tail() const { return EmuTgtLinkTesting::AccessLogTail(cpuName); }

    const char* const cpuName;
    Qx::Kel::Lumen::TargetAdapter* cpu = nullptr;
    int logic = -1;

private:
    const char* const parameters_;
};

inline std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace OrlaTesting
