// Job trees of the cell target tests of the SoC platforms, from a test
// property database of their tests/data (copied beside the kit by
// qx_add_property_databases), with a job manager that searches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "ReferenceCounting.h"
#include "job_manager_interface.h"

namespace EvxTrace {
namespace SocTesting {

class PropertyDbTrees {
public:
    explicit PropertyDbTrees(std::string database) : database_(std::move(database)) {}

    // The top-level tree of that name, held until the object goes or the
    // next tree is taken.
    TargetOperations::IProperty* Tree(const char* name)
    {
        const int database = CreatePropertyDBByName(database_.c_str(), 0);
        EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        held_ = ReferenceCounting::Held<TargetOperations::IProperty>(GetPropertyFromDB(database, name));
        EXPECT_NE(held_, nullptr) << name;
        return held_.get();
    }

    TargetOperations::JobManagerInterface* JobManager() { return &jobManager_; }

private:
    const std::string database_;
    TargetOperations::JobManagerInterface jobManager_{"CellTarget"};
    ReferenceCounting::Held<TargetOperations::IProperty> held_;
};

}  // namespace SocTesting
}  // namespace EvxTrace
