// Software messages in, use cases in the configuration manager's lists and
// its saved live settings out; the unit's own output is always the lone
// "no row" byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decoder_testing/map_config_manager.h"
#include "preprocess_fixture.h"

namespace PreprocessTests {
namespace {

using ::testing::ElementsAre;

// Names every field that BusWatchList prints except the job, which a message does not set: the
// entry below therefore shows job=-1.
const std::string kBusWatchText = "{type=BWT,sid=2,name=x,mode=1,sw=100,cr=200,df=2,do=1}\n";
const std::string kBusWatchEntry = "sid=2 name=x mode=1 sw=100 cr=200 df=2 do0=1 job=-1";
const std::string kStatisticsText =
    "{type=SC,id=1,#0=rd,#1=wr,/$name=r,formula=#0/#1,unit=x,ofmask=255,$/}\n";
const std::string kStatisticsEntry = "id=1 job=-1 #0=rd #1=wr [r #0/#1 x 255]";

// A header word from two 2-byte or four 1-byte items, then the text.
Bytes SplitHeaderMessage(const std::string& text, std::uint8_t itemSize)
{
    // The header is 0x8120. Split into 1-byte items it goes out as 0x20, 0x81, 0, 0, and into
    // 2-byte items as 0x8120, 0: low part first. An itemSize of 0 would keep the loop from ending.
    MessageRecord record(kMaster, kNoChannel);
    const std::uint32_t header = kPutMessage << 8 | 0x20;
    for (std::uint32_t filled = 0; filled < 4; filled += itemSize) {
        record.Item(itemSize, header >> (8 * filled));
    }
    return record.Text(text).Bytes();
}

// The two lists are the complete expected content after the message. When both are empty, the
// message must also leave no saved file.
struct MessageCase {
    const char* name;
    Bytes record;
    std::vector<std::string> busWatch;
    std::vector<std::string> statistics;
};

std::vector<MessageCase> MessageCases()
{
    // Bit 7 of the length byte, which Message masks off, is set here. The word after the header is
    // then a length and must be skipped, not read as text.
    MessageRecord lengthWord(kMaster, kNoChannel);
    lengthWord.Item(4, kPutMessage << 8 | 0xFF).Item(4, 0x7B7B7B7B);  // "{{{{" if it were text
    // The sizes 2 + 1 + 1 do fill the four header bytes, but they are mixed, so reading ends
    // before the text and nothing is announced.
    MessageRecord mixedHeader(kMaster, kNoChannel);
    mixedHeader.Item(2, kPutMessage << 8).Item(1, 0).Item(1, 0);
    // The announced length is 5 + 70 + 2 = 77 bytes: the header item, 14 text items of 5 bytes
    // each, and 2 bytes of a 15th item that needs 5. The segment is complete before the reader
    // gets to that item.
    MessageRecord cutShort(kMaster, kNoChannel);
    cutShort.Item(4, kPutMessage << 8);
    // The text takes 14 items; the 15th runs past the announced length.
    cutShort.Text(kBusWatchText).Item(4, 0x41414141).DataLength(5 + 5 * 14 + 2);
    // Size 3 is not a valid item size. Here it follows the line end, so the completed segment
    // stands.
    MessageRecord badItemSize(kMaster, kNoChannel);
    badItemSize.Item(4, kPutMessage << 8);
    badItemSize.Text(kBusWatchText).Item(3, 0);
    // The same bad item comes before the "}" and LF. Reading stops there, so the segment is never
    // completed, although the rest of its text follows.
    MessageRecord badItemInTheSegment(kMaster, kNoChannel);
    badItemInTheSegment.Item(4, kPutMessage << 8);
    badItemInTheSegment.Text("{type=BWT,sid=2").Item(3, 0);
    badItemInTheSegment.Text("}\n");
    // A field that is missing or not numeric gives 0 or an empty name. Keys are found by their
    // first occurrence, even inside a value: in "name=swap,sw=5" the first "sw" is that of "swap",
    // the "a" counts as the separator, and the "p" left over reads as 0, not 5. The NUL case
    // passes its length, 26, because a string built from the literal alone would stop at the NUL.
    return {
        {"channel 5", Message(kBusWatchText, 5), {}, {}},
        {"no channel", Message(kBusWatchText), {kBusWatchEntry}, {}},
        {"no do, no sw", Message("{type=BWT,sid=3,name=y,mode=2,cr=9,df=1}\n"),
         {"sid=3 name=y mode=2 sw=0 cr=9 df=1 do0=0 job=-1"}, {}},
        {"sw inside the name", Message("{type=BWT,name=swap,sw=5}\n"),
         {"sid=0 name=swap mode=0 sw=0 cr=0 df=0 do0=0 job=-1"}, {}},
        {"another type", Message("{type=PMI,sid=2}\n"), {}, {}},
        {"length word", lengthWord.Text(kBusWatchText).Bytes(), {kBusWatchEntry}, {}},
        {"kind 0x80", Message(kBusWatchText, kNoChannel, 0x80), {}, {}},
        {"record kind 7", MessageRecord(kMaster, kNoChannel, 0, Qx::Kel::Trace::kRecordMessageNoMaster)
                              .Item(4, kPutMessage << 8)
                              .Bytes(),
         {}, {}},
        {"statistics", Message(kStatisticsText), {}, {kStatisticsEntry}},
        {"statistics without a last comma", Message("{type=SC,id=1}\n"), {}, {"id=0 job=-1"}},
        // The comma after the first result's "$/" makes no empty line, which
        // would end the manager's reading.
        {"statistics with two results",
         Message("{type=SC,id=2,#0=a,/$name=r,formula=#0:10,ofmask=9,$/,/$name=s,formula=#0:2,ofmask=8,$/}\n"), {},
         {"id=2 job=-1 #0=a [r #0:10  9] [s #0:2  8]"}},
        {"statistics without braces", Message("type=SC,id=1,\n"), {}, {}},
        {"header of 2-byte items", SplitHeaderMessage(kBusWatchText, 2), {kBusWatchEntry}, {}},
        {"header of 1-byte items", SplitHeaderMessage(kBusWatchText, 1), {kBusWatchEntry}, {}},
        {"header of mixed items", mixedHeader.Text(kBusWatchText).Bytes(), {}, {}},
        {"only the first segment counts", Message(kBusWatchText + "{type=BWT,sid=9}\n"), {kBusWatchEntry}, {}},
        // "}" and CR are the first two bytes of the sixth 4-byte item.
        {"CR after } inside an item", Message("{type=BWT,sid=5,sw=7}\r{type=BWT,sid=6}\n"),
         {"sid=5 name= mode=0 sw=7 cr=0 df=0 do0=0 job=-1"}, {}},
        {"a key inside a value", Message("{type=BWT,name=cr,cr=7}\n"),
         {"sid=0 name=cr mode=0 sw=0 cr=0 df=0 do0=0 job=-1"}, {}},
        {"a last segment without a line end", Message("{type=BWT,sid=8"),
         {"sid=8 name= mode=0 sw=0 cr=0 df=0 do0=0 job=-1"}, {}},
        {"a NUL ends the segment", Message(std::string("{type=BWT,sid=4}\0,name=z}\n", 26)),
         {"sid=4 name= mode=0 sw=0 cr=0 df=0 do0=0 job=-1"}, {}},
        // A message that cannot be read further keeps the segments it completed.
        {"data shorter than announced, segment complete", cutShort.Bytes(), {kBusWatchEntry}, {}},
        {"bad item size after the segment", badItemSize.Bytes(), {kBusWatchEntry}, {}},
        {"bad item size inside the segment", badItemInTheSegment.Bytes(), {}, {}},
    };
}

TEST(PreprocessMessages, UseCasesTheMessagesAnnounceReachTheListsAndTheSavedFile)
{
    // One host for all cases: use cases saved under a second profile of the
    // process are not read back.
    PreprocessHost host;
    host.Connect(&host.manager);
    BWUsecaseRecord& busWatch = *host.manager.GetBusWatchUsecases();
    UsecaseRecord& statistics = *host.manager.GetStatisticsUsecases();
    for (const MessageCase& message : MessageCases()) {
        SCOPED_TRACE(message.name);
        // Lists and file are emptied before each message, so what is found afterwards, the file
        // included, comes from this message alone.
        busWatch.Clear(false);
        statistics.Clear(false);
        std::filesystem::remove(host.LiveFile());
        EXPECT_EQ(host.Decode(message.record), Bytes{0xFD});
        EXPECT_EQ(BusWatchList(busWatch), message.busWatch);
        EXPECT_EQ(StatisticsList(statistics), message.statistics);
        // A message that announces nothing must not cause a save either.
        if (message.busWatch.empty() && message.statistics.empty()) {
            EXPECT_FALSE(std::filesystem::exists(host.LiveFile())) << "saved";
        } else {
            // What the lists hold is what the file holds.
            busWatch.Clear(false);
            statistics.Clear(false);
            // Both lists were just cleared, so the entries compared below can only have been read
            // from the file.
            host.manager.ReloadLiveConfiguration();
            EXPECT_EQ(BusWatchList(busWatch), message.busWatch);
            EXPECT_EQ(StatisticsList(statistics), message.statistics);
        }
    }
}

TEST(PreprocessMessages, WithoutAManagerOrWithAnotherManagerNothingIsAdded)
{
    PreprocessHost host;
    // A configuration manager of another class than the host's, which has no use-case lists for
    // the unit to fill.
    DecoderTesting::MapConfigManager plain;
    for (Qx::Kel::Trace::CDeviceConfigManager* manager :
         std::initializer_list<Qx::Kel::Trace::CDeviceConfigManager*>{nullptr, &plain}) {
        host.Connect(manager);
        EXPECT_EQ(host.Decode(Message(kBusWatchText)), Bytes{0xFD});
        EXPECT_EQ(host.Decode(Message(kStatisticsText)), Bytes{0xFD});
        // With the host's manager connected, a key at the very end makes Decode throw. Here it
        // must return as usual, which shows that the fields are not read without a fitting
        // manager.
        EXPECT_EQ(host.Decode(Message("{type=BWT,cr")), Bytes{0xFD});
    }
    // The host's own manager was never connected, so its lists must have stayed empty.
    EXPECT_EQ(host.manager.GetBusWatchUsecases()->GetCount(), 0u);
    EXPECT_EQ(host.manager.GetStatisticsUsecases()->GetCount(), 0u);
}

TEST(PreprocessMessages, ResetKeepsOnlyTheUseCasesOfJobsAndSavesThem)
{
    PreprocessHost host;
    BWUsecaseRecord& busWatch = *host.manager.GetBusWatchUsecases();
    // The job id is what later tells this entry from an announced one, which has job -1. Only the
    // two ids are set; the other fields keep the template's values.
    BWUsecaseInfo* job = busWatch.GetTemplate();
    job->SetId(7);
    job->SetJobId(3);
    busWatch.Add(job);
    UsecaseRecord& statistics = *host.manager.GetStatisticsUsecases();
    UsecaseInfo* statisticsJob = statistics.GetTemplate();
    statisticsJob->SetId(4);
    statisticsJob->SetJobId(5);
    statistics.Add(statisticsJob);
    host.manager.SaveLiveConfiguration();
    host.Connect(&host.manager);
    host.Decode(Message(kBusWatchText));
    host.Decode(Message(kStatisticsText));
    // One job entry and one announced entry in each list; without both, the Reset below would
    // prove nothing.
    ASSERT_EQ(busWatch.GetCount(), 2u);
    ASSERT_EQ(statistics.GetCount(), 2u);

    // Drops the entries with job -1 and keeps those with a job id.
    host.unit->Reset();
    // mode=1, sw=65535 and df=1 were not set by the test: they are the template's values, and
    // Reset must leave them alone.
    const std::vector<std::string> busWatchJobs = {"sid=7 name= mode=1 sw=65535 cr=0 df=1 do0=0 job=3"};
    const std::vector<std::string> statisticsJobs = {"id=4 job=5"};
    EXPECT_EQ(BusWatchList(busWatch), busWatchJobs);
    EXPECT_EQ(StatisticsList(statistics), statisticsJobs);
    // The file was saved: a reload gives the same.
    host.manager.ReloadLiveConfiguration();
    EXPECT_EQ(BusWatchList(busWatch), busWatchJobs);
    EXPECT_EQ(StatisticsList(statistics), statisticsJobs);

    // A second pass adds the announced use cases again.
    host.Decode(Message(kBusWatchText));
    // The kept job stays first and the announced use case is appended once, so the earlier pass
    // has left nothing behind that would suppress it or double it.
    EXPECT_EQ(BusWatchList(busWatch), (std::vector<std::string>{busWatchJobs[0], kBusWatchEntry}));
}

}  // namespace
}  // namespace PreprocessTests
