// What the tests of the routes into the trace buffer router share: the
// device's cross-trigger manager, the receiver properties handed to a route
// with "Synchronize with target" as given, the ATB ids the router has left,
// a router set to stop when its buffer is full, a start that fails through
// the route base, the flush trigger re-armed on the router's side, and the
// record of a disconnected route.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/coresight_cell_model.h"
#include "property_tree_helpers.h"
#include "soc_testing/tbr_route_helpers.h"
#include "target_tbr.h"
#include "trace_option_tables.h"
#include "trace_route_platform.h"
#include "trace_status.h"
#include "trace_testing/trace_status_printer.h"
#include "uConfig.h"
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

// The ATB ids the router has left, and its settings set to stop on full.
using SocTesting::FreeAtids;
using SocTesting::StopOnFull;

// A start through the route base that fails with the text, which the base
// publishes as the route's error status.
inline void ExpectStartFailsWith(TraceRoutePlatform_t& route, const std::string& text)
{
    std::string error;
    EXPECT_FALSE(route.Enable(true, error));
    EXPECT_EQ(error, text);
    TraceStatus_t status;
    route.GetStatus(status);
    EXPECT_EQ(status.code, TraceStatusCode::Error);
    EXPECT_EQ(status.text, text);
}

// Whether the router's CTI had its flush output (trigger 1) programmed
// again since the mark, on the channel of the first active trigger.
inline bool FlushTriggerReapplied(CellFixture& cells, const char* routerCti, std::size_t mark)
{
    const ComponentTableEntry_t& cti = cells.Device().GetComponentEntryByName(routerCti);
    const uint32_t channelBit = 1u << CrossTriggerManagerOf(cells).ActiveRoutes().at(0).channelNumber;
    const std::string write = evx_testing::mem_write_line(
        cti.page, cti.baseAddress + IpTesting::CrossTriggerModel::OutEn(1), channelBit);
    for (const std::string& line : cells.Writes(mark)) {
        if (line == write) {
            return true;
        }
    }
    return false;
}

// What a disconnection leaves in the record, whatever the record held before
// (a stop's reason, pending calibration, progress): the route's own step
// writes "Trace Disconnected", the route base publishes "Trace disconnected".
inline TraceStatus_t DisconnectedRecord(const std::string& text)
{
    TraceStatus_t record;
    record.code = TraceStatusCode::Disconnected;
    record.text = text;
    record.calibrationRequired = false;
    record.calibrationPending = false;
    return record;
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
