// A platform library whose GetDevice makes no device.
#include <string>

#include "platform/export.h"

namespace EvxTrace {
class IDevicePlatform_t;
}

QX_EXPORT_C EvxTrace::IDevicePlatform_t* GetDevice(const std::string&, int)
{
    return nullptr;
}
