// Operations for the event-triggering server's tests: an operation whose
// enabled state a test sets and whose job submissions it records, and a
// sub-operation whose programming, master id and enabled answer a test
// scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operation.h"
#include "sub_operation.h"

namespace EvxServerTesting {

// One SubmitJob call.
struct SubmitCall {
    bool add = false;
    bool jobFlag = false;
    std::int32_t jobNumber = 0;

    bool operator==(const SubmitCall& other) const
    {
        return add == other.add && jobFlag == other.jobFlag && jobNumber == other.jobNumber;
    }
};

class TestOperation : public TargetOperations::Operation {
public:
    using Operation::Operation;

    // The tree (a reference taken) and its job type text.
    void SetTree(TargetOperations::IProperty* tree, const char* jobType);
    // The state an enable leaves: the job number, a clone of the tree as the
    // snapshot, the job type text as the enabled one, registered for halts,
    // in the server's enabled list.
    void MarkEnabled(std::int32_t job);
    void SetJobNumber(std::int32_t job) { jobNumber_ = job; }
    void SetTriggered(bool triggered) { triggered_ = triggered; }
    void SetJobName(const char* text, bool edited);
    void SetLastError(const char* text) { lastError_ = text; }
    // The list holds the sub-operation's reference from now on.
    void AddSubOperation(TargetOperations::SubOperation* subOperation);

    void SetWithData(bool withData) { withData_ = withData; }
    void SetWatchpointWithoutData(bool without) { watchpointWithoutData_ = without; }
    // Records the call; true.
    bool SubmitJob(bool add, bool jobFlag, std::int32_t jobNumber) override;
    bool IsWithData() override { return withData_; }
    bool IsWatchpointWithoutData() override { return watchpointWithoutData_; }

    std::vector<SubmitCall> submitted;

protected:
    ~TestOperation() override = default;

private:
    bool withData_ = false;
    bool watchpointWithoutData_ = false;
};

class TestSubOperation : public TargetOperations::SubOperation {
public:
    using SubOperation::SubOperation;
    TestSubOperation(const TestSubOperation& other) = default;

    TargetOperations::IOperation* Clone() override;
    // Counts the call; answers programResult, with programError as the
    // error when it fails.
    bool Program(bool enable, TargetOperations::IProperty* root, std::string& error) override;
    bool IsEnabled(std::uint32_t) override { return enabled; }
    std::uint32_t GetFirstMasterId() override { return masterId; }

    bool programResult = true;
    std::string programError;
    unsigned programCalls = 0;
    bool enabled = false;
    std::uint32_t masterId = 0xFFFFFFFF;

protected:
    ~TestSubOperation() override = default;
};

}  // namespace EvxServerTesting
