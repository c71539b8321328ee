// The fixture of the operation tests: a server made as Create makes one but
// without a host target (the CPU roles and the device data stay out of it),
// over the operation tests' database and a job manager interface of the
// lumen stand-in's CPU "DummyCPU" that a test may script, and job trees
// built from the kit's classes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "LumenTesting.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evx_server_testing/test_operations.h"
#include "lumen_binding.h"
#include "operation_server.h"

namespace EvxOperationTesting {

using EvxPropertyKitTesting::Adopt;
using EvxPropertyKitTesting::References;
using EvxServerTesting::TestOperation;
using EvxServerTesting::TestSubOperation;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::NameAndDescription;

constexpr std::uint32_t kCpuId = 31;
constexpr const char* kOperationDatabase = "EVXT_evx_operation_test.xml";

// A new string root "Type" of the job type, no reference taken.
inline IProperty* JobTree(const char* jobType)
{
    return dynamic_cast<IProperty*>(
        TargetOperations::StringProperty::Construct(NameAndDescription("Type", ""), jobType));
}

template <typename Interface>
IProperty* Child(IProperty* parent, Interface* made)
{
    return EvxPropertyKitTesting::AddChild(parent, made);
}

// New sub-properties of the kit's kinds below the parent, which holds them.
inline IProperty* Boolean(IProperty* parent, const char* name, bool value)
{
    return Child(parent, TargetOperations::BooleanProperty::Construct(NameAndDescription(name, ""), value));
}

inline IProperty* Text(IProperty* parent, const char* name, const char* value)
{
    return Child(parent, TargetOperations::StringProperty::Construct(NameAndDescription(name, ""), value));
}

inline IProperty* Integer(IProperty* parent, const char* name, std::uint64_t value)
{
    return Child(parent, TargetOperations::IntegerProperty::Construct(NameAndDescription(name, ""), value, false));
}

inline IProperty* Location(IProperty* parent, const char* name, std::uint32_t address, unsigned page = 0)
{
    return Child(parent, TargetOperations::LocationProperty::Construct(NameAndDescription(name, ""), address, page, 0));
}

// The job manager interface of the tests: the real one, or, while scripted,
// one that records the jobs asked for and answers as set.
class ScriptedJobManager : public TargetOperations::JobManagerInterface {
public:
    ScriptedJobManager() : JobManagerInterface(TargetOperations::kDummyCpuName) {}

    std::int32_t CreateJob(IProperty* root, TargetOperations::DisabledItem** item, const char** error,
                           bool alternateJobType, std::int32_t requestedJob) override
    {
        created.push_back({alternateJobType, requestedJob});
        if (!scripted) {
            return JobManagerInterface::CreateJob(root, item, error, alternateJobType, requestedJob);
        }
        *item = nextItem;
        nextItem = nullptr;
        *error = nextError;
        return nextJob;
    }

    void KillJob(std::int32_t job, const char** error, bool mode) override
    {
        killed.push_back(job);
        if (!scripted) {
            JobManagerInterface::KillJob(job, error, mode);
            return;
        }
        *error = killError;
    }

    bool scripted = false;
    std::int32_t nextJob = 0;
    TargetOperations::DisabledItem* nextItem = nullptr;
    const char* nextError = nullptr;
    const char* killError = nullptr;
    // Each CreateJob's job flag and requested job.
    std::vector<std::pair<bool, std::int32_t>> created;
    std::vector<std::int32_t> killed;

protected:
    ~ScriptedJobManager() override = default;
};

class OperationTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        LumenTest_AddCpu(TargetOperations::kDummyCpuName, kCpuId);
        database_ = CreatePropertyDBByName(kOperationDatabase, 0);
        ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
        jobManager_ = new ScriptedJobManager();
        server_.reset(new TargetOperations::OperationServer(nullptr, database_, 0, nullptr, jobManager_, -1));
    }

    void TearDown() override
    {
        server_.reset();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        KitTest::TearDown();
    }

    // A test operation of the server with the tree (none for null).
    Held<TestOperation> MakeOperation(IProperty* tree = nullptr, const char* jobType = "")
    {
        Held<TestOperation> operation(new TestOperation(server_.get()));
        operation->SetTree(tree, jobType);
        return operation;
    }

    // A test operation with a new tree of that job type.
    Held<TestOperation> OperationOfType(const char* jobType) { return MakeOperation(JobTree(jobType), jobType); }

    // A test operation whose tree is the database's tree of that job type.
    Held<TestOperation> FromDatabase(const char* jobType)
    {
        const Held<IProperty> root = Adopt(GetRootProperty(database_));
        Held<TargetOperations::IStringProperty>(CastIString(root.get()))->SetValue(jobType);
        UpdateSubProperties(database_, root.get());
        return MakeOperation(root.get(), jobType);
    }

    int database_ = -1;
    // The server's, which holds its reference.
    ScriptedJobManager* jobManager_ = nullptr;
    Held<TargetOperations::OperationServer> server_;
};

}  // namespace EvxOperationTesting
