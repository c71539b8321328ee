// Job trees for the sub-operation tests, built of the top-level templates of
// a parts database (data/*_parts.xml): each part is the template's property
// with a value set when given, and its children attached in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "ReferenceCounting.h"

namespace PropertyParts {

// A value a part is given; none keeps the template's default.
struct Value {
    enum class Kind { kNone, kFlag, kNumber, kText, kAddress } kind = Kind::kNone;
    std::uint64_t number = 0;
    std::string text;
};

inline Value Flag(bool on)
{
    return {Value::Kind::kFlag, on ? 1u : 0u, {}};
}
inline Value Number(std::uint64_t number)
{
    return {Value::Kind::kNumber, number, {}};
}
inline Value Text(const char* text)
{
    return {Value::Kind::kText, 0, text};
}
inline Value Address(std::uint32_t address)
{
    return {Value::Kind::kAddress, address, {}};
}

struct Part {
    Part(const char* name, std::vector<Part> children = {}) : name(name), children(std::move(children)) {}
    Part(const char* name, Value value, std::vector<Part> children = {})
        : name(name), value(std::move(value)), children(std::move(children))
    {
    }

    std::string name;
    Value value;
    std::vector<Part> children;
};

// The part's property with one reference; a template the database does not
// have fails the test and gives null.
inline ReferenceCounting::Held<TargetOperations::IProperty> Build(int database, const Part& part)
{
    using namespace TargetOperations;
    ReferenceCounting::Held<IProperty> made(GetPropertyFromDB(database, part.name.c_str()));
    EXPECT_NE(made, nullptr) << "no template " << part.name;
    if (made == nullptr) {
        return made;
    }
    bool set = true;
    switch (part.value.kind) {
    case Value::Kind::kNone:
        break;
    case Value::Kind::kFlag:
        set = ReferenceCounting::Held<IBooleanProperty>(CastIBoolean(made.get()))->SetValue(part.value.number != 0);
        break;
    case Value::Kind::kNumber:
        set = ReferenceCounting::Held<IIntegerProperty>(CastIInteger(made.get()))->SetValue(part.value.number);
        break;
    case Value::Kind::kText:
        set = ReferenceCounting::Held<IStringProperty>(CastIString(made.get()))->SetValue(part.value.text.c_str());
        break;
    case Value::Kind::kAddress:
        set = ReferenceCounting::Held<ILocationProperty>(CastILocation(made.get()))
                  ->SetValue(static_cast<std::uint32_t>(part.value.number), 0);
        break;
    }
    EXPECT_TRUE(set) << part.name;
    auto* parent = dynamic_cast<Property*>(made.get());
    for (const Part& child : part.children) {
        ReferenceCounting::Held<IProperty> built = Build(database, child);
        auto* attached = dynamic_cast<Property*>(built.get());
        EXPECT_TRUE(parent != nullptr && attached != nullptr && parent->AttachSubProperty(attached)) << child.name;
    }
    return made;
}

}  // namespace PropertyParts
