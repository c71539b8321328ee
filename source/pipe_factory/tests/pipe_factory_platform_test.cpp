/*
 * Checks the platform pipe factory, mainly in its dealings with the older factory when no live
 * session knows the CPU. GetTraceDataType gives a number for the trace, and the four kind tests
 * are answered from that number. Without a session device the number and the decoders come from
 * the older factory, which is made on first need. HasLegacyFactory shows whether that has
 * happened, so the tests can tell a call refused up front from one that was passed on.
 */
#include "pipe_factory_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cortex_config_manager_testing.h"
#include "decoder_test_setup.h"
#include "dsp_stream_decoder_testing.h"
#include "file_channel_driver.h"
#include "qx_testing/platform_log_capture.h"
#include "raised_error.h"
#include "receiver_names.h"
#include "scripted_channel_driver.h"
#include "trace_property_value.h"

namespace {

using PipeFactoryTesting::CortexM;
using PipeFactoryTesting::Cpu;
using PipeFactoryTesting::DecoderEnvironment;
using PipeFactoryTesting::RaisedBy;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CpuDescriptor;

constexpr const char* kCortexManager = "CortexDeviceConfigManager";
const char* const kEtb = EvxTrace::Trace::kEtbReceiverName;

// A factory whose data kind a test sets, for the four kind tests.
class FixedKindFactory : public EvxTrace::PipeFactoryPlatform_t {
public:
    // The kind tests reach this override through the virtual call, so no session or older factory
    // has a part in the answer.
    std::int32_t GetTraceDataType(CpuDescriptor*, const char*, const char*) override { return kind; }
    std::int32_t kind = 0;
};

TEST(PipeFactoryPlatformKinds, EachTestAnswersForItsDataKinds)
{
    const DecoderEnvironment environment;
    FixedKindFactory factory;
    CpuDescriptor cpu = CortexM();
    // Arm covers 3 and 5 to 7, with DSP at 4 in between, so a plain range from 3 to 7 would be
    // wrong. Kind 0, an unknown trace, answers no to all four.
    const struct {
        std::int32_t kind;
        bool arm, stm, itm, dsp;
    } cases[] = {
        {0, false, false, false, false}, {1, false, true, false, false}, {2, false, false, true, false},
        {3, true, false, false, false},  {4, false, false, false, true}, {5, true, false, false, false},
        {6, true, false, false, false},  {7, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        factory.kind = c.kind;
        EXPECT_EQ(factory.IsArmTrace(&cpu, kEtb, nullptr), c.arm);
        EXPECT_EQ(factory.IsStmTrace(&cpu, kEtb, nullptr), c.stm);
        EXPECT_EQ(factory.IsItmTrace(&cpu, kEtb, nullptr), c.itm);
        EXPECT_EQ(factory.IsDspTrace(&cpu, kEtb, nullptr), c.dsp);
    }
}

// With LUMEN_BIN set the environment counts as set up: the factory reuses it
// and says so on the platform log, not the older factory's record.
TEST(PipeFactoryPlatformEnvironment, AnEnvironmentSetUpAlreadyIsReusedWithTheFactorysOwnRecord)
{
    // The body runs in a process of its own, so its checks go through ChildRequire, with the whole
    // log as the message when one fails.
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const DecoderEnvironment environment;
        { const EvxTrace::PipeFactoryPlatform_t factory; }
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"MP"});
        // Exactly one record is required, so the reuse must be reported and must not be reported
        // twice.
        QxTesting::ChildRequire(std::count(records.begin(), records.end(),
                                           "MP SetEnvironment|Pipe Factory: reusing path that was already set up.") == 1,
                                QxTesting::ReadFile(logFile));
    });
}

// Without a live session every CPU goes to the older factory.
class PipeFactoryPlatformTest : public ::testing::Test {
protected:
    PipeFactoryPlatformTest()
    {
        // The manager's state is kept by library name outside the fixture, so settings and counts
        // from an earlier test have to be cleared first.
        CortexConfigManagerTesting::Reset(kCortexManager);
        // With the flag at 1 a Cortex-M decoder can be built from an ETB; at 0 the same request
        // fails, which the decoder test uses for its error.
        CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 1);
    }

    DecoderEnvironment environment_;
    EvxTrace::PipeFactoryPlatform_t factory_;
    EMUCDTesting::ScriptedChannelDriver live_{"Armv7m3_0"};
};

TEST_F(PipeFactoryPlatformTest, WithoutASessionDeviceTheOlderFactoryGuessesTheKind)
{
    CpuDescriptor cpu = CortexM();
    CpuDescriptor unnamed = CortexM();
    // A record without a name can't be looked up, so it is answered like a missing record.
    unnamed.name = nullptr;
    EXPECT_EQ(factory_.GetTraceDataType(nullptr, kEtb, nullptr), 0);
    EXPECT_EQ(factory_.GetTraceDataType(&unnamed, kEtb, nullptr), 0);
    EXPECT_EQ(factory_.GetTraceDataType(&cpu, nullptr, nullptr), 0);
    // The three incomplete requests got their 0 without the older factory being made. The complete
    // ones below are what brings it into being.
    EXPECT_FALSE(factory_.HasLegacyFactory());

    const struct {
        CpuDescriptor cpu;
        std::int32_t kind;
    } cases[] = {
        {Cpu("stm", EvxTrace::CPU_FAMILY_ARM, EvxTrace::CPU_SUBFAMILY_SYSTRACE), 1},
        {Cpu("dsp", EvxTrace::CPU_FAMILY_DSP, 0), 4},
        {CortexM(), 2},
        {Cpu("a15", EvxTrace::CPU_FAMILY_ARM, 0), 3},
    };
    // Copied because the table is const and GetTraceDataType takes a pointer to a record it may
    // change.
    for (auto c : cases) {
        SCOPED_TRACE(c.cpu.name);
        EXPECT_EQ(factory_.GetTraceDataType(&c.cpu, kEtb, nullptr), c.kind);
    }
    EXPECT_TRUE(factory_.HasLegacyFactory());
}

TEST_F(PipeFactoryPlatformTest, TheOlderFactoryBuildsLooksUpAndDestroysDecodersOfUnknownCpus)
{
    CpuDescriptor cpu = CortexM();
    // The library's counters run on across tests, so later values are compared with this starting
    // point.
    const std::int32_t made = DspStreamDecoderTesting::Received("ItmStreamReader").made;
    CFmtrIn* decoder = nullptr;
    factory_.CreateDecoder(&live_, kEtb, &cpu, nullptr, &decoder);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(DspStreamDecoderTesting::Received("ItmStreamReader").made, made + 1);
    CDeviceConfigManager* manager = nullptr;
    factory_.LookupDeviceConfigManager(decoder, &manager);
    EXPECT_NE(manager, nullptr);
    // The decoder's config manager lives as long as the decoder: one while it exists, none after
    // DestroyDecoder.
    EXPECT_EQ(CortexConfigManagerTesting::Live(kCortexManager), 1);
    factory_.DestroyDecoder(decoder);
    EXPECT_EQ(CortexConfigManagerTesting::Live(kCortexManager), 0);
    EXPECT_EQ(DspStreamDecoderTesting::Received("ItmStreamReader").destroyed, made + 1);

    // The older factory's errors pass through unchanged.
    CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 0);
    // DllTable has a DLL_ZEL_DATA_SOURCE row for Cortex-M with "ETB" but no DLL_DATA_SOURCE row,
    // so with the flag at 0 the lookup finds no library.
    EXPECT_EQ(RaisedBy([&] { factory_.CreateDecoder2(&live_, kEtb, &cpu, nullptr, &decoder, nullptr); }),
              (PipeFactoryTesting::Raised{"Pipe Factory", "Unknown DLL type. Bad installation", lumenToolsError::Fatal}));
}

TEST_F(PipeFactoryPlatformTest, MissingArgumentsAreRefused)
{
    CpuDescriptor cpu = CortexM();
    CFmtrIn* decoder = nullptr;
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"receiver", [&] { factory_.CreateDecoder2(&live_, nullptr, &cpu, nullptr, &decoder, nullptr); },
         "Null receiver name for create decoder."},
        {"CPU", [&] { factory_.CreateDecoder2(&live_, kEtb, nullptr, nullptr, &decoder, nullptr); },
         "Null CPU info for create decoder."},
        {"driver", [&] { factory_.CreateDecoder(nullptr, kEtb, &cpu, nullptr, &decoder); },
         "Cannot create decoder. NULL channel driver provided."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PipeFactoryTesting::Raised raised = RaisedBy(c.call);
        EXPECT_EQ(raised.text, c.text);
        // Severity Error, unlike the Fatal of the older factory, marks these as the platform
        // factory's own refusals.
        EXPECT_EQ(raised.severity, lumenToolsError::Error);
    }
    EXPECT_EQ(decoder, nullptr);
    // The arguments are checked before the older factory is made, so a bad call leaves no trace
    // behind.
    EXPECT_FALSE(factory_.HasLegacyFactory());
}

TEST_F(PipeFactoryPlatformTest, OnlyItsOwnFileChannelDriversAreDestroyed)
{
    CChannelDriver* driver = nullptr;
    factory_.CreateFileChannelDriver(&driver);
    // The type shows that the platform factory made the driver itself and did not ask the older
    // factory for one.
    EXPECT_NE(dynamic_cast<EvxTrace::FileChannelDriver_t*>(driver), nullptr);
    factory_.DestroyFileChannelDriver(driver);
    // Another driver, or none, is left alone.
    factory_.DestroyFileChannelDriver(&live_);
    factory_.DestroyFileChannelDriver(nullptr);
    // The driver is a member of the fixture and must outlive the call; reading its name shows that
    // it is still intact.
    EXPECT_STREQ(live_.CpuName(), "Armv7m3_0");
}

}  // namespace
