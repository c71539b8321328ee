#include <gtest/gtest.h>

#include <string>

#include "evx_common/evx_resource_core.h"

namespace evx_common {
namespace {

TEST(EvxResourceCore, RegisterNamesJoinPrefixNumberAndSuffix)
{
    struct Case {
        const char* prefix;
        int number;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"DBG_HWBP_", 3, "_AMASK1", "DBG_HWBP_3_AMASK1"},
        {"HWBP", 0, "_CNT", "HWBP0_CNT"},
        {"CNT_RLD_", 12, nullptr, "CNT_RLD_12"},
    };
    for (const Case& each : cases) {
        std::string name = "stale";
        evx_resource_core::make_register_name(each.prefix, each.number, each.suffix, name);
        EXPECT_EQ(name, each.expected);
    }
}

}  // namespace
}  // namespace evx_common
