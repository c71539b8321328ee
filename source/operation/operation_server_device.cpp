/*
 * Creates properties for a caller by handing each request to the matching free Make function and
 * answering its pointer unchanged. These methods keep no state and check nothing, so names and
 * defaults reach the builders as given, and calls may come in any order.
 */
#include "operation_server_device.h"

#include "attachable_property.h"

namespace EvxTrace {

using TargetOperations::IAttachableProperty;

// The page is not used: both location builders make a wide location.
IAttachableProperty* OperationServerDevice_t::CreateLocationProperty2(const char* name, std::uint64_t address,
                                                                     unsigned)
{
    return MakeLocation2Property(name, address);
}

IAttachableProperty* OperationServerDevice_t::CreateLocationProperty(const char* name, std::uint32_t address,
                                                                    unsigned)
{
    // The unsigned 32-bit address widens with zeros: 0xFFFF0000 stays 0xFFFF0000 and is not
    // sign-extended.
    return MakeLocation2Property(name, address);
}

IAttachableProperty* OperationServerDevice_t::CreateStringProperty(const char* name, const char* defaultText)
{
    return MakeStringProperty(name, defaultText);
}

IAttachableProperty* OperationServerDevice_t::CreateIntegerProperty(const char* name, std::uint64_t defaultValue)
{
    return MakeIntegerProperty(name, defaultValue);
}

IAttachableProperty* OperationServerDevice_t::CreateBooleanProperty(const char* name, bool defaultValue)
{
    return MakeBooleanProperty(name, defaultValue);
}

IAttachableProperty* OperationServerDevice_t::CreateProperty(const char* name)
{
    return MakePlainProperty(name);
}

}  // namespace EvxTrace
