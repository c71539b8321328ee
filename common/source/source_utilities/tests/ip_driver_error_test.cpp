#include "ip_driver_error.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DriverErrorText, TableLookupAndUndefinedCodes)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "no error"},
        {2, "Bad parameter passed to IP driver"},
        {3, "Hardware could not be programmed"},
        {33, "ITM port 0 is reserved for string messages, but not data access"},
        // Two blanks after the colon, as in the cell targets' own adapter
        // texts.
        {79, "Internal Error:  Could not get target adapter for TALLYSET2"},
        {80, "Internal Error:  Invalid parameter for TALLYSET2 function call"},
        {81, "Invalid CSCTI channel."},
        {82, "Invalid CSCTI trigger."},
        {83, "Undefined Error"},
        {-1, "Undefined Error"},
        {1000, "Undefined Error"},
    };
    for (const auto& row : cases) {
        char buffer[128];
        EXPECT_EQ(ip_driver_error_text(row.code, buffer, sizeof(buffer)), 0);
        EXPECT_STREQ(buffer, row.text) << row.code;
    }
}

TEST(DriverErrorText, CutsToTheCapacity)
{
    const char* const full = "Bad parameter passed to IP driver";
    const size_t length = std::strlen(full);
    char buffer[64];

    EXPECT_EQ(ip_driver_error_text(2, buffer, 4), 0);
    EXPECT_STREQ(buffer, "Bad");
    EXPECT_EQ(ip_driver_error_text(0, buffer, 10), 0);
    EXPECT_STREQ(buffer, "no error");
    EXPECT_EQ(ip_driver_error_text(1, buffer, 10), 0);
    EXPECT_STREQ(buffer, "Hardware ");
    EXPECT_EQ(ip_driver_error_text(2, buffer, length), 0);
    EXPECT_EQ(std::string(buffer), std::string(full, length - 1));
    EXPECT_EQ(ip_driver_error_text(2, buffer, length + 1), 0);
    EXPECT_STREQ(buffer, full);
}

TEST(DriverErrorText, NoBufferIsABadParameter)
{
    char buffer[4] = {'x', 'x', 'x', '\0'};
    EXPECT_EQ(ip_driver_error_text(0, nullptr, 10), 2);
    EXPECT_EQ(ip_driver_error_text(0, buffer, 0), 2);
    EXPECT_STREQ(buffer, "xxx");
}

}  // namespace
