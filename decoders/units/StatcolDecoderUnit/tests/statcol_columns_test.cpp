// The unit's eight columns: shared by name with the router's list, numbered
// after the first index otherwise; what the host adds them as decides how
// their values are written. And the lines the unit writes into the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decode_unit_testing/trace_log.h"
#include "qx_testing/in_child_process.h"
#include "statcol_fixture.h"

namespace StatcolTests {
namespace {

using DecodeUnitTesting::ColumnInfoOf;
using DecodeUnitTesting::LinesWith;
using QxTesting::ChildRequire;
using ::testing::ElementsAre;

// The count covers the six columns missing from the router's list, and the list itself stays at
// two entries. New numbers follow the order of the Column enum and skip shared names: Data Message
// keeps 4, so Type comes right after Class as 25, not 26.
TEST(StatcolColumns, NamesInTheRoutersListAreSharedTheOthersTakeNewNumbers)
{
    StatcolHost host;
    std::vector<Qx::Kel::Trace::ColumnRef> registry = {{"Master ID", 0}, {"Data Message", 4}};
    std::uint32_t count = 0;
    host.unit->RegisterColumns(registry, 20, &count);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(registry.size(), 2u);

    // Master Name 20, Domain 21, Module 22, Data 23, Class 24, Type 25.
    const DecodeUnitTesting::ColumnInfo data = ColumnInfoOf(*host.unit, 23);
    EXPECT_EQ(data.input, 125);
    EXPECT_EQ(data.bits, 64u);
    EXPECT_FALSE(data.text);
    EXPECT_EQ(data.name, "Data");
    EXPECT_EQ(data.shortName, "Data");
    EXPECT_EQ(data.description, "Contains the counter or result value");
    EXPECT_EQ(ColumnInfoOf(*host.unit, 25).name, "Type");
    EXPECT_EQ(ColumnInfoOf(*host.unit, 4).name, "Data Message");
    EXPECT_EQ(ColumnInfoOf(*host.unit, 0).bits, 8u);
    EXPECT_EQ(ColumnInfoOf(*host.unit, 26).name, "n") << "not the unit's column";

    // The host's choice replaces the form Data was registered with, and a later call replaces an
    // earlier one.
    host.unit->AddColumn(23, true);
    EXPECT_TRUE(ColumnInfoOf(*host.unit, 23).text);
    host.unit->AddColumn(23, false);
    EXPECT_FALSE(ColumnInfoOf(*host.unit, 23, true).text);
}

TEST(StatcolColumns, TheKindTheHostAddedAColumnAsDecidesHowItIsWritten)
{
    StatcolHost host;
    host.Connect(&host.manager);
    host.unit->AddColumn(5, true);    // Data as text
    host.unit->AddColumn(1, false);   // Master Name as a value: left out
    // Data has width 0 here, the mark of a text column, where OutputLayout gives it 8 bytes; the
    // layout has to agree with the AddColumn calls above.
    const auto rows = DecodeUnitTesting::ReadOutput(host.Decode(Group({0, 7})),
                                                    {{kMasterIdTag, 1}, {kDataTag, 0}, {kClassTag, 0}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Tags(), (std::vector<std::uint8_t>{kClassTag, kDataTag, kMasterIdTag}));
    EXPECT_EQ(rows[0].Item(kDataTag).text, "7");
}

// True for a DecodeError with code 2 alone: a decode that succeeds or fails with another code
// gives false, and other exceptions pass through.
bool DecodeFails(StatcolHost& host, const Bytes& record)
{
    try {
        host.Decode(record);
    } catch (const Qx::Kel::Trace::DecodeError& error) {
        return error.code == 2;
    }
    return false;
}

// The body runs in its own process, so it reports through ChildRequire instead of the EXPECT
// macros, whose failures would stay in that process.
TEST(StatcolTraceLog, MasterTablesThatCannotBeReadAreLoggedAndLeaveNoNames)
{
    QxTesting::InFreshProcess([] {
        StatcolHost host("1");
        host.Connect(&host.manager, kMismatchedMaster);
        const auto rows = host.Rows(Group({0, 1, 2, 3, 4, 5}, kMismatchedMaster));
        // Had the one counter count been kept, group 0 would take the values 1 and 2, and 3 would
        // start a new group with 4 and 5, giving four rows. Five rows show that the count was
        // dropped along with the names.
        ChildRequire(rows.size() == 5, "five values without counter counts");
        ChildRequire(!rows[0].Has(kMasterNameTag), "no master name");

        // Without masters, then without a manager, too, the record's master
        // is not configured.
        host.unit->SetMasterIds({});
        ChildRequire(DecodeFails(host, Group({0, 1}, kMismatchedMaster)), "an unconfigured master");
        host.unit->SetDeviceConfigManager(nullptr);
        ChildRequire(DecodeFails(host, Group({0, 1}, kMismatchedMaster)), "an unconfigured master");
        const std::vector<std::string> lines = host.profile.TraceLogLines();
        // One call comes from Connect, the other is the explicit one with the empty list.
        ChildRequire(LinesWith(lines, "StatisticsCollectorDecoder:SetMasterIds() called") == 2, "SetMasterIds");
        ChildRequire(LinesWith(lines, "StatisticsCollectorDecoder:Error in getting master information") == 1,
                     "the catalogue line");
        ChildRequire(LinesWith(lines, "StatisticsCollectorDecoder:No master IDs has been set") == 1,
                     "the master line");
        ChildRequire(LinesWith(lines, "StatisticsCollectorDecoder:No DCM passed before setting master IDs") == 1,
                     "the manager line");
    });
}

}  // namespace
}  // namespace StatcolTests
