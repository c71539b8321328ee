// A route's settings for the external receiver as the host sets them: the
// route builds its receiver properties, the host edits "Synchronize with
// target" and the receiver's data pins ("Pins") and hands them back.
#pragma once

#include <gtest/gtest.h>

#include "attachable_property.h"
#include "property_tree_helpers.h"
#include "trace_option_tables.h"
#include "trace_route_platform.h"

namespace TraceTesting {

inline void SetReceiverSettings(EvxTrace::TraceRoutePlatform_t& route, bool synchronize, const char* dataPins)
{
    using namespace EvxTrace;
    const ReferenceCounting::Held<TargetOperations::IProperty> receiver{
        dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
    route.UpdateReceiverProperties(receiver.get());
    SetBooleanValue(FindProperty(receiver.get(), SyncWithTargetName), synchronize);
    TargetOperations::IProperty* pins = FindProperty(receiver.get(), "Pins");
    ASSERT_NE(pins, nullptr);
    ASSERT_TRUE(ReferenceCounting::Held<TargetOperations::IStringProperty>(CastIString(pins))->SetValue(dataPins));
    route.UpdateReceiverProperties(receiver.get());
}

}  // namespace TraceTesting
