// The use cases the unit copies from the system-trace configuration manager,
// and the names it asks the chip catalogue for.
#include <gtest/gtest.h>

#include "bus_watch_fixture.h"
#include "chip_catalog_access_testing.h"
#include "decoder_testing/map_config_manager.h"

namespace BusWatchTests {
namespace {

Bytes CounterRecord(std::uint32_t sid)
{
    return MessageRecord(kMaster)
        .Words({Counter(0, sid, 5000), Counter(1, sid, 3000), Counter(2, sid, 400), Counter(3, sid, 100)})
        .Bytes();
}

const std::string kFirstCounterRow = "Throughput Counter0 = 5000";
const std::string kModeTwoFirstRow = "Bus Throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window = 1000";

TEST(BusWatchUsecases, LoadedOnceAndAgainAfterReset)
{
    BusWatchHost host;
    host.manager.AddBusWatchUsecase(2, 1000, 200, 1, 0, 0);
    host.manager.AddBusWatchUsecase(2, 1000, 200, 1, 2, 0);  // the last of SID 2 wins
    host.Connect(&host.manager);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kModeTwoFirstRow);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kModeTwoFirstRow);
    EXPECT_EQ(host.manager.BusWatchListRequests(), 1);
    host.unit->Reset();
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kModeTwoFirstRow);
    EXPECT_EQ(host.manager.BusWatchListRequests(), 2);
}

TEST(BusWatchUsecases, AnInstanceMadeWithoutUseCaseKeepsCounterRowsUntilReset)
{
    BusWatchHost host;
    host.Connect(&host.manager);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kFirstCounterRow);
    host.manager.AddBusWatchUsecase(2, 1000, 200, 1, 2, 0);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kFirstCounterRow);
    host.unit->Reset();
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kModeTwoFirstRow);
}

TEST(BusWatchUsecases, ASecondHostOfTheProcessReadsItsOwnUseCases)
{
    // The library stays loaded between the hosts and is set up only once:
    // the second profile's settings folder must still be the one used.
    for (const std::int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        BusWatchHost host;
        host.manager.AddBusWatchUsecase(2, 1000, 200, 1, mode, 0);
        host.Connect(&host.manager);
        EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), mode == 2 ? kModeTwoFirstRow : kFirstCounterRow);
    }
}

TEST(BusWatchUsecases, AManagerOfAnotherClassGivesCounterRows)
{
    BusWatchHost host;
    host.manager.AddBusWatchUsecase(2, 1000, 200, 1, 2, 0);
    DecoderTesting::MapConfigManager plain;
    plain.SetCpu(1, 1, kCpu);
    host.Connect(&plain);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).size(), 4u);
    EXPECT_EQ(host.Summaries(CounterRecord(2)).front(), kFirstCounterRow);
}

TEST(BusWatchNames, AKnownNameIsAskedOncePerInstanceAnUnknownOneOnEveryRow)
{
    ChipCatalogTest_Reset();
    BusWatchHost host;
    auto& catalog = host.database.AddDevice(kCpu).AddModule("CATALOG");
    catalog.AddPropertyItem("name.0", "0x30", "STM_BWT");
    catalog.AddPropertyItem("name.6", "2", "DDR0");
    catalog.AddPropertyItem("name.5", "1", "CPU_A");
    host.Connect(&host.manager);
    const Bytes record = MessageRecord(kMaster)
                             .Words({Access(3, 2, 1, 0, 0), Access(3, 2, 0x2A, 0, 0), Access(3, 2, 1, 0, 0)})
                             .Bytes();
    const auto rows = host.Rows(record);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Item(1).text, "STM_BWT");
    EXPECT_EQ(rows[0].Item(6).text, "DDR0");
    EXPECT_EQ(rows[0].Item(4).text, "LastReadAccess Master=CPU_A XID=0x0");
    EXPECT_EQ(rows[1].Item(4).text, "LastReadAccess Master=MID= 0x2a XID=0x0");
    host.Rows(record);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(0, kMaster), 1u);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(6, 2), 1u);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(5, 1), 1u);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(5, 0x2A), 2u);
    // A new instance asks again.
    host.unit->Reset();
    host.Rows(record);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(6, 2), 2u);
}

}  // namespace
}  // namespace BusWatchTests
