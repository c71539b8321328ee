// The split-Gray master list as the device configuration gives it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "stp_split_gray_masters.h"

using Qx::Kel::Trace::ParseSplitGrayMasters;

namespace {

TEST(StpSplitGrayMasters, PiecesReadAsStoiReadsThem)
{
    // The order of the list is kept.
    EXPECT_EQ(ParseSplitGrayMasters("3;17;300"), (std::vector<uint16_t>{3, 17, 300}));
    EXPECT_EQ(ParseSplitGrayMasters(""), std::vector<uint16_t>{});
    // Leading blanks and a plus sign are accepted, and a piece ends at its first character that is
    // no digit.
    EXPECT_EQ(ParseSplitGrayMasters(" 7x;+8"), (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(ParseSplitGrayMasters("65537"), std::vector<uint16_t>{1});  // the low 16 bits
    // An empty piece throws, although a wholly empty list is valid and names no masters.
    EXPECT_THROW(ParseSplitGrayMasters("3;"), std::invalid_argument);
    EXPECT_THROW(ParseSplitGrayMasters(";3"), std::invalid_argument);
    EXPECT_THROW(ParseSplitGrayMasters("x"), std::invalid_argument);
    // Too large for the int that std::stoi returns.
    EXPECT_THROW(ParseSplitGrayMasters("99999999999"), std::out_of_range);
}

}  // namespace
