// Run with a q1xinstr that lacks CreateDecoderIsaInfo first on the library
// path: the low-power DSP row cannot use it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "arm_decoder_fixture.h"
#include "host_cpu_ids.h"

namespace {

using ArmDecoderTesting::ArmDecoderSetup;
using Qx::Kel::Trace::HostCpuId::kLowPowerDspFamily;

TEST_F(ArmDecoderSetup, AnIsaLibraryWithoutItsFactoryRaisesError6BeforeAnySampleManager)
{
    EXPECT_EQ(Raised([&] { Configure(kLowPowerDspFamily); }), "Trace Decoder: Could not use Isa dll.");
    EXPECT_THAT(journal_.Lines(), ::testing::Not(::testing::Contains("CreateSampleManager")));
    EXPECT_EQ(Raised([&] { decoder_->PreprocessTraceData(); }),
              "Trace Decoder: No trace device configuration manager has been set.");
}

}  // namespace
