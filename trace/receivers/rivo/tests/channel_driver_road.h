// One channel driver's road on a real capture channel over the probe model,
// in-process or inside the gateway: configured and calibrated, its
// attributes and status, a recording of the model's capture bytes stopped by
// the user, its upload, the samples read back and the capture saved raw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "channel_driver.h"
#include "channel_settings.h"
#include "front_end.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"

namespace RivoDriverTesting {

// The channel's probe buffer: the settings' smallest.
constexpr uint32_t kRoadBufferBytes = 262144;
// The bytes the probe records: 0 to 250 repeated, a length no sample
// divides.
constexpr uint32_t kRoadPatternBytes = 251;

inline std::string RoadCaptureBytes(uint32_t count = kRoadPatternBytes)
{
    std::string bytes;
    for (uint32_t offset = 0; offset < count; ++offset) {
        bytes += static_cast<char>(offset % kRoadPatternBytes);
    }
    return bytes;
}

// Two data pins, the smallest buffer, no target synchronisation.
inline Qx::Kel::Trace::RivoRcvr::ChannelSettings RoadSettings()
{
    Qx::Kel::Trace::RivoRcvr::ChannelSettings settings;
    settings.numPins = 2;
    settings.bufSizeCurrent = 0;
    settings.isSync = false;
    return settings;
}

// On a driver of a CPU whose transmitter has one clock setting, over a probe
// model with a 100 MHz export clock, the target's verification pattern
// "ramp0" on two pins and RoadCaptureBytes as what it records.
inline void CalibrateRecordAndServe(Qx::Kel::Trace::RivoRcvr::ChannelDriver& driver, const std::string& settingsPath,
                                    const std::string& savedPath)
{
    using Qx::Kel::Trace::ChannelStatus;
    using Qx::Kel::Trace::TraceAttribute;
    driver.SetConfiguration(settingsPath.c_str());
    QX_KEL::RIVO::CLIENT::FrontEndChannel* channel = driver.GetFrontEndChannel();
    const char* file = nullptr;
    channel->getProperty("file", &file);
    EXPECT_EQ(driver.CaptureFilePath(), std::string(file) + ".bin");
    EXPECT_EQ(driver.BufferSize(), kRoadBufferBytes);
    int32_t kind = 0;
    int32_t percent = 0;
    std::string step;
    driver.GetProgress(&kind, &percent, step);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(step, "PYLH V2 Trace - Calibration complete");
    ChannelStatus status;
    driver.GetChannelStatus(status);
    EXPECT_EQ(status.code, 16);
    EXPECT_EQ(status.text, "Ready to record");
    const struct {
        const char* name;
        int32_t type;
        const char* value;
    } kAnswers[] = {
        {"Trace Data Pin Size ", 2, "2"},
        {"Buffer Wrapped", 0, "0"},
        // Names the driver does not answer are the channel's properties.
        {"calMode", 6, "automatic"},
        {"rivoBufSize", 6, "262144"},
    };
    for (const auto& row : kAnswers) {
        SCOPED_TRACE(row.name);
        TraceAttribute attribute{};
        driver.GetAttribute(row.name, attribute);
        EXPECT_EQ(attribute.type, row.type);
        EXPECT_STREQ(attribute.value, row.value);
    }
    // The export clock the calibration measured on the probe model.
    TraceAttribute clock{};
    driver.GetAttribute("Device Clock Frequency", clock);
    EXPECT_NEAR(std::stod(clock.value), 100e6, 100);

    // A recording that fills the probe's buffer at once, stopped by the
    // user, its upload polled through the status.
    driver.StartRecording(0);
    driver.StopRecording();
    ASSERT_TRUE(QxTesting::Eventually(
        [&] {
            driver.GetChannelStatus(status);
            return status.text.find("upload complete") != std::string::npos;
        },
        std::chrono::seconds(20)));
    // The user's stop comes first, or the full buffer does.
    EXPECT_TRUE(status.text == "Stopped by user : upload complete" ||
                status.text == "Stopped by buffer full : upload complete")
        << status.text;
    EXPECT_FALSE(status.flags[3]) << "not recording";
    EXPECT_TRUE(status.flags[4]) << "stopped";
    EXPECT_EQ(driver.GetNumSamples(), kRoadBufferBytes / 8);

    const std::string bytes = RoadCaptureBytes(kRoadBufferBytes);
    std::vector<uint64_t> samples(3, 0);
    uint32_t read = 0;
    driver.SeekReadTraceData(kRoadBufferBytes / 8 - 2, 3, samples.data(), &read);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(samples.data()), 16), bytes.substr(kRoadBufferBytes - 16));
    driver.SaveFile(savedPath, 2);
    EXPECT_EQ(QxTesting::ReadFile(savedPath), bytes);
}

}  // namespace RivoDriverTesting
