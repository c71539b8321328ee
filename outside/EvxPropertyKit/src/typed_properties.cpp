#include <algorithm>

#include "TargetOperationsProperty.h"
#include "call_journal.h"
#include "node_access.h"

namespace TargetOperations {

namespace {

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Construct answers null rather than letting an exception out of the kit.
template <typename Interface, typename Make>
Interface* ConstructOrNull(Make make)
{
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

NameAndDescription::NameAndDescription(const char* name, const char* description)
    : name_(TextOrEmpty(name)), description_(TextOrEmpty(description))
{
}

const char* NameAndDescription::GetName() const
{
    return name_.c_str();
}

const char* NameAndDescription::GetDescription() const
{
    return description_.c_str();
}

ValueAttribute::ValueAttribute(const char* value, std::uint32_t firstNumber, std::uint32_t secondNumber, bool flag,
                               const char* text)
    : value_(TextOrEmpty(value)),
      firstNumber_(firstNumber),
      secondNumber_(secondNumber),
      flag_(flag),
      text_(TextOrEmpty(text))
{
}

const char* ValueAttribute::GetValue() const
{
    return value_.c_str();
}

std::uint32_t ValueAttribute::GetFirstNumber() const
{
    return firstNumber_;
}

std::uint32_t ValueAttribute::GetSecondNumber() const
{
    return secondNumber_;
}

bool ValueAttribute::GetFlag() const
{
    return flag_;
}

const char* ValueAttribute::GetText() const
{
    return text_.c_str();
}

// Boolean

BooleanProperty::BooleanProperty(const NameAndDescription& nameAndDescription, bool value)
    : Property(nameAndDescription), value_(value)
{
}

BooleanProperty::~BooleanProperty() = default;

IBooleanProperty* BooleanProperty::Construct(const NameAndDescription& nameAndDescription, bool value)
{
    return ConstructOrNull<IBooleanProperty>([&] { return new BooleanProperty(nameAndDescription, value); });
}

bool BooleanProperty::GetValue()
{
    return value_;
}

bool BooleanProperty::SetValue(bool value)
{
    if (IsReadOnly()) {
        return false;
    }
    value_ = value;
    return true;
}

// Integer

IntegerProperty::IntegerProperty(const NameAndDescription& nameAndDescription, std::uint64_t value)
    : Property(nameAndDescription), value_(value), hasRange_(false), minimum_(0), maximum_(0)
{
}

IntegerProperty::~IntegerProperty() = default;

IIntegerProperty* IntegerProperty::Construct(const NameAndDescription& nameAndDescription, std::uint64_t value,
                                             bool /*flag*/)
{
    return ConstructOrNull<IIntegerProperty>([&] { return new IntegerProperty(nameAndDescription, value); });
}

std::uint64_t IntegerProperty::GetValue()
{
    return value_;
}

bool IntegerProperty::SetValue(std::uint64_t value)
{
    if (IsReadOnly()) {
        return false;
    }
    value_ = value;
    return true;
}

unsigned IntegerProperty::GetNumAllowedValues()
{
    return static_cast<unsigned>(allowedValues_.size());
}

void IntegerProperty::GetAllowedValues(std::uint64_t* values)
{
    if (values != nullptr) {
        std::copy(allowedValues_.begin(), allowedValues_.end(), values);
    }
}

bool IntegerProperty::GetRange(std::uint64_t* minimum, std::uint64_t* maximum)
{
    if (!hasRange_) {
        return false;
    }
    if (minimum != nullptr) {
        *minimum = minimum_;
    }
    if (maximum != nullptr) {
        *maximum = maximum_;
    }
    return true;
}

// String

StringProperty::StringProperty(const NameAndDescription& nameAndDescription, const char* value)
    : Property(nameAndDescription), value_(TextOrEmpty(value))
{
}

StringProperty::~StringProperty() = default;

IStringProperty* StringProperty::Construct(const NameAndDescription& nameAndDescription, const char* value)
{
    return ConstructOrNull<IStringProperty>([&] { return new StringProperty(nameAndDescription, value); });
}

const char* StringProperty::GetValue()
{
    return value_.c_str();
}

bool StringProperty::SetValue(const char* value)
{
    if (value == nullptr || IsReadOnly()) {
        return false;
    }
    value_ = value;
    return true;
}

void StringProperty::LockValue(const char* value, bool allowChange)
{
    EvxPropertyKitDetail::ThrowIfAsked("LockValue");
    if (value != nullptr) {
        value_ = value;
    }
    SetReadOnly(!allowChange);
}

std::int32_t StringProperty::GetId()
{
    return EvxPropertyKitDetail::NodeAccess::IdOfValue(*this);
}

unsigned StringProperty::GetNumAllowedValues()
{
    return static_cast<unsigned>(allowedValues_.size());
}

void StringProperty::GetAllowedValues(const char** values)
{
    if (values == nullptr) {
        return;
    }
    for (const std::string& allowed : allowedValues_) {
        *values++ = allowed.c_str();
    }
}

void StringProperty::AddAllowedValue(const char* value)
{
    const std::string text = TextOrEmpty(value);
    if (std::find(allowedValues_.begin(), allowedValues_.end(), text) == allowedValues_.end()) {
        allowedValues_.push_back(text);
    }
}

void StringProperty::ClearAllowedValues()
{
    allowedValues_.clear();
}

void StringProperty::AddValueAttribute(const ValueAttribute& attribute)
{
    valueAttributes_.push_back(attribute);
    AddAllowedValue(attribute.GetValue());
}

const std::vector<ValueAttribute>& StringProperty::GetValueAttributes() const
{
    return valueAttributes_;
}

// Location

LocationProperty::LocationProperty(const NameAndDescription& nameAndDescription, std::uint32_t value)
    : Property(nameAndDescription), value_(value), page_(0)
{
}

LocationProperty::~LocationProperty() = default;

ILocationProperty* LocationProperty::Construct(const NameAndDescription& nameAndDescription, std::uint32_t value)
{
    return ConstructOrNull<ILocationProperty>([&] { return new LocationProperty(nameAndDescription, value); });
}

ILocationProperty* LocationProperty::Construct(const NameAndDescription& nameAndDescription, std::uint32_t value,
                                               unsigned page, unsigned)
{
    return ConstructOrNull<ILocationProperty>([&] {
        auto* made = new LocationProperty(nameAndDescription, value);
        made->page_ = page;
        return made;
    });
}

std::uint32_t LocationProperty::GetValue(unsigned* page)
{
    if (page != nullptr) {
        *page = page_;
    }
    return value_;
}

bool LocationProperty::SetValue(std::uint32_t value, unsigned page)
{
    if (IsReadOnly()) {
        return false;
    }
    value_ = value;
    page_ = page;
    return true;
}

// Wide location

LocationProperty2::LocationProperty2(const NameAndDescription& nameAndDescription, std::uint64_t value)
    : Property(nameAndDescription), value_(value), page_(0)
{
}

LocationProperty2::~LocationProperty2() = default;

ILocationProperty2* LocationProperty2::Construct(const NameAndDescription& nameAndDescription, std::uint64_t value)
{
    return ConstructOrNull<ILocationProperty2>([&] { return new LocationProperty2(nameAndDescription, value); });
}

ILocationProperty2* LocationProperty2::Construct(const NameAndDescription& nameAndDescription, std::uint64_t value,
                                                 unsigned page, unsigned)
{
    return ConstructOrNull<ILocationProperty2>([&] {
        auto* made = new LocationProperty2(nameAndDescription, value);
        made->page_ = page;
        return made;
    });
}

std::uint64_t LocationProperty2::GetValue(unsigned* page)
{
    if (page != nullptr) {
        *page = page_;
    }
    return value_;
}

bool LocationProperty2::SetValue(std::uint64_t value, unsigned page)
{
    if (IsReadOnly()) {
        return false;
    }
    value_ = value;
    page_ = page;
    return true;
}

}  // namespace TargetOperations
