/*
 * Feeds short use-case texts to Read and compares the infos that result, mostly as Describe lines.
 * A block is either read, passed over as another kind, or malformed, which ends reading but keeps
 * the infos completed before it. Read is expected to return 0 in each table row, so the list of
 * infos is what tells these outcomes apart. Rules for lines and blocks are tried mostly on
 * statistics text, while the other two kinds have tables for their own keys and type lines.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "usecase_description.h"
#include "usecase_records.h"

namespace {

using UsecaseTesting::DescribeAll;

// One table row. An empty infos list means that the text yields nothing, not that reading reports
// an error.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<std::string> infos;
};

template <class Record>
void ExpectReads(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& row : cases) {
        // A new record per row keeps the infos of one text out of the next comparison, since Read
        // appends.
        Record record;
        std::istringstream in(row.text);
        EXPECT_EQ(record.Read(in), 0) << row.what;
        EXPECT_EQ(DescribeAll(record), row.infos) << row.what;
    }
}

// What Describe prints after the id when a statistics block sets none of these fields.
const std::string kDefaults = "name= probe= sw=0 jobid=-1 suppress=0";
const std::string kBusWatchBlock = "{\ntype=BWT\nsid=2\nname=bw0\n}\n";
const std::string kPowerClockBlock = "{\ntype=PMI_CMI\nname=CMI0\n}\n";

// "name=" and a value that makes the line that long.
std::string NameLine(std::size_t length)
{
    // The 5 is the length of "name=", so NameLine(255) has 250 letters. The length must be at
    // least 5, or the unsigned subtraction wraps around.
    return "name=" + std::string(length - 5, 'n');
}

TEST(UsecaseRecordRead, StatisticsBlocks)
{
    // This is the longest line accepted. It also serves as expected text, because Describe writes
    // a name in the same "name=value" form.
    const std::string longest = NameLine(255);
    // Keys match exactly: " id" and "name " carry blanks and are ignored. A value without leading
    // digits reads as 0, so "suppress=x" undoes "suppress=1" and "#x=y" gets number 0. Inside an
    // entry "}" closes nothing, so an entry without "$/" swallows the end of its block and the
    // info is lost. For "jobid= +12abc" the blank is skipped, the sign taken and reading stops at
    // "a", giving 12.
    ExpectReads<UsecaseRecord>({
        {"empty text", "", {}},
        {"lines between blocks are passed over; the last line feed may be missing",
         "junk\n{\nid=1\n}\nmore\n{\nid=2\n}",
         {"id=1 " + kDefaults, "id=2 " + kDefaults}},
        {"a blank line after a block ends the text", "{\nid=1\n}\n\n{\nid=2\n}\n", {"id=1 " + kDefaults}},
        {"blocks of other kinds are skipped",
         kBusWatchBlock + kPowerClockBlock + "{\ntype=sc\nid=7\n}\n{\nid=5\n}\n",
         {"id=5 " + kDefaults}},
        {"type=SC is accepted and its key ignored", "{\ntype=SC\nid=4\n}\n", {"id=4 " + kDefaults}},
        {"a first line id=3 is an ordinary key", "{\nid=3\n}\n", {"id=3 " + kDefaults}},
        {"a first line sid=4 is an ordinary key, and unknown", "{\nsid=4\nname=bus\n}\n",
         {"id=0 name=bus probe= sw=0 jobid=-1 suppress=0"}},
        {"every field; trailing blanks go, leading ones stay; the later duplicate wins",
         "{\r\nid=7 \r\nname=old\nname=core\t\nprobe=p=1\nsw=-20\njobid=3\n id=9\nname = x\nunknown=1\n}\r\n",
         {"id=7 name=core probe=p=1 sw=-20 jobid=3 suppress=0"}},
        {"suppress is set by a number other than 0", "{\nsuppress=2\n}\n{\nsuppress=1\nsuppress=x\n}\n",
         {"id=0 name= probe= sw=0 jobid=-1 suppress=1", "id=0 " + kDefaults}},
        {"every # key adds an item", "{\n#3=DDR0\n#x=y\n#1=a\n#1=b=c\n#=z\n}\n",
         {"id=0 " + kDefaults + " #3=DDR0 #0=y #1=a #1=b=c #0=z"}},
        {"entries; one without ofmask",
         "{\n/$\nname=lat\nformula=bw:2\nunit=MB/s\nofmask=255\n$/\n/$\nname=cnt\nformula=total\n$/\nid=1\n}\n",
         {"id=1 " + kDefaults + " [lat|bw:2|MB/s|2|255] [cnt|total||0|0]"}},
        {"inside an entry lines without = are passed over, } among them",
         "{\n/$\nname=a\n}\nfree text\nunit=u\n$/\nid=2\n}\n",
         {"id=2 " + kDefaults + " [a||u|0|0]"}},
        {"/$ as the last line completes the info", "{\nid=1\n/$", {"id=1 " + kDefaults}},
        {"an entry running to the end loses its info, not those before",
         "{\nid=1\n}\n{\nid=2\n/$\nname=a\n}\n",
         {"id=1 " + kDefaults}},
        {"/$ followed by a line without =", "{\n/$\nname\n$/\n}\n", {}},
        {"a key line without = stops reading", "{\nid=1\n}\n{\nid=2\nbad\n}\n{\nid=3\n}\n", {"id=1 " + kDefaults}},
        {"a blank line inside a block", "{\nid=1\n\n}\n{\nid=2\n}\n", {}},
        {"the text ends inside a block", "{\nid=1\n", {}},
        {"a line of 255 characters", "{\n" + longest + "\n}\n",
         {"id=0 " + longest + " probe= sw=0 jobid=-1 suppress=0"}},
        {"a line of 256 characters stops reading",
         "{\nid=1\n}\n{\n" + NameLine(256) + "\n}\n{\nid=3\n}\n",
         {"id=1 " + kDefaults}},
        {"a line of 256 characters inside an entry", "{\n/$\nname=a\n" + NameLine(256) + "\n$/\n}\n", {}},
        {"numbers beyond 32 bits are clamped; atoi's prefix rules",
         "{\nid=99999999999\nsw=-99999999999\njobid= +12abc\n}\n",
         {"id=2147483647 name= probe= sw=-2147483648 jobid=12 suppress=0"}},
    });
}

TEST(UsecaseRecordRead, FormulaCodeFromTheDigitsAfterTheFirstColon)
{
    // At most three characters after the first colon count: "a:1234" is cut to "123", and "a:b:5"
    // to "b:5", which has no leading digits and gives 0.
    const struct {
        const char* formula;
        std::int32_t code;
    } cases[] = {
        {"bw:2", 2}, {"a:1234", 123}, {"x:7y", 7}, {"total", 0}, {"a:b:5", 0}, {"r: 42", 42}, {"r:-5", -5},
    };
    for (const auto& row : cases) {
        UsecaseRecord record;
        std::istringstream in(std::string("{\n/$\nformula=") + row.formula + "\n$/\n}\n");
        record.Read(in);
        // Asserted, not just expected, because the lines below dereference what Get and GetEntry
        // return.
        ASSERT_EQ(record.GetCount(), 1u) << row.formula;
        ASSERT_EQ(record.Get(0)->GetEntryCount(), 1u) << row.formula;
        EXPECT_EQ(record.Get(0)->GetEntry(0)->formulaCode, row.code) << row.formula;
    }
}

TEST(UsecaseRecordRead, BusWatchBlocks)
{
    const std::string defaults = "name= probe= sw=65535 jobid=-1 cr=0 df=1 mode=1 do=254";
    // The value -1 is converted to unsigned, giving 4294967295. The key "id" has no effect here,
    // as this kind uses "sid". In the last row the line "/$" has no "=", so reading stops and the
    // valid block after it is lost too.
    ExpectReads<BWUsecaseRecord>({
        {"defaults", "{\ntype=BWT\n}\n", {"sid=0 " + defaults}},
        {"every key; do=-1 sets every bit",
         "{\ntype=BWT\nsid=4\nname=ddr\nprobe=p\nsw=100\njobid=7\ncr=3\ndf=0\nmode=2\ndo=-1\nid=9\n}\n",
         {"sid=4 name=ddr probe=p sw=100 jobid=7 cr=3 df=0 mode=2 do=4294967295"}},
        {"blocks without the exact type line are skipped",
         "{\nsid=4\n}\n{\ntype=BWT2\n}\n{\n type=BWT\n}\n" + kPowerClockBlock + kBusWatchBlock,
         {"sid=2 name=bw0 probe= sw=65535 jobid=-1 cr=0 df=1 mode=1 do=254"}},
        {"/$ makes the block malformed", "{\ntype=BWT\n/$\n$/\n}\n" + kBusWatchBlock, {}},
    });
}

TEST(UsecaseRecordRead, PowerClockBlocks)
{
    // The first line alone decides the kind, so a block that opens with "name=PMI" is skipped.
    // Without an sw line the window stays 65535.
    ExpectReads<PMIUsecaseRecord>({
        {"only name and sw are read", "{\ntype=PMI_CMI\nname=CMI0\nsw=10\njobid=7\nid=3\nprobe=x\n}\n",
         {"name=CMI0 sw=10"}},
        {"blocks of other kinds are skipped",
         kBusWatchBlock + "{\nname=PMI\n}\n{\ntype=PMI_CMI\nname=PMI\n}\n",
         {"name=PMI sw=65535"}},
    });
}

TEST(UsecaseRecordRead, AppendsToTheList)
{
    // The record outlives the loop, so the second Read meets a list that already holds an info and
    // must keep it.
    UsecaseRecord record;
    for (const char* text : {"{\nid=1\n}\n", "{\nid=2\n}\n"}) {
        std::istringstream in(text);
        record.Read(in);
    }
    EXPECT_EQ(DescribeAll(record), (std::vector<std::string>{"id=1 " + kDefaults, "id=2 " + kDefaults}));
}

}  // namespace
