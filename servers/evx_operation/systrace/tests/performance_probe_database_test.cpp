// The performance-probe database: the body the device's DEV_CHAR_PPFMODULENUM
// chooses, the units of its MOD_SC lists, their consistency checks and the
// register addresses of each body.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "performance_probe_database.h"
#include "performance_probe_fixture.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using PerformanceProbeTesting::DeviceDataTest;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Outcome = HostTesting::TestTarget::Outcome;

class PerformanceProbeDatabaseTest : public DeviceDataTest {};

// One entry per counter, in counter order, holding that counter's number of filters. A unit
// without counters gives an empty vector.
std::vector<std::uint32_t> FilterCounts(PerformanceProbeDatabase& database, std::uint32_t unit)
{
    std::vector<std::uint32_t> counts;
    for (std::uint32_t c = 0; c < database.GetNumCounters(unit); ++c) {
        counts.push_back(database.GetNumFilters(unit, c));
    }
    return counts;
}

// Reads the probes back through the two output pointers, in index order. The loop stays below the
// reported count, so an index past the end has to be tested separately.
std::vector<ConnectedProbe> Probes(PerformanceProbeDatabase& database, std::uint32_t unit)
{
    std::vector<ConnectedProbe> probes;
    for (std::uint32_t i = 0; i < database.GetNumConnectedProbes(unit); ++i) {
        ConnectedProbe& probe = probes.emplace_back();
        database.GetConnectedProbe(unit, i, &probe.id, &probe.type);
    }
    return probes;
}

// Unit 1, counter 1 is listed in both register tables at different addresses, which makes its
// enable address a fingerprint of the body: 0x4500069C from one table, 0x440014AC from the other.
// The third value is computed instead, as the unit's base 0x4A001000 plus 0x204. An empty
// characteristic and the value 5 lead to the same body as 1.
TEST_F(PerformanceProbeDatabaseTest, TheCharacteristicChoosesTheBody)
{
    const struct {
        const char* device;
        std::uint32_t shift;
        bool extended;
        std::uint64_t enable;  // unit 1, counter 1
    } rows[] = {
        {"Ppf/BodyEmpty", 0, false, 0x4500069C}, {"Ppf/Body1", 0, false, 0x4500069C},
        {"Ppf/Body5", 0, false, 0x4500069C},     {"Ppf/Body2", 0, false, 0x440014AC},
        {"Ppf/Body4", 0, false, 0x440014AC},     {"Ppf/Body3", 4, true, 0x4A001000 + 0x204},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        // The body is chosen and the lists are read while the object is constructed, so the device
        // must be set up before this line.
        PerformanceProbeDatabase database(&Target(row.device));
        EXPECT_EQ(database.GetNumUnits(), 5u);
        EXPECT_EQ(database.GetRegisterShift(), row.shift);
        EXPECT_EQ(database.HasExtendedLayout(), row.extended);
        EXPECT_EQ(database.GetCounterEnableAddress(1, 1), row.enable);
    }
    // Scree's and Ghyll's tables part at the last unit's upper counters.
    PerformanceProbeDatabase scree(&Target("Ppf/Body2"));
    PerformanceProbeDatabase ghyll(&Target("Ppf/Body4"));
    // An address of 0 means that the body's table has no such counter, even though the device
    // itself lists it.
    EXPECT_EQ(scree.GetCounterEnableAddress(3, 4), 0u);
    EXPECT_EQ(ghyll.GetCounterEnableAddress(3, 4), 0x444011A8u);
}

// Having no units is not the same as having no body. The unit parameters are constants of the body
// and are answered without any unit, while a name, which comes from the device's lists, is null.
TEST_F(PerformanceProbeDatabaseTest, WithoutDeviceOrModuleTheFirstFamilysBodyHasNoUnits)
{
    for (const char* device : {"Ppf/Unknown", "Ppf/NoModule"}) {
        SCOPED_TRACE(device);
        PerformanceProbeDatabase database(&Target(device));
        EXPECT_EQ(database.GetNumUnits(), 0u);
        EXPECT_EQ(database.GetUnitParameter(0, 0), 0xFFDFu) << "the first family's values";
        EXPECT_EQ(database.GetUnitName(0), nullptr);
    }
    // A null target is accepted and leads to the same body. Unit 1 is asked here because its
    // parameter, 0xFDF, differs from unit 0's 0xFFDF.
    PerformanceProbeDatabase withoutTarget(nullptr);
    EXPECT_EQ(withoutTarget.GetUnitParameter(1, 1), 0xFDFu);
}

// The exception does not leave the constructor, and the object stays usable with neutral answers.
// The device is one with the extended layout, so a body chosen in spite of the failure would show
// as true for that layout and as 0xFFFFFFFF for the unit parameter.
TEST_F(PerformanceProbeDatabaseTest, AThrowingIdentificationQueryLeavesNoBody)
{
    HostTesting::TestTarget& target = Target("Ppf/Body3");
    target.SetOutcome("GetProcessorDescriptor", Outcome::kThrow);
    PerformanceProbeDatabase database(&target);
    EXPECT_EQ(database.GetNumUnits(), 0u);
    EXPECT_EQ(database.GetUnitParameter(0, 0), 0u);
    EXPECT_FALSE(database.HasExtendedLayout());
    // False here, whereas a body that is asked for a unit it does not have answers true.
    EXPECT_FALSE(database.NoMasterDumpId(0));
    EXPECT_EQ(database.GetUnitName(0), nullptr);
    std::uint32_t id = 9;
    std::uint32_t type = 8;
    // Without a body the outputs are not written, so the caller's 9 and 8 survive. With a body, an
    // index past the last probe stores 0xFFFFFFFF in both.
    database.GetConnectedProbe(0, 0, &id, &type);
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(type, 8u);
}

// One device whose lists are uneven on purpose: the units have two, zero and three counters, and
// some dump ids are absent. The lists must still be assigned to the right unit, so a unit with no
// counters may not shift the ones after it.
TEST_F(PerformanceProbeDatabaseTest, TheUnitsComeFromTheModulesLists)
{
    PerformanceProbeDatabase database(&Target("Ppf/Parse"));
    ASSERT_EQ(database.GetNumUnits(), 3u);
    EXPECT_STREQ(database.GetUnitName(0), "first");
    EXPECT_STREQ(database.GetUnitName(2), "third");
    EXPECT_EQ(database.GetBaseAddress(1), 0x45000600u);
    EXPECT_THAT(FilterCounts(database, 0), ElementsAre(3u, 1u));
    EXPECT_THAT(FilterCounts(database, 1), IsEmpty());
    EXPECT_THAT(FilterCounts(database, 2), ElementsAre(2u, 1u, 1u)) << "the empty piece dropped";
    EXPECT_THAT(Probes(database, 0), ElementsAre(ConnectedProbe{4, 0}, ConnectedProbe{5, 1}, ConnectedProbe{6, 0}));
    const struct {
        std::uint32_t unit;
        bool noMaster;
        std::uint32_t master;
        bool noSlave;
        std::uint32_t slave;
    } ids[] = {{0, true, 0, false, 0x1A}, {1, true, 0, true, 0}, {2, false, 0x2B, false, 0x3C}, {3, true, 0, true, 0}};
    // The flag and the id are checked together, because an absent id also reads as 0 and only the
    // flag tells the two apart. Unit 3 is one past the last unit and answers like a unit without
    // ids.
    for (const auto& row : ids) {
        SCOPED_TRACE(row.unit);
        EXPECT_EQ(database.NoMasterDumpId(row.unit), row.noMaster);
        EXPECT_EQ(database.GetMasterDumpId(row.unit), row.master);
        EXPECT_EQ(database.NoSlaveDumpId(row.unit), row.noSlave);
        EXPECT_EQ(database.GetSlaveDumpId(row.unit), row.slave);
    }

    // The same three probe ids with another list of types: the third probe changes from type 0 to
    // type 1, so the types are taken from the device and do not follow from the ids.
    PerformanceProbeDatabase typed(&Target("Ppf/ParseTypes"));
    EXPECT_THAT(Probes(typed, 0), ElementsAre(ConnectedProbe{4, 0}, ConnectedProbe{5, 1}, ConnectedProbe{6, 1}));
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    // The unit has three probes, so index 3 is the first one past the end. Both outputs start at 0
    // to show that they are overwritten.
    typed.GetConnectedProbe(0, 3, &id, &type);
    EXPECT_EQ(id, 0xFFFFFFFFu);
    EXPECT_EQ(type, 0xFFFFFFFFu);
}

// Each device has one list that is too short for its units. The lists are matched by position, so
// a short one would leave units with missing or wrong data; the whole set is dropped instead of
// only the units affected.
TEST_F(PerformanceProbeDatabaseTest, ListsOfOtherLengthsLeaveNoUnits)
{
    const struct {
        const char* device;
        const char* record;
    } rows[] = {
        {"Ppf/FewCounters", "VELL SC Database: Incomplete definition of counters"},
        {"Ppf/FewProbes", "VELL SC Database: Incomplete definition of connected probes"},
        {"Ppf/FewBases", "VELL SC Database: Incomplete definition of base address"},
        {"Ppf/FewMasterIds", "VELL SC Database: Incomplete definition of master dump id"},
        {"Ppf/FewSlaveIds", "VELL SC Database: Incomplete definition of slave dump id"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        // The capture has to start before the database is constructed, because that is when the
        // lists are checked and the record is written.
        const QxTesting::TraceLogCapture log;
        PerformanceProbeDatabase database(&Target(row.device));
        EXPECT_EQ(database.GetNumUnits(), 0u);
        const std::vector<std::string> lines = log.Lines();
        // Both conditions must hold for the same line: the text has to be logged at error level.
        EXPECT_THAT(lines, Contains(AllOf(StartsWith("    E "), HasSubstr(row.record))));
        // A mismatch is reported once, and no further consistency record follows it.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("Incomplete") != std::string::npos; }),
                  1);
    }
}

// A counter's register addresses in a family's table: enable, input
// select, configuration, filter 0, filter 1.
struct TableRow {
    std::uint32_t unit;
    std::uint32_t counter;
    // The order is fixed, because the test below builds its array from the getters in the same
    // order. A 0 inside a row means that the table has no such register: counter 1 of unit 0 in
    // the first table has one filter, and counter 4 has none.
    std::array<std::uint64_t, 5> addresses;
};

// The rows of the tables as the families' tables list them; a counter not
// listed has all five addresses 0.
const TableRow kVell5Rows[] = {
    {0, 0, {0x4500044C, 0x4500041C, 0x450004B8, 0x45000450, 0x45000484}},
    {0, 1, {0x450004CC, 0x45000420, 0x45000504, 0x450004D0, 0}},
    {0, 2, {0x45000518, 0x45000424, 0x45000584, 0x4500051C, 0x45000550}},
    {0, 3, {0x45000598, 0x45000428, 0x450005D0, 0x4500059C, 0}},
    {0, 4, {0x450005E4, 0x4500042C, 0x450005E8, 0, 0}},
    {1, 0, {0x45000648, 0x4500061C, 0x45000688, 0x4500064C, 0}},
    {1, 1, {0x4500069C, 0x45000620, 0x450006DC, 0x450006A0, 0}},
    {1, 2, {0x450006F0, 0x45000624, 0x45000730, 0x450006F4, 0}},
    {1, 3, {0x45000744, 0x45000628, 0x45000784, 0x45000748, 0}},
    {2, 0, {0x45000848, 0x4500081C, 0x45000888, 0x4500084C, 0}},
    {2, 1, {0x4500089C, 0x45000820, 0x450008DC, 0x450008A0, 0}},
    {2, 2, {0x450008F0, 0x45000824, 0x45000930, 0x450008F4, 0}},
    {2, 3, {0x45000944, 0x45000828, 0x45000984, 0x45000948, 0}},
};

// The addresses must be listed and cannot be computed from one rule. In units 1 and 2, filter 0
// lies 4 bytes above the enable register. In unit 3 it lies 0xC below it for counters 0 to 3
// (0x4440104C against 0x44401058) and 0x14 above it for counters 4 to 7 (0x444011BC against
// 0x444011A8). Two filters per counter occur in unit 0 only.
const TableRow kGhyllRows[] = {
    {0, 0, {0x44001040, 0x4400101C, 0x440010AC, 0x44001044, 0x44001078}},
    {0, 1, {0x440010C0, 0x44001020, 0x4400112C, 0x440010C4, 0x440010F8}},
    {1, 0, {0x44001458, 0x4400141C, 0x44001498, 0x4400145C, 0}},
    {1, 1, {0x440014AC, 0x44001420, 0x440014EC, 0x440014B0, 0}},
    {1, 2, {0x44001500, 0x44001424, 0x44001540, 0x44001504, 0}},
    {1, 3, {0x44001554, 0x44001428, 0x44001594, 0x44001558, 0}},
    {1, 4, {0x440015A8, 0x4400142C, 0x440015E8, 0x440015AC, 0}},
    {1, 5, {0x440015FC, 0x44001430, 0x4400163C, 0x44001600, 0}},
    {1, 6, {0x44001650, 0x44001434, 0x44001690, 0x44001654, 0}},
    {1, 7, {0x440016A4, 0x44001438, 0x440016E4, 0x440016A8, 0}},
    {2, 0, {0x44001858, 0x4400181C, 0x44001898, 0x4400185C, 0}},
    {2, 1, {0x440018AC, 0x44001820, 0x440018EC, 0x440018B0, 0}},
    {2, 2, {0x44001900, 0x44001824, 0x44001940, 0x44001904, 0}},
    {2, 3, {0x44001954, 0x44001828, 0x44001994, 0x44001958, 0}},
    {2, 4, {0x440019A8, 0x4400182C, 0x440019E8, 0x440019AC, 0}},
    {2, 5, {0x440019FC, 0x44001830, 0x44001A3C, 0x44001A00, 0}},
    {2, 6, {0x44001A50, 0x44001834, 0x44001A90, 0x44001A54, 0}},
    {2, 7, {0x44001AA4, 0x44001838, 0x44001AE4, 0x44001AA8, 0}},
    {3, 0, {0x44401058, 0x4440101C, 0x44401088, 0x4440104C, 0}},
    {3, 1, {0x444010AC, 0x44401020, 0x444010DC, 0x444010A0, 0}},
    {3, 2, {0x44401100, 0x44401024, 0x44401130, 0x444010F4, 0}},
    {3, 3, {0x44401154, 0x44401028, 0x44401184, 0x44401148, 0}},
    {3, 4, {0x444011A8, 0x4440102C, 0x444011E8, 0x444011BC, 0}},
    {3, 5, {0x444011FC, 0x44401030, 0x4440123C, 0x44401210, 0}},
    {3, 6, {0x44401250, 0x44401034, 0x44401290, 0x44401264, 0}},
    {3, 7, {0x444012A4, 0x44401038, 0x444012E4, 0x444012B8, 0}},
    {4, 0, {0x44800E58, 0x44800E1C, 0x44800E88, 0x44800E4C, 0}},
    {4, 1, {0x44800EAC, 0x44800E20, 0x44800EDC, 0x44800EA0, 0}},
    {4, 2, {0x44800E00, 0x44800E24, 0x44800E30, 0x44800EF4, 0}},
    {4, 3, {0x44800E54, 0x44800E28, 0x44800E84, 0x44800E48, 0}},
};

// Every unit and counter of the fixture's devices (five units of eight
// counters of two filters) and one past each, against the family's rows.
TEST_F(PerformanceProbeDatabaseTest, TheTablesAddressesAreTheirFamilysRowsAndNoOthers)
{
    // Scree has Ghyll's rows of units 0 to 3, its last unit only counters 0
    // to 3.
    std::vector<TableRow> scree;
    // Leaves 2 + 8 + 8 + 4 = 22 of the 30 rows. Unit 4 is then without rows although the device
    // has it, so the expected answers for it are zeros.
    std::copy_if(std::begin(kGhyllRows), std::end(kGhyllRows), std::back_inserter(scree),
                 [](const TableRow& row) { return row.unit < 3 || (row.unit == 3 && row.counter < 4); });
    const struct {
        const char* device;
        std::vector<TableRow> rows;
    } bodies[] = {
        {"Ppf/Body1", {std::begin(kVell5Rows), std::end(kVell5Rows)}},
        {"Ppf/Body2", scree},
        {"Ppf/Body4", {std::begin(kGhyllRows), std::end(kGhyllRows)}},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.device);
        PerformanceProbeDatabase database(&Target(body.device));
        // The unit count comes from the device and not from the table. It has to be 5 here, or the
        // zeros expected below could be due to missing units instead of missing rows.
        ASSERT_EQ(database.GetNumUnits(), 5u);
        // Both limits are inclusive to reach one past the end, which makes 6 * 9 = 54 pairs for
        // each body. For the first body, units 3 and 4 exist on the device but have no rows, so
        // they must answer 0 just like unit 5.
        for (std::uint32_t unit = 0; unit <= 5; ++unit) {
            for (std::uint32_t counter = 0; counter <= 8; ++counter) {
                SCOPED_TRACE(testing::Message() << unit << "/" << counter);
                const auto row = std::find_if(body.rows.begin(), body.rows.end(), [&](const TableRow& r) {
                    return r.unit == unit && r.counter == counter;
                });
                // A pair without a row expects the value-initialized array, which is five zeros.
                const std::array<std::uint64_t, 5> expected =
                    row != body.rows.end() ? row->addresses : std::array<std::uint64_t, 5>{};
                // The extra parentheses keep the macro from taking the commas of the template
                // arguments and of the braces as separators between its own arguments.
                EXPECT_EQ((std::array<std::uint64_t, 5>{database.GetCounterEnableAddress(unit, counter),
                                                        database.GetCounterInputAddress(unit, counter),
                                                        database.GetCounterConfigAddress(unit, counter),
                                                        database.GetFilterAddress(unit, counter, 0),
                                                        database.GetFilterAddress(unit, counter, 1)}),
                          expected);
                EXPECT_EQ(database.GetFilterAddress(unit, counter, 2), 0u) << "past the counter's filters";
            }
        }
    }
}

// The answer for a position outside the table, 65535 or 0xFFFF, differs from unit 0's valid 0xFFDF
// by 32 only, so the two are easily confused. The first body answers it both for a third parameter
// of unit 0 and for unit 3, which its table does not cover. The other two bodies share the wider
// value 0xFFFFFFDF.
TEST_F(PerformanceProbeDatabaseTest, TheTablesUnitParameters)
{
    PerformanceProbeDatabase vell5(&Target("Ppf/Body1"));
    PerformanceProbeDatabase scree(&Target("Ppf/Body2"));
    PerformanceProbeDatabase ghyll(&Target("Ppf/Body4"));
    EXPECT_EQ(vell5.GetUnitParameter(0, 1), 0xFFDFu);
    EXPECT_EQ(vell5.GetUnitParameter(2, 0), 0xFDFu);
    EXPECT_EQ(vell5.GetUnitParameter(0, 2), 65535u);
    EXPECT_EQ(vell5.GetUnitParameter(3, 0), 65535u);
    EXPECT_EQ(ghyll.GetUnitParameter(4, 1), 0xFFFFFFDFu);
    EXPECT_EQ(scree.GetUnitParameter(0, 0), 0xFFFFFFDFu);
}

// The expected addresses are written as the base plus an offset, with unit 2 and counter 1 chosen
// so that a unit or counter index that was ignored would show.
TEST_F(PerformanceProbeDatabaseTest, TheExtendedLayoutsAddressesAreComputedFromTheUnitsBase)
{
    PerformanceProbeDatabase database(&Target("Ppf/Body3"));
    const std::uint64_t b = database.GetBaseAddress(2);
    // Fixes the base itself first; otherwise a wrong base would shift both sides of the
    // comparisons below and go unnoticed.
    ASSERT_EQ(b, 0x4A002000u);
    EXPECT_EQ(database.GetCounterEnableAddress(2, 1), b + 0x204);
    EXPECT_EQ(database.GetCounterInputAddress(2, 1), b + 0x24);
    EXPECT_EQ(database.GetCounterConfigAddress(2, 1), b + 0x348);
    EXPECT_EQ(database.GetFilterAddress(2, 1, 1), b + 0x258);
    // A formula would yield an address for any index, so the limits have to come from the device's
    // lists: two filters per counter, eight counters per unit and five units. The first index past
    // each limit answers 0.
    EXPECT_EQ(database.GetFilterAddress(2, 1, 2), 0u);
    EXPECT_EQ(database.GetCounterEnableAddress(2, 8), 0u);
    EXPECT_EQ(database.GetCounterEnableAddress(5, 0), 0u);
    EXPECT_EQ(database.GetUnitParameter(0, 0), 0xFFFFFFFFu);
    // The parameter is not limited in this way: even a unit and an index that do not exist get the
    // same all-ones value.
    EXPECT_EQ(database.GetUnitParameter(9, 7), 0xFFFFFFFFu);
}

// Dropping empty pieces also drops their position: "3^^2" gives two pieces, and the 2 becomes the
// second, not the third. A device list therefore cannot leave an entry blank to keep its place,
// and text made of separators alone counts as an empty list.
TEST(PerformanceProbeDatabaseText, SplitTextKeepsTheNonEmptyPieces)
{
    EXPECT_THAT(SplitText("3^^2", '^'), ElementsAre("3", "2"));
    EXPECT_THAT(SplitText("^a^", '^'), ElementsAre("a"));
    EXPECT_THAT(SplitText("", '^'), IsEmpty());
    EXPECT_THAT(SplitText("^^", '^'), IsEmpty());
    EXPECT_THAT(SplitText("req^res", '^'), ElementsAre("req", "res"));
}

}  // namespace
