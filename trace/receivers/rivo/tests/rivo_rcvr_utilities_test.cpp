#include "rivo_rcvr_utilities.h"

#include <gtest/gtest.h>

#include <string>

#include "receiver_error.h"

namespace {

using namespace Qx::Kel::Trace::RivoRcvr;

TEST(RivoListItems, CountsTheItemsOfACommaSeparatedList)
{
    const std::pair<const char*, int32_t> counts[] = {{"", 0}, {"a", 1}, {"a,b,c", 3}, {",", 2}};
    for (const auto& [text, count] : counts) {
        EXPECT_EQ(CountListItems(text), count) << text;
    }
}

TEST(RivoListItems, GivesTheItemAtAnIndex)
{
    const struct {
        const char* text;
        int32_t index;
        const char* item;
    } items[] = {
        {"1 MB,2 MB,4 MB", 0, "1 MB"}, {"1 MB,2 MB,4 MB", 1, "2 MB"}, {"1 MB,2 MB,4 MB", 2, "4 MB"},
        {"a,,c", 1, ""},               {"", 0, ""},                   {"", 4, ""},
    };
    for (const auto& row : items) {
        std::string item = "before";
        EXPECT_STREQ(GetListItem(row.text, row.index, item), row.item) << row.text << " " << row.index;
        EXPECT_EQ(item, row.item);
    }
}

TEST(RivoListItems, AnIndexPastTheEndThrowsTheReceiverErrorOfTheUtilities)
{
    for (const int32_t index : {3, 40, -1}) {
        std::string item = "before";
        try {
            GetListItem("1 MB,2 MB,4 MB", index, item);
            ADD_FAILURE() << index;
        } catch (Error& error) {
            EXPECT_EQ(error.code, 5) << index;
            EXPECT_STREQ(error.GetErrorText(), "operation failed");
            EXPECT_STREQ(error.GetDetailedText(), "RivoRcvr_Utilities(80)");
        }
        EXPECT_EQ(item, "") << "the item starts empty";
    }
}

}  // namespace
