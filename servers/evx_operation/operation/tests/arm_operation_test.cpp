// The Arm operation's own rules on an Arm server of a host target: halts
// only for breakpoints, changes while running by the core, the trace job or
// the job manager interface; its copy follows them again, an operation from
// a property file and the rule regardless of execution do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LumenTesting.h"
#include "arm_operation.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "lumen_binding.h"
#include "operation_server.h"

namespace {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::ARMOperation;
using TargetOperations::IOperation;
using TargetOperations::IProperty;
using TargetOperations::NameAndDescription;
using ::testing::ElementsAre;

// The server is opened over this database, and the copy test also passes the name to
// CreateOperationFromFile, whose result must read as a "Breakpoint" job. Changing the database
// therefore affects both uses.
constexpr const char* kOperationDatabase = "EVXT_evx_operation_test.xml";

// The interface's answer to changes while running, as set; the precise
// breakpoint questions it was asked.
class ArmJobManager : public TargetOperations::JobManagerInterface {
public:
    // The name is the one SetUp adds to the Lumen double as a CPU, so the interface is built for a
    // CPU that is already known there.
    ArmJobManager() : JobManagerInterface(TargetOperations::kDummyCpuName) {}

    bool IsModifiableWhileRunning() override { return modifiable; }

    // Both precise-breakpoint questions are recorded and answered false. A true from CanDetectHalt
    // therefore cannot come from these answers, and the recorded text shows which question was
    // chosen and for which job.
    bool IsPreciseBP(std::int32_t job, const char**) override
    {
        asked.push_back("IsPreciseBP(" + std::to_string(job) + ")");
        return false;
    }

    bool HasPreciseBP(IProperty* jobProperty, const char**) override
    {
        asked.push_back(jobProperty != nullptr ? "HasPreciseBP(tree)" : "HasPreciseBP(null)");
        return false;
    }

    bool modifiable = false;
    std::vector<std::string> asked;

protected:
    ~ArmJobManager() override = default;
};

// An Arm operation whose job tree is a "Type" root of the job type and that
// holds a job when given its number.
class ArmOperationOfType : public ARMOperation {
public:
    // The tree is a lone "Type" string without sub-properties, enough for rules that look at the
    // job type. The job number is written straight into the member, so an operation can hold a job
    // without being enabled; -1 stands for holding none.
    ArmOperationOfType(TargetOperations::OperationServer* server, const char* jobType, std::int32_t job)
        : ARMOperation(server)
    {
        AdoptRoot(dynamic_cast<IProperty*>(
            TargetOperations::StringProperty::Construct(NameAndDescription("Type", ""), jobType)));
        jobNumber_ = job;
    }

protected:
    ~ArmOperationOfType() override = default;
};

class ArmOperationRules : public EvxPropertyKitTesting::KitTest {
protected:
    // Both resets come before the CPU is added, so nothing left by an earlier test answers for
    // this one. A failed ASSERT_GE here keeps the test body from running with an invalid database
    // handle, while TearDown still runs.
    void SetUp() override
    {
        KitTest::SetUp();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        LumenTest_AddCpu(TargetOperations::kDummyCpuName, 31);
        database_ = CreatePropertyDBByName(kOperationDatabase, 0);
        ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    }

    void TearDown() override
    {
        // The server goes first because it still holds the job manager and uses the database,
        // which the resets and the base fixture take down after it.
        server_.reset();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        KitTest::TearDown();
    }

    // The Arm server of a core of that identification word.
    void MakeServer(std::uint32_t idWord)
    {
        // The old server is let go before the identification word changes, so it never sees a word
        // it was not built for. Afterwards jobManager_ points at the new interface, and a pointer
        // kept from before must not be used.
        server_.reset();
        target_.SetIdWord(idWord);
        jobManager_ = new ArmJobManager();
        server_.reset(new TargetOperations::ARMOperationServer(&target_, database_, 0, nullptr, jobManager_, -1));
    }

    // MakeServer has to run first, since server_ holds nothing before it. The result is typed as
    // the host's interface, so the tests cast it to ARMOperation to reach the rules.
    Held<IOperation> Operation(const char* jobType, std::int32_t job = -1)
    {
        return Held<IOperation>(new ArmOperationOfType(server_.get(), jobType, job));
    }

    TestTarget target_{std::string("Soc/ArmCore")};
    int database_ = -1;
    // The server's, which holds its reference.
    ArmJobManager* jobManager_ = nullptr;
    // Declared after target_, so that it is destroyed before the target it was given by address,
    // even if TearDown did not empty it.
    Held<TargetOperations::ARMOperationServer> server_;
};

TEST_F(ArmOperationRules, HaltsAreForBreakpointsAndTheCoreOrTheTraceJobAllowChangesWhileRunning)
{
    const struct {
        const char* jobType;
        bool detectsHalt;
        bool modifiableOnCore2;  // the interface answering false
    } rows[] = {
        {"Breakpoint", true, false},      {"Halt CPU", true, false},  {"Watch Point", false, false},
        {"Chained Breakpoint", false, false}, {"Trace", false, true}, {"Count Event", false, false},
        {"Unknown Job", false, false},
    };
    // Two identification words and seven job types make 14 cases. Each operation lives for one row
    // only, so none is left when MakeServer replaces the server.
    for (const std::uint32_t idWord : {0x00000C00u, 0x00000800u}) {
        MakeServer(idWord);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.jobType) + (idWord == 0xC00 ? " on core 3" : " on core 2"));
            Held<IOperation> operation = Operation(row.jobType);
            auto* arm = dynamic_cast<ARMOperation*>(operation.get());
            jobManager_->modifiable = false;
            EXPECT_EQ(arm->CanDetectHalt(), row.detectsHalt);
            // With the interface answering false, the word 0xC00 alone makes every row true. With
            // 0x800 the row decides: "Trace" gives true, "Breakpoint" gives false.
            EXPECT_EQ(arm->IsModifiableWhileRunning(), idWord == 0xC00 || row.modifiableOnCore2);
            // The flag is turned on for the same operation that has just been asked, so the
            // interface must be asked again at each call; a remembered answer would fail the next
            // line.
            jobManager_->modifiable = true;
            EXPECT_TRUE(arm->IsModifiableWhileRunning()) << "the interface's answer";
        }
    }
}

TEST_F(ArmOperationRules, ABreakpointStillAsksWhetherItIsPrecise)
{
    MakeServer(0x800);
    // The operation is a temporary that lives to the end of the expression, long enough for the
    // call through the raw pointer. Holding job 5, it is asked about by number; the next one holds
    // no job and is asked about by its tree.
    EXPECT_TRUE(dynamic_cast<ARMOperation*>(Operation("Breakpoint", 5).get())->CanDetectHalt());
    EXPECT_TRUE(dynamic_cast<ARMOperation*>(Operation("Breakpoint").get())->CanDetectHalt());
    EXPECT_FALSE(dynamic_cast<ARMOperation*>(Operation("Watch Point", 6).get())->CanDetectHalt());
    // The list must match exactly, so it also proves that the "Watch Point" operation asked
    // nothing although it holds job 6.
    EXPECT_THAT(jobManager_->asked, ElementsAre("IsPreciseBP(5)", "HasPreciseBP(tree)"));
}

TEST_F(ArmOperationRules, ACopyIsAnArmOperationAndAnOperationFromAFileIsNot)
{
    MakeServer(0x800);
    Held<IOperation> original = Operation("Breakpoint", 7);
    Held<IOperation> copy(original->Clone());
    ASSERT_TRUE(copy);
    auto* arm = dynamic_cast<ARMOperation*>(copy.get());
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->CanDetectHalt());
    // A copy that had lost the number would have asked "HasPreciseBP(tree)" instead, as an
    // operation without a job does.
    EXPECT_THAT(jobManager_->asked, ElementsAre("IsPreciseBP(7)")) << "the copy holds the job";

    Held<IOperation> made(server_->CreateOperation());
    ASSERT_NE(dynamic_cast<ARMOperation*>(made.get()), nullptr);
    Held<IOperation> fromFile(server_->CreateOperationFromFile(kOperationDatabase));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(dynamic_cast<ARMOperation*>(fromFile.get()), nullptr);
    auto* plain = dynamic_cast<TargetOperations::Operation*>(fromFile.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetJobTypeText(), "Breakpoint");
    EXPECT_FALSE(plain->CanDetectHalt()) << "the frame's rule: a core outside the debug tools' families";
    jobManager_->asked.clear();
    EXPECT_TRUE(dynamic_cast<ARMOperation*>(made.get())->CanDetectHalt());
}

TEST_F(ArmOperationRules, ChangesRegardlessOfExecutionKeepTheOperationsRule)
{
    MakeServer(0x800);
    jobManager_->modifiable = false;
    Held<IOperation> trace = Operation("Trace");
    auto* arm = dynamic_cast<ARMOperation*>(trace.get());
    // The word is 0x800 and the interface answers false, so the "Trace" job type is all that is
    // left to make this true. The next question ignores that reason and falls back to the
    // interface.
    EXPECT_TRUE(arm->IsModifiableWhileRunning());
    EXPECT_FALSE(arm->IsModifiableRegardlessOfExecution()) << "no \"STM Trace Type\": the interface's answer";
}

}  // namespace
