#include "evx_server_testing/test_operations.h"

#include "evx_job_manager_interface.h"
#include "operation_server.h"

namespace EvxServerTesting {

using namespace TargetOperations;

void TestOperation::SetTree(IProperty* tree, const char* jobType)
{
    if (tree != nullptr) {
        tree->AddRef();
    }
    if (rootProperty_ != nullptr) {
        rootProperty_->Release();
    }
    rootProperty_ = tree;
    jobTypeText_ = jobType;
}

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
    return new TestSubOperation(*this);
}

bool TestSubOperation::Program(bool, IProperty*, std::string& error)
{
    ++programCalls;
    if (!programResult) {
        error = programError;
    }
    return programResult;
}

}  // namespace EvxServerTesting
