// Where the system object gets the adapter of each served device.
#include <stdexcept>

#include "gdb_adapter.h"

namespace PYL_GDB_AGENT {

GdbAdapter* MakeKtfAdapter(const std::string&, BoardDatabase&, const std::string&)
{
    throw std::runtime_error("Unable to load target adapter");
}

AdapterFactory& CurrentAdapterFactory()
{
    static AdapterFactory& factory = *new AdapterFactory(&MakeKtfAdapter);
    return factory;
}

void SetAdapterFactory(AdapterFactory factory)
{
    CurrentAdapterFactory() = factory ? std::move(factory) : AdapterFactory(&MakeKtfAdapter);
}

}  // namespace PYL_GDB_AGENT
