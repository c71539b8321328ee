/*
 * Fills statistics, bus-watch and power/clock records in memory, prints them onto a string, and
 * compares that with literal text or with what fresh records read back from it. An info enters a
 * record by filling the template from GetTemplate and passing it to Add. Round trips are compared
 * as Describe lines, so a mismatch shows the field that differs. Print's status is checked next to
 * the text, because a block can lose a line and still be written.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "usecase_description.h"
#include "usecase_records.h"

namespace {

using UsecaseTesting::DescribeAll;

TEST(UsecaseRecordPrint, GoldenBlocks)
{
    UsecaseRecord statistics;
    // An untouched template shows each kind's defaults: sw is 0 here but 65535 for the bus watch,
    // whose do=254 means bits 1 to 7 are set.
    statistics.Add(statistics.GetTemplate());
    BWUsecaseRecord busWatch;
    busWatch.Add(busWatch.GetTemplate());
    PMIUsecaseRecord powerClock;
    PMIUsecaseInfo* monitor = powerClock.GetTemplate();
    monitor->SetName("CMI0");
    monitor->SetSw(100);
    powerClock.Add(monitor);

    // The string already holds text, so the comparison fails if a Print call clears it instead of
    // appending.
    std::string text = "kept\n";
    EXPECT_EQ(statistics.Print(text), 0);
    EXPECT_EQ(busWatch.Print(text), 0);
    EXPECT_EQ(powerClock.Print(text), 0);
    EXPECT_EQ(text,
              "kept\n"
              "{\nid=0\nname=\njobid=-1\nprobe=\nsw=0\nsuppress=0\n}\n"
              "{\ntype=BWT\nsid=0\nname=\njobid=-1\nprobe=\nsw=65535\ncr=0\ndf=1\nmode=1\ndo=254\n}\n"
              "{\ntype=PMI_CMI\nname=CMI0\nsw=100\n}\n");
}

TEST(UsecaseRecordPrint, EmptyRecordAppendsNothing)
{
    std::string text = "kept";
    // With no infos there is no block, hence no added line feed either, and the status is 0.
    EXPECT_EQ(UsecaseRecord().Print(text), 0);
    EXPECT_EQ(text, "kept");
}

TEST(UsecaseRecordPrint, ItemsAndEntriesInTheirOrder)
{
    UsecaseRecord record;
    UsecaseInfo* info = record.GetTemplate();
    info->SetId(3);
    info->SetSuppress(true);
    // The sign of the number becomes part of the key, giving "#-2=DDR0".
    const UsecaseInfo::Item item{-2, "DDR0"};
    info->AddItem(&item);
    info->AddEntry("lat", "bw:2", "MB/s", -1);
    record.Add(info);

    std::string text;
    EXPECT_EQ(record.Print(text), 0);
    EXPECT_EQ(text,
              "{\nid=3\nname=\njobid=-1\nprobe=\nsw=0\nsuppress=1\n#-2=DDR0\n"
              "/$\nname=lat\nformula=bw:2\nunit=MB/s\nofmask=-1\n$/\n}\n");
}

// The manager's order: all three records print onto one text, then each
// reads its own blocks back out of it.
TEST(UsecaseRecordPrint, EveryKindReadsBackFromOneText)
{
    UsecaseRecord statistics;
    UsecaseInfo* counters = statistics.GetTemplate();
    counters->SetId(-4);
    counters->SetName("sc0");
    counters->SetProbe("probe 1");
    counters->SetSw(1000);
    counters->SetJobId(12);
    counters->SetSuppress(true);
    // Only the first "=" of a line separates key and value, so "#3=DDR0 = read" keeps its second
    // "=" in the text. The empty text prints as "#1=" and still counts as an item.
    const UsecaseInfo::Item items[] = {{3, "DDR0 = read"}, {1, ""}};
    for (const auto& item : items) {
        counters->AddItem(&item);
    }
    counters->AddEntry("lat", "bw:2", "MB/s", 65535);
    // An entry of empty texts prints key lines with nothing after "=", so it is read back as an
    // entry.
    counters->AddEntry("", "", "", 0);
    statistics.Add(counters);
    // GetTemplate resets the shared info, so this second one holds defaults and nothing of the
    // values set above.
    statistics.Add(statistics.GetTemplate());

    BWUsecaseRecord busWatch;
    BWUsecaseInfo* monitor = busWatch.GetTemplate();
    monitor->SetId(5);
    monitor->SetName("ddr");
    monitor->SetCr(-3);
    monitor->SetDf(0);
    monitor->SetMode(2);
    // Bits 31 and 0 join the default 254: 0x800000FF, or 2147483903. It is printed as -2147483393,
    // which fits a signed 32-bit number when read.
    monitor->SetDoBit(31, true);
    monitor->SetDoBit(0, true);
    busWatch.Add(monitor);

    PMIUsecaseRecord powerClock;
    PMIUsecaseInfo* powerMonitor = powerClock.GetTemplate();
    powerMonitor->SetName("CMI1");
    powerClock.Add(powerMonitor);

    std::string text;
    statistics.Print(text);
    busWatch.Print(text);
    powerClock.Print(text);

    UsecaseRecord statisticsRead;
    BWUsecaseRecord busWatchRead;
    PMIUsecaseRecord powerClockRead;
    // Each record needs its own stream over the whole text, because reading one kind also consumes
    // the blocks of the others.
    std::istringstream statisticsIn(text);
    std::istringstream busWatchIn(text);
    std::istringstream powerClockIn(text);
    statisticsRead.Read(statisticsIn);
    busWatchRead.Read(busWatchIn);
    powerClockRead.Read(powerClockIn);

    // The text is spelled out because DescribeAll(statistics) would differ: AddEntry leaves the
    // formula code 0, while reading derives 2 from "bw:2".
    EXPECT_EQ(DescribeAll(statisticsRead),
              (std::vector<std::string>{"id=-4 name=sc0 probe=probe 1 sw=1000 jobid=12 suppress=1 #3=DDR0 = read #1= "
                                        "[lat|bw:2|MB/s|2|65535] [|||0|0]",
                                        "id=0 name= probe= sw=0 jobid=-1 suppress=0"}));
    EXPECT_EQ(DescribeAll(busWatchRead), DescribeAll(busWatch));
    EXPECT_EQ(DescribeAll(busWatchRead)[0], "sid=5 name=ddr probe= sw=65535 jobid=-1 cr=-3 df=0 mode=2 do=2147483903");
    EXPECT_EQ(DescribeAll(powerClockRead), DescribeAll(powerClock));
}

// A line the reader would refuse is left out; the rest of its block is
// written, the block's status is -1, and the text still reads back.
TEST(UsecaseRecordPrint, LinesThatWouldNotReadBackAreLeftOut)
{
    const std::string longest(250, 'n');  // "name=" and these: 255 characters
    // In the loop a null name or formula becomes the 300-character text, and a null readBack
    // becomes the description that contains longest.
    const struct {
        const char* what;
        const char* name;
        const char* formula;
        const char* itemText;
        std::int32_t status;
        const char* readBack;
    } cases[] = {
        {"a name of 300 characters", nullptr, "f", "i", -1, "id=7 name= probe= sw=9 jobid=-1 suppress=0 #1=i [e|f|u|0|0]"},
        {"a name of 255 characters with its key", longest.c_str(), "f", "i", 0, nullptr},
        {"a name that would start a block of its own", "x\n}\n{\nid=666", "f", "i", -1,
         "id=7 name= probe= sw=9 jobid=-1 suppress=0 #1=i [e|f|u|0|0]"},
        {"a formula of 300 characters", "n", nullptr, "i", -1,
         "id=7 name=n probe= sw=9 jobid=-1 suppress=0 #1=i [e||u|0|0]"},
        {"an item text that ends in a line feed", "n", "f", "i\n", -1,
         "id=7 name=n probe= sw=9 jobid=-1 suppress=0 [e|f|u|0|0]"},
    };
    const std::string tooLong(300, 'x');
    for (const auto& row : cases) {
        UsecaseRecord record;
        UsecaseInfo* info = record.GetTemplate();
        info->SetId(7);
        info->SetName(row.name ? row.name : tooLong.c_str());
        info->SetSw(9);
        const UsecaseInfo::Item item{1, row.itemText};
        info->AddItem(&item);
        info->AddEntry("e", row.formula ? row.formula : tooLong.c_str(), "u", 0);
        record.Add(info);

        std::string text;
        EXPECT_EQ(record.Print(text), row.status) << row.what;
        // The sw line follows the name, and the closing lines follow the formula, so finding them
        // shows that printing went on after a refused line.
        EXPECT_NE(text.find("sw=9\n"), std::string::npos) << row.what;
        EXPECT_NE(text.find("$/\n}\n"), std::string::npos) << row.what;

        UsecaseRecord readBack;
        std::istringstream in(text);
        readBack.Read(in);
        const std::string expected =
            row.readBack ? row.readBack : "id=7 name=" + longest + " probe= sw=9 jobid=-1 suppress=0 #1=i [e|f|u|0|0]";
        // Exactly one info may come back; a name written with its line feeds would add a second
        // one with id 666.
        EXPECT_EQ(DescribeAll(readBack), std::vector<std::string>{expected}) << row.what;
    }
}

TEST(UsecaseRecordPrint, StatusIsThatOfTheLastBlock)
{
    const std::string tooLong(300, 'x');
    UsecaseRecord record;
    UsecaseInfo* info = record.GetTemplate();
    info->SetName(tooLong.c_str());
    record.Add(info);
    // The record holds its own copy, so the first info keeps the long name.
    info->SetName("");
    record.Add(info);
    std::string text;
    // The first block lost its name line, yet the complete second block makes the status 0. A
    // caller can't take 0 as proof that every block is complete.
    EXPECT_EQ(record.Print(text), 0);

    // Get gives access to the stored info, so these edits change what the next Print writes. Now
    // only the last block loses a line.
    record.Get(1)->SetName(tooLong.c_str());
    record.Get(0)->SetName("short");
    text.clear();
    EXPECT_EQ(record.Print(text), -1);
    EXPECT_NE(text.find("name=short\n"), std::string::npos);
}

}  // namespace
