// The fixture of the operation tests: a server made as Create makes one but
// without a host target (the CPU roles and the device data stay out of it),
// over the operation tests' database and a job manager interface of the
// lumen stand-in's CPU "DummyCPU", and job trees built from the kit's
// classes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "LumenTesting.h"
#include "evx_job_manager_factory.h"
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
        server_.reset(new TargetOperations::OperationServer(
            nullptr, database_, 0, nullptr, TargetOperations::CreateJobManagerInterface(nullptr, false), -1));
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

    int database_ = -1;
    Held<TargetOperations::OperationServer> server_;
};

}  // namespace EvxOperationTesting
