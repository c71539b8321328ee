// What the receiver's tests share: two CPUs of the simulated SoC traced
// through the capture probe, simulated by EmuTgtLink and described by the
// device database that ChipIdLookup reads, their recording transmitters,
// the per-user trace folders in the test's own folder without trace
// logging, and the look for a data-server gateway left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_transmitter.h"

namespace RivoReceiverTesting {

constexpr const char* kCpu = "Vell2/Armv8a_0";
constexpr const char* kSecondCpu = "Vell2/Armv8a_1";

// Both CPUs with the probe "pylhv2" on port "55760" and a pin multiplexer
// program with 4-pin "pti" lists.
extern const char* const kDatabase;

// What a test sees of a data-server gateway: a child process of this one,
// or a listener on the gateway's ports. "" when there is none.
std::string GatewayLeft();

// The text of the receiver's Error (a lumenToolsError) the call throws;
// "" when it throws none.
std::string ErrorOf(const std::function<void()>& call);

class ReceiverTest : public ::testing::Test {
protected:
    ReceiverTest();

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    QxTesting::RecordingTransmitter transmitter_;
    QxTesting::RecordingTransmitter secondTransmitter_;
};

}  // namespace RivoReceiverTesting
