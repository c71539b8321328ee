// Stands in for the logger library in tests of the binding: its GetLogger
// throws, a standard exception or, once asked to, something else.
#include <stdexcept>
#include <string>

#include "platform/export.h"
#include "platform_logger.h"

namespace {

bool throwUnknown = false;

}  // namespace

QX_EXPORT_C void ThrowUnknownFromGetLogger(bool unknown)
{
    throwUnknown = unknown;
}

QX_EXPORT_C platform_logger_t* GetLogger(std::string*)
{
    if (throwUnknown) {
        throw 42;
    }
    throw std::runtime_error("no log today");
}
