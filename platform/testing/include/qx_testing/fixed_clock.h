// Fixes the platform clock for a test (through the clock's environment seam,
// which every module of the process reads) and releases it afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/environment.h"

class FixedClock : public ::testing::Test {
public:
    // A local time "YYYY-MM-DD HH:MM:SS.mmm".
    static void Set(const char* instant) { Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, instant); }

protected:
    void TearDown() override { Platform::UnsetEnvironmentVariable(Platform::kFixedClockVariable); }
};
