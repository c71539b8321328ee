// The byte-order decorator answers "TargetEndianity" from the image's byte
// and hands everything else to the manager it wraps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dcm_endian_decorator.h"
#include "decoder_testing/map_config_manager.h"

namespace {

using Qx::Kel::Trace::DCMWithEndianDecorator;
using DecoderTesting::MapConfigManager;

// The braces fill kind, text and number in that order; the text stays empty because the tests read
// only the number.
TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{TracePropertyValue::kNumber, "", value};
}

TEST(DcmEndianDecorator, ByteOrderFromTheImageWithoutAskingTheManager)
{
    struct Case {
        std::uint8_t byte;
        std::uint32_t expected;
    };
    // Byte 0 must give 1, while 1 and 7 must both give 0, so the answer depends on zero against
    // non-zero and is not the byte itself.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{7, 0}}) {
        MapConfigManager manager;
        // The manager holds 9, a value that no case expects, so an answer taken from it would fail
        // the number check below.
        manager.SetTraceProperty("TargetEndianity", Number(9));
        manager.ClearCalls();
        std::uint8_t byte = c.byte;
        DCMWithEndianDecorator decorator(&manager, &byte);
        byte = 0x55;  // the decorator holds its own copy
        TracePropertyValue value;
        ASSERT_TRUE(decorator.GetProperty("TargetEndianity", value)) << int{c.byte};
        EXPECT_EQ(value.kind, TracePropertyValue::kNumber);
        EXPECT_EQ(value.number, c.expected) << int{c.byte};
        EXPECT_TRUE(manager.Calls().empty());
    }
}

TEST(DcmEndianDecorator, EverythingElseGoesToTheWrappedManager)
{
    MapConfigManager manager;
    manager.SetCpu(80000, 3, "Q8x_0");
    manager.SetTraceProperty("TargetEndianity", Number(9));
    manager.SetTraceProperty("Trace Mode", Number(2));
    manager.ClearCalls();
    const std::uint8_t byte = 0;

    // Without a byte even the byte-order key is the manager's; with one,
    // only that exact key is answered here.
    DCMWithEndianDecorator withoutByte(&manager, nullptr);
    DCMWithEndianDecorator withByte(&manager, &byte);
    TracePropertyValue value;
    // Byte 0 would give 1 here, so the 9 can only be the manager's entry.
    ASSERT_TRUE(withoutByte.GetProperty("TargetEndianity", value));
    EXPECT_EQ(value.number, 9u);
    // The key is compared with its case: the lower-case spelling is not answered from the byte,
    // and the manager has no entry under it either.
    EXPECT_FALSE(withByte.GetProperty("targetendianity", value));
    ASSERT_TRUE(withByte.GetProperty("Trace Mode", value));
    EXPECT_EQ(value.number, 2u);

    std::uint32_t cpuId = 0, revision = 0;
    std::string name, path;
    EXPECT_TRUE(withByte.GetCpuInfo(&cpuId, &revision, name));
    EXPECT_EQ(cpuId, 80000u);
    EXPECT_EQ(name, "Q8x_0");
    withByte.SetDeviceConfigEvents(nullptr);
    EXPECT_TRUE(withByte.LoadConfigurationLive());
    EXPECT_TRUE(withByte.LoadConfiguration("t.tdf", 0));
    EXPECT_TRUE(withByte.SaveConfiguration("t.tdf", 1));
    EXPECT_FALSE(withByte.GetOutFile("Q8x_0", path));
    EXPECT_EQ(withByte.GetLastError(), "");
    EXPECT_TRUE(withByte.SetTraceProperty("Sync Frequency", Number(64)));
    // The list must match exactly and in order. GetProperty and GetCpuInfo leave no entry in it,
    // so their forwarding shows only in the values checked above. The null pointer is passed on
    // too, and a property is recorded by its name without its value.
    EXPECT_EQ(manager.Calls(), (std::vector<std::string>{"SetDeviceConfigEvents null", "LoadConfigurationLive",
                                                         "LoadConfiguration t.tdf 0", "SaveConfiguration t.tdf 1",
                                                         "GetOutFile Q8x_0", "SetTraceProperty Sync Frequency"}));
}

}  // namespace
