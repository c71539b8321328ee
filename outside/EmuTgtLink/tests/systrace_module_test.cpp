// The SoC's system-trace modules: each start write puts one message of the
// module's words, as its master, into the stream of its board's STM, which
// the board's router captures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"
#include "emu_tgt_link_simulation/stp_nibble_writer.h"

namespace {

using namespace EmuTgtLinkTesting;
using EmuTgtLinkSimulation::StpNibbleWriter;

// Where the vell2 board's STM and its router sit on the debug access port.
constexpr uint64_t kStmTcsr = 0x9D200E80;
constexpr uint64_t kRouterBase = 0x9C015000;
// Full addresses, 0x9C015020 for this one, so they go to Write and Peek as they are, with no base
// to add.
constexpr uint64_t kRouterCtrl = kRouterBase + 0x020;
constexpr uint64_t kRouterWritePointer = kRouterBase + 0x018;

// A model removed again when the test ends.
class AddedModule {
public:
    // A refused module leaves -1 in id_ and raises no failure here, which lets the refusal and
    // success tests share the class; a test that needs the module checks Id() itself.
    AddedModule(const std::string& processor, const char* kind, uint16_t page, uint64_t base, uint32_t masterId)
        : id_(AddSystraceModule(processor.c_str(), kind, page, base, masterId))
    {
    }
    ~AddedModule()
    {
        if (id_ > 0) {
            RemoveModel(id_);
        }
    }
    // A copy would hold the same id and remove the model a second time.
    AddedModule(const AddedModule&) = delete;
    AddedModule& operator=(const AddedModule&) = delete;

    int Id() const { return id_; }

private:
    const int id_;
};

// A vell2 board of its own, so that its STM starts with a fresh clock, whose
// router captures; the STM's trace is on when asked.
class Vell2Board {
public:
    // The checks are EXPECT ones because a gtest ASSERT returns from its function and cannot be
    // used in a constructor. A failed setup is therefore recorded and the test runs on.
    explicit Vell2Board(bool traceOn)
    {
        // The count runs on through the whole test program, so no two boards share a name and each
        // STM's first timestamp is 0x10.
        static int boards = 0;
        name_ = "ModuleBoard" + std::to_string(++boards);
        EXPECT_TRUE(SimulateSoc(name_.c_str(), "vell2"));
        // SimulateSoc has already placed the router; its id is looked up by page and base because
        // Captured needs it to read the RAM.
        router_ = FindModel(Dap().c_str(), 1, kRouterBase);
        EXPECT_GT(router_, 0);
        EXPECT_EQ(Write(Dap(), 1, kRouterCtrl, 1), 0);
        if (traceOn) {
            EXPECT_EQ(Write(Dap(), 1, kStmTcsr, 1), 0) << "STMTCSR.EN";
        }
    }

    std::string Dap() const { return name_ + "/CsDap_0"; }
    std::string SystemTrace() const { return name_ + "/SystemStm"; }

    // The bytes the router captured.
    std::vector<uint8_t> Captured() const
    {
        // The write pointer counts 32-bit words, so a pointer of 3 means 12 bytes. Nothing is
        // emptied by the reading: each call returns everything since the router was started, not
        // just what is new.
        uint32_t words = 0;
        EXPECT_TRUE(Peek(Dap().c_str(), 1, kRouterWritePointer, &words));
        const std::vector<uint8_t> ram = ReadModelData(router_, "ram");
        return std::vector<uint8_t>(ram.begin(), ram.begin() + 4 * words);
    }

    static int Write(const std::string& processor, uint16_t page, uint64_t address, uint32_t value)
    {
        Qx::Kel::Lumen::TargetAdapter* adapter = Adapter(processor.c_str());
        // An unknown processor gives -1, so a check against 0 fails cleanly and no null adapter is
        // used. The address is cut to 32 bits, which the addresses in these tests fit.
        return adapter != nullptr ? adapter->WriteMemory(&value, static_cast<uint32_t>(address), 4, page) : -1;
    }

private:
    std::string name_;
    int router_ = -1;
};

// The STM's stream of a message of words: the first after the trace is
// enabled starts with a synchronisation, the version and the master and
// channel; each timestamp is 0x10 past the last.
std::vector<uint8_t> Stream(bool first, uint8_t master, const std::vector<uint32_t>& words, uint64_t timestamp)
{
    // The words must not be empty, since the last one is taken with back(). When first is false,
    // master is not used at all.
    StpNibbleWriter stream;
    if (first) {
        stream.Sync().Version(3).Master8(master).Channel8(0);
    }
    // Writing index + 1 < size keeps the last word out without computing size - 1, which would
    // wrap around for an empty vector.
    for (std::size_t index = 0; index + 1 < words.size(); ++index) {
        stream.Data(4, words[index], StpNibbleWriter::DataForm::kPlain);
    }
    // Only the last word carries a timestamp, which marks the end of the message: of {2, 100,
    // 300}, 2 and 100 go out plain and 300 is stamped.
    stream.Data(4, words.back(), StpNibbleWriter::DataForm::kTimestamp).Timestamp(4, timestamp);
    // The router holds whole 32-bit words, so the stream is filled with zero nibbles to a multiple
    // of eight: 13 nibbles become 16.
    while (stream.nibbles().size() % 8 != 0) {
        stream.Nibble(0);
    }
    return stream.Packed();
}

struct WordWrite {
    // Counted from the module's base, which the test's write helper adds.
    uint32_t offset;
    uint32_t value;
};

TEST(SystraceModules, EachStartPutsOneMessageOfTheModulesWordsIntoTheBoardsStm)
{
    const struct {
        const char* kind;
        uint16_t page;
        uint64_t base;
        uint32_t master;
        const char* value;  // a value set before the start, or null
        uint32_t setting;
        std::vector<WordWrite> programming;  // before the start word
        WordWrite start;
        // Written at the start word's offset. The two ocp-watchpoint kinds stop on a nonzero word
        // whose bit 31 is clear, the others on 0.
        uint32_t stop;
        // The bus watch packs its count below two fields: 0x80000000 | 0x03000000 | 2000 =
        // 0x830007D0. The statistics collector sends its unit and then the programmed counters,
        // leaving out counter 1. The other kinds send the start word itself.
        std::vector<uint32_t> message;
    } modules[] = {
        {"bus-watch", 1, 0x4D200000, 0x43, "count", 2000, {{0x4C, 1}, {0x04, 0x00F0F000}}, {0x44, 0x20000800}, 0,
         {4u << 29 | 3u << 24 | 2000}},
        {"clock-profiler", 1, 0, 0x51, nullptr, 0, {{0x24, 0x60000000}, {0x30, 0x30064}}, {0x24, 0x80008000}, 0,
         {0x80008000}},
        {"power-profiler", 1, 0x100, 0x52, nullptr, 0, {{0x24, 0x60000000}}, {0x24, 0x80000080}, 0, {0x80000080}},
        // Counters 0 and 2 programmed: their values 100 and 300.
        {"statistics-collector", 1, 0x4C000000, 0x30, "unit", 2, {{0x08, 0}, {0xAC, 1}, {0xAC + 2 * 0x158, 1}},
         {0x08, 1}, 0, {2, 100, 300}},
        {"ocp-watchpoint", 0, 0, 0x60, nullptr, 0, {{0xFB0, 0xC5ACCE55}, {0x24, 0x60000003}}, {0x24, 0x80000003},
         0x60000003, {0x80000003}},
        {"ocp-watchpoint-vell5", 1, 0, 0x61, nullptr, 0, {{0xFB0, 0xC5ACCE55}, {0x24, 0x60000002}, {0x68, 7}},
         {0x24, 0x80000082}, 0x20000000, {0x80000082}},
    };
    for (const auto& module : modules) {
        SCOPED_TRACE(module.kind);
        // A new board for each module restarts the clock, so the timestamps 0x10 and 0x20 below
        // hold for every row.
        const Vell2Board board(true);
        const AddedModule added(board.SystemTrace(), module.kind, module.page, module.base, module.master);
        ASSERT_GT(added.Id(), 0);
        if (module.value != nullptr) {
            ASSERT_TRUE(SetModelValue(added.Id(), module.value, module.setting));
        }
        const auto write = [&](const WordWrite& word) {
            return Vell2Board::Write(board.SystemTrace(), module.page, module.base + word.offset, word.value);
        };
        for (const WordWrite& word : module.programming) {
            ASSERT_EQ(write(word), 0);
        }
        // Some rows program the very word that later starts the module, for instance 0x60000000 at
        // 0x24, so this also shows that not every write there is a start.
        EXPECT_TRUE(board.Captured().empty()) << "nothing before the start";

        ASSERT_EQ(write(module.start), 0);
        std::vector<uint8_t> expected = Stream(true, static_cast<uint8_t>(module.master), module.message, 0x10);
        EXPECT_EQ(board.Captured(), expected);
        EXPECT_EQ(ModelValue(added.Id(), "running"), 1u);
        // The message belongs to the change from stopped to running and not to the write.
        ASSERT_EQ(write(module.start), 0);
        EXPECT_EQ(board.Captured(), expected) << "a rewrite while it runs sends nothing";

        ASSERT_EQ(write({module.start.offset, module.stop}), 0);
        EXPECT_EQ(ModelValue(added.Id(), "running"), 0u);
        ASSERT_EQ(write(module.start), 0);
        // The second message has neither synchronisation nor master, so the 0 passed is ignored.
        // Its timestamp is 0x20, the very next one: the ignored rewrite did not advance the clock.
        // It is appended because Captured still returns the first message too.
        const std::vector<uint8_t> again = Stream(false, 0, module.message, 0x20);
        expected.insert(expected.end(), again.begin(), again.end());
        EXPECT_EQ(board.Captured(), expected) << "stopped, it starts again";
        uint32_t stored = 0;
        ASSERT_TRUE(Peek(board.SystemTrace().c_str(), module.page, module.base + module.start.offset, &stored));
        EXPECT_EQ(stored, module.start.value) << "the words are plain memory";
    }
}

TEST(SystraceModules, AStartWithoutTheBoardsStmOrWithItsTraceOffSendsNothingAndTakes)
{
    // The router of this board does capture, so an empty buffer can only come from the STM's trace
    // being off.
    const Vell2Board quiet(false);
    const AddedModule module(quiet.SystemTrace(), "bus-watch", 1, 0x4D200000, 0x43);
    ASSERT_EQ(Vell2Board::Write(quiet.SystemTrace(), 1, 0x4D200044, 0x20000800), 0);
    EXPECT_EQ(ModelValue(module.Id(), "running"), 1u);
    EXPECT_TRUE(quiet.Captured().empty()) << "the STM's trace is off";

    // A board without an STM: another board's STM, whose trace is on, takes
    // nothing either.
    const Vell2Board other(true);
    // One processor simulated by itself, not a whole SoC, so the name SystemStm brings no STM with
    // it.
    constexpr const char* kLone = "StmlessBoard/SystemStm";
    ASSERT_TRUE(SimulateProcessor(kLone, false, true));
    ASSERT_TRUE(Reset(kLone));
    const AddedModule lone(kLone, "ocp-watchpoint", 0, 0, 0x60);
    ASSERT_GT(lone.Id(), 0);
    // The start takes without the word at 0xFB0 that the table above writes first, so running does
    // not depend on it here.
    EXPECT_EQ(Vell2Board::Write(kLone, 0, 0x24, 0x80000000), 0);
    EXPECT_EQ(ModelValue(lone.Id(), "running"), 1u);
    EXPECT_TRUE(other.Captured().empty());
}

TEST(SystraceModules, AModuleOfAnUnknownKindOrProcessorOrMasterIsRefused)
{
    constexpr const char* kProcessor = "RefusingBoard/SystemStm";
    ASSERT_TRUE(SimulateProcessor(kProcessor, false, true));
    ASSERT_TRUE(Reset(kProcessor));
    EXPECT_EQ(AddSystraceModule(kProcessor, "cell", 1, 0, 1), -1) << "a model that is no such module";
    EXPECT_EQ(AddSystraceModule(kProcessor, "bus-watcher", 1, 0, 1), -1);
    EXPECT_EQ(AddSystraceModule(kProcessor, nullptr, 1, 0, 1), -1);
    EXPECT_EQ(AddSystraceModule("RefusingBoard/Nowhere", "bus-watch", 1, 0, 1), -1);
    EXPECT_EQ(AddSystraceModule(nullptr, "bus-watch", 1, 0, 1), -1);
    // A master has to fit the eight bits it has in the stream, so 0x100 is the first one refused
    // and 0xFF, below, the last one taken.
    EXPECT_EQ(AddSystraceModule(kProcessor, "bus-watch", 1, 0, 0x100), -1);
    // Same page and base as the refused calls above, which therefore left nothing behind in its
    // place.
    const AddedModule highest(kProcessor, "bus-watch", 1, 0, 0xFF);
    EXPECT_GT(highest.Id(), 0);
    EXPECT_EQ(ModelValue(highest.Id(), "masterId"), 0xFFu);
    // 0x1000000 is one past the largest count, 0xFFFFFF. A larger count would run into the fields
    // above it in the message word.
    EXPECT_FALSE(SetModelValue(highest.Id(), "count", 0x1000000)) << "a count of 24 bits";
}

}  // namespace
