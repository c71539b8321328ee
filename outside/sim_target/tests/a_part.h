// A simulated part of the test's own, as at power-on for each test, and
// the word accesses the tests make of its bus, each expected to succeed.
#pragma once

#include <gtest/gtest.h>

#include "SimTarget.h"

namespace SimTargetTesting {

class APart : public ::testing::Test {
protected:
    explicit APart(const char* name) : target_(SimTarget_Get(name)) {}
    void SetUp() override { SimTarget_Reset(target_); }

    uint32_t Read(uint32_t address) const
    {
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(0, SimTarget_BusRead(target_, address, 4, &value)) << std::hex << address;
        return value;
    }

    void Write(uint32_t address, uint32_t value) const
    {
        EXPECT_EQ(0, SimTarget_BusWrite(target_, address, 4, value)) << std::hex << address;
    }

    SimTarget* const target_;
};

}  // namespace SimTargetTesting
