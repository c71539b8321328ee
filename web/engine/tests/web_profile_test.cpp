// Execution profiles over a tree whose PipeFactory.so is the double: the
// processor fed by the reading worker, the run written beside the program
// file (read back by the sqlite3 program), a second operation over the same
// program, the cycle column's absence, the processor's parameters and the
// order of the commands, a processor set after the reading, and the
// pre-seeding of execute packets for core kind 12 only.
#include <gtest/gtest.h>

#include <json/value.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/sqlite_program.h"
#include "web_lumen_tools.h"
#include "web_operation.h"
#include "web_testing/json_text.h"
#include "web_testing/program_description.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using WebTesting::ParsedJson;

constexpr const char* kCpu = "vell2/Armv8a_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";
constexpr std::uint32_t kArmv8a = 10;
constexpr std::uint32_t kQ8x = 12;

// The loop's words at 0x1000; the first ends no execute packet (bit 0 set).
const std::vector<std::uint32_t> kLoopWords = {0xE2800001, 0xE3500004, 0x1AFFFFFC, 0xE320F000, 0xEAFFFFFE};
// Program addresses and the running cycle count, a row each.
const char* const kLoopRows = "0=0x1000|1=10\n0=0x1004|1=12\n0=0x1008|1=15\n0=0x1000|1=16\n0=0x100C|1=20\n"
                              "1=25\n0=0x1010|1=31\n";

class ExecutionProfile : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
        QxTesting::WriteFile(program_, std::string(16, '\0'));
        WebTesting::WriteProgramDescription(
            program_, WebTesting::ProgramDescription(0x1000, kLoopWords, "loop", folder_.Path().string()));
        pipe_.AddCpu(kCpu, program_);
        pipe_.AddReceiver("ETB");
        pipe_.AddColumn("Program Address", 1, 64, false);
        pipe_.AddColumn("Cycles", 2, 64, false);
        pipe_.SetRows(kLoopRows);
    }
    void TearDown() override { EngineTesting::EndRecords(*engine_, handles_); }

    template <typename Call>
    int Locked(const Call& call)
    {
        return EngineTesting::Locked(*engine_, call);
    }

    // A trace operation of kCpu of the core kind, with its trace; its program
    // file and columns read unless asked not to.
    int Traced(std::uint32_t coreKind, bool prepared = true)
    {
        const int handle = EngineTesting::NewTraceRecord(kCpu, 32768);
        handles_.push_back(handle);
        WebOperation::FindHandle(handle)->coreKind = coreKind;
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
        if (prepared) {
            std::vector<std::string> names;
            EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadObjectFile(handle); }), 0);
            EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
        }
        return handle;
    }

    int SetProcessor(int handle, const std::string& parameters)
    {
        return Locked([&](WebLumenTools& engine) { return engine.SetTraceProcessor(handle, ParsedJson(parameters)); });
    }

    int Compute(int handle, const std::string& comments = "c", const std::string& settings = "s")
    {
        return Locked(
            [&](WebLumenTools& engine) { return engine.ComputeExecutionProfile(handle, comments, settings); });
    }

    // The reading started and waited for.
    void Read(int handle)
    {
        ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
        ASSERT_TRUE(EngineTesting::WaitRead(WebOperation::FindShared(handle)));
    }

    std::string Sql(const std::string& script) const
    {
        return ProfileDbTesting::RunSqlite3(folder_ / "loop_profile.sqlite", script);
    }

    // "address|executions|cycles" per count of the run, in address order.
    std::string Counts(int run) const
    {
        return Sql("SELECT printf('%x', address), xcount, ccount FROM Counts WHERE runId = " + std::to_string(run) +
                   " ORDER BY address;");
    }

    WebLumenTools* engine_ = nullptr;
    PipeFactoryDouble pipe_;
    QxTesting::TemporaryFolder folder_;
    const std::string program_ = folder_ / "loop.out";
    std::vector<int> handles_;
};

constexpr const char* kWithDelta = R"({"traceProcessor":"executionProfile","pcColumn":0,"cycleColumn":1,
                                       "computeDelta":true})";

TEST_F(ExecutionProfile, TheReadingFeedsTheProcessorAndOneRunIsWrittenBesideTheProgram)
{
    const int handle = Traced(kArmv8a);
    ASSERT_EQ(SetProcessor(handle, kWithDelta), 0);
    Read(handle);
    // The worker fed the processor and kept no blocks.
    EXPECT_TRUE(WebOperation::FindHandle(handle)->blocks.Empty());
    ASSERT_EQ(Compute(handle), 0) << engine_->LastError();

    EXPECT_EQ(Sql("SELECT name = '" + program_ + "', sha1 <> '' FROM Executables;"), "1|1\n");
    EXPECT_EQ(Sql("SELECT comments, settings, executable, abs(date - strftime('%s','now')) < 60 FROM Runs;"),
              "c|s|1|1\n");
    // Each row's cycles are its difference to the row before; the row
    // without address only moves the count on.
    EXPECT_EQ(Counts(1), "1000|2|11\n1004|1|2\n1008|1|3\n100c|1|4\n1010|1|11\n");
    // The program's line records and its instructions, the A32 words 4 apart.
    EXPECT_EQ(Sql("SELECT count(*) FROM LineNumbers; SELECT printf('%x', address) FROM Instructions ORDER BY 1;"),
              "5\n1000\n1004\n1008\n100c\n1010\n");
    EXPECT_EQ(Sql("PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok\n");

    // The processor served its run.
    EXPECT_EQ(Compute(handle), -1);
    EXPECT_EQ(engine_->LastError(), "Profile processor has not been set");
}

TEST_F(ExecutionProfile, ASecondOperationOverTheProgramAddsOnlyARun)
{
    for (int round = 0; round < 2; ++round) {
        const int handle = Traced(kArmv8a);
        ASSERT_EQ(SetProcessor(handle, R"({"traceProcessor":"executionProfile","pcColumn":0,"cycleColumn":0})"), 0);
        Read(handle);
        ASSERT_EQ(Compute(handle, "run " + std::to_string(round)), 0) << engine_->LastError();
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM Executables; SELECT count(*) FROM Files; SELECT id, comments, executable "
                  "FROM Runs;"),
              "1\n1\n1|run 0|1\n2|run 1|1\n");
    // "cycleColumn" 0: no cycle column, so no cycles.
    EXPECT_EQ(Counts(2), "1000|2|0\n1004|1|0\n1008|1|0\n100c|1|0\n1010|1|0\n");
}

TEST_F(ExecutionProfile, ParametersAndOrderErrorsReplaceNothing)
{
    struct Case {
        std::string parameters;
        std::string error;
    };
    const std::vector<Case> cases{
        {"[1]", "param is not a JSON object or missing member 'processor'"},
        {R"({"pcColumn":0})", "param is not a JSON object or missing member 'processor'"},
        {R"({"traceProcessor":"coverage","pcColumn":1})", "no such trace processor 'coverage'"},
        {R"({"traceProcessor":"executionProfile"})", "param missing pcColumn"},
        {R"({"traceProcessor":"executionProfile","pcColumn":2})", "Invalid column for trace processor"},
        {R"({"traceProcessor":"executionProfile","pcColumn":-1})", "Invalid column for trace processor"},
        {R"({"traceProcessor":"executionProfile","pcColumn":0,"cycleColumn":7})",
         "Invalid column for trace processor"},
    };
    const int handle = Traced(kArmv8a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(SetProcessor(handle, c.parameters), -1);
        EXPECT_EQ(engine_->LastError(), c.error);
        EXPECT_EQ(WebOperation::FindHandle(handle)->profileProcessor, nullptr);
        EXPECT_FALSE(WebOperation::FindHandle(handle)->rowSink);
    }
    EXPECT_EQ(SetProcessor(999999, kWithDelta), -1);
    EXPECT_EQ(engine_->LastError(), "Operation not found");

    // The columns first.
    const int unprepared = Traced(kArmv8a, false);
    EXPECT_EQ(SetProcessor(unprepared, kWithDelta), -1);
    EXPECT_EQ(engine_->LastError(), "Column information not read");
    EXPECT_EQ(Compute(unprepared), -3);
    EXPECT_EQ(engine_->LastError(), "Column information not read");

    // Computed before the reading, and without a trace.
    ASSERT_EQ(SetProcessor(handle, kWithDelta), 0);
    EXPECT_EQ(Compute(handle), -4);
    EXPECT_EQ(engine_->LastError(), "Trace data not read yet");
    const int traceless = EngineTesting::NewTraceRecord(kCpu, 32768);
    handles_.push_back(traceless);
    EXPECT_EQ(Compute(traceless), -2);
    EXPECT_EQ(engine_->LastError(), "Trace operation not created");
    EXPECT_EQ(Compute(999999), -1);
    EXPECT_EQ(engine_->LastError(), "Operation not found");
}

TEST_F(ExecutionProfile, WithoutTheProgramFileNoDatabaseIsOpened)
{
    const int handle = Traced(kArmv8a, false);
    std::vector<std::string> names;
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
    ASSERT_EQ(SetProcessor(handle, kWithDelta), 0);
    Read(handle);
    EXPECT_EQ(Compute(handle), -1);
    EXPECT_EQ(engine_->LastError(), "Coff file not loaded");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "loop_profile.sqlite"));
}

TEST_F(ExecutionProfile, AProcessorSetAfterTheReadingWritesARunWithoutCounts)
{
    const int handle = Traced(kArmv8a);
    Read(handle);
    ASSERT_EQ(SetProcessor(handle, kWithDelta), 0);
    ASSERT_EQ(Compute(handle), 0) << engine_->LastError();
    EXPECT_EQ(Sql("SELECT count(*) FROM Runs; SELECT count(*) FROM Counts;"), "1\n0\n");
}

TEST_F(ExecutionProfile, ExecutePacketsArePreSeededForCoreKind12Only)
{
    // One sample at the first word: a kind-12 packet there is two words long.
    pipe_.SetRows("0=0x1000|1=5\n");
    struct Case {
        std::uint32_t coreKind;
        const char* counts;
    };
    int run = 0;
    for (const Case& c : {Case{kArmv8a, "1000|1|5\n"}, Case{kQ8x, "1000|1|5\n1004|1|0\n"}}) {
        SCOPED_TRACE(c.coreKind);
        const int handle = Traced(c.coreKind);
        ASSERT_EQ(SetProcessor(handle, R"({"traceProcessor":"executionProfile","pcColumn":0,"cycleColumn":1,
                                          "computeDelta":true})"),
                  0);
        Read(handle);
        ASSERT_EQ(Compute(handle), 0) << engine_->LastError();
        EXPECT_EQ(Counts(++run), c.counts);
    }
}

}  // namespace
