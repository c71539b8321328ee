// The controls of the simulation's cell models, on the plain "cell" kind:
// placing and finding, faults and stuck writes, the test's watch, and what a
// reset or a bad argument does; and what the kinds do beyond what the tests
// of the drivers see through them: the bus error of a strict model, models
// that reach one another by id (also when that id is gone), and values and
// parameters out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"

namespace {

using namespace EmuTgtLinkTesting;

constexpr const char* kCpu = "ModelBoard/Core_0";
// The bases lie far enough apart for models at all three, and at kBase + 0x1000 to + 0x3000, to be
// placed side by side.
constexpr uint64_t kBase = 0x4000;
constexpr uint64_t kRouterBase = 0x10000;
constexpr uint64_t kStmBase = 0x20000;

// Gives each test a simulated processor without models or faults left by the one before: Reset
// removes them, as AResetOrARemovalLeavesPlainMemory checks. Tests may therefore leave models
// placed with PlaceModel behind.
class ModelControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulateProcessor(kCpu, false, true));
        ASSERT_TRUE(Reset(kCpu));
        adapter = Adapter(kCpu);
        ASSERT_NE(adapter, nullptr);
    }

    // Both go through the adapter on page 1, where the models are placed, and return its result
    // code. Faults and watches act on this path, so their codes come back here.
    int ReadWord(uint64_t address, uint32_t& value) { return adapter->ReadMemory(&value, address, 4, 1); }
    int WriteWord(uint64_t address, uint32_t value) { return adapter->WriteMemory(&value, address, 4, 1); }

    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
};

TEST_F(ModelControls, ACellIsPlainMemoryButForItsFaultsAndStuckWrites)
{
    // The span covers four words, at offsets 0, 4, 8 and 0xC, and the steps below use the last
    // three for one behaviour each.
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=0x10");
    ASSERT_GT(cell, 0);
    EXPECT_EQ(FindModel(kCpu, 1, kBase), cell);
    // The same address on page 0 finds nothing: a model belongs to its page as well as its
    // address.
    EXPECT_EQ(FindModel(kCpu, 0, kBase), -1);

    ASSERT_EQ(WriteWord(kBase + 4, 0x1234), 0);
    uint32_t value = 0;
    ASSERT_EQ(ReadWord(kBase + 4, value), 0);
    EXPECT_EQ(value, 0x1234u);

    // The offset counts from the model's base, and the last argument is the code the access
    // returns, here 0x55.
    ASSERT_TRUE(FailModelWord(cell, 4, kEmuTgtLinkModelFailRead, 0x55));
    EXPECT_EQ(ReadWord(kBase + 4, value), 0x55);
    ASSERT_TRUE(FailModelWord(cell, 8, kEmuTgtLinkModelFailWrite, 0x56));
    EXPECT_EQ(WriteWord(kBase + 8, 1), 0x56);
    // For a stuck write the last argument is no result code but the number of writes that are
    // lost. With 1, the first write of 7 reports success and leaves 0; the second one stores 7.
    ASSERT_TRUE(FailModelWord(cell, 12, kEmuTgtLinkModelStick, 1));
    EXPECT_EQ(WriteWord(kBase + 12, 7), 0) << "a stuck write succeeds";
    uint32_t stored = 0;
    ASSERT_TRUE(Peek(kCpu, 1, kBase + 12, &stored));
    EXPECT_EQ(stored, 0u) << "and does not take";
    EXPECT_EQ(WriteWord(kBase + 12, 7), 0);
    ASSERT_TRUE(Peek(kCpu, 1, kBase + 12, &stored));
    EXPECT_EQ(stored, 7u) << "the next write takes";
    EXPECT_FALSE(FailModelWord(cell, 0, 99, 0)) << "no such fault";
}

TEST_F(ModelControls, TheWatchSeesAndChangesWhatAnAccessCarries)
{
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=8");
    ASSERT_GT(cell, 0);
    std::vector<uint32_t> seen;
    // The watch takes plain function pointers, so the lambdas capture nothing and the list of
    // offsets travels through the context pointer.
    const auto read = [](void* context, uint32_t offset, uint32_t* value) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(offset);
        *value |= 0x100;
        return 0;
    };
    // At offset 4 the write is refused with 0x60. Elsewhere the comma expression adds 1 to the
    // value and then yields 0, which lets the write through.
    const auto write = [](void*, uint32_t offset, uint32_t* value) { return offset == 4 ? 0x60 : (*value += 1, 0); };
    ASSERT_TRUE(WatchModel(cell, read, write, &seen));

    ASSERT_EQ(WriteWord(kBase, 1), 0);
    uint32_t value = 0;
    ASSERT_EQ(ReadWord(kBase, value), 0);
    // 1 becomes 2 on its way into the cell; the read then takes 2 and sets 0x100, which gives
    // 0x102.
    EXPECT_EQ(value, 0x102u) << "the write stored 2, the read answers with bit 8";
    EXPECT_EQ(WriteWord(kBase + 4, 1), 0x60);
    // One entry, offset 0: the read watch ran once and the writes did not call it.
    EXPECT_EQ(seen, std::vector<uint32_t>{0});
}

TEST_F(ModelControls, AResetOrARemovalLeavesPlainMemory)
{
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "span=4");
    // The fault is set so that the read after the removal tells something: 0x55 would mean that
    // the model was still answering.
    ASSERT_TRUE(FailModelWord(cell, 0, kEmuTgtLinkModelFailRead, 0x55));
    ASSERT_TRUE(RemoveModel(cell));
    EXPECT_FALSE(RemoveModel(cell));
    uint32_t value = 0;
    EXPECT_EQ(ReadWord(kBase, value), 0);

    const int again = PlaceModel(kCpu, "cell", 1, kBase, "span=4");
    // An id kept from a removed model must not lead to a later one, which is why this one has to
    // be higher.
    ASSERT_GT(again, cell) << "ids are not used twice";
    ASSERT_TRUE(FailModelWord(again, 0, kEmuTgtLinkModelFailRead, 0x55));
    ASSERT_TRUE(Reset(kCpu));
    EXPECT_EQ(ReadWord(kBase, value), 0);
    EXPECT_EQ(FindModel(kCpu, 1, kBase), -1);
    // The reset has made the id invalid, so any value name is refused.
    EXPECT_FALSE(SetModelValue(again, "anything", 1));
}

TEST_F(ModelControls, BadArgumentsAnswerFailure)
{
    // A refused call must place nothing. In turn: an unknown processor, an unknown kind, a
    // parameter without a value, one that is no number, a span that is not whole words, and a null
    // name.
    EXPECT_EQ(PlaceModel("ModelBoard/Nobody", "cell", 1, kBase, ""), -1) << "not simulated";
    EXPECT_EQ(PlaceModel(kCpu, "no such kind", 1, kBase, ""), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span"), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span=x"), -1);
    EXPECT_EQ(PlaceModel(kCpu, "cell", 1, kBase, "span=3"), -1);
    EXPECT_EQ(PlaceModel(nullptr, "cell", 1, kBase, ""), -1);
    const int cell = PlaceModel(kCpu, "cell", 1, kBase, "");
    ASSERT_GT(cell, 0);
    uint64_t value = 0;
    EXPECT_FALSE(GetModelValue(cell, "no such value", &value));
    EXPECT_FALSE(GetModelValue(cell, nullptr, &value));
    EXPECT_FALSE(WriteModelData(cell, "no such data", {1, 2}));
    EXPECT_TRUE(ReadModelData(cell, "no such data").empty());
    // Ids go upwards from the last one given, so this one belongs to no model.
    EXPECT_FALSE(WatchModel(cell + 1000, nullptr, nullptr, nullptr));
}

TEST_F(ModelControls, AStrictModelAnswersTheBusErrorForAWordItsCellDoesNotHave)
{
    // Each row pairs an offset where the kind has a register with one where it has none.
    const struct {
        const char* kind;
        uint32_t present;
        uint32_t absent;
    } cases[] = {
        {"tbr", 0x020, 0x008},             // CTRL; between RAMSZ and STAT
        {"tbr", 0xFA4, 0x200},             // CLAIMCLR; between the sequencer and OPSTAT
        {"trace-funnel", 0x004, 0x008},    // PRIORITY; past it
        {"cti", 0x13C, 0x120},             // CTICHOUTSTATUS; past CTIOUTEN31
        {"coresight-cell", 0xFCC, 0x000},  // DEVTYPE; no register of its own
        {"radtf", 0x008, 0x00C},           // ID; past it
    };
    for (const auto& row : cases) {
        // The offset is printed in decimal, so 0x120 shows as 288 in a failure message.
        SCOPED_TRACE(std::string(row.kind) + " " + std::to_string(row.absent));
        // Without strict the absent word reads and writes like memory and answers 0. The present
        // word must answer 0 in both rounds, so that strict is seen to change the absent one only.
        for (const bool strict : {false, true}) {
            uint32_t value = 0;
            // Leaving the scope removes the model, which frees kBase for the next round.
            const PlacedModel model(kCpu, row.kind, 1, kBase, strict ? "strict=1" : "");
            ASSERT_TRUE(model.Placed());
            EXPECT_EQ(ReadWord(kBase + row.present, value), 0);
            EXPECT_EQ(WriteWord(kBase + row.present, 0), 0);
            EXPECT_EQ(ReadWord(kBase + row.absent, value), strict ? kEmuTgtLinkBusError : 0);
            EXPECT_EQ(WriteWord(kBase + row.absent, 0), strict ? kEmuTgtLinkBusError : 0);
        }
    }
}

TEST_F(ModelControls, TheStmsMessagesGoIntoTheRouterOfItsTraceSinkWhileItIsThere)
{
    const PlacedModel stm(kCpu, "stm500", 1, kStmBase);
    const PlacedModel funnel(kCpu, "trace-funnel", 1, kBase);
    // Held by pointer so that it can be removed in mid-test while the other two stay.
    auto router = std::make_unique<PlacedModel>(kCpu, "tbr", 1, kRouterBase, "ramSizeCode=1");
    ASSERT_TRUE(stm.Placed() && funnel.Placed() && router->Placed());
    // The STM is enabled and its master and channel are set first, which leaves the trace sink as
    // the reason for the next two refusals.
    ASSERT_EQ(WriteWord(kStmBase + 0xE80, 1), 0) << "STMTCSR.EN";
    ASSERT_TRUE(stm.SetValue("messageMaster", 0x40));
    ASSERT_TRUE(stm.SetValue("messageChannel", 0x1234));

    EXPECT_FALSE(WriteModelData(stm.Id(), "message", {0x12})) << "no trace sink";
    ASSERT_TRUE(stm.SetValue("traceSink", static_cast<uint64_t>(funnel.Id())));
    EXPECT_FALSE(WriteModelData(stm.Id(), "message", {0x12})) << "a sink that is no router";
    ASSERT_TRUE(stm.SetValue("traceSink", static_cast<uint64_t>(router->Id())));
    EXPECT_FALSE(WriteModelData(stm.Id(), "message", {})) << "an empty message";
    ASSERT_TRUE(WriteModelData(stm.Id(), "message", {0x12}));
    // Sync, version 3, master 0x40, channel 0x1234, the byte with its
    // timestamp, padded to words, at the write pointer.
    const std::vector<uint32_t> expected{0xFFFFFFFF, 0xFFFFFFFF, 0x0F0FFFFF, 0x13F04130, 0x04218432, 0x00000010, 0};
    // The words hold the nibbles from the low end up. After 21 F and a 0 come F003 for the
    // version, 140 for the master, F31234 for the channel, 8 12 for the byte, and 4 0010 for a
    // four-nibble timestamp. That makes 43 nibbles, padded with five zeros to six words; the
    // seventh word compared shows that nothing follows.
    const std::vector<uint32_t> ram = ReadModelWords(router->Id(), "ram");
    ASSERT_EQ(ram.size(), 1024u);
    EXPECT_EQ(std::vector<uint32_t>(ram.begin(), ram.begin() + 7), expected);
    uint32_t writePointer = 0;
    ASSERT_TRUE(Peek(kCpu, 1, kRouterBase + 0x018, &writePointer));
    // The pointer counts words, one for each of the six written.
    EXPECT_EQ(writePointer, 6u);
    EXPECT_EQ(ModelValue(router->Id(), "size"), 1024u);

    // Taken before the reset, after which the pointer can no longer be asked.
    const int gone = router->Id();
    router.reset();
    EXPECT_FALSE(WriteModelData(stm.Id(), "message", {0x12})) << "the router is gone";
    // The STM keeps the id it was given and looks the model up when a message is sent, so a stale
    // id makes the message fail while the value stays readable.
    EXPECT_EQ(ModelValue(stm.Id(), "traceSink"), static_cast<uint64_t>(gone));
}

TEST_F(ModelControls, TheTpiuFlushesOnAChannelEventThatItsCtiRoutesToTheFlushIn)
{
    constexpr uint64_t kCtiBase = kRouterBase;
    const PlacedModel tpiu(kCpu, "tpiu", 1, kBase);
    auto cti = std::make_unique<PlacedModel>(kCpu, "cti", 1, kCtiBase);
    ASSERT_TRUE(tpiu.Placed() && cti->Placed());
    ASSERT_TRUE(Poke(kCpu, 1, kCtiBase + 0x000, 1)) << "CTICONTROL enables the CTI";
    // The register is at 0x0A0 + 12 = 0x0AC, and bit 2, the value 0x4, selects channel 2.
    ASSERT_TRUE(Poke(kCpu, 1, kCtiBase + 0x0A0 + 4 * 3, 0x4)) << "channel 2 reaches trigger output 3";
    ASSERT_EQ(WriteWord(kBase + 0x304, 0x1011), 0) << "FFCR: EnFTC, flush on flush-in, stop on flush";
    ASSERT_TRUE(tpiu.SetValue("running", 1));
    ASSERT_TRUE(tpiu.SetValue("flushInCti", static_cast<uint64_t>(cti->Id())));
    // Must name the trigger output that the CTI was set up with above, or no event would reach the
    // flush.
    ASSERT_TRUE(tpiu.SetValue("flushInTrigger", 3));

    // The value is a mask with a bit per channel: 0x2 is channel 1, which is not routed, and 0x4
    // below is channel 2.
    ASSERT_TRUE(tpiu.SetValue("channelEvent", 0x2));
    EXPECT_EQ(tpiu.Value("flushedIn"), 0u) << "a channel the CTI does not route there";
    EXPECT_EQ(tpiu.Value("running"), 1u);
    // Selects the trigger output that channelsReaching then answers for.
    ASSERT_TRUE(cti->SetValue("trigger", 3));
    EXPECT_EQ(cti->Value("channelsReaching"), 0x4u);
    ASSERT_TRUE(tpiu.SetValue("channelEvent", 0x4));
    EXPECT_EQ(tpiu.Value("flushedIn"), 1u);
    EXPECT_EQ(tpiu.Value("running"), 0u) << "stopped on the flush";

    cti.reset();
    // flushedIn falls from 1 back to 0, so it tells about the latest event and does not add up.
    ASSERT_TRUE(tpiu.SetValue("channelEvent", 0x4));
    EXPECT_EQ(tpiu.Value("flushedIn"), 0u) << "the CTI is gone";
    // The TPIU's own id is a valid one, so this checks the kind of the model found and not merely
    // that it exists.
    ASSERT_TRUE(tpiu.SetValue("flushInCti", static_cast<uint64_t>(tpiu.Id())));
    ASSERT_TRUE(tpiu.SetValue("channelEvent", 0x4));
    EXPECT_EQ(tpiu.Value("flushedIn"), 0u) << "a model that is no CTI";
}

TEST_F(ModelControls, ParametersAndValuesOutOfRangeAreRefused)
{
    // Parameters are checked when the model is placed, and one bad value refuses the whole
    // placement with -1.
    for (const auto& [kind, parameters] : std::vector<std::pair<const char*, const char*>>{
             {"tbr", "ramSizeCode=13"},
             {"tbr", "partNumber=0x100000000"},
             {"cti", "channels=16"},
             {"cti", "triggers=33"},
             {"coresight-cell", "ownWords=0x3C1"},
             {"bwt2", "moduleId=-1"},
             {"status-follows-control", "controlBit=1;statusBit=2"},
             {"vell5-dtf", "ipSysCntl=0x10000"},
             {"radtf", "lock=4"},
             {"vision-debug", "breakpoints=16"},
             {"vision-debug", "watchpoints=16"},
         }) {
        EXPECT_EQ(PlaceModel(kCpu, kind, 1, kBase, parameters), -1) << kind << " " << parameters;
    }

    const PlacedModel router(kCpu, "tbr", 1, kRouterBase);
    const PlacedModel stm(kCpu, "stm500", 1, kStmBase);
    const PlacedModel owned(kCpu, "ownership", 1, kBase);
    const PlacedModel counters(kCpu, "tallyset", 1, kBase + 0x1000);
    const PlacedModel formatter(kCpu, "vell5-dtf", 1, kBase + 0x3000);
    // The rows hold references, so the models are declared before the table and outlive it.
    const struct {
        const PlacedModel& model;
        const char* name;
        uint64_t value;
    } refused[] = {
        {router, "lock", 4},
        {router, "claimTags", 0x100000000},
        {router, "size", 8},
        {stm, "messageMaster", 0x100},
        {stm, "messageChannel", 0x10000},
        {stm, "syncFeature", 4},
        {stm, "traceSink", 0x80000000},
        {stm, "tcsrReads", 1},
        {owned, "owner", 4},
        {counters, "claimedFirstByAnother", 8},
        {formatter, "ipSysCntl", 0x10000},
        {formatter, "next", 1},
    };
    // Some values sit just past a field's width: 0x100 for the 8-bit master and 0x10000 for the
    // 16-bit channel.
    for (const auto& row : refused) {
        EXPECT_FALSE(row.model.SetValue(row.name, row.value)) << row.name << " " << row.value;
    }
    // Setting lock to 4 was refused above, and a refused value must not be stored in part either.
    EXPECT_EQ(router.Value("lock"), 1u) << "unchanged";
    EXPECT_FALSE(WriteModelData(router.Id(), "attachByName", {'N', 'o', 'b', 'o', 'd', 'y'}));
    const PlacedModel unit(kCpu, "evx-unit", 1, kBase + 0x2000);
    // The four bytes make one 32-bit word, and a pair takes two.
    EXPECT_FALSE(WriteModelData(unit.Id(), "registers", {1, 0, 0, 0})) << "half a pair";
}

}  // namespace
