// Where the system object gets the adapter of each served device.
#include "adapter/gdb_ktf_adapter.h"
#include "gdb_adapter.h"

namespace PYL_GDB_AGENT {

GdbAdapter* MakeKtfAdapter(const std::string& name, BoardDatabase& board, const std::string& deviceName)
{
    return new GdbKtfAdapter(name.c_str(), &board, deviceName.c_str());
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
