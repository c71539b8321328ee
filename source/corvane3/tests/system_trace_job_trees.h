// The job trees of the system-trace master tests, from the test property
// database EVXT_system_trace_masters_test.xml (tests/data), with a job
// manager that searches them.
#pragma once

#include <gtest/gtest.h>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "ReferenceCounting.h"
#include "job_manager_interface.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

class SystemTraceJobTrees {
public:
    // The tree of that name, held until the object goes.
    TargetOperations::IProperty* Tree(const char* name)
    {
        const int database = CreatePropertyDBByName("EVXT_system_trace_masters_test.xml", 0);
        EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        held_ = ReferenceCounting::Held<TargetOperations::IProperty>(GetPropertyFromDB(database, name));
        EXPECT_NE(held_, nullptr) << name;
        return held_.get();
    }

    TargetOperations::JobManagerInterface* JobManager() { return &jobManager_; }

private:
    TargetOperations::JobManagerInterface jobManager_{"SystemTraceMaster"};
    ReferenceCounting::Held<TargetOperations::IProperty> held_;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
