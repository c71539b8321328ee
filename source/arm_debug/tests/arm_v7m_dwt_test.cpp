// The DWT's counters, comparators and trace requests. DWT_CTRL keeps its
// read-only bits 31:24 (NUMCOMP, NOCYCCNT, NOPRFCNT) whatever is written, and
// the FUNCTION registers of comparators that cannot match data values drop
// DATAVMATCH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_v7m_dwt.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ArmDebugTesting::ReadOnlyBits;
using ArmDebugTesting::WriteMask;

constexpr uint64_t kControl = kDwtBase;
constexpr uint64_t kCycleCount = kDwtBase + 0x004;
constexpr uint64_t kCpiCount = kDwtBase + 0x008;
// The bits of DWT_CTRL that a write cannot change; expectations on ControlBits() leave them out.
constexpr uint32_t kReadOnlyControl = 0xFF000000;
constexpr uint32_t kFourComparators = 0x40000000;
constexpr uint32_t kNoProfileCounters = 1u << 24;
constexpr uint32_t kNoCycleCounter = 1u << 25;
constexpr uint32_t kDataValueMatch = 0x100;

// Each comparator takes 16 bytes: COMP at +0, MASK at +4 and FUNCTION at +8, starting from 0x020.
// For comparator 3 COMP is at 0x050 and FUNCTION at 0x058.
uint64_t Comp(uint32_t number)
{
    return kDwtBase + 0x020 + 16 * number;
}

uint64_t Function(uint32_t number)
{
    return kDwtBase + 0x028 + 16 * number;
}

std::map<uint64_t, std::string> DwtNames()
{
    std::map<uint64_t, std::string> names = {
        {kDemcr, "DEMCR"}, {kControl, "DWT_CTRL"}, {kCycleCount, "DWT_CYCCNT"}, {kCpiCount, "DWT_CPICNT"}};
    for (uint32_t number = 0; number < 4; ++number) {
        names[Comp(number)] = "DWT_COMP" + std::to_string(number);
        names[Comp(number) + 4] = "DWT_MASK" + std::to_string(number);
        names[Function(number)] = "DWT_FUNCTION" + std::to_string(number);
    }
    return names;
}

class Dwt : public ArmDebugTest {
protected:
    // A unit whose DWT_CTRL has the given read-only bits; the comparators
    // not listed cannot match data values.
    std::unique_ptr<arm_v7m_dwt> MakeDwt(uint32_t readOnlyControl = kFourComparators,
                                         std::initializer_list<uint32_t> valueCapable = {0, 1, 2, 3})
    {
        // The models must stand before the unit is built, because its constructor already probes
        // the FUNCTION registers.
        control_ = std::make_unique<ReadOnlyBits>(kCpu, kPage, kControl, kReadOnlyControl, readOnlyControl);
        for (uint32_t number = 0; number < 4; ++number) {
            // Comparators not in the list get a mask that drops bit 8 on each write, so the probe
            // for DATAVMATCH does not stick and the unit counts them as unable.
            if (std::find(valueCapable.begin(), valueCapable.end(), number) == valueCapable.end()) {
                masks_.push_back(std::make_unique<WriteMask>(kCpu, kPage, Function(number), ~kDataValueMatch));
            }
        }
        return std::make_unique<arm_v7m_dwt>(access.get(), 1, kDwtBase);
    }

    static uint32_t ControlBits() { return Word(kControl) & ~kReadOnlyControl; }

    static std::vector<std::string> WritesSince(std::size_t mark)
    {
        return ArmDebugTest::WritesSince(mark, DwtNames());
    }

private:
    // Held by the fixture so that the models stay in force after MakeDwt returns, for as long as
    // the test runs.
    std::unique_ptr<ReadOnlyBits> control_;
    std::vector<std::unique_ptr<WriteMask>> masks_;
};

TEST_F(Dwt, ConstructionEnablesTraceAndProbesEachComparatorForDataValues)
{
    // A bit already set shows that DEMCR is not simply overwritten: enabling trace adds bit 24 and
    // keeps 0x1, giving 0x1000001.
    Poke(kDemcr, 0x1);
    const std::size_t mark = Mark();
    const auto dwt = MakeDwt(kFourComparators, {1, 2});
    EXPECT_THAT(WritesSince(mark), ElementsAre("DEMCR=0x1000001", "DWT_FUNCTION0=0x100", "DWT_FUNCTION1=0x100",
                                               "DWT_FUNCTION2=0x100", "DWT_FUNCTION3=0x100"));
    EXPECT_EQ(Word(Function(0)), 0u);
    EXPECT_EQ(Word(Function(1)), kDataValueMatch) << "the probe's value stays";
}

TEST_F(Dwt, AUnitUnreachableAtConstructionIsDiscoveredByTheFirstAdd)
{
    // The first adapter call of the constructor fails. Construction then gives up without a write
    // or an exception, and the unit remains usable.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    const auto dwt = MakeDwt();
    EXPECT_EQ(Word(kDemcr), 0u);

    const arm_debug_dwt_counter_config_t cycles{1};
    arm_debug_resource_t id = 0;
    const std::size_t mark = Mark();
    // The add first runs the whole discovery and then enables its counter. The value 0x40000001 is
    // DWT_CTRL as read, with the comparator count, plus bit 0.
    EXPECT_EQ(dwt->add_counter(&cycles, &id), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DEMCR=0x1000000", "DWT_FUNCTION0=0x100", "DWT_FUNCTION1=0x100",
                                               "DWT_FUNCTION2=0x100", "DWT_FUNCTION3=0x100", "DWT_CTRL=0x40000001"));
}

TEST_F(Dwt, CountersCountFromTheirAddAndTheCycleCounterWrapsOnce)
{
    const auto dwt = MakeDwt();
    // Sixteen below overflow. The cycle counter is not cleared on add; its value at that moment
    // becomes the start of the count, while the CPI counter is set to 0.
    Poke(kCycleCount, 0xFFFFFFF0);
    Poke(kCpiCount, 0x55);

    const arm_debug_dwt_counter_config_t cycles{1};
    const arm_debug_dwt_counter_config_t cpi{2};
    arm_debug_resource_t cycleId = 0;
    arm_debug_resource_t cpiId = 0;
    ASSERT_EQ(dwt->add_counter(&cycles, &cycleId), 0);
    // The id is built from 0x4 in the top bits, 1 for a counter and the counter type: type 1 gives
    // 0x40010001, type 2 gives 0x40010002.
    EXPECT_EQ(cycleId, 0x40010001u);
    EXPECT_EQ(ControlBits(), 0x1u);
    ASSERT_EQ(dwt->add_counter(&cpi, &cpiId), 0);
    EXPECT_EQ(cpiId, 0x40010002u);
    EXPECT_EQ(Word(kCpiCount), 0u) << "cleared on add";
    EXPECT_EQ(ControlBits(), 0x20001u);
    arm_debug_resource_t unused = 0;
    EXPECT_EQ(dwt->add_counter(&cpi, &unused), 57);

    Poke(kCycleCount, 0x10);
    Poke(kCpiCount, 7);
    arm_debug_dwt_counter_status_t status{9, 0};
    // 0x10 - 0xFFFFFFF0 in 32 bits is 0x20, so one wrap between add and read does not disturb the
    // count.
    ASSERT_EQ(dwt->read_counter(cycleId, &status), 0);
    EXPECT_EQ(status.flag, 0);
    EXPECT_EQ(status.count, 0x20u);
    ASSERT_EQ(dwt->read_counter(cpiId, &status), 0);
    EXPECT_EQ(status.count, 7u);

    EXPECT_EQ(dwt->remove_counter(cycleId), 0);
    EXPECT_EQ(ControlBits(), 0x20000u);
    EXPECT_EQ(dwt->remove_counter(cycleId), 51);
    EXPECT_EQ(dwt->read_counter(cycleId, &status), 51);
    EXPECT_EQ(dwt->read_counter(0x40020001, &status), 51) << "a watchpoint's id";
    EXPECT_EQ(dwt->remove_counter(cpiId), 0);
    EXPECT_EQ(ControlBits(), 0u);
}

// Result 56 means that the unit's read-only bits rule the counter out, 59 that the type is
// unknown, as 0 and 7 are. NOPRFCNT takes away types 2 and 6 but leaves the cycle counter, type 1;
// NOCYCCNT takes type 1 and leaves type 5.
struct CounterAvailability {
    uint32_t readOnlyControl;
    uint32_t type;
    int result;
};

void PrintTo(const CounterAvailability& row, std::ostream* out)
{
    *out << "type " << row.type << " with DWT_CTRL 0x" << std::hex << row.readOnlyControl;
}

class DwtCounterAvailability : public Dwt, public ::testing::WithParamInterface<CounterAvailability> {};

TEST_P(DwtCounterAvailability, ComesFromTheControlRegister)
{
    const auto dwt = MakeDwt(GetParam().readOnlyControl);
    const arm_debug_dwt_counter_config_t config{GetParam().type};
    arm_debug_resource_t id = 0;
    EXPECT_EQ(dwt->add_counter(&config, &id), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(, DwtCounterAvailability,
                         ::testing::Values(CounterAvailability{kFourComparators | kNoProfileCounters, 2, 56},
                                           CounterAvailability{kFourComparators | kNoProfileCounters, 6, 56},
                                           CounterAvailability{kFourComparators | kNoProfileCounters, 1, 0},
                                           CounterAvailability{kFourComparators | kNoCycleCounter, 1, 56},
                                           CounterAvailability{kFourComparators | kNoCycleCounter, 5, 0},
                                           CounterAvailability{kFourComparators, 0, 59},
                                           CounterAvailability{kFourComparators, 7, 59}));

TEST_F(Dwt, ACounterWhoseEnableFailedIsNotHeld)
{
    const auto dwt = MakeDwt();
    const arm_debug_dwt_counter_config_t sleep{4};
    arm_debug_resource_t id = 0;
    // The counter is cleared, then DWT_CTRL written, which fails.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 2, nullptr, 9));
    EXPECT_EQ(dwt->add_counter(&sleep, &id), 5);
    // The repeat is accepted, where a counter still held would answer 57.
    EXPECT_EQ(dwt->add_counter(&sleep, &id), 0);
    EXPECT_EQ(id, 0x40010004u);
}

// The FUNCTION code of a watchpoint request on the highest comparator, or
// the text it is refused with.
struct FunctionCode {
    // Plain integers, so a row can hold values outside the enums, such as action -1 or access 7.
    int32_t type;
    int32_t action;
    int32_t access;
    uint32_t function;
    const char* refusal;
};

void PrintTo(const FunctionCode& row, std::ostream* out)
{
    *out << "type " << row.type << ", action " << row.action << ", access " << row.access;
}

class DwtFunctionCode : public Dwt, public ::testing::WithParamInterface<FunctionCode> {};

TEST_P(DwtFunctionCode, FollowsTypeActionAndAccess)
{
    const FunctionCode& row = GetParam();
    const auto dwt = MakeDwt();
    const arm_debug_dwt_watchpoint_config_t request{row.type,
                                                    static_cast<arm_debug_dwt_watchpoint_action_t>(row.action),
                                                    static_cast<arm_debug_dwt_access_type_t>(row.access),
                                                    0x20000100,
                                                    0,
                                                    32};
    arm_debug_resource_t id = 0;
    const std::size_t mark = Mark();
    if (row.refusal != nullptr) {
        // A combination that cannot be encoded throws, unlike an unknown type, which answers 2. It
        // does so before the first write, so no comparator is left half set up.
        try {
            dwt->add_watchpoint(&request, &id);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), row.refusal);
        }
        EXPECT_THAT(WritesSince(mark), IsEmpty());
        return;
    }
    ASSERT_EQ(dwt->add_watchpoint(&request, &id), 0);
    // The highest free comparator, 3, is taken and its id counts from 1, hence the 4 at the end.
    EXPECT_EQ(id, 0x40020004u);
    char function[40];
    // FUNCTION comes last, when address and mask are already in place; it is the write that arms
    // the comparator.
    std::snprintf(function, sizeof(function), "DWT_FUNCTION3=0x%x", row.function);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DWT_COMP3=0x20000100", "DWT_MASK3=0x0", function));
}

constexpr const char* kAccessRefused = "arm_debug_dwt_access_type_t requested type is not supported";

// Actions 3 and 5 add EMITRANGE to the code: action 3 with access 1 is 0xC | 0x20 = 0x2C, while
// action 4 is plain 0xC. For access 2 these codes are one higher, 0x2D and 0xD. With type 1 and
// action 0, access 0 and 1 both give 0x4.
INSTANTIATE_TEST_SUITE_P(
    , DwtFunctionCode,
    ::testing::Values(
        // type, action, access -> FUNCTION (EMITRANGE is 0x20), or the refusal
        FunctionCode{1, 0, 1, 0x4, nullptr}, FunctionCode{1, 0, 0, 0x4, nullptr},
        FunctionCode{2, 0, 1, 0x5, nullptr}, FunctionCode{2, 0, 2, 0x6, nullptr},
        FunctionCode{2, 0, 3, 0x7, nullptr}, FunctionCode{2, 0, 4, 0, kAccessRefused},
        FunctionCode{1, 1, 2, 0x8, nullptr}, FunctionCode{2, 1, 1, 0x9, nullptr},
        FunctionCode{2, 1, 2, 0xA, nullptr}, FunctionCode{2, 1, 3, 0xB, nullptr},
        FunctionCode{2, 1, 0, 0, kAccessRefused},
        FunctionCode{1, 2, 3, 0x1, nullptr}, FunctionCode{2, 3, 3, 0x21, nullptr},
        FunctionCode{2, 4, 3, 0x2, nullptr}, FunctionCode{2, 5, 3, 0x23, nullptr},
        FunctionCode{2, 6, 3, 0x3, nullptr},
        FunctionCode{2, 3, 1, 0x2C, nullptr}, FunctionCode{2, 4, 1, 0xC, nullptr},
        FunctionCode{2, 5, 1, 0x2E, nullptr}, FunctionCode{2, 6, 1, 0xE, nullptr},
        FunctionCode{2, 3, 2, 0x2D, nullptr}, FunctionCode{2, 4, 2, 0xD, nullptr},
        FunctionCode{2, 5, 2, 0x2F, nullptr}, FunctionCode{2, 6, 2, 0xF, nullptr},
        FunctionCode{2, 2, 1, 0,
                     "arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_ACCESS_TYPE_READ"},
        FunctionCode{1, 2, 2, 0,
                     "arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_ACCESS_TYPE_WRITE"},
        FunctionCode{2, -1, 3, 0,
                     "arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_DAADR"},
        FunctionCode{2, 3, 7, 0, "Internal error: unable to encode DWT_FUNCTIONn.FUNCTION"},
        FunctionCode{2, 7, 1, 0, "arm_debug_dwt_watchpoint_action_t requested action is not supported"},
        FunctionCode{3, 2, 1, 0,
                     "arm_debug_dwt_watchpoint_action_t requested action is not supported for data value compares"},
        FunctionCode{3, 1, 0, 0, kAccessRefused}));

TEST_F(Dwt, RequestsOfNoKnownTypeAreBadParameters)
{
    const auto dwt = MakeDwt();
    arm_debug_resource_t id = 0;
    for (const int32_t type : {0, 4, -1}) {
        const arm_debug_dwt_watchpoint_config_t request{type, e_DWT_ACTION_DEBUG_EVENT, e_DWT_DAADR, 0x100, 0, 32};
        const std::size_t mark = Mark();
        EXPECT_EQ(dwt->add_watchpoint(&request, &id), 2) << "type " << type;
        EXPECT_THAT(WritesSince(mark), IsEmpty());
    }
}

TEST_F(Dwt, ADataValueWatchpointTakesADataValueComparatorBelowItsAddressComparator)
{
    const auto dwt = MakeDwt(kFourComparators, {1});
    arm_debug_dwt_watchpoint_config_t request{3, e_DWT_ACTION_DEBUG_EVENT, e_DWT_ACCESS_TYPE_WRITE, 0x20000100,
                                              0x1234567890AB, 24};
    arm_debug_resource_t id = 0;
    std::size_t mark = Mark();
    EXPECT_EQ(dwt->add_watchpoint(&request, &id), 2) << "a 24-bit value";
    EXPECT_THAT(WritesSince(mark), IsEmpty());

    request.data_size = 16;
    mark = Mark();
    ASSERT_EQ(dwt->add_watchpoint(&request, &id), 0);
    // The low digits name both comparators: 2 for the data value comparator 1 and 4 for the
    // address comparator 3. In 0x3506 the 3 is the address comparator's index at bit 12, 0x400 the
    // size, 0x100 DATAVMATCH and 6 the write watchpoint. FUNCTION3 is written as 0, since
    // comparator 3 just supplies the address, and COMP1 gets the low 32 bits of 0x1234567890AB.
    EXPECT_EQ(id, 0x40020024u) << "comparators 3 and 1, counted from 1";
    // In register id order: comparator 1's registers come first. FUNCTION1:
    // DATAVADDR0 3, DATAVSIZE 1 (16 bits), DATAVMATCH, write watchpoint.
    EXPECT_THAT(WritesSince(mark), ElementsAre("DWT_COMP1=0x567890ab", "DWT_MASK1=0x0", "DWT_FUNCTION1=0x3506",
                                               "DWT_COMP3=0x20000100", "DWT_MASK3=0x0", "DWT_FUNCTION3=0x0"));

    // Comparators 2 and 0 are free, but neither can match values, so a second value watchpoint
    // finds none. An address watchpoint can use 2, and its id ends in 3.
    EXPECT_EQ(dwt->add_watchpoint(&request, &id), 60) << "no data value comparator is left";
    const arm_debug_dwt_watchpoint_config_t address{2, e_DWT_ACTION_ETM_TRIGGER, e_DWT_DAADR, 0x300, 0, 8};
    EXPECT_EQ(dwt->add_watchpoint(&address, &id), 0);
    EXPECT_EQ(id, 0x40020003u);

    mark = Mark();
    EXPECT_EQ(dwt->remove_watchpoint(0x40020024), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DWT_FUNCTION3=0x0", "DWT_FUNCTION1=0x0"));
    EXPECT_EQ(dwt->remove_watchpoint(0x40020024), 51);
}

TEST_F(Dwt, WatchpointsTakeComparatorsFromTheTopAndReleaseThemEvenWhenTheWriteFails)
{
    const auto dwt = MakeDwt();
    const arm_debug_dwt_watchpoint_config_t request{1, e_DWT_ACTION_DEBUG_EVENT, e_DWT_ACCESS_TYPE_READ, 0x400, 0, 32};
    arm_debug_resource_t id = 0;
    std::vector<arm_debug_resource_t> ids;
    for (int count = 0; count < 4; ++count) {
        ASSERT_EQ(dwt->add_watchpoint(&request, &id), 0);
        ids.push_back(id);
    }
    EXPECT_THAT(ids, ElementsAre(0x40020004u, 0x40020003u, 0x40020002u, 0x40020001u));
    EXPECT_EQ(dwt->add_watchpoint(&request, &id), 60);

    uint32_t value = 0;
    // read_comparator counts from 0, ids from 1: index 2 is the watchpoint 0x40020003.
    EXPECT_EQ(dwt->read_comparator(2, &value), 0);
    EXPECT_EQ(value, 0x400u);
    EXPECT_EQ(dwt->read_comparator(4, &value), 2);

    // The write that clears FUNCTION fails, and the caller learns it by 5, but the comparator is
    // released all the same: its index reads as unused, a second removal answers 51 and the next
    // add gets it back.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(dwt->remove_watchpoint(0x40020003), 5);
    EXPECT_EQ(dwt->read_comparator(2, &value), 2) << "released";
    EXPECT_EQ(dwt->remove_watchpoint(0x40020003), 51);
    // Number 0, number 5 beyond the four comparators, a counter's id, an id with other top bits,
    // and a pair that was not handed out.
    for (const arm_debug_resource_t stale : {0x40020000u, 0x40020005u, 0x40010003u, 0x50020003u, 0x40020034u}) {
        EXPECT_EQ(dwt->remove_watchpoint(stale), 51) << std::hex << stale;
    }
    ASSERT_EQ(dwt->add_watchpoint(&request, &id), 0);
    EXPECT_EQ(id, 0x40020003u);
}

// DWT_CTRL after the counters and trace requests of a row are added.
struct ControlRow {
    const char* description;
    // Added ahead of the requests, so a row with both checks that a request keeps the counter bits
    // already set.
    std::vector<uint32_t> counters;
    std::vector<arm_debug_dwt_trace_config_t> requests;
    uint32_t control;  // bits 23:0
};

void PrintTo(const ControlRow& row, std::ostream* out)
{
    *out << row.description;
}

arm_debug_dwt_trace_config_t Sampling(int32_t kind, int32_t period)
{
    // Just the kind, the seventh field, and the period, the eighth, are set; the event flags and
    // the sync tap stay 0.
    return {0, 0, 0, 0, 0, 0, kind, period, 0};
}

class DwtControl : public Dwt, public ::testing::WithParamInterface<ControlRow> {};

TEST_P(DwtControl, IsTheUnionOfRequestsAndCounters)
{
    const auto dwt = MakeDwt();
    arm_debug_resource_t id = 0;
    for (const uint32_t type : GetParam().counters) {
        const arm_debug_dwt_counter_config_t counter{type};
        ASSERT_EQ(dwt->add_counter(&counter, &id), 0);
    }
    for (const arm_debug_dwt_trace_config_t& request : GetParam().requests) {
        ASSERT_EQ(dwt->add_trace(&request, &id), 0);
    }
    EXPECT_EQ(ControlBits(), GetParam().control) << std::hex << ControlBits();
}

// 0x1289 is made of PC sampling 0x1000, CYCTAP 0x200, POSTINIT 4 << 5 = 0x80, POSTPRESET 4 << 1 =
// 0x8 and the cycle counter 0x1. CYCTAP picks the tap: 4096 is 4 x 1024, while 256 is 4 x 64 and
// leaves it clear. Event flags run downwards from bit 21 for the first to bit 16 for the sixth. A
// sync tap goes to bits 11:10, so 7 & 3 = 3 gives 0xC00, plus the cycle counter.
INSTANTIATE_TEST_SUITE_P(
    , DwtControl,
    ::testing::Values(
        ControlRow{"PC sampling every 4096 cycles: CYCTAP, POSTINIT and POSTPRESET 4", {}, {Sampling(2, 4096)},
                   0x1289},
        ControlRow{"PC sampling every 256 cycles: POSTINIT and POSTPRESET 4", {}, {Sampling(2, 256)}, 0x1089},
        ControlRow{"cycle-count events every 64 cycles", {}, {Sampling(1, 64)}, 0x400023},
        ControlRow{"sync tap 2", {}, {{0, 0, 0, 0, 0, 0, 0, 0, 2}}, 0x801},
        ControlRow{"sync tap 7 keeps two bits", {}, {{0, 0, 0, 0, 0, 0, 0, 0, 7}}, 0xC01},
        ControlRow{"every event flag", {}, {{1, 1, 1, 1, 1, 1, 0, 0, 0}}, 0x3F0000},
        ControlRow{"folded and exception trace", {}, {{1, 0, 0, 0, 0, 1, 0, 0, 0}}, 0x210000},
        ControlRow{"counters: cycles and load/store", {1, 5}, {}, 0x100001},
        ControlRow{"requests and a counter together",
                   {3},
                   {Sampling(2, 4096), {0, 0, 1, 0, 0, 0, 0, 0, 1}},
                   0x1289 | 0x401 | 0x40000 | 0x80000}));

TEST_F(Dwt, TraceRequestsAdvanceTheKeyTwiceAndOnlyOneSamplesAtATime)
{
    const auto dwt = MakeDwt();
    const arm_debug_dwt_trace_config_t flags{0, 1, 0, 0, 1, 0, 0, 0, 0};
    const arm_debug_dwt_trace_config_t pcSampling = Sampling(2, 4096);
    const arm_debug_dwt_trace_config_t cycleEvents = Sampling(1, 64);
    arm_debug_resource_t flagsId = 0;
    arm_debug_resource_t samplingId = 0;
    arm_debug_resource_t id = 0;
    ASSERT_EQ(dwt->add_trace(&flags, &flagsId), 0);
    EXPECT_EQ(flagsId, 0x40030000u);
    ASSERT_EQ(dwt->add_trace(&pcSampling, &samplingId), 0);
    EXPECT_EQ(samplingId, 0x40030002u);
    // 58 says that a sampling request is already held; a second sync tap below gets the same
    // answer. The refused ones use no key: the four accepted requests get 0, 2, 4 and 6.
    EXPECT_EQ(dwt->add_trace(&cycleEvents, &id), 58);
    const arm_debug_dwt_trace_config_t tap{0, 0, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(dwt->add_trace(&tap, &id), 0);
    EXPECT_EQ(dwt->add_trace(&tap, &id), 58);
    ASSERT_EQ(dwt->add_trace(&flags, &id), 0) << "event flags alone are always accepted";
    EXPECT_EQ(id, 0x40030006u);

    // What remains is the flags 0x120000 and the tap 0x401. Bit 0 stays although sampling needed
    // it too, because the tap still asks for it.
    EXPECT_EQ(dwt->remove_trace(samplingId), 0);
    EXPECT_EQ(ControlBits(), 0x120401u) << "the sampling bits are gone";
    const std::size_t mark = Mark();
    // Removing a trace id that is not held answers 0 and writes nothing, where counters and
    // watchpoints answer 51.
    for (const arm_debug_resource_t unknown : {samplingId, 0x40030001u, 0x50030000u, 0x40010000u}) {
        EXPECT_EQ(dwt->remove_trace(unknown), 0) << std::hex << unknown;
    }
    EXPECT_THAT(WritesSince(mark), IsEmpty());
    ASSERT_EQ(dwt->add_trace(&cycleEvents, &id), 0) << "the sampling request was released";
}

TEST_F(Dwt, TraceRequestsLeaveARunningCycleCounterRunning)
{
    const auto dwt = MakeDwt();
    // The cycle counter runs before any request is made. PC sampling needs bit 0 as well, but its
    // removal must give back the state found, so the bit outlives both requests.
    Poke(kControl, kFourComparators | 0x1);
    const arm_debug_dwt_trace_config_t exceptions{0, 0, 0, 0, 0, 1, 0, 0, 0};
    const arm_debug_dwt_trace_config_t pcSampling = Sampling(2, 256);
    arm_debug_resource_t exceptionsId = 0;
    arm_debug_resource_t samplingId = 0;
    ASSERT_EQ(dwt->add_trace(&exceptions, &exceptionsId), 0);
    EXPECT_EQ(ControlBits(), 0x10001u);
    ASSERT_EQ(dwt->add_trace(&pcSampling, &samplingId), 0);
    EXPECT_EQ(dwt->remove_trace(samplingId), 0);
    EXPECT_EQ(dwt->remove_trace(exceptionsId), 0);
    EXPECT_EQ(ControlBits(), 0x1u);
}

TEST_F(Dwt, ATraceRequestWhoseWriteFailedIsNotHeld)
{
    const auto dwt = MakeDwt();
    const arm_debug_dwt_trace_config_t pcSampling = Sampling(2, 4096);
    arm_debug_resource_t id = 0;
    // DWT_CTRL is read, then written, which fails.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 2, nullptr, 9));
    EXPECT_EQ(dwt->add_trace(&pcSampling, &id), 5);
    // The key moves on once before the write and once more after a success, so the failed request
    // leaves 1 behind; a request still held would have made this one answer 58.
    ASSERT_EQ(dwt->add_trace(&pcSampling, &id), 0);
    EXPECT_EQ(id, 0x40030001u) << "the failed request used a key";
}

TEST(DwtMaps, TheOtherArchitecturesMapTheirRegisters)
{
    // The maps answer without a target, so an empty bundle is enough and no simulated processor is
    // set up.
    TargetAccess_t access(nullptr, 0);
    arm_v8m_dwt v8m(&access, 2, kDwtBase);
    EXPECT_STREQ(v8m.get_reg_name(8), "DWT_PCSR");
    EXPECT_STREQ(v8m.get_reg_name(15), "DWT_COMP3");
    EXPECT_EQ(v8m.get_mem_offset(16), 0x058u);
    EXPECT_STREQ(v8m.get_reg_name(16), "DWT_FUNCTION3");
    // The last id is 16 here and 8 for the v6m map, which ends with its second comparator; one
    // past the end throws.
    EXPECT_THROW(v8m.get_reg_name(17), std::runtime_error);
    arm_v6m_dwt v6m(&access, 3, kDwtBase);
    EXPECT_STREQ(v6m.get_reg_name(2), "DWT_PCSR");
    EXPECT_EQ(v6m.get_mem_offset(2), 0x01Cu);
    EXPECT_STREQ(v6m.get_reg_name(7), "DWT_MASK1");
    EXPECT_EQ(v6m.get_mem_offset(8), 0x038u);
    EXPECT_THROW(v6m.get_mem_offset(9), std::runtime_error);
}

}  // namespace
}  // namespace ArmDebugTests
