// Stimulus-port writes to rows: characters collected into messages (shown
// at a newline, at a zero byte, at 1024 characters and before a binary
// row), binary values, the port modes of the configuration, the record
// checks, and the output room.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_fixture.h"

namespace SwStimulusTests {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSoftwareMaster = 2;

struct Write {
    std::uint8_t port;
    std::uint32_t header;
    std::uint32_t payload;
    std::uint8_t kind = 1;
    std::uint8_t master = kSoftwareMaster;

    Bytes Record() const { return DecodeUnitTesting::ItmPacketRecord(port, header, payload, master, kind); }
};

// Four characters, the first least significant.
constexpr std::uint32_t kFourBytes = 0x13;

// The stimulus unit names nothing from the device database, so it is given none.
class SwStimulusUnit : public DecodeUnitTesting::UnitFixture {
public:
    SwStimulusUnit() : UnitFixture("SwStimulusDecodeUnit", 0x4009, "Armv7m3_0", {false, {}, 0, 0}) {}

    // The rows of one write, each as its items by tag.
    std::vector<std::string> Rows(const Write& write)
    {
        return DecodeUnitTesting::RowsByTag(Decode(write.Record(), 4096), DecodeUnitTesting::ItmColumnsLayout());
    }

    void SetPortMode(std::uint8_t port, std::uint32_t kind, std::uint32_t value)
    {
        manager_.SetTraceProperty("ITMChannelType_" + std::to_string(port), TracePropertyValue{kind, "", value});
    }
};

std::string Message(std::uint8_t port, const std::string& text)
{
    return "0:ITM|1:0x" + std::to_string(port) + "|2:" + text + "|4:SW|5:Character|6:Message";
}

struct WriteCase {
    const char* what;
    std::vector<Write> writes;
    std::vector<std::string> lastRows;  // the rows of the last write
};

const std::string kBinary3 = "0:ITM|1:0x3|3:0x12345678|4:SW|5:Binary|6:Value|7:0x4";

const WriteCase kWriteCases[] = {
    {"a newline shows the text, the zero byte after it nothing", {{0, 0x13, 0x0A6948}}, {Message(0, "Hi\n")}},
    {"a zero byte shows the text at once", {{0, 0x11, 0x41}}, {Message(0, "A")}},
    {"text without an end waits", {{0, kFourBytes, 0x44434241}}, {}},
    {"the next write ends it", {{0, kFourBytes, 0x44434241}, {0, 0x12, 0x0A45}}, {Message(0, "ABCDE\n")}},
    {"port 3 is binary by default (size code 3: four bytes)", {{3, 0x1B, 0x12345678}}, {kBinary3}},
    {"a binary write shows the pending text first", {{0, kFourBytes, 0x44434241}, {3, 0x1B, 0x12345678}},
     {Message(0, "ABCD"), kBinary3}},
    {"the text keeps the port of its first byte", {{0, kFourBytes, 0x44434241}, {5, 0x1A, 0x1234}},
     {Message(0, "ABCD"), "0:ITM|1:0x5|3:0x1234|4:SW|5:Binary|6:Value|7:0x2"}},
    {"a wrong kind byte: the error item, then the row", {{0, 0x11, 0x41, 0}},
     {Message(0, "A") + "|10:Errror! Unit Decoder header value is not 1"}},
    {"a wrong master: the error item, then the row", {{3, 0x1B, 0x12345678, 1, 1}},
     {kBinary3 + "|10:Errror! Invalid master Id for ITM SW decoder. "}},
};

TEST_F(SwStimulusUnit, WritesGiveTheirRows)
{
    for (const WriteCase& test : kWriteCases) {
        SCOPED_TRACE(test.what);
        unit_ = library_.Create();
        SetUp();
        std::vector<std::string> rows;
        for (const Write& write : test.writes) {
            rows = Rows(write);
        }
        if (test.lastRows.empty()) {
            EXPECT_EQ(rows, std::vector<std::string>{"no row"});
            continue;
        }
        EXPECT_EQ(rows, test.lastRows);
    }
}

TEST_F(SwStimulusUnit, TheErrorItemsComeBeforeTheRow)
{
    const Bytes out = DecodeUnitTesting::DecodeInto(*unit_, Write{0, 0x11, 0x41, 0, 1}.Record(), 1024);
    const auto rows = DecodeUnitTesting::ReadOutput(out, DecodeUnitTesting::ItmColumnsLayout());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GE(rows[0].items.size(), 3u);
    EXPECT_EQ(rows[0].items[0].text, "Errror! Unit Decoder header value is not 1");
    EXPECT_EQ(rows[0].items[1].text, "Errror! Invalid master Id for ITM SW decoder. ");
    EXPECT_EQ(rows[0].items[2].text, "ITM");
}

TEST_F(SwStimulusUnit, ThePortModeComesFromTheConfiguration)
{
    SetPortMode(3, 1, 1);
    EXPECT_EQ(Rows({3, 0x11, 0x42}), std::vector<std::string>{Message(3, "B")});
    SetPortMode(0, 1, 0);
    EXPECT_EQ(Rows({0, 0x11, 0x42}),
              std::vector<std::string>{"0:ITM|1:0x0|3:0x42|4:SW|5:Binary|6:Value|7:0x1"});
    // Only kind 1 counts: port 4 stays binary, port 0 characters.
    SetPortMode(4, 2, 1);
    SetPortMode(0, 6, 0);
    EXPECT_EQ(Rows({4, 0x11, 0x42}),
              std::vector<std::string>{"0:ITM|1:0x4|3:0x42|4:SW|5:Binary|6:Value|7:0x1"});
    EXPECT_EQ(Rows({0, 0x11, 0x42}), std::vector<std::string>{Message(0, "B")});
    unit_->SetDeviceConfigManager(nullptr);
    EXPECT_EQ(Rows({0, 0x11, 0x43}), std::vector<std::string>{Message(0, "C")}) << "no manager";
}

TEST_F(SwStimulusUnit, ALongTextIsShownAtTheWriteThatReaches1024Characters)
{
    const std::uint32_t xxxx = 0x78787878;
    std::size_t shownAt = 0;
    for (std::size_t write = 1; write <= 275; ++write) {  // 1,100 characters
        const auto rows = Rows({0, kFourBytes, xxxx});
        if (rows != std::vector<std::string>{"no row"}) {
            ASSERT_EQ(shownAt, 0u) << "shown once";
            shownAt = write;
            EXPECT_EQ(rows, std::vector<std::string>{Message(0, std::string(1024, 'x'))});
        }
    }
    EXPECT_EQ(shownAt, 256u);
    EXPECT_EQ(Rows({0, 0x11, 0x21}), std::vector<std::string>{Message(0, std::string(76, 'x') + "!")});
}

TEST_F(SwStimulusUnit, ResetKeepsThePendingText)
{
    Rows({0, kFourBytes, 0x44434241});
    unit_->Reset();
    EXPECT_EQ(Rows({0, 0x11, 0x45}), std::vector<std::string>{Message(0, "ABCDE")});
}

TEST_F(SwStimulusUnit, EveryRoomBelowTheRowsRaisesCode0AndCollectsNothing)
{
    // A binary write behind a pending text: two rows, after the text is
    // pending again.
    const auto pendingText = [this] {
        Rows({3, 0x1B, 0});
        Rows({0, kFourBytes, 0x44434241});
    };
    DecodeUnitTesting::ExpectEveryRoomBelowTheOutputRaisesCode0(*unit_, Write{3, 0x1B, 0x12345678}.Record(),
                                                                pendingText);
    // A write whose text does not fit is collected once, when it fits.
    Rows({3, 0x1B, 0});
    const Bytes hi = Write{0, 0x13, 0x0A6948}.Record();
    EXPECT_EQ(DecodeUnitTesting::DecodeErrorOf(*unit_, hi, 20)->code, 0u);
    EXPECT_EQ(DecodeUnitTesting::DecodeErrorOf(*unit_, hi, 20)->code, 0u);
    EXPECT_EQ(Rows({0, 0x13, 0x0A6948}), std::vector<std::string>{Message(0, "Hi\n")});
}

}  // namespace
}  // namespace SwStimulusTests
