// CortexDecoder's sample manager over an engine library that lacks one of
// the ten entry points (ETMFLOWENG_CancelQX), found first on the library
// path in place of PtmFlowEngine.
#include <gmock/gmock.h>

#include "cortex_fixture.h"
#include "decoder_testing/trace_log_capture.h"

namespace ArmDecoderTesting {
namespace {

using namespace Qx::Kel::Trace;

TEST(CortexEngineWithoutCancel, ConstructionRaisesError17)
{
    CpuDescriptor cpu;
    cpu.cpuId = HostCpuId::kCortexA9;
    const DecoderTesting::TraceLogCapture log;
    EXPECT_EQ(RaisedText([&] { delete CreateSampleManager(&cpu); }), ErrorText(17));
    EXPECT_THAT(log.Lines(),
                ::testing::Contains(::testing::HasSubstr("ARM Decode: Could not initialize ETM DLL procs")));
}

}  // namespace
}  // namespace ArmDecoderTesting
