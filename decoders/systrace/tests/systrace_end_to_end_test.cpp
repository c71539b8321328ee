// A generated system-trace capture of the decode units' masters, end to end:
// SysStreamDecoder opened by name decodes it through the unit libraries the
// device database names, and its rows carry the values the units' formulas
// give for the messages written; OpenCSD, reading the same capture, is the
// outside oracle of the payloads the rows show.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/systrace_capture.h"
#include "opencsd_stm_packets.h"
#include "systrace_units_rig.h"

namespace SystraceUnitsTests {
namespace {

using DecodeUnitTesting::PutMessageWords;
using DecodeUnitTesting::SystraceCapture;
using Words = std::vector<std::uint32_t>;

constexpr std::uint8_t kBusWatch2Master = 0x10;
constexpr std::uint8_t kRingMaster = 0x20;
constexpr std::uint8_t kStatisticsMaster = 0x30;
constexpr std::uint8_t kSoftwareMaster = 0x40;
constexpr std::uint8_t kBusWatchMaster = 0x50;
// The target announces its use cases on channel 255, which both STP versions
// route with the channel byte of a message without a channel.
constexpr std::uint16_t kMetaDataChannel = 0xFF;
constexpr std::uint16_t kPushChannel = 1;
constexpr std::uint16_t kPopChannel = 2;

// The use cases the target announces: the bus-traffic monitor of slave 3
// (mode 1, every statistic, no zero suppression; rate 200 / 2), and a
// statistics collector's use case 0 with one ratio result.
const std::string kBusWatchUsecase = "{type=BWT,sid=3,name=ddr,mode=1,sw=1000,cr=200,df=2,do=0}\n";
const std::string kStatisticsUsecase =
    "{type=SC,id=0,name=lat,probe=DDR,sw=200,#0=rd,#1=wr,/$name=ratio,formula=#1/#0:1,unit=x,ofmask=1000,$/}\n";

// Bus-traffic monitor words of slave 3: counters 0 to 3 (types 4 to 7).
constexpr std::uint32_t kSlave = 3;
constexpr std::uint32_t CounterWord(std::uint32_t counter, std::uint32_t value)
{
    return (4 + counter) << 29 | kSlave << 24 | value;
}

SystraceCapture Capture()
{
    SystraceCapture capture;
    capture.Add(kSoftwareMaster, kMetaDataChannel, PutMessageWords(kBusWatchUsecase))
        .Add(kSoftwareMaster, kMetaDataChannel, PutMessageWords(kStatisticsUsecase))
        // Throughput: 100 bytes, 25 matched (the top byte is not part of it).
        .Add(kBusWatch2Master, 0, {100, 0x12000019})
        // A push at the head of queue 5 with two words, a pop from queue 7.
        .Add(kRingMaster, kPushChannel, {0x80000005, 0x11, 0x22})
        .Add(kRingMaster, kPopChannel, {0x00000007, 0xABCD})
        // Counter group 0: counters #0 = 10 and #1 = 40.
        .Add(kStatisticsMaster, 0, {0, 10, 40})
        .Add(kBusWatchMaster, 0, {CounterWord(0, 2000), CounterWord(1, 1000), CounterWord(2, 300), CounterWord(3, 50)});
    return capture;
}

// The default unit's row of a message: its master, channel and the message
// data as it was routed (each item's size byte and value bytes, least
// significant first) in upper-case hexadecimal.
Row DefaultUnitRow(std::uint8_t master, std::uint8_t channel, const Words& words)
{
    std::string data;
    for (std::uint32_t word : words) {
        char item[16];
        std::snprintf(item, sizeof item, "04%02X%02X%02X%02X", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF,
                      word >> 24);
        data += item;
    }
    return {{"Master ID", Hex(master)}, {"Channel", Hex(channel)}, {"Data Message", data}};
}

Row RingRow(const std::string& words, const std::string& operation, std::uint32_t queue)
{
    return {{"Master ID", "0x20"},   {"Master Name", "RA_MAIN"}, {"Data Message", words},
            {"RA Operation", operation}, {"RA Queue", Hex(queue)}};
}

Row BusWatchStatisticRow(const std::string& detail, std::uint32_t value)
{
    return {{"Master ID", "0x50"}, {"Master Name", "BWT_DDR"}, {"Module", "BWT"}, {"Slave ID", "0x3"},
            {"Domain", "DDR"},     {"Type", "Value"},          {"Class", detail}, {"Data", Hex(value)},
            {"Size", "0x4"}};
}

const Row kStartRow = {{"Trace Status", "0x4000"}};
const Row kEndRow = {{"Trace Status", "0xc000"}};

// The rows of the capture's messages after the start row. The meta messages
// have no unit in the decode router: the default unit shows them raw.
std::vector<Row> MessageRows()
{
    return {
        DefaultUnitRow(kSoftwareMaster, kMetaDataChannel, PutMessageWords(kBusWatchUsecase)),
        DefaultUnitRow(kSoftwareMaster, kMetaDataChannel, PutMessageWords(kStatisticsUsecase)),
        // Period 1000 = 0x3e8; average 100 / 25.
        {{"Master ID", "0x10"},
         {"Master Name", "DDR_PORT"},
         {"Type", "Value"},
         {"Data Message", "Throughput statistics per 0x3e8 clock cycles"},
         {"Byte Transactions", "0x64"},
         {"Matched", "0x19"},
         {"Avg. Length", "0x4"}},
        RingRow("[0x00000011],[0x00000022]", "Push (head)", 5),
        RingRow("[0x0000abcd]", "Pop", 7),
        // #1 / #0: 40 / 10.
        {{"Master ID", "0x30"},
         {"Master Name", "SC_DDR"},
         {"Domain", "DDR"},
         {"Module", "lat"},
         {"Data", "0x4"},
         {"Class", "ratio (x)"},
         {"Type", "Value"}},
        // Counters 2000, 1000, 300 and 50 over a window of 1000 at rate 100.
        BusWatchStatisticRow("Bus Throughput(MBytes/s) = ThroughPutCounter1 / Sliding Time Window", 100),
        BusWatchStatisticRow("Average Access Size(bytes/cycle) = ThroughPutCounter1 / Num Access Granted", 20),
        BusWatchStatisticRow("Bus Utilization(Mil Transactions/s) = Num Access Granted / Sliding Time Window", 5),
        BusWatchStatisticRow("Bus Contention(%) = Accumulated wait time / Sliding Time Window", 30),
        BusWatchStatisticRow(
            "Min. Average Latency (cycles / transaction) = Accumulated wait time / Num Access Granted", 6),
        BusWatchStatisticRow("Selected bus throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window", 200),
    };
}

std::vector<Row> ExpectedRows(std::vector<Row> messageRows = MessageRows())
{
    std::vector<Row> rows{kStartRow};
    rows.insert(rows.end(), messageRows.begin(), messageRows.end());
    rows.push_back(kEndRow);
    return rows;
}

// Fewer rows a page than the capture gives.
constexpr unsigned kPageRows = 5;

TEST(SystraceEndToEnd, EachMessageBecomesTheRowsOfItsMastersUnitBetweenTheStartAndTheEnd)
{
    SystraceUnitsRig rig(Stp2Records(Capture()), 2);
    rig.Open();
    EXPECT_EQ(rig.ReadFromStart(kPageRows), ExpectedRows());
}

TEST(SystraceEndToEnd, ASecondReadFromTheStartGivesTheSameRowsAndListsEachUseCaseOnce)
{
    SystraceUnitsRig rig(Stp2Records(Capture()), 2);
    rig.Open();
    const std::vector<Row> first = rig.ReadFromStart(kPageRows);
    EXPECT_EQ(rig.ReadFromStart(kPageRows + 2), first);
    EXPECT_EQ(rig.manager_.GetBusWatchUsecases()->GetCount(), 1u);
    EXPECT_EQ(rig.manager_.GetStatisticsUsecases()->GetCount(), 1u);
}

TEST(SystraceEndToEnd, AnStpVersion1CaptureOfTheSameMessagesGivesTheSameRows)
{
    SystraceUnitsRig rig(Stp1Records(Capture()), 1);
    rig.Open();
    EXPECT_EQ(rig.ReadFromStart(kPageRows), ExpectedRows());
}

TEST(SystraceEndToEnd, ARingAcceleratorUnitThatDoesNotLoadLeavesItsMessagesToTheDefaultUnit)
{
    SystraceUnitsRig rig(Stp2Records(Capture()), 2);
    rig.profile_.Environment().Set("QX_TEST_UNLOADABLE_LIBRARIES", "StpRingaccDecoder");
    rig.Open();
    std::vector<Row> messageRows = MessageRows();
    messageRows[3] = DefaultUnitRow(kRingMaster, kPushChannel, {0x80000005, 0x11, 0x22});
    messageRows[4] = DefaultUnitRow(kRingMaster, kPopChannel, {0x00000007, 0xABCD});
    EXPECT_EQ(rig.ReadFromStart(kPageRows), ExpectedRows(messageRows));
}

// One message as OpenCSD sees it: the words of its master and channel up to
// the word with a timestamp. Without a channel packet the channel is the
// master's first, 0.
using OpenCsdMessage = std::pair<std::pair<unsigned, unsigned>, Words>;

std::vector<OpenCsdMessage> OpenCsdMessages(const std::vector<std::uint8_t>& packed)
{
    std::vector<OpenCsdMessage> messages;
    std::map<std::pair<unsigned, unsigned>, Words> open;
    for (const OpenCsdStm::Common& packet : OpenCsdStm::DecodeOpenCsd(packed)) {
        if (packet.type != STM_PKT_D32) {
            continue;
        }
        const std::pair<unsigned, unsigned> source{packet.master, packet.channel};
        open[source].push_back(static_cast<std::uint32_t>(packet.payload));
        if (packet.hasTimestamp) {
            messages.push_back({source, open[source]});
            open.erase(source);
        }
    }
    return messages;
}

std::vector<Words> WordsOf(const std::vector<OpenCsdMessage>& messages, unsigned master, unsigned channel)
{
    std::vector<Words> found;
    for (const OpenCsdMessage& message : messages) {
        if (message.first == std::make_pair(master, channel)) {
            found.push_back(message.second);
        }
    }
    return found;
}

std::vector<Row> RowsOf(const std::vector<Row>& rows, std::uint8_t master)
{
    std::vector<Row> found;
    for (const Row& row : rows) {
        const auto id = row.find("Master ID");
        if (id != row.end() && id->second == Hex(master)) {
            found.push_back(row);
        }
    }
    return found;
}

std::string RingWordsText(const Words& words)
{
    std::string text;
    for (std::size_t i = 1; i < words.size(); ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%s[0x%08x]", i == 1 ? "" : ",", words[i]);
        text += word;
    }
    return text;
}

// The payloads OpenCSD finds for each master and channel, read the way each
// unit reads its message, are what the decoder's rows show.
TEST(SystraceEndToEnd, OpenCsdFindsThePayloadsTheRowsShowOnEachMasterAndChannel)
{
    const SystraceCapture capture = Capture();
    SystraceUnitsRig rig(Stp2Records(capture), 2);
    rig.Open();
    const std::vector<Row> rows = rig.ReadFromStart(kPageRows);
    const std::vector<OpenCsdMessage> messages = OpenCsdMessages(capture.Stp2().Packed());
    ASSERT_EQ(messages.size(), capture.Messages().size());

    // Software messages: the default unit's raw data.
    const std::vector<Words> software = WordsOf(messages, kSoftwareMaster, kMetaDataChannel);
    ASSERT_EQ(software.size(), 2u);
    EXPECT_EQ(RowsOf(rows, kSoftwareMaster),
              (std::vector<Row>{DefaultUnitRow(kSoftwareMaster, kMetaDataChannel, software[0]),
                                DefaultUnitRow(kSoftwareMaster, kMetaDataChannel, software[1])}));

    // Throughput words: the bytes, and the matched count in the low 24 bits.
    const std::vector<Words> throughput = WordsOf(messages, kBusWatch2Master, 0);
    const std::vector<Row> busWatch2Rows = RowsOf(rows, kBusWatch2Master);
    ASSERT_EQ(throughput.size(), 1u);
    ASSERT_EQ(throughput[0].size(), 2u);
    ASSERT_EQ(busWatch2Rows.size(), 1u);
    EXPECT_EQ(busWatch2Rows[0].at("Byte Transactions"), Hex(throughput[0][0]));
    EXPECT_EQ(busWatch2Rows[0].at("Matched"), Hex(throughput[0][1] & 0xFFFFFF));

    // Queue operations: the channel names the operation, the first word the
    // queue and the head or empty flag, the others are the data words.
    const std::vector<Row> ringRows = RowsOf(rows, kRingMaster);
    ASSERT_EQ(ringRows.size(), 2u);
    const std::vector<std::pair<std::uint16_t, std::string>> operations{{kPushChannel, "Push (head)"},
                                                                        {kPopChannel, "Pop"}};
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::vector<Words> operation = WordsOf(messages, kRingMaster, operations[i].first);
        ASSERT_EQ(operation.size(), 1u);
        const bool headOrEmpty = (operation[0][0] >> 31) != 0;
        EXPECT_EQ(ringRows[i].at("RA Operation"), operations[i].second);
        EXPECT_EQ(headOrEmpty, operations[i].second.find('(') != std::string::npos);
        EXPECT_EQ(ringRows[i].at("RA Queue"), Hex(operation[0][0] & 0xFFFF));
        EXPECT_EQ(ringRows[i].at("Data Message"), RingWordsText(operation[0]));
    }

    // Counter group: its id, then #0 and #1; the ratio #1 / #0.
    const std::vector<Words> group = WordsOf(messages, kStatisticsMaster, 0);
    const std::vector<Row> statisticsRows = RowsOf(rows, kStatisticsMaster);
    ASSERT_EQ(group.size(), 1u);
    ASSERT_EQ(group[0].size(), 3u);
    ASSERT_EQ(statisticsRows.size(), 1u);
    EXPECT_EQ(statisticsRows[0].at("Data"), Hex(group[0][2] / group[0][1]));

    // Monitor counters of slave 3, in type order; the statistics they give
    // over the use case's window of 1000 cycles at rate 200 / 2.
    const std::vector<Words> counters = WordsOf(messages, kBusWatchMaster, 0);
    const std::vector<Row> busWatchRows = RowsOf(rows, kBusWatchMaster);
    ASSERT_EQ(counters.size(), 1u);
    ASSERT_EQ(counters[0].size(), 4u);
    std::uint32_t c[4] = {};
    for (std::uint32_t word : counters[0]) {
        ASSERT_EQ(word >> 24 & 0x1F, kSlave);
        ASSERT_GE(word >> 29, 4u);
        c[(word >> 29) - 4] = word & 0xFFFFFF;
    }
    constexpr std::uint32_t window = 1000;
    const auto perSecond = [](std::uint32_t counter) {
        return static_cast<std::uint32_t>(static_cast<double>(counter) / window * (200 / 2));
    };
    const std::vector<std::uint32_t> statistics{perSecond(c[1]),          c[1] / c[3], perSecond(c[3]),
                                                c[2] * 100 / window, c[2] / c[3], perSecond(c[0])};
    ASSERT_EQ(busWatchRows.size(), statistics.size());
    for (std::size_t i = 0; i < statistics.size(); ++i) {
        EXPECT_EQ(busWatchRows[i].at("Data"), Hex(statistics[i])) << busWatchRows[i].at("Class");
    }
}

// One data packet as a text: master, channel, payload, and the timestamp
// when the packet has one.
std::string DataPacket(unsigned master, unsigned channel, std::uint32_t payload, bool stamped,
                       std::uint64_t timestamp)
{
    std::ostringstream text;
    text << std::hex << "master " << master << " channel " << channel << " payload " << payload;
    if (stamped) {
        text << " timestamp " << timestamp;
    }
    return text.str();
}

TEST(SystraceCapture, OpenCsdSeesEachMessagesWordsOnItsMasterAndChannelInOrder)
{
    SystraceCapture capture;
    capture.Add(0x40, SystraceCapture::kNoChannel, {0x11111111, 0x22222222})
        .Add(0x10, 3, {1, 2, 3})
        .Add(0x20, 1, {0xA})
        .Add(0x20, 2, {0xB, 0xC})
        .Add(0x40, 5, {0x33})
        .Add(0x40, SystraceCapture::kNoChannel, {0x44})
        .Add(0x50, 0, {4, 5, 6, 7});

    std::vector<std::string> expected;
    std::uint64_t timestamp = 0;
    for (const SystraceCapture::Message& message : capture.Messages()) {
        timestamp += SystraceCapture::kTimestampStep;
        // Without a channel packet the channel is the master's first, 0.
        const unsigned channel = message.channel == SystraceCapture::kNoChannel ? 0 : message.channel;
        for (std::size_t i = 0; i < message.words.size(); ++i) {
            const bool last = i + 1 == message.words.size();
            expected.push_back(DataPacket(message.master, channel, message.words[i], last, timestamp));
        }
    }
    std::vector<std::string> seen;
    for (const OpenCsdStm::Common& packet : OpenCsdStm::DecodeOpenCsd(capture.Stp2().Packed())) {
        if (packet.type == STM_PKT_D32) {
            seen.push_back(DataPacket(packet.master, packet.channel, static_cast<std::uint32_t>(packet.payload),
                                      packet.hasTimestamp, packet.timestamp));
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST(SystraceCapture, AMessageNeedsAWord)
{
    EXPECT_THROW(SystraceCapture().Add(0x10, 0, {}), std::invalid_argument);
}

}  // namespace
}  // namespace SystraceUnitsTests
