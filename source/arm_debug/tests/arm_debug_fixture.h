// The Arm debug resources on a simulated Arm core of the target-access
// library, reached through a real access bundle. What reached the target is
// read back from the processor's access log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "target_access.h"

namespace ArmDebugTests {

constexpr const char* kCpu = "Board/Armv7m3_0";
constexpr uint8_t kPage = 2;

// The Cortex-M debug units' bases and the control register they share.
constexpr uint64_t kItmBase = 0xE0000000;
constexpr uint64_t kDwtBase = 0xE0001000;
constexpr uint64_t kFpbBase = 0xE0002000;
constexpr uint64_t kDemcr = 0xE000EDFC;

class ArmDebugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        adapter = EmuTgtLinkTesting::Adapter(kCpu);
        ASSERT_NE(adapter, nullptr);
        access = std::make_unique<TargetAccess_t>(adapter, kPage);
    }

    static uint32_t Word(uint64_t address)
    {
        uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(kCpu, kPage, address, &value));
        return value;
    }

    static void Poke(uint64_t address, uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, kPage, address, value));
    }

    // The adapter calls from the mark on (the log's length before).
    static std::vector<std::string> CallsSince(std::size_t mark)
    {
        const std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(kCpu);
        return std::vector<std::string>(lines.begin() + std::min(mark, lines.size()), lines.end());
    }

    static std::size_t Mark() { return EmuTgtLinkTesting::AccessLogLines(kCpu).size(); }

    // The memory words and registers written from the mark on, in order, as
    // "<name>=0x<value>": a memory word by the name a test gives to its
    // address (else the address), a 64-bit transfer as one value at its
    // lower address, a register by its own name. A write that failed ends in
    // " failed".
    static std::vector<std::string> WritesSince(std::size_t mark, const std::map<uint64_t, std::string>& names)
    {
        const auto hex = [](unsigned long long number) {
            char text[24];
            std::snprintf(text, sizeof(text), "0x%llx", number);
            return std::string(text);
        };
        std::vector<std::string> writes;
        for (const std::string& call : CallsSince(mark)) {
            unsigned long long address = 0;
            unsigned long long value = 0;
            unsigned long long high = 0;
            int result = 0;
            char name[64];
            std::string target;
            if (std::sscanf(call.c_str(), "WriteMemory page=%*u address=%llx length=4 data=%llx result=%d", &address,
                            &value, &result) == 3 ||
                std::sscanf(call.c_str(), "WriteMemory64 page=%*u address=%llx length=8 data=%llx,%llx result=%d",
                            &address, &value, &high, &result) == 4) {
                const auto named = names.find(address);
                target = named != names.end() ? named->second : hex(address);
                value |= high << 32;
            } else if (std::sscanf(call.c_str(), "WriteRegister name=%63s id=%*u value=%llx result=%d", name, &value,
                                   &result) == 3 ||
                       std::sscanf(call.c_str(), "WriteRegister64 name=%63s id=%*u value=%llx result=%d", name,
                                   &value, &result) == 3) {
                target = name;
            } else {
                continue;
            }
            writes.push_back(target + "=" + hex(value) + (result != 0 ? " failed" : ""));
        }
        return writes;
    }

    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    std::unique_ptr<TargetAccess_t> access;
};

}  // namespace ArmDebugTests
