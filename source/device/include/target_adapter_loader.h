// The binding of the target-access library EmuTgtLink, for the devices of
// the platform libraries and for the session: loads the library with the
// system loader on the first request and binds each entry on its first use;
// a load or an entry that failed is tried again on the next request.
// Deleting the loader leaves the library loaded, since the adapters it handed
// out belong to it.
#pragma once

#include <string>

#include "EmuTgtLink.h"
#include "EmuTgtLinkEvents.h"

namespace EvxTrace {

// The library's name as the loader asks for it; the platform maps it to
// EmuTgtLink.so.
constexpr const char* kTargetAdapterLibrary = "EmuTgtLink.dll";

class TargetAdapterLoader {
public:
    TargetAdapterLoader() = default;
    TargetAdapterLoader(const TargetAdapterLoader&) = delete;
    TargetAdapterLoader& operator=(const TargetAdapterLoader&) = delete;

    // A new adapter for the processor of that global name (the devices'
    // entry, NewTgtAccess); null when the library, the entry or the
    // processor is missing.
    Qx::Kel::Lumen::TargetAdapter* NewTgtAccess(const std::string& globalCpuName);
    // The same through the session's entry, NewTargetAdapter, for a TAP or
    // component of that global name.
    Qx::Kel::Lumen::TargetAdapter* NewTargetAdapter(const std::string& name);

    // Target events for the consumer, and the end of them for every
    // consumer; nothing when the library or the entry is missing.
    void AddTargetEventConsumer(Qx::Kel::Trace::CTargetStateNotification* consumer);
    void ClearTargetEventConsumer();

private:
    // The entry, bound now when it is not yet; null when it cannot be.
    template <typename Entry>
    Entry Bind(Entry& entry, const char* exportName);

    NewTgtAccess_t newTgtAccess_ = nullptr;
    NewTargetAdapter_t newTargetAdapter_ = nullptr;
    AddTargetEventConsumer_t addTargetEventConsumer_ = nullptr;
    ClearTargetEventConsumer_t clearTargetEventConsumer_ = nullptr;
    void* library_ = nullptr;
};

}  // namespace EvxTrace
