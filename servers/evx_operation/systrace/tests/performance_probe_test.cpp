// The performance probes: counters handed to owners, the statistics they fit,
// and the register sequences of enabling, disabling and releasing, read from
// the simulated processor's access log, with their logging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "performance_probe.h"
#include "performance_probe_fixture.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"
#include "trace_log_testing/trace_log_capture.h"
#include "uLogManager.h"

namespace {

using PerformanceProbeTesting::DeviceDataTest;
using PerformanceProbeTesting::kProcessor;
using PerformanceProbeTesting::Write;
using PerformanceProbeTesting::Writes;
using PerformanceProbeTesting::WritesSoFar;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Outcome = HostTesting::TestTarget::Outcome;

constexpr std::uint32_t kPage = 1;

// The standard layout's unit: the first family's unit 0 at 0x45000400, five
// counters with 2, 1, 2, 1 and 0 filters; N = 5, G = base + 20.
constexpr std::uint32_t kBase = 0x45000400;
// G lies behind one word per counter: 4 * 5 = 20 bytes past the base. The extended layout uses the
// same rule with S = 4 and eight slots, 4 + 4 * 8 = 36.
constexpr std::uint32_t kG = kBase + 20;
// Counter 0's enable register. Its filter blocks come next, the first at 0x45000450 and the second
// at 0x45000484, and then the words at kC0.
constexpr std::uint32_t kA0 = 0x4500044C;
// Counter 0's input register. It sits in the unit's own block at base + 28, not behind the
// counter's enable register, so a counter's settings are spread over two places.
constexpr std::uint32_t kB0 = 0x4500041C;
// Four words in a row from here take the counter's minimum, maximum, selection and mode.
constexpr std::uint32_t kC0 = 0x450004B8;
constexpr std::uint32_t kA1 = 0x450004CC;

// Holds one probe at a time. The probe points to the fixture's target, so it is a member of this
// derived class and is destroyed before the target, which belongs to the base class.
class PerformanceProbeTest : public DeviceDataTest {
protected:
    // The probe of the device's unit, over the target of the device.
    PerformanceProbe& Probe(const std::string& device, std::uint32_t unit = 0)
    {
        // Target() replaces the previous target, and the assignment below destroys the previous
        // probe. A reference from an earlier Probe() call is therefore dead after this one, and a
        // fault or outcome set on the old target is gone with it.
        HostTesting::TestTarget& target = Target(device);
        // The database ends with this function while the tests go on using the probe, so the probe
        // must have taken all it needs from it by the end of its constructor.
        PerformanceProbeDatabase database(&target);
        probe_ = std::make_unique<PerformanceProbe>(unit, &target, database);
        return *probe_;
    }

    // A counter for the owner with settings of its own.
    static PPFCounter& Take(PerformanceProbe& probe, std::uint32_t owner, std::uint32_t seed)
    {
        // The first free counter in list order is handed out, so the order of Take() calls decides
        // which registers a test sees. A free counter is a precondition, as the settings are
        // written through the pointer.
        PPFCounter* counter = probe.AllocateCounter(owner);
        EXPECT_NE(counter, nullptr);
        // Five neighbouring values make a swapped register visible: seed 2 gives input 2, minimum
        // 3, maximum 4, selection 5 and mode 6.
        counter->input = seed;
        counter->minimum = seed + 1;
        counter->maximum = seed + 2;
        counter->selection = seed + 3;
        counter->mode = seed + 4;
        return *counter;
    }

    // Goes by the address alone, whatever the word, and covers the writes since the log was last
    // emptied. Tests that ask about one step call ForgetWrites() just before it.
    static bool Wrote(std::uint32_t address)
    {
        const Writes writes = WritesSoFar();
        return std::any_of(writes.begin(), writes.end(),
                           [address](const Write& write) { return write.first == address; });
    }

    std::unique_ptr<PerformanceProbe> probe_;
};

TEST_F(PerformanceProbeTest, TheImageOfTheUnit)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    EXPECT_EQ(probe.name, "sc0");
    EXPECT_EQ(probe.base, kBase);
    ASSERT_EQ(probe.Counters.size(), 5u);
    EXPECT_EQ(probe.Counters[0].enableAddress, kA0);
    EXPECT_EQ(probe.Counters[0].filters.size(), 2u);
    EXPECT_EQ(probe.Counters[0].filters[1].address, 0x45000484u);
    EXPECT_EQ(probe.Counters[0].owner, PPFCounter::kFree);
    EXPECT_EQ(probe.GetCounterSlotCount(), 5u);
    EXPECT_EQ(probe.GetUnitParameter(0), 0xFFDFu);
    EXPECT_EQ(probe.GetUnitParameter(2), 65535u);
    // Both halves of the pair have to match: {4, 1} is found, while {4, 0} gives -1 although the
    // id is the same.
    EXPECT_EQ(probe.FindConnectedProbe({4, 1}), 1);
    EXPECT_EQ(probe.FindConnectedProbe({4, 0}), -1);
    EXPECT_EQ(probe.extSelect, 0u);
    EXPECT_FALSE(probe.startOption);
    EXPECT_FALSE(probe.dumpSkip2);
    EXPECT_EQ(probe.dumpValue2, 0x77u);
    EXPECT_EQ(probe.Counters[0].AddressWindowBase(), -1);

    PerformanceProbe& extended = Probe("Ppf/Extended");
    // Slots and counters differ here. The register offsets go by the slots, so G is b + 4 + 4 * 8
    // even though only two counters exist.
    EXPECT_EQ(extended.GetCounterSlotCount(), 8u) << "two counters, eight slots";
    // Counter 1's enable register is at 0x4C000000 + 0xAC + 0x158 = 0x4C000204, and its address
    // window starts one word later, at 0x4C000208. The standard layout answers -1 above because
    // its counters have no such window.
    EXPECT_EQ(extended.Counters[1].AddressWindowBase(), 0x4C000000 + 0xAC + 0x158 + 4);
}

TEST_F(PerformanceProbeTest, CountersGoInListOrderAndFitsWeighsSelectionsProbesAndFilters)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    // The unit has one request and one response event for all its counters, so a further statistic
    // fits only if it asks for the same events or for none.
    probe.requestEvent = 5;
    probe.responseEvent = 6;
    // An event of 0 makes no demand: request 4 clashes with the 5 already set, while 0 and 5 pass.
    // Filters are asked for per counter: two counters with two filters each exist (0 and 2), so
    // asking for three such counters fails, while five without filters fit.
    const struct {
        ConnectedProbe pair;
        std::uint32_t counters;
        std::uint32_t filters;
        std::uint32_t request;
        std::uint32_t response;
        bool fits;
    } rows[] = {
        {{3, 0}, 1, 0, 4, 0, false}, {{3, 0}, 1, 0, 0, 0, true}, {{3, 0}, 1, 0, 5, 6, true},
        {{3, 0}, 1, 0, 0, 7, false}, {{4, 0}, 1, 0, 0, 0, false}, {{5, 0}, 2, 2, 0, 0, true},
        {{5, 0}, 3, 2, 0, 0, false}, {{5, 0}, 5, 0, 0, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pair.id << " " << row.counters << " " << row.filters);
        EXPECT_EQ(probe.Fits(row.pair, row.counters, row.filters, row.request, row.response), row.fits);
    }
    EXPECT_TRUE(probe.CanServe({3, 0}));
    EXPECT_FALSE(probe.CanServe({4, 0}));
    // The owner plays no part in the choice: owner 1 gets counters 0 and 2 because owner 2 took
    // counter 1 in between.
    EXPECT_EQ(probe.AllocateCounter(1), &probe.Counters[0]);
    EXPECT_EQ(probe.AllocateCounter(2), &probe.Counters[1]);
    EXPECT_EQ(probe.AllocateCounter(1), &probe.Counters[2]);
    EXPECT_FALSE(probe.Fits({5, 0}, 1, 2, 0, 0)) << "the free counters have one filter or none";
    EXPECT_FALSE(probe.CanServe({3, 0}));
    // The result is the number of counters given back. The shared events stay while another owner
    // still has a counter and fall to 0 with the last one; a second call for the same owner finds
    // nothing and returns 0.
    EXPECT_EQ(probe.ForgetOwner(1), 2u);
    EXPECT_EQ(probe.requestEvent, 5u) << "counter 1 still taken";
    EXPECT_EQ(probe.ForgetOwner(2), 1u);
    EXPECT_EQ(probe.requestEvent, 0u);
    EXPECT_EQ(probe.responseEvent, 0u);
    EXPECT_EQ(probe.ForgetOwner(2), 0u);
    // Forgotten counters can be handed out again: all five go to owner 3, and the sixth request
    // gets null.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(probe.AllocateCounter(3), nullptr);
    }
    EXPECT_EQ(probe.AllocateCounter(3), nullptr);
    // Allocating and forgetting only change the records. The hardware is reached by Enable,
    // Disable, Release and ProgramFilter.
    EXPECT_THAT(WritesSoFar(), IsEmpty());
}

TEST_F(PerformanceProbeTest, EnableInTheStandardLayout)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    Take(probe, 1, 2);
    probe.requestEvent = 5;
    probe.responseEvent = 6;
    probe.sampleWindow = 100;
    ASSERT_TRUE(probe.Enable(1, kPage, nullptr));
    // The collector is stopped first and started last (base + 8), so the counters change only
    // while it stands still. In between come the start words, the events, the counter's registers
    // and the unit's window and dump words. Counter 0 has two filters but none is written, since
    // filters of kind 0 program nothing.
    const Writes expected = {
        {kBase + 8, 0},  {kBase + 12, 1}, {kBase + 16, 0},  {kBase + 20, 5},  {kBase + 24, 6},
        {kA0, 1},        {kB0, 2},        {kC0, 3},         {kC0 + 4, 4},     {kC0 + 8, 5},
        {kC0 + 12, 6},   {kG + 32, 100},  {kG + 48, 0},     {kG + 36, 0x66},  {kG + 40, 0x77},
        {kBase + 8, 1},
    };
    EXPECT_THAT(WritesSoFar(), ElementsAreArray(expected));
}

TEST_F(PerformanceProbeTest, StartOptionsSelectTheStartWords)
{
    // optionA decides alone when it is set: word 12 is 0 and word 16 is 1, whatever optionB says.
    // Without it, optionB leaves both words 0, and neither option gives 1 and 0.
    const struct {
        bool optionA;
        bool optionB;
        std::uint32_t word12;
        std::uint32_t word16;
    } rows[] = {{true, false, 0, 1}, {true, true, 0, 1}, {false, true, 0, 0}, {false, false, 1, 0}};
    PerformanceProbe& probe = Probe("Ppf/Standard");
    // Without a counter for the owner, Enable would write nothing and there would be no start
    // words to compare.
    Take(probe, 1, 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.optionA << row.optionB);
        // One probe serves all rows, so the log is emptied for the fixed positions below to hold:
        // the stop is write 0 and the start words are writes 1 and 2.
        ForgetWrites();
        probe.optionA = row.optionA;
        probe.optionB = row.optionB;
        ASSERT_TRUE(probe.Enable(1, kPage, nullptr));
        const Writes writes = WritesSoFar();
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(writes[1], Write(kBase + 12, row.word12));
        EXPECT_EQ(writes[2], Write(kBase + 16, row.word16));
    }
}

// The extended layout's sequence for owner 1's two counters of unit u of
// Ppf/Extended (base b): S = 4, N = 8, G = b + 4 + 32.
Writes ExtendedSequence(std::uint32_t b, bool dumpIds)
{
    const std::uint32_t g = b + 4 + 32;
    // The shift S = 4 applies from offset 16 upwards: the second start word moves to b + 20 and
    // the events to b + 24 and b + 28, while b + 8 and b + 12 stay. That leaves b + 16 for the
    // extra word written just before the start.
    Writes writes = {{b + 8, 0}, {b + 12, 1}, {b + 4 + 16, 0}, {b + 4 + 20, 3}, {b + 4 + 24, 0}};
    for (std::uint32_t c = 0; c < 2; ++c) {
        // For c = 1 the counter's block is at b + 0x204, but its input register is at b + 0x24,
        // beside that of counter 0.
        const std::uint32_t a = b + 0xAC + 0x158 * c;
        // Gives 10 and 20, the seeds the test passes to Take(), so the two must be changed
        // together.
        const std::uint32_t seed = 10 * (c + 1);
        writes.insert(writes.end(), {{a, 1},
                                     {b + 0x20 + 4 * c, seed},
                                     {a + 0x144, seed + 1},
                                     {a + 0x144 + 4, seed + 2},
                                     {a + 0x144 + 8, seed + 3},
                                     {a + 0x144 + 12, seed + 4},
                                     {a + 12, 0}});
    }
    // g + 48 is written twice, first with 0. The comparison counts repeats and order, so dropping
    // the first write would fail the test.
    writes.insert(writes.end(), {{g + 32, 65535}, {g + 48, 0}, {g + 48, 2}, {g + 64, 65535}, {g + 68, 0}, {g + 72, 2}});
    if (dumpIds) {
        writes.insert(writes.end(), {{g + 36, 0x34}, {g + 40, 0x12}});
    }
    writes.insert(writes.end(), {{b + 16, 1}, {b + 8, 1}});
    return writes;
}

TEST_F(PerformanceProbeTest, EnableInTheExtendedLayoutWritesTheDumpIdsTheUnitHas)
{
    const struct {
        std::uint32_t unit;
        std::uint32_t base;
        bool dumpIds;
    } rows[] = {{0, 0x4C000000, true}, {1, 0x4C001000, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        PerformanceProbe& probe = Probe("Ppf/Extended", row.unit);
        // The simulated processor outlives the probe of each row, so without this the second row
        // would still see the writes of the first.
        ForgetWrites();
        // Both counters belong to owner 1, so a single Enable has to program them one after the
        // other between one stop and one start.
        Take(probe, 1, 10);
        Take(probe, 1, 20);
        probe.requestEvent = 3;
        probe.extMode1 = true;
        probe.extSelect = 2;
        probe.startOption = true;
        ASSERT_TRUE(probe.Enable(1, kPage, nullptr));
        EXPECT_THAT(WritesSoFar(), ElementsAreArray(ExtendedSequence(row.base, row.dumpIds)));
    }
}

TEST_F(PerformanceProbeTest, ASecondStatisticRestartsTheProbeWithOnlyItsCounters)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    Take(probe, 1, 2);
    ASSERT_TRUE(probe.Enable(1, kPage, nullptr));
    // Counter 0 is still owner 1's, so owner 2 gets counter 1, whose enable register is kA1.
    Take(probe, 2, 7);
    // The window belongs to the unit, not to a statistic: the new value replaces the one the first
    // statistic was started with.
    probe.sampleWindow = 9;
    ForgetWrites();
    ASSERT_TRUE(probe.Enable(2, kPage, nullptr));
    const Writes writes = WritesSoFar();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), Write(kBase + 8, 0));
    EXPECT_EQ(writes.back(), Write(kBase + 8, 1));
    EXPECT_THAT(writes, Contains(Write(kA1, 1)));
    EXPECT_THAT(writes, Contains(Write(kG + 32, 9)));
    EXPECT_FALSE(Wrote(kA0)) << "the first statistic's counter keeps its registers";
}

TEST_F(PerformanceProbeTest, DisableStopsTheCollectorWithTheLastStatistic)
{
    PerformanceProbe& probe = Probe("Ppf/Extended");
    const std::uint32_t b = 0x4C000000;
    Take(probe, 1, 10);
    Take(probe, 2, 20);
    probe.sampleWindow = 50;
    probe.extValueA = 7;
    probe.requestEvent = 4;
    ASSERT_TRUE(probe.Enable(1, kPage, nullptr));
    ASSERT_TRUE(probe.Enable(2, kPage, nullptr));

    ForgetWrites();
    // Owner 2 still has a counter, so only counter 0 is released. Stopping the collector or
    // resetting the shared settings here would disturb the statistic that is still running.
    ASSERT_TRUE(probe.Disable(1, kPage));
    EXPECT_TRUE(Wrote(b + 0xAC)) << "the first counter released";
    EXPECT_FALSE(Wrote(b + 0xAC + 0x158));
    EXPECT_FALSE(Wrote(b + 8)) << "the collector keeps running";
    EXPECT_EQ(probe.sampleWindow, 50u);
    EXPECT_FALSE(probe.Counters[0].taken);

    ForgetWrites();
    ASSERT_TRUE(probe.Disable(2, kPage));
    const Writes writes = WritesSoFar();
    ASSERT_GE(writes.size(), 2u);
    // Only the last two writes are compared, as the release of the counter comes before them. The
    // start word is cleared first and the collector stopped last.
    EXPECT_EQ(writes[writes.size() - 2], Write(b + 12, 0));
    EXPECT_EQ(writes.back(), Write(b + 8, 0));
    // With no counter taken any more, the shared settings return to their defaults, so the next
    // statistic doesn't inherit them.
    EXPECT_EQ(probe.sampleWindow, 65535u);
    EXPECT_EQ(probe.extValueA, 65535u);
    EXPECT_EQ(probe.requestEvent, 0u);
}

TEST_F(PerformanceProbeTest, AnOwnerWithoutCountersWritesNothing)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    Take(probe, 1, 2);
    // Having nothing to enable counts as success, while disabling an owner without counters is
    // reported as false. Neither touches the registers, even though another owner has a counter.
    EXPECT_TRUE(probe.Enable(9, kPage, nullptr));
    EXPECT_FALSE(probe.Disable(9, kPage));
    EXPECT_THAT(WritesSoFar(), IsEmpty());
}

TEST_F(PerformanceProbeTest, AReleaseZeroesTheCounterButItsMaximum)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    Take(probe, 1, 2);
    // Called on the counter directly, so the log holds its own registers without the collector's
    // stop that Disable adds for the last statistic.
    ASSERT_TRUE(probe.Counters[0].Release(target_ ? &*target_ : nullptr, kPage));
    // Both filters are of kind 0: only their enable registers.
    const Writes expected = {{kA0, 0}, {0x45000450, 0}, {0x45000484, 0}, {kB0, 0},
                             {kC0, 0}, {kC0 + 8, 0},    {kC0 + 12, 0}};
    EXPECT_THAT(WritesSoFar(), ElementsAreArray(expected));
    EXPECT_FALSE(probe.Counters[0].taken);
    // The free record holds all ones as its input, although the input register itself was written
    // 0.
    EXPECT_EQ(probe.Counters[0].input, 0xFFFFFFFFu);
}

TEST_F(PerformanceProbeTest, FilterRegistersPerLayout)
{
    using Offsets = std::vector<Write>;  // offset from the filter's block, word
    // With both read and write set, no access words are written and the two switches after them
    // are 0. With only one set, the pair gets 1 and 0 or 0 and 1, and both switches are 1. Kind 1
    // uses the initiator words and kind 2 the responder words. For kind 2 in the extended layout,
    // the bank picks which of two neighbouring registers takes each qualifier word, and the other
    // gets 0.
    const struct {
        const char* device;
        std::uint32_t kind;
        std::uint32_t bank;
        bool read;
        bool write;
        Offsets words;
    } rows[] = {
        {"Ppf/Standard", 0, 0, true, true, {}},
        {"Ppf/Standard", 1, 0, true, true, {{0, 1}, {4, 0x11}, {28, 0x12}, {24, 0x31}, {48, 0x32}, {8, 0}, {12, 0}}},
        {"Ppf/Standard", 1, 1, true, false,
         {{0, 1}, {4, 0x11}, {28, 0x12}, {24, 0x31}, {48, 0x32}, {32, 1}, {36, 0}, {8, 1}, {12, 1}}},
        // One register pair takes the qualifier words, in either bank.
        {"Ppf/Standard", 2, 0, false, true,
         {{0, 1}, {28, 0x21}, {56, 0x22}, {8, 0x31}, {36, 0x32}, {44, 0}, {48, 1}, {16, 1}, {20, 1}}},
        {"Ppf/Standard", 2, 1, true, true, {{0, 1}, {28, 0x21}, {56, 0x22}, {8, 0x31}, {36, 0x32}, {16, 0}, {20, 0}}},
        {"Ppf/Extended", 0, 1, false, false, {}},
        {"Ppf/Extended", 1, 0, false, true,
         {{0, 1}, {12, 0x11}, {44, 0x12}, {24, 0x31}, {56, 0x32}, {36, 0}, {40, 1}, {4, 1}, {8, 1}}},
        {"Ppf/Extended", 2, 0, true, true,
         {{0, 1}, {16, 0x21}, {48, 0x22}, {24, 0x31}, {28, 0}, {56, 0x32}, {60, 0}, {4, 0}, {8, 0}}},
        {"Ppf/Extended", 2, 1, true, false,
         {{0, 1}, {16, 0x21}, {48, 0x22}, {24, 0}, {28, 0x31}, {56, 0}, {60, 0x32}, {36, 1}, {40, 0}, {4, 1}, {8, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.device << " kind " << row.kind << " bank " << row.bank);
        PerformanceProbe& probe = Probe(row.device);
        ForgetWrites();
        // A copy is changed, not the counter's record: ProgramFilter works from the filter it is
        // given, including its address.
        PPFFilter filter = probe.Counters[0].filters[0];
        filter.kind = row.kind;
        filter.bank = row.bank;
        filter.read = row.read;
        filter.write = row.write;
        // Six different words, so that each one in the log shows which field it came from.
        filter.initiatorMask = 0x11;
        filter.initiatorMatch = 0x12;
        filter.responderMask = 0x21;
        filter.responderMatch = 0x22;
        filter.qualifierMask = 0x31;
        filter.qualifierMatch = 0x32;
        ASSERT_TRUE(probe.Counters[0].ProgramFilter(&*target_, filter, kPage));
        Writes expected;
        // For counter 0 of the standard unit, offset 4 becomes 0x45000450 + 4 = 0x45000454. A row
        // without words expects an empty log, and the call still has to return true.
        for (const auto& [offset, word] : row.words) {
            expected.emplace_back(static_cast<std::uint32_t>(filter.address) + offset, word);
        }
        EXPECT_THAT(WritesSoFar(), ElementsAreArray(expected));
    }
}

TEST_F(PerformanceProbeTest, AReleasedResponderFilterIsClearedWholeInTheStandardLayout)
{
    PerformanceProbe& probe = Probe("Ppf/Standard");
    PPFCounter& counter = probe.Counters[0];
    // The kind in the record alone decides how much is cleared, although this filter was never
    // programmed. With kind 0 only its enable register would be written.
    counter.filters[0].kind = 2;
    const std::uint32_t f = static_cast<std::uint32_t>(counter.filters[0].address);
    ASSERT_TRUE(counter.Release(&*target_, kPage));
    const Writes writes = WritesSoFar();
    // The enable register f and the qualifier pair f + 8 and f + 36 appear twice. Both banks share
    // that one pair in this layout.
    const Writes cleared = {{f, 0},      {f, 0},      {f + 28, 0}, {f + 56, 0}, {f + 8, 0},  {f + 36, 0},
                            {f + 8, 0},  {f + 36, 0}, {f + 16, 0}, {f + 20, 0}, {f + 44, 0}, {f + 48, 0}};
    ASSERT_GE(writes.size(), 1 + cleared.size());
    // Skips the first write, which is the counter's own enable register. The input and threshold
    // words after the filters are left to the test of the plain release.
    EXPECT_EQ(Writes(writes.begin() + 1, writes.begin() + 1 + static_cast<std::ptrdiff_t>(cleared.size())), cleared);
}

TEST_F(PerformanceProbeTest, AFailedOrThrowingWriteStopsTheSequence)
{
    // The counts follow from the order of an enable: base + 12 is its second write, so one came
    // before; kA0 is the sixth, after five. The throwing target fails at the very first write, so
    // nothing reaches the processor. The record texts are compared to the letter, spelling
    // included.
    const struct {
        std::uint32_t address;
        bool throws;
        const char* record;
        std::size_t writesBefore;
    } rows[] = {
        {kBase + 12, false, "PerformanceProbe: Memory Write Error: Address= 0x4500040c", 1},
        {kA0, false, "PPFCOUNTER: Memory Write Error: Address= 0x4500044c", 5},
        {kBase + 8, true, "PerformanceProbe: Memory Write Excpetion: Address= 0x45000408", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        const QxTesting::TraceLogCapture log;
        PerformanceProbe& probe = Probe("Ppf/Standard");
        ForgetWrites();
        if (row.throws) {
            // Has to come after Probe(), which makes a new target. The exception must not leave
            // Enable: it becomes a result of false and a log record.
            target_->SetOutcome("WriteMemory", Outcome::kThrow);
        } else {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, row.address, nullptr, 5));
        }
        Take(probe, 1, 2);
        EXPECT_FALSE(probe.Enable(1, kPage, nullptr));
        EXPECT_EQ(WritesSoFar().size(), row.writesBefore);
        // A failed enable gives no counter back, so the owner keeps it until it is disabled or
        // forgotten.
        EXPECT_TRUE(probe.Counters[0].taken) << "the records keep their state";
        EXPECT_THAT(log.Lines(), Contains(AllOf(StartsWith("    E "), HasSubstr(row.record))));
    }
}

TEST_F(PerformanceProbeTest, WithoutATargetTheSystemProfilingTargetIsUsed)
{
    HostTesting::TestTarget& target = Target("Ppf/Standard");
    PerformanceProbeDatabase database(&target);
    PerformanceProbe probe(0, nullptr, database);
    Take(probe, 1, 2);
    EXPECT_FALSE(probe.Enable(1, kPage, nullptr));
    // Without any target, Disable fails before it changes the records: the counter stays taken and
    // can still be enabled or released later.
    EXPECT_FALSE(probe.Disable(1, kPage));
    EXPECT_TRUE(probe.Counters[0].taken);
    EXPECT_THAT(WritesSoFar(), IsEmpty());
    // The probe was built before this is set and still finds it, so the fallback is looked up at
    // each call and not kept from the constructor.
    TargetOperations::ServerSetupState().systemProfilingTarget = &target;
    EXPECT_TRUE(probe.Enable(1, kPage, nullptr));
    EXPECT_EQ(WritesSoFar().size(), 16u);
}

// The module log keeps the level it was opened at for the rest of the
// program (the other tests' captures open it at level 1): level 0 is a
// process of its own.
TEST_F(PerformanceProbeTest, AtLevelZeroNothingIsLogged)
{
    QxTesting::InFreshProcess([&] {
        // Checked first, because an empty register log would prove nothing if the module log were
        // open at a higher level.
        QxTesting::ChildRequire(QX_KEL::uLogManager::Instance().Level() == 0, "the module log at level 0");
        const QxTesting::TemporaryFolder folder;
        environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
        RegisterLog log;
        QxTesting::ChildRequire(log.Open(), "the register log opens");
        PerformanceProbe& probe = Probe("Ppf/Standard");
        Take(probe, 1, 2);
        // The log is open and passed in, and the enable must still succeed: the level suppresses
        // the lines, not the writes.
        QxTesting::ChildRequire(probe.Enable(1, kPage, &log), "the enable");
        log.Close();
        const std::string logged = QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName);
        QxTesting::ChildRequire(logged.empty(), "the register log is empty, not:\n" + logged);
    });
}

TEST_F(PerformanceProbeTest, TheOpenLogTakesTheEnablesWritesAndNoneAfterIt)
{
    // Opens the module log at level 1, without which neither log would take any lines.
    const QxTesting::TraceLogCapture trace;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    RegisterLog log;
    ASSERT_TRUE(log.Open());
    PerformanceProbe& probe = Probe("Ppf/Standard");
    Take(probe, 1, 2);
    ASSERT_TRUE(probe.Enable(1, kPage, &log));
    // Disable is given no register log. The one from the enable is still open here, so this shows
    // that the probe lets go of it when Enable returns.
    ASSERT_TRUE(probe.Disable(1, kPage));
    log.Close();
    const std::vector<std::string> lines = QxTesting::ReadLines(folder.Path() / RegisterLog::kFileName);
    ASSERT_EQ(lines.size(), 32u) << "two lines per write of the enable";
    EXPECT_EQ(lines[0], "\tPerformanceProbe: Memory Write: Address=0x45000408");
    EXPECT_EQ(lines[1], "\tPerformanceProbe: Memory Write: Data=0x00000000");
    EXPECT_EQ(lines[10], "\tPPFCOUNTER: Memory Write: Address=0x4500044c");
    EXPECT_EQ(lines[11], "\tPPFCOUNTER: Memory Write: Data=0x00000001");
    // The release's writes, after the enabling call, go to the module log.
    const std::vector<std::string> records = trace.Lines();
    EXPECT_THAT(records, Contains(AllOf(StartsWith("M "), HasSubstr("PPFCOUNTER: Memory Write: Address=0x4500044c"))));
    EXPECT_THAT(records, Contains(HasSubstr("PerformanceProbe: Memory Write: Address=0x4500040c")));
    // The enable writes 1 to base + 12 and to base + 8, while the probe's own writes in Disable
    // are all 0. A data word of 1 under this prefix could therefore only come from the enable.
    EXPECT_THAT(records, Not(Contains(HasSubstr("PerformanceProbe: Memory Write: Data=0x00000001"))))
        << "the enable's writes are only in the register log";
}

}  // namespace
