// The cases every copy of the ten typed-view exports (Cast...) must pass:
// the kit's own and those of the libraries that export the same functions.
// A test hands ExpectCastsBehave the address of each export it checks, found
// from the kit's (CastRow::kitAddress).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/kit_test.h"

namespace EvxPropertyKitTesting {

// A view of another library's object: it offers one typed interface and
// counts its own references.
class ForeignViewBase : public virtual ReferenceCounting::IReferenceCount {
public:
    unsigned AddRef() override { return ++references; }
    unsigned Release() override { return --references; }
    void* QueryInterface(ReferenceCounting::_ClassID) override { return nullptr; }
    unsigned references = 1;
};

struct ForeignBoolean : ForeignViewBase, TargetOperations::IBooleanProperty {
    bool GetValue() override { return false; }
    bool SetValue(bool) override { return false; }
};
struct ForeignInteger : ForeignViewBase, TargetOperations::IIntegerProperty {
    std::uint64_t GetValue() override { return 0; }
    bool SetValue(std::uint64_t) override { return false; }
    unsigned GetNumAllowedValues() override { return 0; }
    void GetAllowedValues(std::uint64_t*) override {}
    bool GetRange(std::uint64_t*, std::uint64_t*) override { return false; }
};
struct ForeignString : ForeignViewBase, TargetOperations::IStringProperty {
    const char* GetValue() override { return ""; }
    bool SetValue(const char*) override { return false; }
    unsigned GetNumAllowedValues() override { return 0; }
    void GetAllowedValues(const char**) override {}
};
struct ForeignLocation : ForeignViewBase, TargetOperations::ILocationProperty {
    std::uint32_t GetValue(unsigned*) override { return 0; }
    bool SetValue(std::uint32_t, unsigned) override { return false; }
};
struct ForeignLocation2 : ForeignViewBase, TargetOperations::ILocationProperty2 {
    std::uint64_t GetValue(unsigned*) override { return 0; }
    bool SetValue(std::uint64_t, unsigned) override { return false; }
};

// A property of another library that answers every typed id with its view
// of that type (one reference taken) and records the ids it was asked.
class ForeignTypedProperty : public ForeignViewBase, public TargetOperations::IProperty {
public:
    void* QueryInterface(ReferenceCounting::_ClassID id) override
    {
        asked.push_back(id);
        ForeignViewBase* view = View(id);
        if (view == nullptr) {
            return nullptr;
        }
        view->AddRef();
        switch (id) {
        case ReferenceCounting::ClassID_IBooleanProperty:
            return static_cast<TargetOperations::IBooleanProperty*>(&boolean);
        case ReferenceCounting::ClassID_IIntegerProperty:
            return static_cast<TargetOperations::IIntegerProperty*>(&integer);
        case ReferenceCounting::ClassID_ILocationProperty:
            return static_cast<TargetOperations::ILocationProperty*>(&location);
        case ReferenceCounting::ClassID_IStringProperty:
            return static_cast<TargetOperations::IStringProperty*>(&string);
        default:
            return static_cast<TargetOperations::ILocationProperty2*>(&location2);
        }
    }
    const char* GetName() override { return "foreign"; }
    unsigned GetNumSubProperties() override { return 0; }
    void GetSubProperties(TargetOperations::IProperty**) override {}

    ForeignViewBase* View(ReferenceCounting::_ClassID id)
    {
        switch (id) {
        case ReferenceCounting::ClassID_IBooleanProperty:
            return &boolean;
        case ReferenceCounting::ClassID_IIntegerProperty:
            return &integer;
        case ReferenceCounting::ClassID_ILocationProperty:
            return &location;
        case ReferenceCounting::ClassID_IStringProperty:
            return &string;
        case ReferenceCounting::ClassID_ILocationProperty2:
            return &location2;
        default:
            return nullptr;
        }
    }

    std::vector<ReferenceCounting::_ClassID> asked;
    ForeignBoolean boolean;
    ForeignInteger integer;
    ForeignString string;
    ForeignLocation location;
    ForeignLocation2 location2;
};

// One export: its name, the id it asks for, the kind of kit property it
// answers (the order of OneOfEachKind), whether it answers the kit's class,
// and how to call a function of its signature at an address.
struct CastRow {
    const char* name;
    ReferenceCounting::_ClassID id;
    std::size_t kind;
    bool concrete;
    void* kitAddress;
    ReferenceCounting::IReferenceCount* (*call)(void* address, TargetOperations::IProperty* property);
};

template <typename Result, Result* (*Cast)(TargetOperations::IProperty*)>
CastRow MakeCastRow(const char* name, ReferenceCounting::_ClassID id, std::size_t kind, bool concrete)
{
    return {name, id, kind, concrete, reinterpret_cast<void*>(Cast),
            [](void* address, TargetOperations::IProperty* property) -> ReferenceCounting::IReferenceCount* {
                Result* result = reinterpret_cast<Result* (*)(TargetOperations::IProperty*)>(address)(property);
                return result;
            }};
}

inline std::vector<CastRow> TheTenCasts()
{
    using namespace TargetOperations;
    using ReferenceCounting::_ClassID;
    return {
        MakeCastRow<IBooleanProperty, CastIBoolean>("CastIBoolean", ReferenceCounting::ClassID_IBooleanProperty, 0, false),
        MakeCastRow<BooleanProperty, CastBoolean>("CastBoolean", ReferenceCounting::ClassID_IBooleanProperty, 0, true),
        MakeCastRow<IIntegerProperty, CastIInteger>("CastIInteger", ReferenceCounting::ClassID_IIntegerProperty, 1, false),
        MakeCastRow<IntegerProperty, CastInteger>("CastInteger", ReferenceCounting::ClassID_IIntegerProperty, 1, true),
        MakeCastRow<ILocationProperty, CastILocation>("CastILocation", ReferenceCounting::ClassID_ILocationProperty, 2,
                                                      false),
        MakeCastRow<LocationProperty, CastLocation>("CastLocation", ReferenceCounting::ClassID_ILocationProperty, 2, true),
        MakeCastRow<IStringProperty, CastIString>("CastIString", ReferenceCounting::ClassID_IStringProperty, 3, false),
        MakeCastRow<StringProperty, CastString>("CastString", ReferenceCounting::ClassID_IStringProperty, 3, true),
        MakeCastRow<ILocationProperty2, CastILocation2>("CastILocation2", ReferenceCounting::ClassID_ILocationProperty2,
                                                        4, false),
        MakeCastRow<LocationProperty2, CastLocation2>("CastLocation2", ReferenceCounting::ClassID_ILocationProperty2, 4,
                                                      true),
    };
}

// One kit property of each kind, in the order of CastRow::kind.
inline std::vector<Held<TargetOperations::IProperty>> OneOfEachKind()
{
    using namespace TargetOperations;
    const auto adopt = [](auto* made) { return Adopt(dynamic_cast<IProperty*>(made)); };
    std::vector<Held<IProperty>> made;
    made.push_back(adopt(BooleanProperty::Construct(NameAndDescription("B", ""), true)));
    made.push_back(adopt(IntegerProperty::Construct(NameAndDescription("I", ""), 7, false)));
    made.push_back(adopt(LocationProperty::Construct(NameAndDescription("L", ""), 0x1000)));
    made.push_back(adopt(StringProperty::Construct(NameAndDescription("S", ""), "text")));
    made.push_back(adopt(LocationProperty2::Construct(NameAndDescription("L2", ""), 0x100000000ULL)));
    made.push_back(adopt(Property::Construct(NameAndDescription("P", ""))));
    return made;
}

// Checks each export at the address `resolve` gives for its row: null for
// null; the kit property of its kind answered with one reference taken, any
// other kind refused with no reference kept; a view of another library's
// object answered by the "I" exports and released by the others; the row's
// id asked of the object.
inline void ExpectCastsBehave(const std::function<void*(const CastRow&)>& resolve)
{
    const std::vector<Held<TargetOperations::IProperty>> properties = OneOfEachKind();
    for (const CastRow& row : TheTenCasts()) {
        SCOPED_TRACE(row.name);
        void* address = resolve(row);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(row.call(address, nullptr), nullptr);

        for (std::size_t kind = 0; kind < properties.size(); ++kind) {
            TargetOperations::IProperty* property = properties[kind].get();
            ReferenceCounting::IReferenceCount* answer = row.call(address, property);
            ASSERT_EQ(answer != nullptr, kind == row.kind) << property->GetName();
            if (answer != nullptr) {
                EXPECT_EQ(References(property), 2u);
                answer->Release();
            }
            EXPECT_EQ(References(property), 1u) << property->GetName();
        }

        ForeignTypedProperty foreign;
        ReferenceCounting::IReferenceCount* answer = row.call(address, &foreign);
        EXPECT_EQ(answer != nullptr, !row.concrete);
        EXPECT_EQ(foreign.View(row.id)->references, row.concrete ? 1u : 2u) << "the view's reference";
        EXPECT_EQ(foreign.asked, std::vector<ReferenceCounting::_ClassID>{row.id});
    }
}

// Checks the ten exports of another library that carries its own copies:
// `symbol` finds an export of the library by its linker name, and each must
// be the library's, not the kit's.
inline void ExpectOwnCastsBehave(const std::function<void*(const char*)>& symbol)
{
    ExpectCastsBehave([&](const CastRow& row) {
        // "CastX(TargetOperations::IProperty*)".
        const std::string linkerName =
            "_Z" + std::to_string(std::strlen(row.name)) + row.name + "PN16TargetOperations9IPropertyE";
        void* own = symbol(linkerName.c_str());
        EXPECT_NE(own, row.kitAddress) << row.name << " is the kit's";
        return own;
    });
}

}  // namespace EvxPropertyKitTesting
