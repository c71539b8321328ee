#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_records.h"
#include "decoder_unit.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

// The decoder registers the unit first, from 0; numbered from here the
// test sees the tags follow the first index.
constexpr std::uint32_t kFirst = 5;
constexpr std::uint8_t kMasterColumn = kFirst;
constexpr std::uint8_t kMessageColumn = kFirst + 4;
constexpr std::uint8_t kChannelColumn = kFirst + 12;
constexpr std::uint8_t kStatusColumn = kFirst + 14;
constexpr std::uint32_t kColumnCount = 15;

Bytes Text(const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    Bytes bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    }
    for (char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// The unit of the library, bound by name as the decoder binds it.
class StmDefaultUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.FindAndLoad("StmDefaultUnit"));
        const auto create = library_.GetFunction<CreateDecoderUnitFunction>(kCreateDecoderUnit);
        destroy_ = library_.GetFunction<DestroyDecoderUnitFunction>(kDestroyDecoderUnit);
        ASSERT_TRUE(create != nullptr && destroy_ != nullptr);
        unit_ = create();
        ASSERT_NE(unit_, nullptr);
        std::uint32_t count = 0;
        unit_->RegisterColumns(registry_, kFirst, &count);
        ASSERT_EQ(count, kColumnCount);
    }
    void TearDown() override
    {
        destroy_(unit_);
        destroy_(nullptr);
    }

    Bytes Decode(const Bytes& record, std::uint32_t room = 64)
    {
        Bytes out(room);
        std::uint32_t written = 0;
        unit_->Decode(1, record.data(), room, out.data(), &written);
        out.resize(written);
        return out;
    }

    QX_KEL::uDll library_;
    DestroyDecoderUnitFunction destroy_ = nullptr;
    CDecoderUnitIF* unit_ = nullptr;
    std::vector<ColumnRef> registry_;
};

TEST_F(StmDefaultUnitTest, IsTheFallbackUnitWithTheStandardColumnsFirst)
{
    std::uint32_t kind = 0;
    unit_->GetUnitKind(&kind);
    EXPECT_EQ(kind, 5u);
    unit_->SetMasterIds({255});
    std::vector<std::uint32_t> masters;
    unit_->GetMasterIds(masters);
    EXPECT_THAT(masters, ElementsAre(255u));

    std::vector<std::string> registered;
    for (const ColumnRef& column : registry_) {
        registered.push_back(column.name + " " + std::to_string(column.index));
    }
    EXPECT_THAT(registered,
                ElementsAre("Master ID 5", "Master Name 6", "Description 7", "Module 8", "Data Message 9", "Data 10",
                            "Domain 11", "Slave ID 12", "Class 13", "Type 14", "Size 15", "Address 16", "Channel 17",
                            "Overflow 18", "Trace Status 19"));
    struct Info {
        std::int32_t input;
        std::uint32_t bits;
        bool text;
    };
    // Numbers: 0 and 7, 10 and 12 one byte, 5 and 11 eight; the rest texts.
    const Info textColumn{140, 0, true};
    const Info expected[kColumnCount] = {{140, 8, false}, textColumn, textColumn, textColumn, textColumn, {140, 64, false}, textColumn,
                                         {140, 8, false}, textColumn, textColumn, {140, 8, false}, {140, 64, false},
                                         {140, 8, false}, textColumn, {80, 64, false}};
    for (std::uint32_t k = 0; k < kColumnCount; ++k) {
        Info info{};
        std::string name, shortName, description;
        unit_->GetColumnInfo(kFirst + k, &info.input, &info.bits, &info.text, name, shortName, description);
        EXPECT_EQ(name, registry_[k].name);
        EXPECT_EQ(info.input, expected[k].input) << name;
        EXPECT_EQ(info.bits, expected[k].bits) << name;
        EXPECT_EQ(info.text, expected[k].text) << name;
    }
    std::string untouched = "untouched";
    std::int32_t input = -1;
    std::uint32_t bits = 0;
    bool text = false;
    unit_->GetColumnInfo(kFirst + kColumnCount, &input, &bits, &text, untouched, untouched, untouched);
    EXPECT_EQ(untouched, "untouched");
    EXPECT_EQ(input, -1);
}

TEST_F(StmDefaultUnitTest, WritesARowPerRecordKindInTheFormEachColumnWasAdded)
{
    const Bytes message{kRecordMessage, 0x1A, 3, 0x44, 2, 0, 0, 0, 0xAB, 0x0D};
    const Bytes noMaster{kRecordMessageNoMaster, 0xFF, 0xFF, 0x44, 1, 0, 0, 0, 0x7F};
    const Bytes flagged{kRecordFlaggedMessage, 0x1B, 0x01, 3, 0x44, 1, 0, 0, 0, 0xC3};
    const Bytes status{kRecordStatusWord, 0x00, 0x40, 0, 0, 0, 0, 0, 0};
    const Bytes timestamp{kRecordTimestamp, 1, 0, 0, 0, 0, 0, 0, 0};

    // Nothing added: no record gives a row.
    for (const Bytes& record : {message, status, timestamp}) {
        EXPECT_THAT(Decode(record), ElementsAre(kOutputNoRow));
    }

    unit_->AddColumn(kMasterColumn, false);
    unit_->AddColumn(kMessageColumn, true);
    unit_->AddColumn(kChannelColumn, false);
    unit_->AddColumn(kStatusColumn, false);
    unit_->AddColumn(kFirst + kColumnCount, true);  // not the unit's: ignored
    const std::pair<Bytes, Bytes> asAdded[] = {
        {message, Join({{kMasterColumn, 0x1A, kChannelColumn, 3, kMessageColumn}, Text("AB0D"), {kOutputEndOfRow}})},
        {noMaster,
         Join({{kMasterColumn, 0xFF, kChannelColumn, 0xFF, kMessageColumn}, Text("7F"), {kOutputEndOfRow}})},
        {flagged, Join({{kMasterColumn, 0x1B, kChannelColumn, 3, kMessageColumn}, Text("C3"), {kOutputEndOfRow}})},
        {status, {kStatusColumn, 0x00, 0x40, 0, 0, 0, 0, 0, 0, kOutputEndOfRow}},
        {timestamp, {kOutputNoRow}},
        {Bytes{kRecordNothing}, {kOutputNoRow}},
    };
    for (const auto& [record, output] : asAdded) {
        EXPECT_EQ(Decode(record), output) << "kind " << int(record[0]);
    }

    // Added the other way: the master and the status as texts; the message,
    // a text only, has no value to give.
    unit_->AddColumn(kMasterColumn, true);
    unit_->AddColumn(kMessageColumn, false);
    unit_->AddColumn(kChannelColumn, true);
    unit_->AddColumn(kStatusColumn, true);
    EXPECT_EQ(Decode(message), Join({{kMasterColumn}, Text("26"), {kChannelColumn}, Text("3"), {kOutputEndOfRow}}));
    EXPECT_EQ(Decode(status), Join({{kStatusColumn}, Text("0x0000000000004000"), {kOutputEndOfRow}}));
}

TEST_F(StmDefaultUnitTest, AsksForTheRoomItNeeds)
{
    unit_->AddColumn(kStatusColumn, false);
    const Bytes status{kRecordStatusWord, 1, 0, 0, 0, 0, 0, 0, 0};
    try {
        Decode(status, 9);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.code, kDecodeErrorNoRoom);
        EXPECT_EQ(error.value, 10u);
    }
    EXPECT_EQ(Decode(status, 10).size(), 10u);
}

}  // namespace
