#include "attachable_property.h"

namespace EvxTrace {

using namespace TargetOperations;

namespace {

template <typename Interface>
IAttachableProperty* Attachable(Interface* made)
{
    auto* attachable = dynamic_cast<IAttachableProperty*>(made);
    if (attachable == nullptr) {
        // Ends an object that never had a reference.
        if (made != nullptr) {
            made->Release();
        }
        return nullptr;
    }
    attachable->AddRef();
    return attachable;
}

}  // namespace

IAttachableProperty* ToAttachableProperty(IProperty* made)
{
    return Attachable(made);
}

IAttachableProperty* ToBooleanAttachable(IBooleanProperty* made)
{
    return Attachable(made);
}

IAttachableProperty* ToIntegerAttachable(IIntegerProperty* made)
{
    return Attachable(made);
}

IAttachableProperty* ToStringAttachable(IStringProperty* made)
{
    return Attachable(made);
}

IAttachableProperty* ToLocationAttachable(ILocationProperty* made)
{
    return Attachable(made);
}

IAttachableProperty* ToLocation2Attachable(ILocationProperty2* made)
{
    return Attachable(made);
}

IAttachableProperty* MakeBooleanProperty(const char* name, bool value)
{
    return ToBooleanAttachable(BooleanProperty::Construct(NameAndDescription(name, ""), value));
}

IAttachableProperty* MakeStringProperty(const char* name, const char* value)
{
    return ToStringAttachable(StringProperty::Construct(NameAndDescription(name, ""), value));
}

IAttachableProperty* MakeIntegerProperty(const char* name, std::uint64_t value)
{
    return ToIntegerAttachable(IntegerProperty::Construct(NameAndDescription(name, ""), value, false));
}

IAttachableProperty* MakeLocationProperty(const char* name, std::uint32_t address)
{
    return ToLocationAttachable(LocationProperty::Construct(NameAndDescription(name, ""), address));
}

IAttachableProperty* MakeLocation2Property(const char* name, std::uint64_t address)
{
    return ToLocation2Attachable(LocationProperty2::Construct(NameAndDescription(name, ""), address));
}

IAttachableProperty* MakePlainProperty(const char* name)
{
    return ToAttachableProperty(Property::Construct(NameAndDescription(name, "")));
}

}  // namespace EvxTrace
