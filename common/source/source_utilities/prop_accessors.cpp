#include "prop_accessors.h"

#include "EvxPropertyKit.h"
#include "id_layouts.h"
#include "job_manager_interface.h"

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

IProperty* FindById(IProperty* node, JobManagerInterface* finder, std::uint32_t id)
{
    return finder != nullptr ? finder->PropertyFindById(node, id) : nullptr;
}

// The integer property's view; borrowed, as the property itself is.
IIntegerProperty* AsInteger(IProperty* property)
{
    return dynamic_cast<IIntegerProperty*>(property);
}

bool ReadBoolean(IProperty* property, bool& value)
{
    const Held<IBooleanProperty> view{CastIBoolean(property)};
    if (!view) {
        return false;
    }
    value = view->GetValue();
    return true;
}

}  // namespace

void prop_read_bool(IProperty* node, JobManagerInterface* finder, std::uint8_t* destination, std::uint32_t id)
{
    bool value = false;
    if (destination != nullptr && ReadBoolean(FindById(node, finder, id), value)) {
        *destination = value ? 1 : 0;
    }
}

void prop_read_char(IProperty* node, JobManagerInterface* finder, std::uint8_t* destination, std::uint32_t id)
{
    IIntegerProperty* integer = AsInteger(FindById(node, finder, id));
    if (destination != nullptr && integer != nullptr) {
        *destination = static_cast<std::uint8_t>(integer->GetValue());
    }
}

void prop_read_short(IProperty* node, JobManagerInterface* finder, std::uint16_t* destination, std::uint32_t id)
{
    IIntegerProperty* integer = AsInteger(FindById(node, finder, id));
    if (destination != nullptr && integer != nullptr) {
        *destination = static_cast<std::uint16_t>(integer->GetValue());
    }
}

void prop_read_string(IProperty* node, JobManagerInterface* finder, std::string* destination, std::uint32_t id)
{
    const Held<IStringProperty> view{CastIString(FindById(node, finder, id))};
    if (destination != nullptr && view) {
        const char* value = view->GetValue();
        *destination = value != nullptr ? value : "";
    }
}

std::uint32_t prop_read_int(IProperty* node, std::uint32_t id, JobManagerInterface* finder)
{
    IProperty* property = FindById(node, finder, id);
    if (property == nullptr) {
        return 0;
    }
    const Held<ILocationProperty> location{
        static_cast<ILocationProperty*>(property->QueryInterface(ReferenceCounting::ClassID_ILocationProperty))};
    return location ? location->GetValue(nullptr) : 0;
}

void prop_read_value_group(IProperty* node, std::uint8_t* flag, std::uint32_t* firstAddress,
                           std::uint16_t* firstWidth, std::uint32_t* secondAddress, std::uint16_t* secondWidth,
                           JobManagerInterface* finder)
{
    using namespace QX_KEL::PropertyId;
    bool enabled = false;
    if (!ReadBoolean(FindById(node, finder, kValueGroupSwitch), enabled) || !enabled) {
        return;
    }
    IProperty* group = FindById(node, finder, kValueGroupSwitch);
    if (firstAddress != nullptr) {
        *firstAddress = prop_read_int(group, kValueGroupFirstAddress, finder);
    }
    prop_read_short(group, finder, firstWidth, kValueGroupFirstWidth);
    if (secondAddress != nullptr) {
        *secondAddress = prop_read_int(group, kValueGroupSecondAddress, finder);
    }
    prop_read_short(group, finder, secondWidth, kValueGroupSecondWidth);
    prop_read_bool(node, finder, flag, kValueGroupFlag);
}
