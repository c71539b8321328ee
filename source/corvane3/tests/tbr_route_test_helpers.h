// What the tests of the routes into the trace buffer router share: the
// device's cross-trigger manager, the receiver properties handed to a route
// with "Synchronize with target" as given, and the ATB ids the router has
// left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "corvane3_testing/cell_fixture.h"
#include "property_tree_helpers.h"
#include "target_tbr.h"
#include "trace_option_tables.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

inline XTriggerManager_t& CrossTriggerManagerOf(CellFixture& cells)
{
    std::string managerError;
    XTriggerManager_t* manager = cells.Device().GetXTriggerManager(managerError);
    EXPECT_NE(manager, nullptr) << managerError;
    return *manager;
}

// The receiver properties with "Synchronize with target" as given, as the
// host hands them to the route.
template <typename Route>
void SynchronizeRoute(Route& route, bool on)
{
    auto receiver = ReferenceCounting::Held<TargetOperations::IProperty>(
        TargetOperations::Property::Construct(TargetOperations::NameAndDescription("Receiver", "")));
    ASSERT_TRUE(route.UpdateReceiverProperties(receiver.get()));
    ASSERT_TRUE(SetBooleanValue(FindProperty(receiver.get(), SyncWithTargetName), on));
    ASSERT_TRUE(route.UpdateReceiverProperties(receiver.get()));
}

// How many ATB ids the router can still hand out (each taken and given back).
inline uint32_t FreeAtids(TargetTbr_t& router)
{
    std::vector<uint32_t> atids;
    uint32_t atid = 0;
    std::string poolError;
    while (router.AllocateAtid(&atid, poolError)) {
        atids.push_back(atid);
    }
    for (const uint32_t taken : atids) {
        router.ReleaseAtid(taken);
    }
    return static_cast<uint32_t>(atids.size());
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
