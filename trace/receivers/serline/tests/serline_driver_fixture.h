// What the channel driver's tests share: a driver of the CPU "Board/SwoCore_0"
// on a recording transmitter, options files written for it, its attributes
// as text, and the program's trace log (serline_fixture.h), in which the
// collector that recording starts writes too. The trace folders lie in the
// test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channel_driver.h"
#include "config_manager_testing/test_profile.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_transmitter.h"

namespace SerlineTesting {

constexpr const char* kCpu = "Board/SwoCore_0";
constexpr uint32_t kChannel = 2;

// The driver never uses its receiver; it only must have one.
extern Qx::Kel::Trace::SerlineRcvr::Receiver* const kReceiver;

// Option keys and values, in the order an options file gives them.
using Options = std::vector<std::pair<std::string, std::string>>;

// A mid-range probe's complete options: 48 MHz, prescaler 23, COM7,
// time-stamp prescaler 16.
extern const Options kManual;

// The options with one value replaced.
Options With(Options options, const std::string& key, const std::string& value);

// A line holds the text.
bool Logged(const std::vector<std::string>& lines, const std::string& text);

class SerlineDriver : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<Qx::Kel::Trace::SerlineRcvr::ChannelDriver> MakeDriver(uint32_t probeKind = 0,
                                                                           const char* cpu = kCpu,
                                                                           uint32_t channel = kChannel);
    // An options file holding the options, in their order.
    std::string OptionsFile(const Options& options);
    void WriteItmMap(const std::string& text);
    // The attribute as "<kind>:<value>".
    static std::string Attribute(Qx::Kel::Trace::SerlineRcvr::ChannelDriver& driver, const char* name);

    std::unique_ptr<ConfigManagerTesting::TraceLogCapture> log_;
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    QxTesting::RecordingTransmitter transmitter_;
    int files_ = 0;
};

}  // namespace SerlineTesting
