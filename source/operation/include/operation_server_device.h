// A device's server of operations for one CPU or trace source, as the session
// hands it to the debugger host: it creates operations and loose typed
// properties. The device makes a new server for each request and the caller
// owns it; the operations a server made keep a plain pointer to it, so the
// owner deletes every operation before its server.
//
// Implemented by the event-triggering operation server
// (EvxTrace::EvxOperationServerBase_t) and the capture operation server, which
// share the property builders below. The members are declared in slot order.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace TargetOperations {
class IAttachableProperty;
}

namespace EvxTrace {

class OperationDevice_t;

class QX_EXPORT OperationServerDevice_t {
public:
    virtual ~OperationServerDevice_t() = default;

    // A new operation owned by the caller, or null (the reason is logged).
    virtual OperationDevice_t* CreateOperation() = 0;

    // New properties with the name, an empty description and the value, as
    // their attachable face with one reference for the caller; null when the
    // property kit refuses. Both location builders make a wide location and
    // ignore the page.
    virtual TargetOperations::IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t address,
                                                                          unsigned page);
    virtual TargetOperations::IAttachableProperty* CreateLocationProperty(const char* name, std::uint32_t address,
                                                                         unsigned page);
    virtual TargetOperations::IAttachableProperty* CreateStringProperty(const char* name,
                                                                       const char* defaultText);
    virtual TargetOperations::IAttachableProperty* CreateIntegerProperty(const char* name,
                                                                        std::uint64_t defaultValue);
    virtual TargetOperations::IAttachableProperty* CreateBooleanProperty(const char* name, bool defaultValue);
    // A plain property without value.
    virtual TargetOperations::IAttachableProperty* CreateProperty(const char* name);
};

}  // namespace EvxTrace
