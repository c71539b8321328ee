#include <gtest/gtest.h>

#include <string>

#include "systrace_library.h"

namespace {

using namespace Qx::Kel::Trace;

TEST(SystraceErrorTable, HoldsCodes0To72WithTheUnusedOnesEmpty)
{
    const DecoderErrorTable table = SystraceErrorTable();
    ASSERT_EQ(table.count, 73u);
    for (std::uint32_t code = 0; code < table.count; ++code) {
        const bool unused = code == 59 || code == 60 || (code >= 63 && code <= 69);
        EXPECT_EQ(std::string(table.texts[code]).empty(), unused) << code;
    }
    const std::pair<std::uint32_t, const char*> samples[] = {
        {0, "Trace OK."},
        {1, "Trace Decoder: Error code out of range."},
        {22, "Trace Decoder: STM router could not write to output."},
        {25, "Corrupted data found"},
        {58, "Data transition error"},
        {70, "Trace collection disabled, entering secure code"},
    };
    for (const auto& [code, text] : samples) {
        EXPECT_STREQ(table.texts[code], text) << code;
    }
}

}  // namespace
