// Operations for the event-triggering server's tests: an operation whose
// enabled state a test sets and whose job submissions it records, a
// sub-operation whose programming, master id and enabled answer a test
// scripts, and an XTM module's sub-operation that answers from a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operation.h"
#include "setup_services.h"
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
    // The same, and an enable gives the job jobToGive.
    bool ProgramJob(bool enable, TargetOperations::IProperty* root, std::string& error, std::int32_t& job) override;
    bool IsEnabled(std::uint32_t) override { return enabled; }
    // masterId; while masterWhileActive only while the module is programmed.
    std::uint32_t GetFirstMasterId() override;
    void SetMasterList(const std::vector<std::uint32_t>& masters) override;

    bool programResult = true;
    std::string programError;
    unsigned programCalls = 0;
    std::int32_t jobToGive = 0;
    bool enabled = false;
    std::uint32_t masterId = 0xFFFFFFFF;
    bool masterWhileActive = false;
    // Each SetMasterList's masters.
    std::vector<std::vector<std::uint32_t>> masterLists;
    // "Program(1)", "ProgramJob(0)" ... in order.
    std::vector<std::string> calls;

protected:
    ~TestSubOperation() override = default;
};

// The XTM module's sub-operation of the tests: XTMEnable answers the
// script's counter (with its error), XTMDisable its result and error; every
// call of every object goes to the script's log ("XTMEnable", "XTMDisable(3)",
// "UpdateCounterValue(3)", "MarkUnavailableFunctions"). Make is the maker the
// set-up state takes; it counts the objects made and alive.
class TestXtmOperation : public TargetOperations::ReferenceCount, public TargetOperations::IXtmOperation {
public:
    struct Script {
        std::int32_t counter = 0;
        std::string enableError;
        bool disableResult = true;
        std::string disableError;
        std::vector<std::string> calls;
        unsigned made = 0;
        unsigned alive = 0;
    };
    static Script& TheScript();
    static TargetOperations::IXtmOperation* Make(TargetOperations::OperationServer* server,
                                                 TargetOperations::JobManagerInterface* jobManager, bool flag);

    void MarkUnavailableFunctions(TargetOperations::IProperty* root) override;
    std::int32_t XTMEnable(TargetOperations::IProperty* root, std::string& error) override;
    bool XTMDisable(TargetOperations::IProperty* root, std::string& error, std::int32_t& counter) override;
    void UpdateCounterValue(TargetOperations::IProperty* root, std::int32_t counter) override;

protected:
    TestXtmOperation();
    ~TestXtmOperation() override;
};

}  // namespace EvxServerTesting
