// What every operation server's property builders must give: the property
// of the kind with the name, an empty description and the value, as its
// attachable face with the caller's one reference.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "operation_server_device.h"
#include "property_tree_helpers.h"

namespace EvxFrameworkTesting {

inline void ExpectBuildersMakeAttachableProperties(EvxTrace::OperationServerDevice_t& server)
{
    using namespace TargetOperations;
    using ReferenceCounting::Held;

    // The page of a location is not used; the largest 32-bit address is
    // widened with the upper half zero.
    Held<IAttachableProperty> narrow(server.CreateLocationProperty("Narrow", 0xFFFFFFFF, 7));
    Held<IAttachableProperty> wide(server.CreateLocationProperty2("Wide", 0x123456789AULL, 3));
    const std::vector<std::pair<IAttachableProperty*, std::uint64_t>> locations = {
        {narrow.get(), 0x00000000FFFFFFFFULL}, {wide.get(), 0x123456789AULL}};
    for (const auto& [location, address] : locations) {
        auto* property = dynamic_cast<IProperty*>(location);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(Held<ILocationProperty>(CastILocation(property)), nullptr) << "a wide location";
        unsigned page = 9;
        EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(property))->GetValue(&page), address);
        EXPECT_EQ(page, 0u);
    }

    Held<IAttachableProperty> text(server.CreateStringProperty("Text", ""));
    Held<IAttachableProperty> number(server.CreateIntegerProperty("Number", 42));
    Held<IAttachableProperty> flag(server.CreateBooleanProperty("Flag", true));
    Held<IAttachableProperty> plain(server.CreateProperty("Plain"));
    EXPECT_STREQ(Held<IStringProperty>(CastIString(dynamic_cast<IProperty*>(text.get())))->GetValue(), "");
    EXPECT_EQ(Held<IIntegerProperty>(CastIInteger(dynamic_cast<IProperty*>(number.get())))->GetValue(), 42u);
    EXPECT_TRUE(Held<IBooleanProperty>(CastIBoolean(dynamic_cast<IProperty*>(flag.get())))->GetValue());
    int kind = 0;
    ASSERT_TRUE(EvxTrace::PropertyKind(dynamic_cast<IProperty*>(plain.get()), kind));
    EXPECT_EQ(kind, EvxTrace::kPlainKind);

    const std::vector<std::pair<IAttachableProperty*, const char*>> made = {
        {narrow.get(), "Narrow"}, {wide.get(), "Wide"}, {text.get(), "Text"},
        {number.get(), "Number"}, {flag.get(), "Flag"}, {plain.get(), "Plain"}};
    for (const auto& [property, name] : made) {
        EXPECT_STREQ(dynamic_cast<IProperty*>(property)->GetName(), name);
        EXPECT_STREQ(dynamic_cast<Property*>(property)->GetDescription(), "") << name;
        EXPECT_EQ(EvxPropertyKitTesting::References(property), 1u) << name << ": the caller's one reference";
    }
}

}  // namespace EvxFrameworkTesting
