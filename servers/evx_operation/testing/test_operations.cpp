/*
 * Stands in for the server's operations in tests and records what is done to them. TestOperation
 * puts the base class's fields straight into the state a test needs, TestSubOperation answers from
 * its own public fields, and the TestXtmOperation objects share one static script, as they are
 * made through Make, which hands the test no object to set up.
 */
#include "evx_server_testing/test_operations.h"

#include "evx_job_manager_interface.h"
#include "operation_server.h"
#include "setup_services.h"

namespace EvxServerTesting {

using namespace TargetOperations;

void TestOperation::SetTree(IProperty* tree, const char* jobType)
{
    // The new tree's reference is taken before the old one is given up, so setting the same tree
    // again cannot drop its last reference in between.
    if (tree != nullptr) {
        tree->AddRef();
    }
    if (rootProperty_ != nullptr) {
        rootProperty_->Release();
    }
    rootProperty_ = tree;
    jobTypeText_ = jobType;
}

// Call SetTree first: the snapshot and the enabled job type are taken from what it set. Without a
// Property tree the snapshot stays as it was; without a job manager or a server that registration
// is skipped.
void TestOperation::MarkEnabled(std::int32_t job)
{
    jobNumber_ = job;
    if (auto* root = dynamic_cast<Property*>(rootProperty_)) {
        if (enabledSnapshot_ != nullptr) {
            enabledSnapshot_->Release();
        }
        enabledSnapshot_ = root->Clone();
    }
    enabledJobTypeText_ = jobTypeText_;
    if (jobManager_ != nullptr) {
        jobManager_->AddCallback(this);
    }
    if (server_ != nullptr) {
        server_->AddEnabledOperation(this);
        registered_ = true;
    }
}

void TestOperation::SetJobName(const char* text, bool edited)
{
    jobNameText_ = text;
    jobNameEdited_ = edited;
}

void TestOperation::AddSubOperation(SubOperation* subOperation)
{
    subOperations_.push_back(subOperation);
}

bool TestOperation::SubmitJob(bool add, bool jobFlag, std::int32_t jobNumber)
{
    submitted.push_back({add, jobFlag, jobNumber});
    return true;
}

IOperation* TestSubOperation::Clone()
{
    // The clone starts with the scripted answers and the calls recorded so far, then records its
    // own.
    return new TestSubOperation(*this);
}

bool TestSubOperation::Program(bool enable, IProperty*, std::string& error)
{
    ++programCalls;
    calls.push_back(std::string("Program(") + (enable ? "1" : "0") + ")");
    if (!programResult) {
        error = programError;
    }
    return programResult;
}

bool TestSubOperation::ProgramJob(bool enable, IProperty*, std::string& error, std::int32_t& job)
{
    ++programCalls;
    calls.push_back(std::string("ProgramJob(") + (enable ? "1" : "0") + ")");
    if (!programResult) {
        error = programError;
        return false;
    }
    // A disable succeeds without touching job, so the caller's number stays.
    if (enable) {
        job = jobToGive;
    }
    return true;
}

std::uint32_t TestSubOperation::GetFirstMasterId()
{
    return !masterWhileActive || IsActive() ? masterId : 0xFFFFFFFF;
}

void TestSubOperation::SetMasterList(const std::vector<std::uint32_t>& masters)
{
    masterLists.push_back(masters);
}

// One script serves the whole process, so answers, calls and counts carry over between tests until
// a test resets them.
TestXtmOperation::Script& TestXtmOperation::TheScript()
{
    static Script script;
    return script;
}

IXtmOperation* TestXtmOperation::Make(OperationServer*, JobManagerInterface*, bool)
{
    return new TestXtmOperation();
}

TestXtmOperation::TestXtmOperation()
{
    ++TheScript().made;
    ++TheScript().alive;
}

TestXtmOperation::~TestXtmOperation()
{
    --TheScript().alive;
}

void TestXtmOperation::MarkUnavailableFunctions(IProperty*)
{
    TheScript().calls.push_back("MarkUnavailableFunctions");
}

std::int32_t TestXtmOperation::XTMEnable(IProperty*, std::string& error)
{
    TheScript().calls.push_back("XTMEnable");
    error = TheScript().enableError;
    return TheScript().counter;
}

bool TestXtmOperation::XTMDisable(IProperty*, std::string& error, std::int32_t& counter)
{
    TheScript().calls.push_back("XTMDisable(" + std::to_string(counter) + ")");
    error = TheScript().disableError;
    // Success sets the caller's counter to -1, failure leaves it; the call logged above shows the
    // number as it was passed in.
    if (TheScript().disableResult) {
        counter = -1;
    }
    return TheScript().disableResult;
}

void TestXtmOperation::UpdateCounterValue(IProperty*, std::int32_t counter)
{
    TheScript().calls.push_back("UpdateCounterValue(" + std::to_string(counter) + ")");
}

}  // namespace EvxServerTesting
