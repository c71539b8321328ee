// The trace macrocell's event resource on EmuTgtLink's etmv3 model, through
// a debug access port: the words an entity's condition makes of the event
// register (typed from the ETMv3 event encoding: resource A in bits 6..0, B
// in 13..7, the function in 16..14; single comparator n is n - 1, range
// pair p 0x10 + p - 1, counter n at zero 0x40 + n - 1, sequencer state s
// 0x50 + s, always 0x6F), the registers the parts claim and their values,
// the conditions not served, programming and release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "etm_counter.h"
#include "etm_event_kinds.h"
#include "etm_test_support.h"
#include "resource_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::EtmMacrocellTest;
using LumenArmTesting::LoggedRecords;
using LumenArmTesting::Operator;
using LumenArmTesting::Pair;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using namespace LumenArm;

// Entities and conditions carry this number, an allocated event takes it over, and a release must
// name it to have an effect.
constexpr int kJob = 3;
int otherResource = 0;
// This address is handed to ClaimNamed as the owner of registers that a case wants out of reach.
// It is compared as a pointer and never read through.
const void* const kOther = &otherResource;

// Operator words.
constexpr uint32_t kEqual = kOperatorWordEqual;
// This is a flag combined with an operator by OR. It can negate a single comparison or a whole
// AND.
constexpr uint32_t kNot = kOperatorWordNot;

// A comparison of the program address.
std::unique_ptr<CIfCondition> ProgramAddress(uint64_t value, uint32_t op = kEqual, uint32_t qualifier = 0)
{
    auto condition = Comparison(op, eInputProgramAddressBus, value, kJob);
    condition->inputParam = eInputParamAddress;
    // The qualifier decides the instruction size in the access word: 0 gives 0x19 and 16, for
    // Thumb, gives 0x9. The two differ in bits 4..3, which hold 3 in the first and 1 in the
    // second.
    condition->qualifier = qualifier;
    return condition;
}

// A range of the program address, as the IF's whole condition.
std::unique_ptr<CIfCondition> ProgramRange(uint64_t lower, uint64_t upper, uint32_t qualifier = 0)
{
    auto condition = ProgramAddress(lower, kOperatorWordRange, qualifier);
    // Both bounds reach the comparators unchanged: 0x1000 to 0x1FFF puts 0x1000 in the odd
    // comparator of a pair and 0x1fff in the even one.
    condition->upperValue = upper;
    return condition;
}

// A comparison of a data input: an address bus (6 write, 8 read) or a data
// bus (7, 9).
std::unique_ptr<CIfCondition> Data(uint32_t input, uint64_t value, uint32_t dataSize = 32, uint32_t op = kEqual)
{
    auto condition = Comparison(op, input, value, kJob);
    condition->inputParam = eInputParamData;
    // The size ends up in bits 4..3 of the access word and the direction in bits 2..0. A halfword
    // write gives 0xe (size 1, store 6), a byte read 0x5 (size 0, load 5) and a word read 0x1d
    // (size 3, load 5). A size of 64 is refused.
    condition->dataSize = dataSize;
    return condition;
}

// An entity with one action of the kind and target code.
std::unique_ptr<CARMEntity> EntityOf(std::unique_ptr<CIfCondition> condition, uint32_t kind,
                                     uint32_t targetCode = 0, int stateNumber = -1)
{
    // The list of one kind makes exactly one action, so taking the front below is valid. The
    // entity takes ownership of the condition, which may be null.
    auto entity = Entity(std::move(condition), {kind}, kJob);
    entity->actions.front().targetCode = targetCode;
    entity->stateNumber = stateNumber;
    return entity;
}

// A case of the tables: an event of the kind offered the entity, with the
// registers another resource claimed before.
struct EventCase {
    const char* what;
    // One of the names that Event understands: "trigger", "store-pc" or "store-data".
    const char* kind;
    // A function and not a finished entity, because Allocate marks the entity it is given. Each
    // run therefore starts from one that is untaken.
    std::function<std::unique_ptr<CARMEntity>()> entity;
    // Another owner holds these before the event is offered the entity. One register of a
    // comparator, its address or its access word, is enough to put that comparator out of use.
    std::vector<const char*> owned;
    // The entries to write; for a case not served, the records it logs.
    std::vector<std::string> expected;
};

class EtmEventTest : public LumenArmTesting::EtmResourceTest {
protected:
    // A fresh event of the case's kind over a fresh register file, the
    // case's registers claimed by another.
    std::unique_ptr<CETMEvent> Prepare(const EventCase& c)
    {
        // A new register file drops the claims and trace counts of the case before. The events get
        // a raw pointer to the file, so an event from an earlier case must be gone by now; the
        // loops ensure this by holding it in a local of the loop body.
        file = InitialisedRegisterFile();
        for (const char* name : c.owned) {
            EXPECT_TRUE(file->ClaimNamed(name, kOther));
        }
        return Event(c.kind);
    }

    // A fresh event of the kind.
    std::unique_ptr<CETMEvent> Event(const std::string& kind)
    {
        // Any name other than the two tested here gives a store-data event, a misspelt one
        // included.
        if (kind == "trigger") {
            return std::make_unique<CETMTriggerEvent>(file.get(), cpu, &counters);
        }
        if (kind == "store-pc") {
            return std::make_unique<CETMStorePCEvent>(file.get(), cpu, &counters);
        }
        return std::make_unique<CETMStoreDataEvent>(file.get(), cpu, &counters);
    }

    // The registers some resource owns.
    std::vector<std::string> Owned() const
    {
        std::vector<std::string> owned;
        for (const auto& reg : file->Registers()) {
            // Registers held by another owner are listed too, so after a failed attempt the list
            // should equal the case's own claims and not be empty.
            if (reg->GetOwner() != nullptr) {
                owned.push_back(reg->GetName());
            }
        }
        return owned;
    }
};

// The event register's word, then the other entries to write, each
// "<name>=0x<value>".
std::vector<std::string> Pending(const CETMEvent& event)
{
    std::vector<std::string> pending;
    for (const auto& entry : event.Entries()) {
        // Entries that are not waiting to be written are left out, so a table row lists just the
        // writes that programming would make, in their order.
        if (entry->pending) {
            pending.push_back(entry->name + "=" + EtmMacrocellTest::Hex(entry->value));
        }
    }
    return pending;
}

TEST_F(EtmEventTest, AConditionBecomesResourcesAndAnEventFunction)
{
    // Where a row claims a register, the next usable comparator or pair is taken: with
    // ETM_ADDR_ACC2 held, pair 1 is lost and the range moves to comparators 3 and 4. In the enable
    // region pair p is bit p - 1, so pair 2 is 0x2, and bit 24 turns the region into an exclusion,
    // giving 0x1000001 for pair 1. In ETM_START_STOP comparator n is bit n - 1 as a start and bit
    // 15 + n as a stop, so 2 starts with 0x2 and 1 stops with 0x10000.
    const EventCase cases[] = {
        {"single comparator 2 while 1 is another's", "trigger",
         [] { return EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter); },
         {"ETM_ADDR_CMP1"},
         {"ETM_TRIG_EVNT=0x1", "ETM_ADDR_CMP2=0x1000", "ETM_ADDR_ACC2=0x19"}},
        {"negated: NOT A", "trigger",
         [] { return EntityOf(ProgramAddress(0x1000, kEqual | kNot), kActionKindTriggerTransmitter); },
         {"ETM_ADDR_CMP1"},
         {"ETM_TRIG_EVNT=0x4001", "ETM_ADDR_CMP2=0x1000", "ETM_ADDR_ACC2=0x19"}},
        {"in state 1: A AND state 1", "trigger",
         [] {
             // The AND has one child, and the state becomes operand B: 0x51 << 7 is 0x2880, and
             // with function 2 in bits 16..14 the word is 0xA880.
             auto conjunction = Operator(kOperatorWordAnd, {}, kJob);
             // A lone program address with less-or-equal produces the same comparator words as an
             // equal. Greater-than is refused, as the next test shows.
             conjunction->AddChild(ProgramAddress(0x1000, kOperatorWordLessOrEqual));
             return EntityOf(std::move(conjunction), kActionKindTriggerTransmitter, 0, 1);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0x8000 | 0x51 << 7), "ETM_ADDR_CMP1=0x1000",
          "ETM_ADDR_ACC1=0x19"}},
        {"the first child negated: NOT A AND B", "trigger",
         [] {
             // Comparator 1 is A with code 0 and comparator 2 is B with code 1, which is 0x80 once
             // shifted. Function 3, NOT A AND B, adds 0xC000, so the word is 0xC080.
             return EntityOf(Operator(kOperatorWordAnd,
                                      Pair(ProgramAddress(0x1000, kEqual | kNot), ProgramAddress(0x2000)), kJob),
                             kActionKindTriggerTransmitter);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0xC000 | 1 << 7), "ETM_ADDR_CMP1=0x1000", "ETM_ADDR_ACC1=0x19",
          "ETM_ADDR_CMP2=0x2000", "ETM_ADDR_ACC2=0x19"}},
        {"the second child negated changes places with the first", "trigger",
         [] {
             // The function used negates A, so the negated child has to become A. The parts are
             // swapped before comparators are handed out: 0x2000 lands in comparator 1, 0x1000 in
             // comparator 2, and the word is again 0xC080.
             return EntityOf(Operator(kOperatorWordAnd,
                                      Pair(ProgramAddress(0x1000), ProgramAddress(0x2000, kEqual | kNot)), kJob),
                             kActionKindTriggerTransmitter);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0xC000 | 1 << 7), "ETM_ADDR_CMP1=0x2000", "ETM_ADDR_ACC1=0x19",
          "ETM_ADDR_CMP2=0x1000", "ETM_ADDR_ACC2=0x19"}},
        {"both negated under OR: NOT A OR NOT B", "trigger",
         [] {
             // Function 7 is NOT A OR NOT B. It puts 0x1C000 into the word, and with comparator 2
             // as B the result is 0x1C080.
             return EntityOf(Operator(kOperatorWordOr,
                                      Pair(ProgramAddress(0x1000, kEqual | kNot),
                                           ProgramAddress(0x2000, kEqual | kNot)),
                                      kJob),
                             kActionKindTriggerTransmitter);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0x1C000 | 1 << 7), "ETM_ADDR_CMP1=0x1000",
          "ETM_ADDR_ACC1=0x19", "ETM_ADDR_CMP2=0x2000", "ETM_ADDR_ACC2=0x19"}},
        {"NOT over an AND: NOT A OR NOT B", "trigger",
         [] {
             // NOT (A AND B) equals NOT A OR NOT B, so plain children under a negated AND must
             // give the same word and comparators as the case before.
             return EntityOf(
                 Operator(kOperatorWordAnd | kNot, Pair(ProgramAddress(0x1000), ProgramAddress(0x2000)), kJob),
                 kActionKindTriggerTransmitter);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0x1C000 | 1 << 7), "ETM_ADDR_CMP1=0x1000",
          "ETM_ADDR_ACC1=0x19", "ETM_ADDR_CMP2=0x2000", "ETM_ADDR_ACC2=0x19"}},
        {"store-PC over a range: pair 1 in the enable region, the event always", "store-pc",
         [] { return EntityOf(ProgramRange(0x1000, 0x1FFF), kActionKindStoreSample, 60); },
         {},
         {"ETM_TRACE_ENBL_EVT=0x6f", "ETM_TRACE_ENBL_RGN=0x1", "ETM_ADDR_CMP1=0x1000", "ETM_ADDR_ACC1=0x19",
          "ETM_ADDR_CMP2=0x1fff", "ETM_ADDR_ACC2=0x19"}},
        {"a Thumb range, pair 2", "store-pc",
         [] { return EntityOf(ProgramRange(0x1000, 0x1FFF, 16), kActionKindStoreSample, 60); },
         {"ETM_ADDR_ACC2"},
         {"ETM_TRACE_ENBL_EVT=0x6f", "ETM_TRACE_ENBL_RGN=0x2", "ETM_ADDR_CMP3=0x1000", "ETM_ADDR_ACC3=0x9",
          "ETM_ADDR_CMP4=0x1fff", "ETM_ADDR_ACC4=0x9"}},
        {"DontStore first: the range excluded", "store-pc",
         [] { return EntityOf(ProgramRange(0x1000, 0x1FFF), kActionKindDontStore, 60); },
         {},
         {"ETM_TRACE_ENBL_EVT=0x6f", "ETM_TRACE_ENBL_RGN=0x1000001", "ETM_ADDR_CMP1=0x1000", "ETM_ADDR_ACC1=0x19",
          "ETM_ADDR_CMP2=0x1fff", "ETM_ADDR_ACC2=0x19"}},
        {"store-PC at an address names the comparator it took", "store-pc",
         [] { return EntityOf(ProgramAddress(0x2000), kActionKindStoreSample, 60); },
         {"ETM_ADDR_CMP1"},
         {"ETM_TRACE_ENBL_EVT=0x1", "ETM_ADDR_CMP2=0x2000", "ETM_ADDR_ACC2=0x19"}},
        {"a start address of the start/stop block", "store-pc",
         [] { return EntityOf(ProgramAddress(0x3000), kActionKindStartTrace, 60); },
         {"ETM_ADDR_CMP1"},
         {"ETM_TRACE_ENBL_EVT=0x6f", "ETM_TRACE_ENBL_RGN=0x3000000", "ETM_START_STOP=0x2", "ETM_ADDR_CMP2=0x3000",
          "ETM_ADDR_ACC2=0x19"}},
        {"a stop address", "store-pc",
         [] { return EntityOf(ProgramAddress(0x3000), kActionKindEndTrace, 60); },
         {},
         {"ETM_TRACE_ENBL_EVT=0x6f", "ETM_TRACE_ENBL_RGN=0x3000000", "ETM_START_STOP=0x10000",
          "ETM_ADDR_CMP1=0x3000", "ETM_ADDR_ACC1=0x19"}},
        {"no comparison: always", "trigger",
         [] { return EntityOf(Comparison(kOperatorWordNone, 0, 0, kJob), kActionKindTriggerTransmitter); },
         {},
         {"ETM_TRIG_EVNT=0x6f", "ETM_CONTROL=0x0", "ETM_TRACE_ENBL_RGN=0x1000000"}},
        {"a halfword written: the data traced at comparator 1", "store-data",
         [] { return EntityOf(Data(eInputWriteAddressBus, 0x4000, 16), kActionKindStoreSample, 69); },
         {},
         {"ETM_VIEW_DATA_EVT=0x6f", "ETM_CONTROL=0x0", "ETM_TRACE_ENBL_RGN=0x0", "ETM_VIEW_DATA_CTL1=0x1",
          "ETM_ADDR_CMP1=0x4000", "ETM_ADDR_ACC1=0xe"}},
        {"a byte read, store-data for the host's code 66", "store-data",
         [] { return EntityOf(Data(eInputReadAddressBus, 0x4000, 8), kActionKindStoreSample, 66); },
         {},
         {"ETM_VIEW_DATA_EVT=0x6f", "ETM_CONTROL=0x0", "ETM_TRACE_ENBL_RGN=0x0", "ETM_VIEW_DATA_CTL1=0x1",
          "ETM_ADDR_CMP1=0x4000", "ETM_ADDR_ACC1=0x5"}},
        {"a read address pair AND a program address: pair 1 AND comparator 3", "trigger",
         [] {
             // A lower and an upper bound on the same read address merge into one range, so the
             // pair counts as a single operand. That is what lets three comparisons fit an event
             // with two operands.
             auto pair = Operator(kOperatorWordAnd,
                                  Pair(Data(eInputReadAddressBus, 0x4000, 32, kOperatorWordGreaterOrEqual),
                                       Data(eInputReadAddressBus, 0x4FFF, 32, kOperatorWordLessOrEqual)),
                                  kJob);
             // Pair 1 uses up comparators 1 and 2, so the program address gets comparator 3. A is
             // 0x10, B is 2 << 7 or 0x100, and with function 2 the word is 0x8110.
             return EntityOf(Operator(kOperatorWordAnd, Pair(std::move(pair), ProgramAddress(0x1000)), kJob),
                             kActionKindTriggerTransmitter);
         },
         {},
         {"ETM_TRIG_EVNT=" + EtmMacrocellTest::Hex(0x8000 | 0x10 | 2 << 7), "ETM_VIEW_DATA_CTL3=0x1",
          "ETM_ADDR_CMP1=0x4000", "ETM_ADDR_ACC1=0x1d", "ETM_ADDR_CMP2=0x4fff", "ETM_ADDR_ACC2=0x1d",
          "ETM_ADDR_CMP3=0x1000", "ETM_ADDR_ACC3=0x19"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto event = Prepare(c);
        auto entity = c.entity();
        // The checks below describe an allocated event, so a refusal ends the test here with the
        // case named by the trace above.
        ASSERT_EQ(event->Allocate(*entity), kResultDone);
        // The order is compared as well as the words: the event register comes first, and each
        // comparator's address comes before its access word.
        EXPECT_THAT(Pending(*event), ElementsAreArray(c.expected));
        EXPECT_TRUE(entity->condition->taken);
        EXPECT_TRUE(entity->actions.front().taken);
        // Allocation links both ways: the action and the condition name the event that serves
        // them, and the event takes the entity's job number.
        EXPECT_EQ(entity->actions.front().resource, event.get());
        EXPECT_THAT(entity->condition->resources, ElementsAre(event.get()));
        EXPECT_EQ(event->GetJobNumber(), kJob);
        EXPECT_EQ(event->GetState(), kStateAllocated);
    }
}

TEST_F(EtmEventTest, AConditionNotServedFailsWithEveryRegisterFreeAgain)
{
    // An event has room for operands A and B only. Three separate comparisons that do not merge
    // into a range cannot be expressed, so this one is refused.
    const auto threeChildren = [] {
        auto condition = Operator(kOperatorWordAnd, Pair(ProgramAddress(0x1000), ProgramAddress(0x2000)), kJob);
        condition->AddChild(ProgramAddress(0x3000));
        return EntityOf(std::move(condition), kActionKindTriggerTransmitter);
    };
    // In the row with no comparator free each of the four has lost one register, either its
    // address or its access word, which shows that half a comparator is no use. The refusals come
    // from the shape of the condition, the lack of registers, the access size, the operator or the
    // action.
    const EventCase cases[] = {
        {"three children", "trigger", threeChildren, {}, {}},
        {"a read address AND a read value", "store-data",
         [] {
             // An address combined with a data value is turned down with a log record. It is the
             // one row that lists a record to look for.
             return EntityOf(Operator(kOperatorWordAnd,
                                      Pair(Data(eInputReadAddressBus, 0x4000), Data(eInputReadDataBus, 0x55)), kJob),
                             kActionKindStoreSample, 69);
         },
         {},
         {"M In ARM ETM Event Query. Data comparison with value. This is not Corrently supported"}},
        {"a state's two children", "trigger",
         [] {
             // The state needs operand B for itself, which leaves room for one child. The same two
             // children without a state are served in the test above.
             return EntityOf(Operator(kOperatorWordAnd, Pair(ProgramAddress(0x1000), ProgramAddress(0x2000)), kJob),
                             kActionKindTriggerTransmitter, 0, 1);
         },
         {}, {}},
        {"no comparator free", "trigger",
         [] { return EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter); },
         {"ETM_ADDR_CMP1", "ETM_ADDR_ACC2", "ETM_ADDR_CMP3", "ETM_ADDR_ACC4"}, {}},
        {"the second part without a comparator", "trigger",
         [] {
             // The first part gets comparator 1 before the second part finds none left. This is
             // the case where a half-made allocation has to be undone.
             return EntityOf(Operator(kOperatorWordAnd, Pair(ProgramAddress(0x1000), ProgramAddress(0x2000)), kJob),
                             kActionKindTriggerTransmitter);
         },
         {"ETM_ADDR_CMP2", "ETM_ADDR_CMP3", "ETM_ADDR_CMP4"}, {}},
        {"a 64-bit access", "store-data",
         [] { return EntityOf(Data(eInputWriteAddressBus, 0x4000, 64), kActionKindStoreSample, 69); }, {}, {}},
        {"an address greater than", "trigger",
         [] { return EntityOf(ProgramAddress(0x1000, kOperatorWordGreater), kActionKindTriggerTransmitter); }, {},
         {}},
        {"an action of another kind", "trigger", [] { return EntityOf(ProgramAddress(0x1000), kActionKindHaltCPU); },
         {}, {}},
        {"a store of another target code", "store-pc",
         [] { return EntityOf(ProgramAddress(0x1000), kActionKindStoreSample, 61); }, {}, {}},
        {"the event register another's", "trigger",
         [] { return EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter); }, {"ETM_TRIG_EVNT"}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto event = Prepare(c);
        auto entity = c.entity();
        // The capture has to exist before Allocate runs, or the record it logs would be missed.
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(event->Allocate(*entity), kResultFailed);
        for (const std::string& record : c.expected) {
            EXPECT_THAT(LoggedRecords(log), Contains(record));
        }
        // The comparison ignores order, since Owned follows the register file's order and a row
        // may list its claims in another.
        EXPECT_THAT(Owned(), UnorderedElementsAreArray(c.owned)) << "what the attempt claimed is free again";
        EXPECT_THAT(event->Entries(), IsEmpty());
        // An attempt may count itself as a trace event before it fails. If that count stayed, the
        // register file would report tracing that no event does.
        EXPECT_EQ(file->GetDataTraceEvents(), 0) << "the attempt's trace counts taken back";
        EXPECT_EQ(file->GetInstructionTraceEvents(), 0);
        EXPECT_FALSE(entity->condition->taken);
        // The entity must come back untouched, so that it can still be offered to another event.
        EXPECT_FALSE(entity->actions.front().taken);
        EXPECT_TRUE(event->IsFree());
    }
}

TEST_F(EtmEventTest, ACounterValueNamesTheCounterAtZeroAndSetsItsReloadValue)
{
    CETMCounter first(file.get(), cpu, 0);
    CETMCounter second(file.get(), cpu, 1);
    // The event gets the address of this list and looks counters up in it, so the list has to be
    // filled before the trigger is offered the comparison.
    counters = {&first, &second};
    auto initialize = Entity(Comparison(kOperatorWordNone, 0, 0, kJob), {kActionKindInitializeCounter}, kJob);
    initialize->actions.front().targetId = 5;
    // The first counter is allocated too, for job 8, so an event that simply took the first
    // allocated counter would pick the wrong one. The id must decide.
    ASSERT_EQ(first.Allocate(*Entity(Comparison(kOperatorWordNone, 0, 0, 8), {kActionKindInitializeCounter}, 8)),
              kResultDone);
    ASSERT_EQ(second.Allocate(*initialize), kResultDone);

    auto comparison = Comparison(kEqual, 0, 100, kJob);
    comparison->inputParam = eInputParamCounterValue;
    // The reference matches the targetId 5 with which the second counter was initialized.
    comparison->counterRef = 5;
    auto trigger = Event("trigger");
    auto entity = EntityOf(std::move(comparison), kActionKindTriggerTransmitter);
    ASSERT_EQ(trigger->Allocate(*entity), kResultDone);
    // Counter n at zero is 0x40 + n - 1, so the second counter gives 0x41. No comparator is
    // claimed for it.
    EXPECT_THAT(Pending(*trigger), ElementsAre("ETM_TRIG_EVNT=0x41"));
    // The event can only test a counter for zero, so the compared value goes into the counter as
    // its start: counting down from 100 reaches zero after 100 counts.
    EXPECT_EQ(second.GetReloadValue(), 100);
    EXPECT_EQ(first.GetReloadValue(), 0);
    EXPECT_EQ(file->GetInstructionTraceEvents() + file->GetDataTraceEvents(), 0) << "a counter is not traced";

    Mark();
    // The event only stored the value in the counter. The register is written when the counter
    // itself is programmed, as 0x64, which is 100.
    EXPECT_EQ(second.ProgramLumenTools(), kResultDone);
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_INIT_CNT2 0x64", "ETM_CONTROL 0x0"));

    auto unknown = Comparison(kEqual, 0, 100, kJob);
    unknown->inputParam = eInputParamCounterValue;
    unknown->counterRef = 6;
    EXPECT_EQ(Event("trigger")->Allocate(*EntityOf(std::move(unknown), kActionKindTriggerTransmitter)), kResultFailed)
        << "no counter of that id";
}

TEST_F(EtmEventTest, CountingAndTestMode)
{
    auto store = Event("store-pc");
    auto entity = EntityOf(ProgramAddress(0x1000), kActionKindStoreSample, 60);
    ASSERT_EQ(store->Allocate(*entity), kResultDone);
    // The event keeps its own count and adds it to the register file's total, so that it can later
    // take back exactly what it added.
    EXPECT_EQ(store->GetInstructionTraceCount(), 1);
    EXPECT_EQ(file->GetInstructionTraceEvents(), 1);

    auto data = Event("store-data");
    // Target code 12 is not among those the store-data event is shown to serve, so it is the flag
    // set on the next line that lets this one through.
    auto tested = EntityOf(Data(eInputWriteAddressBus, 0x4000), kActionKindStoreSample, 12);
    tested->actions.front().testMode = true;
    ASSERT_EQ(data->Allocate(*tested), kResultDone) << "any target code in test mode";
    EXPECT_EQ(data->GetDataTraceCount(), 0) << "test mode counts nothing";

    // The reset gives back comparator 1 along with the count. The store-data event had to take
    // comparator 2 because 1 was in use, and its claim is not touched.
    store->Reset();
    EXPECT_EQ(file->GetInstructionTraceEvents(), 0) << "a reset takes its count back";
    EXPECT_THAT(Owned(), ElementsAre("ETM_ADDR_CMP2", "ETM_ADDR_ACC2")) << "the store-data event's";
    // Cancelling frees the claimed registers as well, so an allocation that is never programmed
    // leaves nothing behind.
    data->CancelAllocation();
    EXPECT_THAT(Owned(), IsEmpty());
}

TEST_F(EtmEventTest, ProgrammingWritesThePendingEntriesAndReleaseClearsAndFreesThem)
{
    auto trigger = Event("trigger");
    // Negation makes the event word 0x4000, function 1 on comparator 1, which is not zero and so
    // shows up clearly among the writes.
    auto entity = EntityOf(ProgramAddress(0x1000, kEqual | kNot), kActionKindTriggerTransmitter);
    ASSERT_EQ(trigger->Allocate(*entity), kResultDone);
    Mark();
    EXPECT_EQ(trigger->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(trigger->GetState(), kStateProgrammed);
    // Each entry gets its own pair of control writes around it, bit 10 set before and cleared
    // after, so three entries make nine writes.
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_TRIG_EVNT 0x4000", "ETM_CONTROL 0x0",
                                      "ETM_CONTROL 0x400", "ETM_ADDR_CMP1 0x1000", "ETM_CONTROL 0x0",
                                      "ETM_CONTROL 0x400", "ETM_ADDR_ACC1 0x19", "ETM_CONTROL 0x0"));

    Mark();
    // The call returns true though nothing is released, and the event stays programmed. True
    // therefore does not mean that the registers are free.
    EXPECT_TRUE(trigger->ReleaseLumenTool(kJob + 1));
    EXPECT_THAT(Writes(), IsEmpty()) << "another job's release";
    EXPECT_EQ(trigger->GetState(), kStateProgrammed);
    EXPECT_TRUE(trigger->ReleaseLumenTool(kJob));
    // 0x406f is function 1, NOT A, over the always resource 0x6f, which can never be true. Writing
    // zero would instead make the event fire on comparator 1.
    EXPECT_THAT(Writes(), ElementsAre("ETM_TRIG_EVNT 0x406f", "ETM_ADDR_CMP1 0x0", "ETM_ADDR_ACC1 0x0"))
        << "each cleared by its bits: the event register back to never";
    EXPECT_TRUE(trigger->IsFree());
    EXPECT_EQ(trigger->GetJobNumber(), -1);
    EXPECT_THAT(Owned(), IsEmpty());
    Mark();
    // Programming a free event counts as done. A free counter answers kResultNotServed in the same
    // situation.
    EXPECT_EQ(trigger->ProgramLumenTools(), kResultDone);
    EXPECT_THAT(Writes(), IsEmpty()) << "a free event has nothing to write";

    // A write that fails releases everything.
    auto again = EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter);
    ASSERT_EQ(trigger->Allocate(*again), kResultDone);
    // The fault is on comparator 1's address register, the second entry, so the event register has
    // already been written when programming fails.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kDap, kEmuTgtLinkFaultAddress, kBase + 0x040, nullptr, 5));
    EXPECT_EQ(trigger->ProgramLumenTools(), kResultFailed);
    // After the failure the event holds no entries or claims, so it has to be allocated again
    // before another attempt.
    EXPECT_THAT(trigger->Entries(), IsEmpty());
    EXPECT_THAT(Owned(), IsEmpty());
}

TEST_F(EtmEventTest, AnEntityWithoutActionsReservesTheEventUntilItIsProgrammed)
{
    auto trigger = Event("trigger");
    // With no action there is nothing to match, so the event is only held back: it goes to
    // reserved and not to allocated, though the condition is still marked taken.
    auto entity = Entity(ProgramAddress(0x1000), {}, kJob);
    EXPECT_EQ(trigger->Allocate(*entity), kResultDone);
    EXPECT_TRUE(entity->condition->taken);
    EXPECT_EQ(trigger->GetState(), kStateReserved);
    EXPECT_EQ(trigger->Allocate(*EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter)), kResultFailed)
        << "not free";
    // The event is checked for being free before the condition is checked for being taken. With
    // the same taken condition a free event would have answered done, as shown further down.
    EXPECT_EQ(trigger->Allocate(*entity), kResultFailed);
    Mark();
    // Programming ends the reservation: the event becomes free again and nothing is written.
    EXPECT_EQ(trigger->ProgramLumenTools(), kResultDone);
    EXPECT_TRUE(trigger->IsFree());
    EXPECT_THAT(Writes(), IsEmpty());

    auto taken = EntityOf(ProgramAddress(0x1000), kActionKindTriggerTransmitter);
    taken->condition->taken = true;
    // A condition that something else has taken gives done without an allocation. A caller that
    // needs to know whether this event serves the entity must look at its state or at the action's
    // resource.
    EXPECT_EQ(trigger->Allocate(*taken), kResultDone) << "nothing to do";
    EXPECT_TRUE(trigger->IsFree());
    // A missing condition is a failure, unlike a condition without a comparison, which is served
    // as always.
    auto noCondition = EntityOf(nullptr, kActionKindTriggerTransmitter);
    EXPECT_EQ(trigger->Allocate(*noCondition), kResultFailed);
}

}  // namespace
