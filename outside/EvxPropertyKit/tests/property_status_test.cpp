#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "evx_property_kit_testing/kit_test.h"
#include "lumenToolsError.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;

using PropertyStatus = KitTest;

Held<IProperty> MakeString(const char* name, const char* value)
{
    return Adopt(dynamic_cast<IProperty*>(StringProperty::Construct(NameAndDescription(name, ""), value)));
}

TEST_F(PropertyStatus, LockValuePinsTheValueAndTheLockIsTheSecondStatusQuery)
{
    Held<IProperty> property = MakeString("Signal Type", "Edge");
    StringProperty* text = dynamic_cast<StringProperty*>(property.get());
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(property->IsLocked());
    EXPECT_FALSE(property->IsUnavailable());

    text->LockValue("Level High", false);
    EXPECT_STREQ(text->GetValue(), "Level High");
    EXPECT_TRUE(property->IsLocked());
    EXPECT_FALSE(text->SetValue("Edge"));
    text->LockValue("Level Low", false);
    EXPECT_STREQ(text->GetValue(), "Level Low") << "a locked value is still the kit's to pin";

    text->LockValue(nullptr, true);
    EXPECT_FALSE(property->IsLocked());
    EXPECT_STREQ(text->GetValue(), "Level Low") << "a null text keeps the value";
    EXPECT_TRUE(text->SetValue("Edge"));

    text->SetReadOnly(true);
    EXPECT_TRUE(property->IsLocked()) << "one lock switch";
}

TEST_F(PropertyStatus, ChangeNotificationsAreCountedPerObject)
{
    Held<IProperty> first = MakeString("Type", "Breakpoint");
    Held<IProperty> second = MakeString("Type", "Breakpoint");
    Property* node = dynamic_cast<Property*>(first.get());
    node->NotifyChanged();
    node->NotifyChanged();
    EXPECT_EQ(node->GetChangeCount(), 2u);
    EXPECT_EQ(dynamic_cast<Property*>(second.get())->GetChangeCount(), 0u);
    Held<Property> copy(node->Clone());
    EXPECT_EQ(copy->GetChangeCount(), 0u) << "a copy starts its own count";
}

TEST_F(PropertyStatus, DisableChildForDisabledAllowedMarksTheSubPropertiesJournaled)
{
    Held<IProperty> parent = MakeString("Trace Type", "Standard");
    Held<IProperty> child = MakeString("Mode", "Normal");
    Held<IProperty> grandChild = MakeString("Depth", "1");
    ASSERT_TRUE(dynamic_cast<Property*>(child.get())->AttachSubProperty(dynamic_cast<Property*>(grandChild.get())));
    ASSERT_TRUE(dynamic_cast<Property*>(parent.get())->AttachSubProperty(dynamic_cast<Property*>(child.get())));
    EvxPropertyKitTest_ClearCalls();

    EXPECT_TRUE(DisableChildForDisabledAllowed(parent.get(), true));
    EXPECT_TRUE(child->IsUnavailable());
    EXPECT_FALSE(parent->IsUnavailable());
    EXPECT_FALSE(grandChild->IsUnavailable()) << "only the property's own sub-properties";
    Held<Property> copy(dynamic_cast<Property*>(child.get())->Clone());
    EXPECT_TRUE(copy->IsUnavailable()) << "a copy keeps the status";

    EXPECT_TRUE(DisableChildForDisabledAllowed(parent.get(), false));
    EXPECT_FALSE(child->IsUnavailable());

    ForeignProperty foreign("Foreign");
    EXPECT_FALSE(DisableChildForDisabledAllowed(&foreign, true));
    EXPECT_FALSE(foreign.IsUnavailable());
    EXPECT_FALSE(foreign.IsLocked());
    EXPECT_FALSE(DisableChildForDisabledAllowed(nullptr, true));
    EXPECT_STREQ(EvxPropertyKitTest_Calls(),
                 "DisableChildForDisabledAllowed(Trace Type, 1)\n"
                 "DisableChildForDisabledAllowed(Trace Type, 0)\n"
                 "DisableChildForDisabledAllowed(Foreign, 1)\n"
                 "DisableChildForDisabledAllowed(, 1)\n");
}

TEST_F(PropertyStatus, TheTreeFunctionsThrowOnceWhenATestAsks)
{
    const int database = TestDatabase();
    Held<IProperty> root = Adopt(GetRootProperty(database));
    ASSERT_TRUE(root);
    Held<IProperty> type = MakeString("Type", "Breakpoint");
    StringProperty* text = dynamic_cast<StringProperty*>(type.get());
    const struct {
        const char* function;
        std::function<void()> call;
    } rows[] = {
        {"ConvertBack", [&] { ConvertBack(database, root.get(), root.get(), nullptr, nullptr); }},
        {"UpdateSubProperties", [&] { UpdateSubProperties(database, root.get()); }},
        {"UpdateSTMType", [&] { UpdateSTMType(root.get(), database); }},
        {"GetPropertyFromDB", [&] { Held<IProperty>(GetPropertyFromDB(database, "Location")); }},
        {"GetPropertyFromDBByEnum", [&] { Held<IProperty>(GetPropertyFromDBByEnum(database, 0x01000000)); }},
        {"DisableChildForDisabledAllowed", [&] { DisableChildForDisabledAllowed(root.get(), false); }},
        {"LockValue", [&] { text->LockValue("Breakpoint", true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        EvxPropertyKitTest_ThrowNext(row.function, "refused");
        try {
            row.call();
            ADD_FAILURE() << "no throw";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_STREQ(error.GetErrorText(), "refused");
        }
        EvxPropertyKitTest_ThrowNext(row.function, nullptr);
        EXPECT_THROW(row.call(), int);
        EXPECT_NO_THROW(row.call()) << "only the next call throws";
    }
}

}  // namespace
