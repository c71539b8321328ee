// Where an operation stops what the property kit and lumen throw: the kit's
// error or an int as the last error (its text, or "Exception in calling
// Helper"), nothing logged; the job manager's calls logged with their texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EvxPropertyKitTesting.h"
#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "setup_services.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kHelperText = "Exception in calling Helper";
constexpr const char* kJobManagerText = "Exception error from JobMgr member function call";

class ExceptionStops : public OperationTest {
protected:
    void TearDown() override
    {
        ServerSetupState().systemProfilingTarget = nullptr;
        OperationTest::TearDown();
    }

    // The lines of the log that name an exception.
    static std::vector<std::string> ExceptionLines(const QxTesting::TraceLogCapture& log)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            if (line.find("Exception") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    HostTesting::TestTarget systemProfiling_{std::string("vell2/Stm")};
};

TEST_F(ExceptionStops, AKitCallThatThrowsLeavesItsTextAndTheOperationGoesOn)
{
    const struct {
        const char* what;
        const char* function;  // the kit's function that throws
        std::function<bool(ExceptionStops&, TestOperation&)> call;
        bool result;
    } rows[] = {
        {"GetProperties", "UpdateSTMType",
         [](ExceptionStops&, TestOperation& operation) {
             IProperty* tree = nullptr;
             operation.GetProperties(&tree);
             const Held<IProperty> held(tree);
             return tree != nullptr;
         },
         true},
        {"SetProperties", "ConvertBack",
         [](ExceptionStops&, TestOperation& operation) {
             IProperty* root = operation.RootProperty();
             operation.SetProperties(&root, 1);
             return true;
         },
         true},
        {"ConstructRootProperty", "GetRootProperty",
         [](ExceptionStops&, TestOperation& operation) { return operation.ConstructRootProperty(); }, false},
        {"ConstructRootPropertyFromFile", "GetRootPropertyByFile",
         [](ExceptionStops&, TestOperation& operation) {
             return operation.ConstructRootPropertyFromFile("EVXT_evx_operation_plain_root.xml");
         },
         false},
        {"SetPrecisePCBreak (32 bits)", "GetPropertyFromDB",
         [](ExceptionStops&, TestOperation& operation) {
             operation.ChangeJobType("Watch Point");
             return operation.SetPrecisePCBreak(std::uint32_t{0x100});
         },
         false},
        {"SetPrecisePCBreak (64 bits)", "GetPropertyFromDB",
         [](ExceptionStops&, TestOperation& operation) {
             operation.ChangeJobType("Watch Point");
             return operation.SetPrecisePCBreak(std::uint64_t{0x100});
         },
         false},
        {"the category conflict check", "CastIString",
         [](ExceptionStops&, TestOperation& operation) { return operation.CheckCategoryConflict(); }, false},
        {"the trace type conflict check", "CastIString",
         [](ExceptionStops&, TestOperation& operation) {
             operation.Server()->SetTraceTypeText("Standard");
             return operation.CheckTraceTypeConflict();
         },
         false},
        {"the category claim", "CastIString",
         [](ExceptionStops&, TestOperation& operation) {
             operation.ClaimCategory();
             return operation.Server()->GlobalEventCategoryText() == "Memory";
         },
         true},
    };
    for (const auto& row : rows) {
        for (const char* text : {"T", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(std::string(row.what) + (text != nullptr ? " with a lumenToolsError" : " with an int"));
            // The category calls read an event category of a trace job.
            const bool category = std::string(row.function) == "CastIString";
            Held<TestOperation> operation = category ? OperationOfType("Trace") : FromDatabase("Trace");
            if (category) {
                Text(operation->RootProperty(), "Trace Type", "Event");
                Text(operation->RootProperty(), "Event Category", "Memory");
            }
            if (std::string(row.function) == "UpdateSTMType") {
                ServerSetupState().systemProfilingTarget = &systemProfiling_;
            }
            const QxTesting::TraceLogCapture log;
            EvxPropertyKitTest_ThrowNext(row.function, text);
            EXPECT_EQ(row.call(*this, *operation), row.result);
            EXPECT_STREQ(operation->GetLastError(), text != nullptr ? text : kHelperText);
            EXPECT_THAT(ExceptionLines(log), IsEmpty()) << "nothing logged";
            EvxPropertyKitTest_Reset();
            ServerSetupState().systemProfilingTarget = nullptr;
            server_->ReleaseEventCategoryText();
            server_->ReleaseTraceTypeText();
        }
    }
}

TEST_F(ExceptionStops, AnEnableWhoseKitThrowsEndsWithTheText)
{
    Held<TestOperation> operation = OperationOfType("Count Event");
    jobManager_->scripted = true;
    EvxPropertyKitTest_ThrowNext("CastIString", nullptr);
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_STREQ(operation->GetLastError(), kHelperText);
    EXPECT_THAT(jobManager_->created, IsEmpty());
}

TEST_F(ExceptionStops, AJobManagerCallThatThrowsIsLoggedWithItsText)
{
    const struct {
        const char* what;
        const char* lumenCall;  // the job manager's operation that throws
        std::function<void(Operation&)> call;
        const char* logged;  // the record's text before the error's
        bool lastError;      // the operation's last error takes the text
    } rows[] = {
        {"the removal", "KillJob", [](Operation& operation) { EXPECT_FALSE(operation.Enable(false)); },
         "EVXOperationServer: Exception in calling KillJob(): ", true},
        {"the triggered job", "GetWhatJobTriggered",
         [](Operation& operation) {
             operation.HaltUpdate();
             EXPECT_FALSE(operation.IsTriggered());
         },
         "EVXOperationServer: Exception in calling GetWhatJobTriggered(): ", false},
        {"the job's precise answer", "IsPreciseBP", [](Operation& operation) { operation.IsPreciseBreak(); },
         "EVXOperationServer: Exception in calling IsPreciseBP(): ", false},
        {"the tree's precise answer after a failed job's", "HasPreciseBP",
         [](Operation& operation) {
             LumenTest_Fail("IsPreciseBP", LumenTesting::kLumenError, "first");
             operation.IsPreciseBreak();
         },
         "EVXOperationServer: Exception in calling HasPreciseBP(): ", true},
        {"changes while running", "IsModifiableWhileRunning",
         [](Operation& operation) { EXPECT_FALSE(operation.IsModifiableWhileRunning()); },
         "EVXOperationServer: Exception when call GetCpuID: ", false},
    };
    for (const auto& row : rows) {
        for (const int kind : {LumenTesting::kLumenError, LumenTesting::kOtherError}) {
            const bool lumenError = kind == LumenTesting::kLumenError;
            SCOPED_TRACE(std::string(row.what) + (lumenError ? " with a lumenToolsError" : " with another error"));
            Held<Operation> operation(new Operation(server_.get()));
            ASSERT_TRUE(operation->ConstructRootProperty());
            ASSERT_TRUE(operation->Enable(true));
            const QxTesting::TraceLogCapture log;
            LumenTest_Fail(row.lumenCall, kind, "T");
            row.call(*operation);
            const std::string text = lumenError ? "T" : kJobManagerText;
            EXPECT_THAT(ExceptionLines(log), Contains(HasSubstr(row.logged + (lumenError ? std::string("T") : ""))));
            const std::string lastError = operation->GetLastError();
            EXPECT_EQ(lastError, row.lastError ? text : "") << "else the job manager's text alone";
            LumenTest_Fail(row.lumenCall, LumenTesting::kNoFailure, "");
            LumenTest_Fail("IsPreciseBP", LumenTesting::kNoFailure, "");
            operation->Enable(false);
        }
    }
}

TEST_F(ExceptionStops, BringingTheJobsUpToDateLogsEveryErrorAsAnotherOne)
{
    Held<Operation> operation(new Operation(server_.get()));
    ASSERT_TRUE(operation->ConstructRootProperty());
    std::string text;
    for (const int kind : {LumenTesting::kLumenError, LumenTesting::kOtherError}) {
        const QxTesting::TraceLogCapture log;
        LumenTest_Fail("UpdateJobs", kind, "T");
        EXPECT_EQ(operation->GetPropertyValueText("Halt CPU", text), 0) << "the value read all the same";
        EXPECT_THAT(ExceptionLines(log),
                    Contains(HasSubstr(std::string("EVXOperationServer: Exception in calling HasPreciseBP(): ") +
                                       kJobManagerText)));
        EXPECT_STREQ(operation->GetLastError(), "");
    }
}

}  // namespace
