// The DSP cores' event building blocks over the real drivers: what each
// block asks the driver, with which records, and the one report of a
// failing step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_testing/dsp_fixture.h"
#include "dsp_event_blocks.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/evx_call_spy.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using Testing::DspFixture;
using Testing::EvxCallSpy;
using Testing::SpiedCall;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A target whose blocks a test drives on its open driver.
template <typename Target>
class BlockTarget : public Target {
public:
    using Target::Target;
    using Blocks = DspEventBlocks_t<typename Target::Calls>;

    Blocks OpenBlocks()
    {
        EXPECT_TRUE(this->EnsureDriverConnected(nullptr));
        return Blocks(*this, this->calls_, this->evxHandle_, this->counterOwner_);
    }
};

class DspEventBlocksTest : public EvxPropertyKitTesting::KitTest {
protected:
    DspFixture dsp;
    EvxCallSpy spy;
    ErrorRecorder errors;
    BlockTarget<TargetQ5_t> q5{&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls};
    BlockTarget<TargetQ9_t> q9{&dsp.Device(), DspFixture::kQ9, Testing::kSpyQ9Calls};
};

// The data qualifiers of the records of each define_buscmp_event so far.
std::vector<std::int32_t> DataQualifiers(const EvxCallSpy& spy, bool vectorDsp)
{
    std::vector<std::int32_t> qualifiers;
    for (const SpiedCall& call : spy.Calls("define_buscmp_event")) {
        qualifiers.push_back(vectorDsp ? call.RecordAt<Q9EvxBusCmpEvent>(1).data_qualifier
                                       : call.RecordAt<Q5EvxBusCmpEvent>(1).data_qualifier);
    }
    return qualifiers;
}

TEST_F(DspEventBlocksTest, OneActionByPriorityAndNoneWithoutAFlag)
{
    auto blocks = q5.OpenBlocks();
    Q5JobSettings_t settings;
    settings.haltCpu = true;
    settings.generateInterrupt = true;
    std::int32_t id = -1;
    ASSERT_EQ(blocks.DefinePcPointEvent(id, settings, errors.Callback()), 0);
    const std::int32_t event = id;
    EXPECT_EQ(blocks.DefineJobAction(settings, id, errors.Callback()), 0);
    const auto actions = spy.Calls("define_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].Value(1), kEvxHalt);
    EXPECT_EQ(actions[0].Value(2), event);

    const struct {
        bool interrupt, out0, out1;
        std::int64_t action;
    } priorities[] = {{true, true, true, 2}, {false, true, true, 3}, {false, false, true, 4}};
    for (const auto& each : priorities) {
        Q9JobSettings_t flags;
        flags.generateInterrupt = each.interrupt;
        flags.triggerOut0 = each.out0;
        flags.triggerOut1 = each.out1;
        auto vector = q9.OpenBlocks();
        std::int32_t vectorId = -1;
        ASSERT_EQ(vector.DefinePcPointEvent(vectorId, flags, errors.Callback()), 0);
        spy.Clear();
        EXPECT_EQ(vector.DefineJobAction(flags, vectorId, errors.Callback()), 0);
        ASSERT_EQ(spy.Calls("define_action").size(), 1u);
        EXPECT_EQ(spy.Calls("define_action")[0].Value(1), each.action);
    }

    spy.Clear();
    Q5JobSettings_t none;
    EXPECT_EQ(blocks.DefineJobAction(none, id, errors.Callback()), 2);
    EXPECT_THAT(spy.Names(), IsEmpty());
    EXPECT_THAT(errors.Reports(), IsEmpty());
}

TEST_F(DspEventBlocksTest, DataPointQualifiersOfEachCore)
{
    const struct {
        bool withData, read;
        std::vector<std::int32_t> q5, q9;
    } cases[] = {
        {true, true, {3, 4}, {2, 3}},
        {false, true, {0, 0}, {-1, -1}},
        {true, false, {1, 2}, {0, 1}},
    };
    for (const auto& each : cases) {
        // Fresh drivers: the data comparators are few.
        BlockTarget<TargetQ5_t> q5{&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls};
        BlockTarget<TargetQ9_t> q9{&dsp.Device(), DspFixture::kQ9, Testing::kSpyQ9Calls};
        auto q5Blocks = q5.OpenBlocks();
        Q5JobSettings_t q5Settings;
        q5Settings.startLocation = q5Settings.endLocation = 0x2000;
        q5Settings.withData = each.withData;
        q5Settings.readAccess = each.read;
        spy.Clear();
        std::int32_t id = -1;
        ASSERT_EQ(q5Blocks.DefineDataBusEvent(id, q5Settings, errors.Callback()), 0);
        EXPECT_EQ(DataQualifiers(spy, false), each.q5) << each.withData << each.read;
        ASSERT_EQ(spy.Calls("define_expr").size(), 1u);
        EXPECT_EQ(spy.Calls("define_expr")[0].Value(1), kEvxOr);

        auto q9Blocks = q9.OpenBlocks();
        Q9JobSettings_t q9Settings;
        q9Settings.startLocation = q9Settings.endLocation = 0x2000;
        q9Settings.withData = each.withData;
        q9Settings.readAccess = each.read;
        spy.Clear();
        ASSERT_EQ(q9Blocks.DefineDataBusEvent(id, q9Settings, errors.Callback()), 0);
        EXPECT_EQ(DataQualifiers(spy, true), each.q9) << each.withData << each.read;
    }
    EXPECT_THAT(errors.Reports(), IsEmpty());
}

TEST_F(DspEventBlocksTest, DataRangeMakesFourComparatorsAndThreeExpressions)
{
    // Bus and comparison of each comparator, in the order each core
    // defines them.
    const auto buses = [](const EvxCallSpy& calls, bool vectorDsp) {
        std::vector<std::pair<std::int32_t, std::int32_t>> made;
        for (const SpiedCall& call : calls.Calls("define_buscmp_event")) {
            if (vectorDsp) {
                made.emplace_back(call.RecordAt<Q9EvxBusCmpEvent>(1).bus, call.RecordAt<Q9EvxBusCmpEvent>(1).comparison);
            } else {
                made.emplace_back(call.RecordAt<Q5EvxBusCmpEvent>(1).bus, call.RecordAt<Q5EvxBusCmpEvent>(1).comparison);
            }
        }
        return made;
    };
    using Bus = std::pair<std::int32_t, std::int32_t>;
    auto q5Blocks = q5.OpenBlocks();
    Q5JobSettings_t q5Settings;
    q5Settings.startLocation = 0x1000;
    q5Settings.endLocation = 0x1100;
    spy.Clear();
    std::int32_t id = -1;
    ASSERT_EQ(q5Blocks.DefineDataBusEvent(id, q5Settings, errors.Callback()), 0);
    EXPECT_THAT(buses(spy, false), ElementsAre(Bus{0, 3}, Bus{0, 1}, Bus{1, 3}, Bus{1, 1}));
    EXPECT_THAT(spy.Names(), ElementsAre("define_buscmp_event", "define_buscmp_event", "define_expr",
                                         "define_buscmp_event", "define_buscmp_event", "define_expr", "define_expr"));

    auto q9Blocks = q9.OpenBlocks();
    Q9JobSettings_t q9Settings;
    q9Settings.startLocation = 0x1000;
    q9Settings.endLocation = 0x1100;
    spy.Clear();
    spy.FailAt("define_expr", 3, 26);
    EXPECT_EQ(q9Blocks.DefineDataBusEvent(id, q9Settings, errors.Callback()), -1);
    EXPECT_THAT(buses(spy, true), ElementsAre(Bus{0, 3}, Bus{1, 3}, Bus{0, 1}, Bus{1, 1}));
    const auto expressions = spy.Calls("define_expr");
    ASSERT_EQ(expressions.size(), 3u);
    EXPECT_EQ(expressions[0].Value(1), kEvxAnd);
    EXPECT_EQ(expressions[1].Value(1), kEvxAnd);
    EXPECT_EQ(expressions[2].Value(1), kEvxOr);
    EXPECT_EQ(expressions[2].Value(2), expressions[0].After(0));
    EXPECT_EQ(expressions[2].Value(3), expressions[1].After(0));
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Define OR expression failed for range: "));
    EXPECT_EQ(errors.Reports()[0].code, 21026);
}

TEST_F(DspEventBlocksTest, PcRangeWithoutItsSecondComparatorFailsTheAnd)
{
    auto blocks = q5.OpenBlocks();
    Q5JobSettings_t settings;
    settings.startLocation = 0x100;
    settings.endLocation = 0x200;
    spy.SetOutAt("define_buscmp_event", 2, 0, -1);
    std::int32_t id = -1;
    EXPECT_EQ(blocks.DefinePcBusEvent(id, settings, errors.Callback()), -1);
    const auto comparators = spy.Calls("define_buscmp_event");
    ASSERT_EQ(comparators.size(), 2u);
    EXPECT_EQ(comparators[0].RecordAt<Q5EvxBusCmpEvent>(1).range_mark, 2);
    EXPECT_EQ(comparators[1].RecordAt<Q5EvxBusCmpEvent>(1).address, 0x200u);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Define AND expression failed for range"));
}

TEST_F(DspEventBlocksTest, CounterActionsFollowTheCounterAndItsOwnerIsKept)
{
    auto blocks = q5.OpenBlocks();
    Q5JobSettings_t settings;
    settings.counterValue = 7;
    CounterActions_t actions{};
    std::int32_t first = -1;
    ASSERT_EQ(blocks.DefineCounterEvent(first, settings, actions, 4, 0, 0, errors.Callback()), 0);
    EXPECT_THAT(actions, ElementsAre(39, 40, 39, 40, 41, 41));
    std::int32_t second = -1;
    ASSERT_EQ(blocks.DefineCounterEvent(second, settings, actions, 5, 2, 0, errors.Callback()), 0);
    EXPECT_THAT(actions, ElementsAre(43, 44, 43, 44, 45, 45));
    EXPECT_EQ(q5.CounterOwner(0).job, 4);
    EXPECT_EQ(q5.CounterOwner(1).job, 5);
    const auto counters = spy.Calls("define_counter_event");
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_EQ(counters[1].RecordAt<Q5EvxCounterEvent>(1).counter_mode, 2);
    EXPECT_EQ(counters[1].RecordAt<Q5EvxCounterEvent>(1).reload_value, 7);
    EXPECT_EQ(counters[1].After(2), 1);

    auto vector = q9.OpenBlocks();
    Q9JobSettings_t vectorSettings;
    ASSERT_EQ(vector.DefineCounterEvent(first, vectorSettings, actions, 1, 0, 0, errors.Callback()), 0);
    EXPECT_THAT(actions, ElementsAre(43, 44, 43, 44, 45, 45));
    spy.SetOutAt("define_counter_event", 4, 2, -1);
    EXPECT_EQ(vector.DefineCounterEvent(second, vectorSettings, actions, 2, 0, 0, errors.Callback()), -1);
    EXPECT_THAT(errors.Messages(), ElementsAre("Define counter failed"));
}

TEST_F(DspEventBlocksTest, SignalListIsOneOredEventChainedOnItsId)
{
    auto blocks = q5.OpenBlocks();
    Q5JobSettings_t settings;
    // Class 1 signals 3, 4 and 5, traced as kind 4.
    settings.eventList = {0x00100003, 0x00100004, 0x00100005};
    std::int32_t id = -1;
    ASSERT_EQ(blocks.DefineSignalEvents(id, settings, errors.Callback()), 0);
    const auto signals = spy.Calls("define_signal_event");
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[0].Value(1), 0);
    EXPECT_EQ(signals[1].Value(1), signals[0].After(0));
    EXPECT_EQ(signals[2].Value(1), signals[1].After(0));
    for (const SpiedCall& call : signals) {
        EXPECT_EQ(call.RecordAt<Q5EvxSignalEvent>(2).or_flag, 1);
        EXPECT_EQ(call.RecordAt<Q5EvxSignalEvent>(2).category, 0);
    }
    EXPECT_EQ(signals[2].RecordAt<Q5EvxSignalEvent>(2).signal, 5);
    EXPECT_EQ(id, signals[2].After(0));

    spy.Clear();
    Q5JobSettings_t empty;
    std::int32_t untouched = 12;
    EXPECT_EQ(blocks.DefineSignalEvents(untouched, empty, errors.Callback()), 0);
    EXPECT_EQ(untouched, 12);
    EXPECT_THAT(spy.Names(), IsEmpty());

    // Signal numbers above 31 reach no generator.
    Q5JobSettings_t high;
    high.eventList = {0x00100000 | 40};
    EXPECT_EQ(blocks.DefineSignalEvents(id, high, errors.Callback()), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Define event failed: "));
    EXPECT_EQ(errors.Reports()[0].code, 20020);
}

TEST(DspSignalDecoding, EachCoresRules)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> codes;  // decoded one after the other into one record
        bool vectorDsp;
        std::int32_t mode, signalClass, traceKind, signal;
    };
    const Case cases[] = {
        {"dsp: kind bits 0 after trace kind 1", {0x00400007}, false, 2, 0, 4, 7},
        {"dsp: class 0 is class 3, kind bits 1", {0x31000000 | 107}, false, 0, 3, 5, 7},
        {"dsp: trace kind stays with kind bits 2", {0x42500001}, false, 1, 0, 2, 1},
        {"dsp: class 6 keeps the class before", {0x50200002, 0x60600003}, false, 4, 2, 4, 3},
        {"vector: class 2 with kind bits 0", {0x00200001}, true, 2, 2, 4, 1},
        {"vector: class 1 with kind bits 0", {0x00100001}, true, 2, 1, 6, 1},
        {"vector: class 2 with kind bits 2", {0x02200001}, true, 2, 2, 5, 1},
        {"vector: class 3 with kind bits 2", {0x02300001}, true, 2, 3, 7, 1},
        {"vector: class bits 0 keep the class before", {0x00300001, 0x70000002}, true, 2, 3, 6, 2},
    };
    for (const Case& each : cases) {
        Q5EvxSignalEvent record{};
        for (const std::uint32_t code : each.codes) {
            if (each.vectorDsp) {
                Q9EventBlocks_t::InitSignalEvent(record, code, 3);
            } else {
                Q5EventBlocks_t::InitSignalEvent(record, code, 3);
            }
        }
        EXPECT_EQ(record.mode, each.mode) << each.what;
        EXPECT_EQ(record.signal_class, each.signalClass) << each.what;
        EXPECT_EQ(record.trace_kind, each.traceKind) << each.what;
        EXPECT_EQ(record.signal, each.signal) << each.what;
        EXPECT_EQ(record.category, 3) << each.what;
    }
}

TEST_F(DspEventBlocksTest, CategoriesInIndexOrderWithTheirCodes)
{
    auto blocks = q9.OpenBlocks();
    Q9JobSettings_t settings;
    settings.eventTrace = true;
    settings.categoryMap[3].codes = {0x00200004};
    settings.categoryMap[1].codes = {0x00200002, 0x00200003};
    std::vector<std::int32_t> ids;
    ASSERT_EQ(blocks.DefineCategoryEvents(ids, settings, errors.Callback()), 0) << errors.Messages().at(0);
    const auto signals = spy.Calls("define_signal_event");
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[0].RecordAt<Q5EvxSignalEvent>(2).category, 2);
    EXPECT_EQ(signals[1].RecordAt<Q5EvxSignalEvent>(2).category, 2);
    EXPECT_EQ(signals[1].Value(1), signals[0].After(0));
    EXPECT_EQ(signals[2].RecordAt<Q5EvxSignalEvent>(2).category, 4);
    EXPECT_EQ(signals[2].Value(1), 0);
    EXPECT_THAT(ids, ElementsAre(signals[1].After(0), signals[2].After(0)));
    // Class 2 traced as kind 4.
    EXPECT_EQ(settings.encodingModeCode, 1);
    EXPECT_EQ(settings.traceModeCode, 2);

    Q9JobSettings_t empty;
    empty.eventTrace = true;
    empty.encodingModeCode = 5;
    empty.traceModeCode = 5;
    ids.clear();
    EXPECT_EQ(blocks.DefineCategoryEvents(ids, empty, errors.Callback()), 0);
    EXPECT_THAT(ids, IsEmpty());
    EXPECT_EQ(empty.encodingModeCode, 0);
    EXPECT_EQ(empty.traceModeCode, 0);
}

TEST_F(DspEventBlocksTest, VectorDspPrivilegeModesAndApplicationContext)
{
    Q9JobSettings_t settings;
    EXPECT_EQ(PrivilegeModes(settings), 63);
    settings.processorModes = true;
    settings.guestSupervisor = true;
    settings.secureSupervisor = true;
    EXPECT_EQ(PrivilegeModes(settings), 0x22);

    auto blocks = q9.OpenBlocks();
    settings.vmidEnabled = true;
    settings.vmidValue = 0x12;
    settings.vmidMask = 255;
    settings.debugContext = true;
    settings.contextValue = 0x1234;
    settings.contextMask = 0xFFFF;
    std::int32_t id = -1;
    ASSERT_EQ(blocks.DefinePcPointEvent(id, settings, errors.Callback()), 0);
    ASSERT_EQ(blocks.DefineAppCtxtEvent(id, settings, errors.Callback()), 0);
    const auto bus = spy.Calls("define_buscmp_event").at(0).RecordAt<Q9EvxBusCmpEvent>(1);
    EXPECT_EQ(bus.privilege_modes, 0x22);
    EXPECT_EQ(bus.data_qualifier, -1);
    const auto context = spy.Calls("define_appctxt_event").at(0).RecordAt<Q9EvxAppCtxtEvent>(1);
    EXPECT_EQ(context.context_value8, 0x12);
    EXPECT_EQ(context.context_mask8, 255);
    EXPECT_EQ(context.context_value32, 0x1234u);
    EXPECT_EQ(context.context_mask32, 0xFFFFu);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
