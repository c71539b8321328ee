// A board of the trace sources' tests: a debug access port with a trace
// buffer router that captures, and a core whose program its trace unit
// runs, both simulated afresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"

namespace TraceSourceTesting {

constexpr uint64_t kRouterBase = 0x9C005000;
constexpr uint32_t kRouterCtrl = 0x020;
constexpr uint32_t kRouterWritePointer = 0x018;

class TraceSourceBoard : public ::testing::Test {
protected:
    // The board's processors; the router's RAM size code.
    TraceSourceBoard(std::string board, uint32_t ramSizeCode)
        : dapName_(board + "/CsDap_0"), coreName_(board + "/Core_0"), ramSizeCode_(ramSizeCode)
    {
    }

    void SetUp() override
    {
        for (const std::string& processor : {dapName_, coreName_}) {
            ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(processor.c_str(), false, true));
            ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor.c_str()));
        }
        dap = EmuTgtLinkTesting::Adapter(dapName_.c_str());
        core = EmuTgtLinkTesting::Adapter(coreName_.c_str());
        ASSERT_TRUE(dap != nullptr && core != nullptr);
        // Placed after the reset, which removes a processor's models.
        router = std::make_unique<EmuTgtLinkTesting::PlacedModel>(
            dapName_.c_str(), "tbr", 1, kRouterBase, "ramSizeCode=" + std::to_string(ramSizeCode_));
        ASSERT_TRUE(router->Placed());
    }

    const char* Dap() const { return dapName_.c_str(); }
    const char* Core() const { return coreName_.c_str(); }
    int Read(uint64_t address, uint32_t& value) { return dap->ReadMemory(&value, address, 4, 1); }
    int Write(uint64_t address, uint32_t value) { return dap->WriteMemory(&value, address, 4, 1); }

    // The core stopped at the program, as a debugger leaves it.
    void LoadProgram(uint32_t pc, const std::vector<uint32_t>& words, uint32_t r0 = 0)
    {
        ASSERT_EQ(core->WriteMemory(words.data(), pc, static_cast<uint32_t>(4 * words.size()), 0), 0);
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(Core(), "PC", pc));
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(Core(), "R0", r0));
    }

    // A model of that kind at the base, whose trace goes to the router and
    // which traces the core.
    std::unique_ptr<EmuTgtLinkTesting::PlacedModel> TraceUnit(const char* kind, uint64_t base,
                                                              const std::string& parameters = "")
    {
        auto unit = std::make_unique<EmuTgtLinkTesting::PlacedModel>(Dap(), kind, 1, base, parameters);
        EXPECT_TRUE(unit->SetValue("traceSink", static_cast<uint64_t>(router->Id())));
        EXPECT_TRUE(EmuTgtLinkTesting::WriteModelData(unit->Id(), "core", {coreName_.begin(), coreName_.end()}));
        return unit;
    }

    // The bytes the router captured since its buffer was last emptied.
    std::vector<uint8_t> Captured()
    {
        uint32_t words = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(Dap(), 1, kRouterBase + kRouterWritePointer, &words));
        const std::vector<uint8_t> ram = EmuTgtLinkTesting::ReadModelData(router->Id(), "ram");
        return std::vector<uint8_t>(ram.begin(), ram.begin() + 4 * words);
    }

    Qx::Kel::Lumen::TargetAdapter* dap = nullptr;
    Qx::Kel::Lumen::TargetAdapter* core = nullptr;
    std::unique_ptr<EmuTgtLinkTesting::PlacedModel> router;

private:
    std::string dapName_;
    std::string coreName_;
    uint32_t ramSizeCode_;
};

}  // namespace TraceSourceTesting
