// The sub-operations' register access through the host target: the write
// cache, the access size for a width, failed and throwing targets, and the
// lines the register log and the trace log receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ReferenceCounting.h"
#include "host_testing/test_target.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"
#include "setup_services.h"
#include "sub_operation.h"
#include "trace_log_testing/trace_log_capture.h"
#include "uLogManager.h"

namespace {

using HostTesting::TestTarget;
using Outcome = TestTarget::Outcome;
using ReferenceCounting::Held;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The simulated processor is shared by all tests in this file and outlives each of them, which is
// why SetUp() resets it.
constexpr const char* kProcessor = "SubOperationTest/stm";
// Appears in decimal, as 20480, in the call strings the target records.
constexpr std::uint32_t kRegister = 0x5000;
constexpr std::uint32_t kPage = 1;

// A module whose register at kRegister has a name and which reaches the
// target directly, at its page.
class Module : public TargetOperations::SubOperation {
public:
    Module(TargetOperations::IHostTarget* target, TargetOperations::OperationServer* server)
    {
        SetOperationServer(server);
        adapter_ = target;
        page_ = kPage;
    }

    // One register has a name. Any other address gives an empty string, which the log lines show
    // as "Unknown register".
    std::string GetRegisterName(std::uint32_t address) override
    {
        return address == kRegister ? "STM CTRL Reg" : std::string();
    }

    // Opens the protected cache to the tests, so that a dropped entry can be seen directly and not
    // only through a repeated write.
    std::size_t CachedRegisters() const { return registerCache_.size(); }

private:
    ~Module() override = default;
};

// Connects a recording target to a simulated processor, so a test can check both the calls made
// and the memory they leave. module_ has no server and therefore cannot open a register log; the
// log tests make their own module with server_.
class SubOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The processor has to exist before it can be reset or give its adapter to the target.
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
    }

    // One test stores the address of target_ here, and target_ is destroyed with the fixture.
    void TearDown() override { TargetOperations::ServerSetupState().systemProfilingTarget = nullptr; }

    // Looks into the simulated memory directly, past the module and the target, so checking a
    // value adds no entry to target_.Calls(). If the look fails, the test is marked failed and 0
    // is returned.
    std::uint32_t Word(std::uint32_t address, std::uint32_t page = kPage)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, static_cast<std::uint16_t>(page), address, &value));
        return value;
    }

    TestTarget target_{std::string("Vell2/stm")};
    // Any server lets the register log open; it is never called.
    TargetOperations::OperationServer* const server_ = reinterpret_cast<TargetOperations::OperationServer*>(0x10);
    // Declared after target_, so it is released first and never holds a pointer to a destroyed
    // target.
    Held<Module> module_{new Module(&target_, nullptr)};
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(SubOperationTest, CachedWritesReachTheTargetOnlyForANewValue)
{
    // Each step: a write (value, cached, width) and the target calls it
    // adds.
    const struct {
        const char* step;
        std::uint32_t value;
        bool cached;
        std::uint32_t width;
        // The steps build on each other, so their order matters. Writing 7 twice reaches the
        // target once. The uncached 8 goes out although 8 is cached, and it drops the entry, so
        // the cached 8 after it has nothing to match and goes out again.
        std::vector<std::string> calls;
    } rows[] = {
        {"first cached value", 7, true, 1, {"WriteMemory(20480, 4, 1)"}},
        {"same value cached", 7, true, 1, {}},
        {"new value cached", 8, true, 1, {"WriteMemory(20480, 4, 1)"}},
        {"uncached, same value", 8, false, 1, {"WriteMemory(20480, 4, 1)"}},
        {"cached after the entry was dropped", 8, true, 1, {"WriteMemory(20480, 4, 1)"}},
        {"width 4: one item", 8, false, 4, {"WriteMemory(20480, 1, 1)"}},
    };
    // The target's list of calls grows through the whole test; the position before each step lets
    // the step be compared with its own calls only.
    std::size_t callsBefore = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        std::uint32_t value = row.value;
        // A write held back by the cache also answers 0, so a caller cannot tell it from one that
        // reached the target.
        EXPECT_EQ(module_->WriteRegister(&value, kRegister, row.cached, row.width), 0);
        const std::vector<std::string> added(target_.Calls().begin() + static_cast<std::ptrdiff_t>(callsBefore),
                                             target_.Calls().end());
        EXPECT_EQ(added, row.calls);
        callsBefore = target_.Calls().size();
    }
    EXPECT_EQ(Word(kRegister), 8u);
    EXPECT_EQ(module_->CachedRegisters(), 0u) << "the last uncached write dropped it";
}

TEST_F(SubOperationTest, ReadsPassTheSizeOfTheWidthAtTheModulesPage)
{
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kRegister, 0x1234));
    std::uint32_t value = 0;
    EXPECT_EQ(module_->ReadRegister(&value, kRegister, 1), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(module_->ReadRegister(&value, kRegister, 4), 0);
    // A width of 0 is refused before the target is asked: the list below holds only the two
    // earlier reads, with 4 for width 1 and 1 for width 4.
    EXPECT_EQ(module_->ReadRegister(&value, kRegister, 0), -1) << "no width, no read";
    EXPECT_THAT(target_.Calls(), ElementsAre("ReadMemory(20480, 4, 1)", "ReadMemory(20480, 1, 1)"));
    const std::uint32_t word = 9;
    std::uint32_t written = word;
    // This overload takes the page before the cache flag and the width. The word lands on page 2
    // although the module's own page is 1.
    EXPECT_EQ(module_->WriteRegister(&written, kRegister, 2, false, 1), 0);
    EXPECT_EQ(Word(kRegister, 2), 9u) << "a write to the page given";
}

TEST_F(SubOperationTest, AFailedOrThrowingTargetAnswersMinusOneUnlogged)
{
    const QxTesting::TraceLogCapture trace;
    const struct {
        const char* call;
        Outcome outcome;
    } rows[] = {
        {"WriteMemory", Outcome::kFail},
        {"WriteMemory", Outcome::kThrow},
        {"ReadMemory", Outcome::kFail},
        {"ReadMemory", Outcome::kThrow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.call) + (row.outcome == Outcome::kThrow ? " throws" : " fails"));
        // Set for one call name and put back at the end of the row, so each row meets a single
        // disturbed call.
        target_.SetOutcome(row.call, row.outcome);
        std::uint32_t value = 3;
        const int result = std::string(row.call) == "WriteMemory" ? module_->WriteRegister(&value, kRegister, 1)
                                                                   : module_->ReadRegister(&value, kRegister, 1);
        // An exception from the target does not leave the module; the caller gets the same -1 as
        // for a plain failure and cannot tell them apart.
        EXPECT_EQ(result, -1);
        target_.SetOutcome(row.call, Outcome::kAnswer);
    }
    // module_ has no register log open, so an access line would have gone to the trace log. None
    // did, which shows that failed accesses are not recorded as if they had happened.
    EXPECT_THAT(trace.Lines(), Not(Contains(HasSubstr("OCPOperation: Memory"))));
    Held<Module> without(new Module(nullptr, nullptr));
    std::uint32_t value = 3;
    EXPECT_EQ(without->WriteRegister(&value, kRegister, 1), -1);
    EXPECT_EQ(without->ReadRegister(&value, kRegister, 1), -1);
}

TEST_F(SubOperationTest, AtLevelZeroNoRegisterLogIsOpenedAndNoLineWritten)
{
    // The level belongs to the process, and a capture made by an earlier test leaves it raised.
    // The condition can then no longer be produced, so the test is skipped; run on its own it
    // takes the full path.
    if (QX_KEL::uLogManager::Instance().Level() != 0) {
        GTEST_SKIP() << "a capture earlier in this process opened the trace log";
    }
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    // Server, target and folder are all in place, so the level is the only thing that can keep the
    // log closed.
    Held<Module> module(new Module(&target_, server_));
    module->OpenRegisterLog("STM", false);
    EXPECT_FALSE(module->IsRegisterLogOpen());
    std::uint32_t value = 1;
    EXPECT_EQ(module->WriteRegister(&value, kRegister, 1), 0);
    // Closing a log that was never opened is allowed and creates no file either.
    module->CloseEnableLog("STM");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / RegisterLog::kFileName));
}

TEST_F(SubOperationTest, TheOpenRegisterLogTakesTheAccessLinesAndTheTraceLogTheRest)
{
    // Besides collecting lines, the capture raises the trace level; at level 0 the register log
    // would stay closed.
    const QxTesting::TraceLogCapture trace;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    Held<Module> module(new Module(&target_, server_));
    module->OpenRegisterLog("STM", false);
    ASSERT_TRUE(module->IsRegisterLogOpen());
    std::uint32_t value = 0x2A;
    EXPECT_EQ(module->WriteRegister(&value, kRegister, 1), 0);
    // The address after kRegister has no name and its memory was reset, so the line shows an
    // unknown register and zero. The read also overwrites value, which is why it is set again
    // before the next write.
    EXPECT_EQ(module->ReadRegister(&value, kRegister + 4, 1), 0);
    module->WriteRegisterLogLine("note");
    module->CloseEnableLog("STM");
    EXPECT_FALSE(module->IsRegisterLogOpen());
    // The log is closed by now. The disable lines are appended to the same file, after the enable
    // lines and without replacing them.
    module->BeginDisableLog("STM");
    module->CloseDisableLog("STM");
    // The address is printed without padding and the data as eight lowercase hex digits, so 0x2A
    // becomes 0x0000002a. A free line is written as given and ends in a line feed followed by a
    // carriage return, unlike the others.
    EXPECT_EQ(QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName),
              "Enable STM write start:\n"
              "\tMemory Write: Reg STM CTRL Reg, Address= 0x5000, Data= 0x0000002a\n"
              "\tMemory Read: Reg Unknown register, Address= 0x5004, Data= 0x00000000\n"
              "note\n\r"
              "Enable STM write end:\n"
              "Disable STM write Start:\n"
              "Disable STM write end:\n");
    EXPECT_THAT(trace.Lines(), Not(Contains(HasSubstr("OCPOperation: Memory"))));

    // Without the log, the trace log names the module's page, also for a
    // write to another.
    value = 0x2A;
    EXPECT_EQ(module->WriteRegister(&value, kRegister, 3, false, 1), 0);
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("OCPOperation: Memory Write: Reg STM CTRL Reg, Address= 0x5000, Page = 0x1, "
                                   "Data= 0x0000002a")));
    // Reads page 1, where the first write of the test left 0x2A; the write just before went to
    // page 3. The line for a read carries no page.
    EXPECT_EQ(module->ReadRegister(&value, kRegister, 1), 0);
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("OCPOperation: Memory Read: Reg STM CTRL Reg, Address= 0x5000, Data= 0x0000002a")));
}

TEST_F(SubOperationTest, TheRegisterLogNeedsAServerATargetWithAProcessorAndAFolder)
{
    // Keeps the level raised, so each refusal below comes from the one thing its module lacks.
    const QxTesting::TraceLogCapture trace;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    Held<Module> serverless(new Module(&target_, nullptr));
    serverless->OpenRegisterLog("STM", false);
    EXPECT_FALSE(serverless->IsRegisterLogOpen()) << "no server";

    TestTarget noProcessor{std::nullopt};
    Held<Module> blind(new Module(&noProcessor, server_));
    blind->OpenRegisterLog("STM", false);
    EXPECT_FALSE(blind->IsRegisterLogOpen()) << "a target without a processor";

    // Without a target of its own it takes the system-profiling target and
    // keeps it.
    Held<Module> targetless(new Module(nullptr, server_));
    // A refused open leaves the module usable: the same object succeeds as soon as a
    // system-profiling target exists.
    targetless->OpenRegisterLog("STM", false);
    EXPECT_FALSE(targetless->IsRegisterLogOpen());
    TargetOperations::ServerSetupState().systemProfilingTarget = &target_;
    targetless->OpenRegisterLog("STM", false);
    EXPECT_TRUE(targetless->IsRegisterLogOpen());
    EXPECT_EQ(targetless->Adapter(), &target_);
    targetless->CloseEnableLog("STM");

    // The variable is looked up at each open, so changing it now decides what the next module
    // finds, although the log opened before in this test.
    environment_.Set("QX_TRACE_LOGGING_DIR", "");
    Held<Module> module(new Module(&target_, server_));
    module->OpenRegisterLog("STM", false);
    EXPECT_FALSE(module->IsRegisterLogOpen()) << "no folder, no file";
}

TEST_F(SubOperationTest, WithoutATargetTheTraceStatusIsAnError)
{
    const QxTesting::TraceLogCapture trace;
    std::string error;
    // The base class has nothing to report when a target is present: it answers 0 and leaves the
    // text as it was.
    EXPECT_EQ(module_->GetTraceStatus(&error), 0);
    EXPECT_EQ(error, "");
    Held<Module> without(new Module(nullptr, nullptr));
    // Here the text is filled and the same words go to the trace log, so the failure can be seen
    // even where the caller ignores the answer.
    EXPECT_EQ(without->GetTraceStatus(&error), -1);
    EXPECT_EQ(error, "No target adapter has been passed down");
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("OCPOperation: Error in GetTraceStatus() - No target adapter has been passed down")));
}

}  // namespace
