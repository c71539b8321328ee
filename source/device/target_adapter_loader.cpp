#include "target_adapter_loader.h"

#include "dll_load.h"

namespace EvxTrace {

namespace {

Qx::Kel::Lumen::TargetAdapter* NewAdapter(NewTgtAccess_t factory, const std::string& name)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    if (factory != nullptr) {
        factory(name.c_str(), &adapter);
    }
    return adapter;
}

}  // namespace

template <typename Entry>
Entry TargetAdapterLoader::Bind(Entry& entry, const char* exportName)
{
    if (library_ == nullptr) {
        library_ = dll_load(kTargetAdapterLibrary);
    }
    if (entry == nullptr && library_ != nullptr) {
        entry = reinterpret_cast<Entry>(dll_symbol(library_, exportName));
    }
    return entry;
}

Qx::Kel::Lumen::TargetAdapter* TargetAdapterLoader::NewTgtAccess(const std::string& globalCpuName)
{
    return NewAdapter(Bind(newTgtAccess_, "NewTgtAccess"), globalCpuName);
}

Qx::Kel::Lumen::TargetAdapter* TargetAdapterLoader::NewTargetAdapter(const std::string& name)
{
    return NewAdapter(Bind(newTargetAdapter_, "NewTargetAdapter"), name);
}

void TargetAdapterLoader::AddTargetEventConsumer(Qx::Kel::Trace::CTargetStateNotification* consumer)
{
    if (const auto add = Bind(addTargetEventConsumer_, "AddTargetEventConsumer")) {
        add(consumer);
    }
}

void TargetAdapterLoader::ClearTargetEventConsumer()
{
    if (const auto clear = Bind(clearTargetEventConsumer_, "ClearTargetEventConsumer")) {
        clear();
    }
}

}  // namespace EvxTrace
