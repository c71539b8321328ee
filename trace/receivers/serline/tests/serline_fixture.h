// What the collector's tests share: the program's user profile and trace-side
// log at level 1, made by the trace set-up that the collector runs too
// (config_manager_testing/test_profile.h), and the collector's error records
// in that log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config_manager_testing/test_profile.h"
#include "qx_testing/temporary_folder.h"

namespace SerlineTesting {

// 48 MHz: prescaler 23 gives the common 2,000,000 bit/s.
constexpr double kTraceClock = 48000000.0;
constexpr uint32_t kManualPrescaler = 23;

// The error record "SerlineRcvr_UARTCollector: <message>" with its time of
// day stamp is among the lines.
bool HasCollectorError(const std::vector<std::string>& lines, const std::string& message);

// The error text a failing call throws as lumenToolsError; "" when it does
// not throw.
std::string ThrownText(const std::function<void()>& call);

// The processor time of the calling thread, in seconds.
double ThreadCpuSeconds();

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override;

    QxTesting::TemporaryFolder folder;
    const std::string traceFile = folder / "swotrace_cpu.bin";
    std::unique_ptr<ConfigManagerTesting::TraceLogCapture> log;
};

}  // namespace SerlineTesting
