// The performance-probe database: the body the device's DEV_CHAR_PPFMODULENUM
// chooses, the units of its MOD_SC lists, their consistency checks and the
// register addresses of each body.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Outcome = HostTesting::TestTarget::Outcome;

class PerformanceProbeDatabaseTest : public DeviceDataTest {};

std::vector<std::uint32_t> FilterCounts(PerformanceProbeDatabase& database, std::uint32_t unit)
{
    std::vector<std::uint32_t> counts;
    for (std::uint32_t c = 0; c < database.GetNumCounters(unit); ++c) {
        counts.push_back(database.GetNumFilters(unit, c));
    }
    return counts;
}

std::vector<ConnectedProbe> Probes(PerformanceProbeDatabase& database, std::uint32_t unit)
{
    std::vector<ConnectedProbe> probes;
    for (std::uint32_t i = 0; i < database.GetNumConnectedProbes(unit); ++i) {
        ConnectedProbe& probe = probes.emplace_back();
        database.GetConnectedProbe(unit, i, &probe.id, &probe.type);
    }
    return probes;
}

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
        PerformanceProbeDatabase database(&Target(row.device));
        EXPECT_EQ(database.GetNumUnits(), 5u);
        EXPECT_EQ(database.GetRegisterShift(), row.shift);
        EXPECT_EQ(database.HasExtendedLayout(), row.extended);
        EXPECT_EQ(database.GetCounterEnableAddress(1, 1), row.enable);
    }
    // Scree's and Ghyll's tables part at the last unit's upper counters.
    PerformanceProbeDatabase scree(&Target("Ppf/Body2"));
    PerformanceProbeDatabase ghyll(&Target("Ppf/Body4"));
    EXPECT_EQ(scree.GetCounterEnableAddress(3, 4), 0u);
    EXPECT_EQ(ghyll.GetCounterEnableAddress(3, 4), 0x444011A8u);
}

TEST_F(PerformanceProbeDatabaseTest, WithoutDeviceOrModuleTheFirstFamilysBodyHasNoUnits)
{
    for (const char* device : {"Ppf/Unknown", "Ppf/NoModule"}) {
        SCOPED_TRACE(device);
        PerformanceProbeDatabase database(&Target(device));
        EXPECT_EQ(database.GetNumUnits(), 0u);
        EXPECT_EQ(database.GetUnitParameter(0, 0), 0xFFDFu) << "the first family's values";
        EXPECT_EQ(database.GetUnitName(0), nullptr);
    }
    PerformanceProbeDatabase withoutTarget(nullptr);
    EXPECT_EQ(withoutTarget.GetUnitParameter(1, 1), 0xFDFu);
}

TEST_F(PerformanceProbeDatabaseTest, AThrowingIdentificationQueryLeavesNoBody)
{
    HostTesting::TestTarget& target = Target("Ppf/Body3");
    target.SetOutcome("GetProcessorDescriptor", Outcome::kThrow);
    PerformanceProbeDatabase database(&target);
    EXPECT_EQ(database.GetNumUnits(), 0u);
    EXPECT_EQ(database.GetUnitParameter(0, 0), 0u);
    EXPECT_FALSE(database.HasExtendedLayout());
    EXPECT_FALSE(database.NoMasterDumpId(0));
    EXPECT_EQ(database.GetUnitName(0), nullptr);
    std::uint32_t id = 9;
    std::uint32_t type = 8;
    database.GetConnectedProbe(0, 0, &id, &type);
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(type, 8u);
}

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
    for (const auto& row : ids) {
        SCOPED_TRACE(row.unit);
        EXPECT_EQ(database.NoMasterDumpId(row.unit), row.noMaster);
        EXPECT_EQ(database.GetMasterDumpId(row.unit), row.master);
        EXPECT_EQ(database.NoSlaveDumpId(row.unit), row.noSlave);
        EXPECT_EQ(database.GetSlaveDumpId(row.unit), row.slave);
    }

    PerformanceProbeDatabase typed(&Target("Ppf/ParseTypes"));
    EXPECT_THAT(Probes(typed, 0), ElementsAre(ConnectedProbe{4, 0}, ConnectedProbe{5, 1}, ConnectedProbe{6, 1}));
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    typed.GetConnectedProbe(0, 3, &id, &type);
    EXPECT_EQ(id, 0xFFFFFFFFu);
    EXPECT_EQ(type, 0xFFFFFFFFu);
}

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
        const QxTesting::TraceLogCapture log;
        PerformanceProbeDatabase database(&Target(row.device));
        EXPECT_EQ(database.GetNumUnits(), 0u);
        const std::vector<std::string> lines = log.Lines();
        EXPECT_THAT(lines, Contains(AllOf(StartsWith("    E "), HasSubstr(row.record))));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("Incomplete") != std::string::npos; }),
                  1);
    }
}

TEST_F(PerformanceProbeDatabaseTest, TheTablesAddresses)
{
    PerformanceProbeDatabase vell5(&Target("Ppf/Body1"));
    PerformanceProbeDatabase scree(&Target("Ppf/Body2"));
    PerformanceProbeDatabase ghyll(&Target("Ppf/Body4"));
    const struct {
        PerformanceProbeDatabase* database;
        std::uint32_t unit;
        std::uint32_t counter;
        std::vector<std::uint64_t> addresses;  // enable, input, configuration, filter 0, filter 1
    } rows[] = {
        {&vell5, 0, 0, {0x4500044C, 0x4500041C, 0x450004B8, 0x45000450, 0x45000484}},
        {&vell5, 2, 3, {0x45000944, 0x45000828, 0x45000984, 0x45000948, 0}},
        {&vell5, 1, 4, {0, 0, 0, 0, 0}},
        {&vell5, 2, 4, {0, 0, 0, 0, 0}},
        {&vell5, 0, 5, {0, 0, 0, 0, 0}},
        {&ghyll, 0, 1, {0x440010C0, 0x44001020, 0x4400112C, 0x440010C4, 0x440010F8}},
        {&ghyll, 4, 3, {0x44800E54, 0x44800E28, 0x44800E84, 0x44800E48, 0}},
        {&ghyll, 0, 2, {0, 0, 0, 0, 0}},
        {&scree, 3, 3, {0x44401154, 0x44401028, 0x44401184, 0x44401148, 0}},
        {&scree, 3, 7, {0, 0, 0, 0, 0}},
        {&scree, 4, 0, {0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.unit << "/" << row.counter);
        PerformanceProbeDatabase& database = *row.database;
        EXPECT_THAT((std::vector<std::uint64_t>{database.GetCounterEnableAddress(row.unit, row.counter),
                                                database.GetCounterInputAddress(row.unit, row.counter),
                                                database.GetCounterConfigAddress(row.unit, row.counter),
                                                database.GetFilterAddress(row.unit, row.counter, 0),
                                                database.GetFilterAddress(row.unit, row.counter, 1)}),
                    ElementsAreArray(row.addresses));
    }
    EXPECT_EQ(vell5.GetFilterAddress(0, 0, 2), 0u) << "past the counter's filters";
    EXPECT_EQ(vell5.GetUnitParameter(0, 1), 0xFFDFu);
    EXPECT_EQ(vell5.GetUnitParameter(2, 0), 0xFDFu);
    EXPECT_EQ(vell5.GetUnitParameter(0, 2), 65535u);
    EXPECT_EQ(vell5.GetUnitParameter(3, 0), 65535u);
    EXPECT_EQ(ghyll.GetUnitParameter(4, 1), 0xFFFFFFDFu);
    EXPECT_EQ(scree.GetUnitParameter(0, 0), 0xFFFFFFDFu);
}

TEST_F(PerformanceProbeDatabaseTest, TheExtendedLayoutsAddressesAreComputedFromTheUnitsBase)
{
    PerformanceProbeDatabase database(&Target("Ppf/Body3"));
    const std::uint64_t b = database.GetBaseAddress(2);
    ASSERT_EQ(b, 0x4A002000u);
    EXPECT_EQ(database.GetCounterEnableAddress(2, 1), b + 0x204);
    EXPECT_EQ(database.GetCounterInputAddress(2, 1), b + 0x24);
    EXPECT_EQ(database.GetCounterConfigAddress(2, 1), b + 0x348);
    EXPECT_EQ(database.GetFilterAddress(2, 1, 1), b + 0x258);
    EXPECT_EQ(database.GetFilterAddress(2, 1, 2), 0u);
    EXPECT_EQ(database.GetCounterEnableAddress(2, 8), 0u);
    EXPECT_EQ(database.GetCounterEnableAddress(5, 0), 0u);
    EXPECT_EQ(database.GetUnitParameter(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(database.GetUnitParameter(9, 7), 0xFFFFFFFFu);
}

TEST(PerformanceProbeDatabaseText, SplitTextKeepsTheNonEmptyPieces)
{
    EXPECT_THAT(SplitText("3^^2", '^'), ElementsAre("3", "2"));
    EXPECT_THAT(SplitText("^a^", '^'), ElementsAre("a"));
    EXPECT_THAT(SplitText("", '^'), IsEmpty());
    EXPECT_THAT(SplitText("^^", '^'), IsEmpty());
    EXPECT_THAT(SplitText("req^res", '^'), ElementsAre("req", "res"));
}

}  // namespace
