#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/cast_cases.h"
#include "evx_property_kit_testing/kit_test.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;

using PropertyObjects = KitTest;

template <typename Interface>
Held<IProperty> AsProperty(Interface* made)
{
    return Adopt(dynamic_cast<IProperty*>(made));
}

Property* AsKit(IProperty* property)
{
    return dynamic_cast<Property*>(property);
}

TEST_F(PropertyObjects, EachCastAddsOneReferenceAndOnlyForItsKind)
{
    using View = std::function<ReferenceCounting::IReferenceCount*(IProperty*)>;
    const struct {
        ReferenceCounting::_ClassID id;
        View cast;
    } casts[] = {
        {ReferenceCounting::ClassID_IBooleanProperty, [](IProperty* p) { return CastIBoolean(p); }},
        {ReferenceCounting::ClassID_IIntegerProperty, [](IProperty* p) { return CastIInteger(p); }},
        {ReferenceCounting::ClassID_ILocationProperty, [](IProperty* p) { return CastILocation(p); }},
        {ReferenceCounting::ClassID_IStringProperty, [](IProperty* p) { return CastIString(p); }},
        {ReferenceCounting::ClassID_ILocationProperty2, [](IProperty* p) { return CastILocation2(p); }},
    };
    const std::vector<Held<IProperty>> properties = OneOfEachKind();
    for (std::size_t kind = 0; kind < properties.size(); ++kind) {
        IProperty* property = properties[kind].get();
        for (std::size_t c = 0; c < std::size(casts); ++c) {
            SCOPED_TRACE(std::string(property->GetName()) + " as id " + std::to_string(casts[c].id));
            ReferenceCounting::IReferenceCount* view = casts[c].cast(property);
            void* queried = property->QueryInterface(casts[c].id);
            ASSERT_EQ(view != nullptr, kind == c);
            EXPECT_EQ(queried != nullptr, kind == c);
            if (view != nullptr) {
                EXPECT_EQ(References(property), 3u);
                view->Release();
                static_cast<ReferenceCounting::IReferenceCount*>(AsKit(property))->Release();
            }
            EXPECT_EQ(References(property), 1u);
        }
        EXPECT_EQ(casts[0].cast(nullptr), nullptr);
    }

    // The concrete classes come with the view's reference.
    BooleanProperty* boolean = CastBoolean(properties[0].get());
    ASSERT_NE(boolean, nullptr);
    EXPECT_TRUE(boolean->GetValue());
    EXPECT_EQ(References(properties[0].get()), 2u);
    boolean->Release();
    StringProperty* string = CastString(properties[3].get());
    ASSERT_NE(string, nullptr);
    EXPECT_STREQ(string->GetValue(), "text");
    string->Release();
    EXPECT_EQ(CastString(properties[0].get()), nullptr);
    EXPECT_EQ(CastBoolean(properties[3].get()), nullptr);
    EXPECT_EQ(References(properties[0].get()), 1u);
    EXPECT_EQ(References(properties[3].get()), 1u);
}

TEST_F(PropertyObjects, TheTenCastsOfTheKit)
{
    ExpectCastsBehave([](const CastRow& row) { return row.kitAddress; });
}

TEST_F(PropertyObjects, ANewObjectEndsOnItsFirstReleaseWhenNobodyTookIt)
{
    const unsigned before = EvxPropertyKitTest_LiveObjects();
    IProperty* floating = Property::Construct(NameAndDescription("P", "d"));
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before + 1);
    EXPECT_EQ(floating->Release(), 0u);
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before);

    Held<IProperty> taken = Adopt(Property::Construct(NameAndDescription(nullptr, nullptr)));
    EXPECT_EQ(References(taken.get()), 1u);
    EXPECT_STREQ(taken->GetName(), "");
}

TEST_F(PropertyObjects, AttachingTakesAReferenceAndRefusesLoops)
{
    Held<IProperty> parent = Adopt(Property::Construct(NameAndDescription("parent", "")));
    Held<IProperty> child = Adopt(Property::Construct(NameAndDescription("child", "")));

    ASSERT_TRUE(AsKit(parent.get())->AttachSubProperty(AsKit(child.get())));
    EXPECT_EQ(References(child.get()), 2u);
    EXPECT_FALSE(AsKit(child.get())->AttachSubProperty(AsKit(parent.get())));
    EXPECT_FALSE(AsKit(child.get())->AttachSubProperty(AsKit(child.get())));
    EXPECT_FALSE(AsKit(child.get())->AttachSubProperty(nullptr));

    std::vector<IProperty*> copied;
    AsKit(parent.get())->CopySubProperties(copied);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], child.get());
    EXPECT_EQ(References(child.get()), 3u);
    copied[0]->Release();

    AsKit(parent.get())->RemoveAllSubProperties();
    EXPECT_EQ(parent->GetNumSubProperties(), 0u);
    EXPECT_EQ(References(child.get()), 1u);
}

TEST_F(PropertyObjects, ADeepCopyIsIndependentOfItsSource)
{
    Held<IProperty> root = AsProperty(StringProperty::Construct(NameAndDescription("Type", "kind"), "Trace"));
    Held<IProperty> flag = AsProperty(BooleanProperty::Construct(NameAndDescription("Flag", ""), true));
    Held<IProperty> count = AsProperty(IntegerProperty::Construct(NameAndDescription("Count", ""), 5, false));
    Held<IProperty> where = AsProperty(LocationProperty2::Construct(NameAndDescription("Where", ""), 0x80));
    Property* kitRoot = AsKit(root.get());
    kitRoot->AttachSubProperty(AsKit(flag.get()));
    kitRoot->AttachSubProperty(AsKit(count.get()));
    AsKit(count.get())->AttachSubProperty(AsKit(where.get()));
    kitRoot->SetAttribute("=x");
    kitRoot->SetFlag(false);
    kitRoot->SetReadOnly(true);
    const unsigned liveWithSource = EvxPropertyKitTest_LiveObjects();

    Held<Property> copy(kitRoot->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(References(copy.get()), 1u);
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveWithSource + 4);
    EXPECT_STREQ(copy->GetName(), "Type");
    EXPECT_STREQ(copy->GetDescription(), "kind");
    EXPECT_STREQ(copy->GetAttribute(), "=x");
    EXPECT_FALSE(copy->GetFlag());
    EXPECT_TRUE(copy->IsReadOnly());
    EXPECT_EQ(SubPropertyNames(copy.get()), (std::vector<std::string>{"Flag", "Count"}));

    // Change the copy everywhere; the source keeps its values and its tree.
    copy->SetReadOnly(false);
    Held<IStringProperty> copyText(CastIString(copy.get()));
    EXPECT_TRUE(copyText->SetValue("Breakpoint"));
    std::vector<IProperty*> copied;
    copy->CopySubProperties(copied);
    Held<IProperty> copiedFlag(copied[0]);
    Held<IProperty> copiedCount(copied[1]);
    EXPECT_NE(copiedFlag.get(), flag.get());
    Held<IBooleanProperty>(CastIBoolean(copiedFlag.get()))->SetValue(false);
    AsKit(copiedCount.get())->RemoveAllSubProperties();
    copy->SetAttribute("");

    EXPECT_STREQ(Held<IStringProperty>(CastIString(root.get()))->GetValue(), "Trace");
    EXPECT_TRUE(Held<IBooleanProperty>(CastIBoolean(flag.get()))->GetValue());
    EXPECT_EQ(count->GetNumSubProperties(), 1u);
    EXPECT_STREQ(kitRoot->GetAttribute(), "=x");
    EXPECT_TRUE(kitRoot->IsReadOnly());
}

TEST_F(PropertyObjects, AValueAttributeIsAddedWithItsAllowedText)
{
    Held<IStringProperty> text = Adopt(StringProperty::Construct(NameAndDescription("Receiver", ""), ""));
    StringProperty* receiver = dynamic_cast<StringProperty*>(text.get());
    receiver->AddValueAttribute(ValueAttribute("ETB", 1, 2, true, "note"));
    receiver->AddAllowedValue("ETB");
    receiver->AddValueAttribute(ValueAttribute("Vanta Trace", 0, 0, false, nullptr));

    ASSERT_EQ(text->GetNumAllowedValues(), 2u);
    const char* allowed[2] = {};
    text->GetAllowedValues(allowed);
    EXPECT_STREQ(allowed[0], "ETB");
    EXPECT_STREQ(allowed[1], "Vanta Trace");
    const std::vector<ValueAttribute>& attributes = receiver->GetValueAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_STREQ(attributes[0].GetValue(), "ETB");
    EXPECT_EQ(attributes[0].GetFirstNumber(), 1u);
    EXPECT_EQ(attributes[0].GetSecondNumber(), 2u);
    EXPECT_TRUE(attributes[0].GetFlag());
    EXPECT_STREQ(attributes[0].GetText(), "note");
    EXPECT_STREQ(attributes[1].GetText(), "");
}

TEST_F(PropertyObjects, AReadOnlyPropertyRefusesNewValues)
{
    const std::vector<Held<IProperty>> properties = OneOfEachKind();
    unsigned page = 0;
    const struct {
        std::function<bool(IProperty*)> set;
        std::function<std::string(IProperty*)> value;
    } kinds[] = {
        {[](IProperty* p) { return Held<IBooleanProperty>(CastIBoolean(p))->SetValue(false); },
         [](IProperty* p) { return std::to_string(Held<IBooleanProperty>(CastIBoolean(p))->GetValue()); }},
        {[](IProperty* p) { return Held<IIntegerProperty>(CastIInteger(p))->SetValue(9); },
         [](IProperty* p) { return std::to_string(Held<IIntegerProperty>(CastIInteger(p))->GetValue()); }},
        {[](IProperty* p) { return Held<ILocationProperty>(CastILocation(p))->SetValue(4, 1); },
         [&](IProperty* p) {
             const auto value = Held<ILocationProperty>(CastILocation(p))->GetValue(&page);
             return std::to_string(value) + ":" + std::to_string(page);
         }},
        {[](IProperty* p) { return Held<IStringProperty>(CastIString(p))->SetValue("other"); },
         [](IProperty* p) { return std::string(Held<IStringProperty>(CastIString(p))->GetValue()); }},
        {[](IProperty* p) { return Held<ILocationProperty2>(CastILocation2(p))->SetValue(4, 1); },
         [&](IProperty* p) {
             const auto value = Held<ILocationProperty2>(CastILocation2(p))->GetValue(&page);
             return std::to_string(value) + ":" + std::to_string(page);
         }},
    };
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
        SCOPED_TRACE(properties[kind]->GetName());
        Property* property = AsKit(properties[kind].get());
        const std::string before = kinds[kind].value(property);
        property->SetReadOnly(true);
        EXPECT_FALSE(kinds[kind].set(property));
        EXPECT_EQ(kinds[kind].value(property), before);
        property->SetReadOnly(false);
        EXPECT_TRUE(kinds[kind].set(property));
        EXPECT_NE(kinds[kind].value(property), before);
    }
    EXPECT_FALSE(Held<IStringProperty>(CastIString(properties[3].get()))->SetValue(nullptr));
}

}  // namespace
