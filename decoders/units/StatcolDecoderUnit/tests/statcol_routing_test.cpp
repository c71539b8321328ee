// Both units as the decoder's host loads them by name: the pre-processing
// unit in the pre-process router writes the statistics use case the target
// announces into the configuration manager, and the statistics-collector
// unit in the decode router computes that use case's results from the
// collectors' counter groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decode_router.h"
#include "protocol_decoder_manager.h"
#include "statcol_fixture.h"

namespace StatcolTests {
namespace {

using namespace Qx::Kel::Trace;
using ::testing::ElementsAre;

constexpr std::uint8_t kSoftwareMaster = 0x40;
constexpr std::uint32_t kWindow = 1000;

// The target's announcements of use cases 9 and 8 (no remap ids: every
// group): a ratio, and a share of the sample window.
const std::string kRatioAnnouncement =
    "{type=SC,id=9,name=lat,probe=DDR,sw=200,#0=rd,#1=wr,/$name=ratio,formula=#1/#0:1,unit=x,ofmask=1000,$/}\n";
const std::string kShareAnnouncement =
    "{type=SC,id=8,name=occ,probe=DDR,sw=200,#0=rd,/$name=share,formula=#0:4,unit=%,ofmask=1000,$/}\n";

// A PutMSG message without a channel carrying the text.
Bytes Announcement(const std::string& text)
{
    return MessageRecord(kSoftwareMaster, 0xFF).Words(DecodeUnitTesting::PutMessageWords(text)).Bytes();
}

// The bytes one routed record gives.
Bytes Route(CDecodeRouterIF& router, const Bytes& record, std::uint32_t time = 0)
{
    Bytes out(4096);
    std::uint32_t written = 0;
    bool noRow = false;
    router.Route(1, record.data(), static_cast<std::uint32_t>(out.size()), out.data(), &written, &noRow, time);
    out.resize(written);
    return out;
}

std::vector<std::string> Summaries(const Bytes& output)
{
    std::vector<std::string> summaries;
    for (const OutputRow& row : DecodeUnitTesting::ReadOutput(output, OutputLayout())) {
        summaries.push_back(Summary(row));
    }
    return summaries;
}

TEST(StatcolRouting, AnAnnouncedUseCaseGivesItsResultsThroughTheRouters)
{
    StatcolHost host;
    auto& collectors = host.cpu->AddModule("ROUTED_STATCOL");
    collectors.AddPropertyItem("masterid.decoder", "unit", "StatcolDecoderUnit");
    collectors.AddPropertyItem("masterid.name", "0x30", "SC_L3");
    collectors.AddPropertyItem("masterid.cntnum", "0x30", "1");
    auto& software = host.cpu->AddModule("ROUTED_SWMSG");
    software.AddPropertyItem("masterid.decoder", "unit", "SwmsgPreprocessUnit");
    software.AddPropertyItem("masterid.name", "0x40", "SW");

    DecoderConfiguration configuration;
    CProtocolDecoderManager units;
    units.Init(&host.manager, nullptr, &host.database, &configuration);
    CDecodeRouterIF* decodeRouter = nullptr;
    CDecodeRouterIF* preprocessRouter = nullptr;
    units.CreateRouters(&decodeRouter, &preprocessRouter);
    ASSERT_NE(decodeRouter, nullptr);
    ASSERT_NE(preprocessRouter, nullptr);
    // The statistics columns are all the default unit's.
    std::uint32_t columns = 0;
    decodeRouter->GetColumnCount(&columns);
    EXPECT_EQ(columns, 15u);

    // Group 0 holds one counter value beyond its id; group 1 (no counter
    // count) up to five.
    const Bytes counters = Group({0, 10, 40, 1, 20, 60}, 0x30);
    const std::vector<std::string> results = {"ratio (x) = 4", "share (%) = 5", "ratio (x) = 3", "share (%) = 10"};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Route(*preprocessRouter, Announcement(kRatioAnnouncement)), Bytes{0xFD});
        EXPECT_EQ(Route(*preprocessRouter, Announcement(kShareAnnouncement)), Bytes{0xFD});
        EXPECT_EQ(Summaries(Route(*decodeRouter, counters, kWindow)), results);
        EXPECT_EQ(host.manager.GetStatisticsUsecases()->GetCount(), 2u);
        preprocessRouter->Reset();
        decodeRouter->Reset();
        EXPECT_EQ(host.manager.GetStatisticsUsecases()->GetCount(), 0u);
    }
    // Without the announcement the counters are shown as they are.
    EXPECT_THAT(Summaries(Route(*decodeRouter, Group({0, 10}, 0x30))), ElementsAre("Counter 0 = 10"));
}

}  // namespace
}  // namespace StatcolTests
