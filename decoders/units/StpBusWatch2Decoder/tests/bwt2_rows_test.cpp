#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "bwt2_fixture.h"

namespace Bwt2Tests {
namespace {

using ::testing::ElementsAre;

// A row in brief: "tag:value" per item, then "|" for 0xFE or "FD".
std::string Brief(const std::vector<DecodeUnitTesting::OutputRow>& rows)
{
    std::ostringstream text;
    for (const auto& row : rows) {
        for (const auto& item : row.items) {
            text << int(item.tag) << ":";
            if (item.size == 0) {
                text << item.text << " ";
            } else {
                text << item.number << " ";
            }
        }
        text << (row.shown ? "|" : "FD");
    }
    return text.str();
}

using Bwt2Rows = Bwt2Unit;

TEST_F(Bwt2Rows, StatisticsAndMessagesWithoutARow)
{
    const std::string throughputHead = "0:224 1:CPU0 9:Value 4:Throughput statistics per 0x3e8 clock cycles ";
    const std::string latencyHead = "0:224 1:CPU0 9:Value 4:Latency statistics per 0x3e8 clock cycles ";
    const struct {
        const char* what;
        Bytes record;
        std::function<void(Bwt2Unit&)> settings;
        std::string rows;
    } cases[] = {
        {"throughput: bits 24 to 31 of w1 dropped", MessageRecord(kMaster).Words({100, 0x12000019}).Bytes(), nullptr,
         throughputHead + "14:100 15:25 16:4 |"},
        {"throughput of a halved master",
         MessageRecord(kMaster).Words({100, 0x12000019}).Bytes(),
         [](Bwt2Unit& unit) { unit.manager_.SetText("BWT2_Halving_Masters", "0x10;224"); },
         throughputHead + "14:50 15:12 16:4 |"},
        {"throughput without a match", MessageRecord(kMaster).Words({7, 0}).Bytes(), nullptr,
         throughputHead + "14:7 15:0 16:0 |"},
        {"latency fields", MessageRecord(kMaster).Words({0xAB000005, 0x0007CDEF, 1234, 0xFF000009}).Bytes(), nullptr,
         latencyHead + "17:13496235 18:5 19:7 20:1234 21:9 |"},
        {"latency of a halved master",
         MessageRecord(kMaster).Words({0xAB000005, 0x0007CDEF, 1234, 0xFF000009}).Bytes(),
         [](Bwt2Unit& unit) { unit.manager_.SetText("BWT2_Halving_Masters", "224;abc"); },
         latencyHead + "17:6748117 18:2 19:3 20:617 21:4 |"},
        {"four zero words suppressed", MessageRecord(kMaster).Words({0, 0, 0, 0}).Bytes(),
         [](Bwt2Unit& unit) { unit.SetNumber("ZeroSupress", 0x101); }, "FD"},
        {"four zero words shown", MessageRecord(kMaster).Words({0, 0, 0, 0}).Bytes(),
         [](Bwt2Unit& unit) { unit.SetNumber("ZeroSupress", 0x100); }, latencyHead + "17:0 18:0 19:0 20:0 21:0 |"},
        {"five words", MessageRecord(kMaster).Words({1, 2, 3, 4, 5}).Bytes(), nullptr, "FD"},
        {"an item of 2 bytes", MessageRecord(kMaster).Words({1}).Item(2, 7).Bytes(), nullptr, "FD"},
        {"no data", MessageRecord(kMaster).Bytes(), nullptr, "FD"},
        {"a master of another unit", MessageRecord(0x33).Words({100, 25}).Bytes(), nullptr,
         "0:51 1:Unknown 9:Value 4:Throughput statistics: sampling period unknown 14:100 15:25 16:4 |"},
        {"no configuration manager", MessageRecord(kMaster).Words({1, 2, 3, 4}).Bytes(),
         [](Bwt2Unit& unit) { unit.unit_->SetDeviceConfigManager(nullptr); },
         "0:224 1:Unknown 9:Value 4:Latency statistics: sampling period unknown 17:512 18:1 19:0 20:3 21:4 |"},
        {"14 pieces", MessageRecord(kMaster).Words({1, 2}).Bytes(),
         [](Bwt2Unit& unit) { unit.manager_.SetText("BWT2_224", "CPU0;1;1000;0;0;0;0;0;0;0;0;0;0;0"); },
         "0:224 1:Unknown 9:Value 4:Throughput statistics: sampling period unknown 14:1 15:2 16:0 |"},
        {"a piece not wholly a number", MessageRecord(kMaster).Words({1, 2}).Bytes(),
         [](Bwt2Unit& unit) { unit.manager_.SetText("BWT2_224", "CPU0;1;12abc;0;0;0;0;0;0;0;0;0;0;0;0"); },
         "0:224 1:Unknown 9:Value 4:Throughput statistics: sampling period unknown 14:1 15:2 16:0 |"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.settings) {
            row.settings(*this);
        }
        unit_->Reset();  // the settings take effect at the next Decode
        EXPECT_EQ(Brief(Rows(row.record)), row.rows);
        SetUp();  // the manager and the settings back as they were
        manager_.SetText("BWT2_224", kMasterSettings);
        manager_.SetText("BWT2_Halving_Masters", "");
        SetNumber("ZeroSupress", 0);
    }
}

TEST_F(Bwt2Rows, TransactionFields)
{
    const auto transaction = [this](std::uint32_t w1, std::uint32_t w3, std::uint32_t w4) {
        const auto rows = Rows(MessageRecord(kMaster).Words({0x89ABCDEF, w1, 0, w3, w4, 0}).Bytes());
        EXPECT_EQ(rows.size(), 1u);
        return rows.at(0);
    };

    const auto flush = transaction(0, 1u << 28, 0);
    EXPECT_EQ(flush.Item(4).text, "Transaction logging");
    EXPECT_EQ(flush.Item(Column(29)).number, 1u) << "FLUSH";
    for (std::uint32_t row = 19; row <= 30; ++row) {
        if (row != 29) {
            EXPECT_EQ(flush.Item(Column(row)).number, 0u) << Bwt2::kColumns[row].name;
        }
    }
    std::vector<std::uint8_t> tags{0, 1, 9, 4, 11};
    for (std::uint32_t row = 8; row <= 38; ++row) {
        tags.push_back(Column(row));
    }
    EXPECT_EQ(flush.Tags(), tags) << "head, address, columns 8 to 38; never row 39";

    const auto virtualId = transaction(0x1234, 0, 0xFFFu << 14);
    EXPECT_EQ(virtualId.Item(Column(35)).number, 0xFFFu);
    EXPECT_EQ(virtualId.Item(Column(35)).size, 2u);
    EXPECT_EQ(virtualId.Item(Column(34)).number, 0u);
    EXPECT_EQ(virtualId.Item(11).number, 0x123489ABCDEFu) << "address: w0 and the low half of w1";

    const auto w1Fields = transaction(0xFFFFFFFF, 0, 0);
    EXPECT_EQ(w1Fields.Item(Column(8)).number, 3u);
    EXPECT_EQ(w1Fields.Item(Column(9)).number, 0xFFFu);
    EXPECT_EQ(w1Fields.Item(Column(10)).number, 1u);
    EXPECT_EQ(w1Fields.Item(Column(11)).number, 1u);
    EXPECT_EQ(w1Fields.Item(11).number, 0xFFFF89ABCDEFu);
}

TEST_F(Bwt2Rows, AnItemPastTheDataIsMalformed)
{
    for (const Bytes& record : {MessageRecord(kMaster).Words({1}).Raw({4, 1, 2}).Bytes(),
                                MessageRecord(kMaster).Words({1, 2}).DataLength(9).Bytes()}) {
        const auto error = DecodeUnitTesting::DecodeErrorOf(*unit_, record);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 2u);
        EXPECT_EQ(error->value, 0u);
    }
}

TEST_F(Bwt2Rows, EveryRoomBelowTheRowNeedsMoreAndWritesNothingPastIt)
{
    const Bytes record = MessageRecord(kMaster).Words({0x89ABCDEF, 0x1234, 5, 6, 7, 8}).Bytes();
    const std::vector<std::uint32_t> reported = DecodeUnitTesting::ExpectEveryRoomBelowTheOutputRaisesCode0(*unit_, record);
    ASSERT_GT(reported.size(), 20u);
    // The value is the bytes written, or for a text that does not fit the
    // bytes written and the text's length.
    EXPECT_EQ(reported[20], 16u) << "the text \"Value\" does not fit";
}

}  // namespace
}  // namespace Bwt2Tests
