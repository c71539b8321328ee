/*
 * Checks that a channel's settings start at fixed defaults, go back to them through SetDefaults
 * and survive copy construction and assignment. One helper asserts the defaults, the other builds
 * an object that differs from them in each field the first one looks at, so a field forgotten by a
 * reset or a copy shows up as a mismatch. A new field needs a line in both helpers and in the copy
 * test's loop.
 */
#include "channel_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Qx::Kel::Trace::RivoRcvr::ChannelSettings;

void ExpectDefaults(const ChannelSettings& settings)
{
    EXPECT_TRUE(settings.isSync);
    EXPECT_TRUE(settings.isStopOnFull);
    EXPECT_EQ(settings.numPins, 1u);
    EXPECT_EQ(settings.pinMap, "");
    EXPECT_EQ(settings.bufSizeCurrent, 0u);
    EXPECT_EQ(settings.bufSizeChoices, (std::vector<std::string>{"256 kB", "512 kB", "1 MB", "2 MB", "4 MB", "8 MB",
                                                                  "16 MB", "32 MB", "64 MB", "128 MB"}));
    EXPECT_EQ(settings.drmXmtr, "pti");
    EXPECT_EQ(settings.startPort, 0u);
    EXPECT_FALSE(settings.armStallCpu);
    EXPECT_FALSE(settings.armMonitorCprt);
    EXPECT_FALSE(settings.armNoDataTraceOnFifoFull);
    EXPECT_TRUE(settings.armCycleAccurateTrace);
    EXPECT_EQ(settings.armExportFrameSize, 0);
}

// A value equal to its default here would let a reset or a copy that skips the field pass
// unnoticed.
ChannelSettings Changed()
{
    ChannelSettings settings;
    settings.isSync = false;
    settings.isStopOnFull = false;
    settings.numPins = 4;
    settings.pinMap = "5,0,1,2,3";
    settings.bufSizeCurrent = 3;
    settings.bufSizeChoices = {"64 MB"};
    settings.drmXmtr = "tpiu";
    settings.startPort = 2;
    settings.armStallCpu = true;
    settings.armMonitorCprt = true;
    settings.armNoDataTraceOnFifoFull = true;
    settings.armCycleAccurateTrace = false;
    settings.armExportFrameSize = 8;
    return settings;
}

TEST(RivoChannelSettings, StartsAtItsDefaultsAndSetDefaultsRestoresThem)
{
    ChannelSettings settings;
    ExpectDefaults(settings);
    // Makes all the checked fields wrong first, so the second check passes only if SetDefaults
    // writes each one and replaces the buffer size list instead of appending to it.
    settings = Changed();
    settings.SetDefaults();
    ExpectDefaults(settings);
}

TEST(RivoChannelSettings, CopiesEveryField)
{
    const ChannelSettings changed = Changed();
    const ChannelSettings copy(changed);
    ChannelSettings assigned;
    assigned = changed;
    // The cast is needed because a braced list must have one element type, and &assigned points to
    // a non-const object while &copy does not.
    for (const ChannelSettings* settings : {&copy, static_cast<const ChannelSettings*>(&assigned)}) {
        EXPECT_FALSE(settings->isSync);
        EXPECT_FALSE(settings->isStopOnFull);
        EXPECT_EQ(settings->numPins, 4u);
        EXPECT_EQ(settings->pinMap, "5,0,1,2,3");
        EXPECT_EQ(settings->bufSizeCurrent, 3u);
        EXPECT_EQ(settings->bufSizeChoices, std::vector<std::string>{"64 MB"});
        EXPECT_EQ(settings->drmXmtr, "tpiu");
        EXPECT_EQ(settings->startPort, 2u);
        EXPECT_TRUE(settings->armStallCpu);
        EXPECT_TRUE(settings->armMonitorCprt);
        EXPECT_TRUE(settings->armNoDataTraceOnFifoFull);
        EXPECT_FALSE(settings->armCycleAccurateTrace);
        EXPECT_EQ(settings->armExportFrameSize, 8);
    }
}

}  // namespace
