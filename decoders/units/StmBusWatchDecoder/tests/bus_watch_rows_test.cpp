// The rows of the monitor words: status, accesses, counters and the
// statistics of each use-case mode, and the room they need.
#include <gtest/gtest.h>

#include <optional>

#include "bus_watch_fixture.h"
#include "decoder_unit.h"

namespace BusWatchTests {
namespace {

using Texts = std::vector<std::string>;

const char* const kThroughput0 = "Bus Throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window";
const char* const kThroughput1 = "Bus Throughput(MBytes/s) = ThroughPutCounter1 / Sliding Time Window";
const char* const kAccessSize = "Average Access Size(bytes/cycle) = ThroughPutCounter1 / Num Access Granted";
const char* const kUtilisation = "Bus Utilization(Mil Transactions/s) = Num Access Granted / Sliding Time Window";
const char* const kContention = "Bus Contention(%) = Accumulated wait time / Sliding Time Window";
const char* const kLatency = "Min. Average Latency (cycles / transaction) = Accumulated wait time / Num Access Granted";
const char* const kSelected = "Selected bus throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window";

std::string Row(const char* detail, std::uint64_t value)
{
    return std::string(detail) + " = " + std::to_string(value);
}

// Counters 5000, 3000, 400, 100 of SID 2.
std::vector<std::uint32_t> CounterGroup(std::uint32_t c0 = 5000, std::uint32_t c1 = 3000, std::uint32_t c2 = 400,
                                        std::uint32_t c3 = 100)
{
    return {Counter(0, 2, c0), Counter(1, 2, c1), Counter(2, 2, c2), Counter(3, 2, c3)};
}

struct RowCase {
    const char* name;
    std::vector<std::uint32_t> words;
    std::optional<UseCase> useCase;
    Texts rows;
};

// Display options: bit 0 zero suppression, bits 2 to 5 show access size,
// utilisation, contention and latency.
constexpr std::uint32_t kShowAll = 0x3C;

TEST(BusWatchRows, WordsAndUseCasesGiveTheirRows)
{
    const std::uint32_t status = (0x2AAAAAu | 0x3FFu << 23) & 0xFFFFFFFFu;
    const RowCase cases[] = {
        {"a first status part alone", {StatusFirst(1, 0x155)}, {}, {"-"}},
        {"first and matching second part",
         {StatusFirst(1, 0x2AAAAA), StatusSecond(1, 0x3FF)},
         {},
         {Row("MasterRequest:Status Message | MasterRequest", status)}},
        {"a second part of another SID", {StatusFirst(1, 0x1), StatusSecond(3, 0x1)}, {}, {"-"}},
        {"a new read request",
         {Access(1, 4, 0x2A, 0x5, 1u << 10 | 0x123)},
         {},
         {"NewRequest:MID= 0x2a:Read | NewRequest Master=MID= 0x2a Read_Access XID:0x5 Addr:0x123"}},
        {"last write and last read",
         {Access(2, 4, 0, 0, 0), Access(3, 4, 0x2A, 0x7, 0)},
         {},
         {"LastWriteAccess | LastWriteAccess", "LastReadAccess | LastReadAccess Master=MID= 0x2a XID=0x7"}},
        {"counters without use case",
         CounterGroup(),
         {},
         {Row("Throughput Counter0", 5000), Row("Throughput Counter1", 3000), Row("Total Wait Time Counter", 400),
          Row("Total Granted Counter", 100)}},
        {"a counter group without counter 1",
         {Counter(0, 2, 1), Counter(2, 2, 1), Counter(3, 2, 1)},
         {},
         {"-"}},
        {"mode 2",
         CounterGroup(),
         UseCase{2, 1000, 200, 1, 2, 0},
         {Row(kThroughput0, 1000), Row(kThroughput1, 600), Row(kUtilisation, 20), Row(kContention, 40),
          Row(kLatency, 4)}},
        {"mode 1 showing all",
         CounterGroup(),
         UseCase{2, 1000, 200, 1, 1, kShowAll},
         {Row(kThroughput1, 600), Row(kAccessSize, 30), Row(kUtilisation, 20), Row(kContention, 40),
          Row(kLatency, 4), Row(kSelected, 1000)}},
        {"mode 1 hiding the four", CounterGroup(), UseCase{2, 1000, 200, 1, 1, 0},
         {Row(kThroughput1, 600), "-", "-", "-", "-", Row(kSelected, 1000)}},
        {"mode 1 selecting latency only", CounterGroup(), UseCase{2, 1000, 200, 1, 0x11, 0}, {Row(kLatency, 4)}},
        {"zero suppression of zero counters", CounterGroup(0, 0, 0, 0), UseCase{2, 1000, 200, 1, 2, 1},
         {"-", "-", "-", "-", "-"}},
        {"no sliding window",
         CounterGroup(),
         UseCase{2, 0, 200, 1, 2, 0},
         {Row("Bus Throughput(bytes/cycle) = ThroughPutCounter0 / Sliding Time Window", 0),
          Row("Bus Throughput(bytes/cycle) = ThroughPutCounter1 / Sliding Time Window", 0),
          Row("Bus Utilization(Num Transaction/cycle) = Num Access Granted / Sliding Time Window", 0),
          Row(kContention, 0), Row(kLatency, 4)}},
        {"divider 0 counts as 1", CounterGroup(), UseCase{2, 1000, 200, 0, 2, 0},
         {Row(kThroughput0, 1000), Row(kThroughput1, 600), Row(kUtilisation, 20), Row(kContention, 40),
          Row(kLatency, 4)}},
        {"the rate is an integer quotient, the values truncated",
         CounterGroup(2000, 1500, 0, 1000),
         UseCase{2, 1000, 7, 2, 2, 0},
         {Row(kThroughput0, 6), Row(kThroughput1, 4), Row(kUtilisation, 3), Row(kContention, 0), Row(kLatency, 0)}},
        {"mode 3 gives counter rows",
         CounterGroup(),
         UseCase{2, 1000, 200, 1, 3, 0},
         {Row("Throughput Counter0", 5000), Row("Throughput Counter1", 3000), Row("Total Wait Time Counter", 400),
          Row("Total Granted Counter", 100)}},
    };
    BusWatchHost host;
    host.Connect(&host.manager);
    for (const RowCase& rowCase : cases) {
        SCOPED_TRACE(rowCase.name);
        host.manager.ClearBusWatchUsecases();
        host.unit->Reset();
        if (rowCase.useCase) {
            const UseCase& useCase = *rowCase.useCase;
            host.manager.AddBusWatchUsecase(useCase.sid, useCase.sw, useCase.cr, useCase.df, useCase.mode,
                                            useCase.displayOptions);
        }
        MessageRecord record(kMaster);
        for (std::uint32_t word : rowCase.words) {
            record.Words({word});
        }
        EXPECT_EQ(host.Summaries(record.Bytes()), rowCase.rows);
    }
}

TEST(BusWatchRows, TheRowPrefixAndTheOverflowItem)
{
    BusWatchHost host;
    host.Connect(&host.manager);
    const auto rows = host.Rows(MessageRecord(kMaster).Words({Access(2, 31, 0, 0, 1u << 11)}).Bytes());
    ASSERT_EQ(rows.size(), 1u);
    const OutputRow& row = rows[0];
    EXPECT_EQ(row.Tags(), (std::vector<std::uint8_t>{0, 3, 7, 6, 8, 4, 13, 9}));
    EXPECT_EQ(row.Item(0).number, kMaster);
    EXPECT_EQ(row.Item(3).text, "BWT");
    EXPECT_EQ(row.Item(7).number, 31u);
    EXPECT_EQ(row.Item(6).text, "SID: 0x1f");
    EXPECT_EQ(row.Item(13).text, "BWT Overflow occured before");
    EXPECT_EQ(row.Item(9).text, "Message");

    const auto request = host.Rows(MessageRecord(kMaster).Words({Access(1, 31, 1, 2, 0x3FF)}).Bytes());
    ASSERT_EQ(request.size(), 1u);
    EXPECT_FALSE(request[0].Has(13));
    EXPECT_EQ(request[0].Item(11).number, 0x3FFu);
    EXPECT_EQ(request[0].Item(8).text, "NewRequest:MID= 0x1:Write");
}

TEST(BusWatchRows, AnItemThatIsNotAWordEndsTheRecordAfterTheRowsBeforeIt)
{
    BusWatchHost host;
    host.Connect(&host.manager);
    const Bytes record = MessageRecord(kMaster)
                             .Words({Access(2, 4, 0, 0, 0)})
                             .Item(5, 0x0102030405)
                             .Words({Access(2, 5, 0, 0, 0)})
                             .Bytes();
    const auto rows = host.Rows(record);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Item(7).number, 4u);

    // A word whose bytes run past the data length.
    const Bytes pastTheData = MessageRecord(kMaster).Words({Access(2, 4, 0, 0, 0)}).DataLength(3).Bytes();
    const auto error = DecodeUnitTesting::DecodeErrorOf(*host.unit, pastTheData);
    ASSERT_TRUE(error) << "a word past the data is refused";
    EXPECT_EQ(error->code, 2u);
    EXPECT_EQ(error->value, 0u);
}

TEST(BusWatchRows, EveryRoomBelowTheOutputRaisesCode0AndWritesNothingPastIt)
{
    BusWatchHost host;
    host.manager.AddBusWatchUsecase(2, 1000, 200, 1, 1, 0);
    host.Connect(&host.manager);
    MessageRecord builder(kMaster);
    builder.Words({Access(1, 4, 0x2A, 1, 0x10)});
    for (std::uint32_t word : CounterGroup()) {
        builder.Words({word});
    }
    // The instances keep their counters and pending status: each room starts
    // afresh.
    const std::vector<std::uint32_t> reported = DecodeUnitTesting::ExpectEveryRoomBelowTheOutputRaisesCode0(
        *host.unit, builder.Bytes(), [&host] { host.unit->Reset(); });
    ASSERT_GT(reported.size(), 10u);
    for (std::uint32_t room = 0; room < reported.size(); ++room) {
        EXPECT_LE(reported[room], room) << "the text check reports the bytes written";
    }
}

}  // namespace
}  // namespace BusWatchTests
