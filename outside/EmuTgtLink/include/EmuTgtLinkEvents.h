// Events of the target-access library.
//
// Target events: a CPU's run state changed, a program was loaded on a CPU.
// The session's devices consume them through their
// Qx::Kel::Trace::CTargetStateNotification face (receiver_plugin.h); they
// bind these entries by name from EmuTgtLink.
//
// Adapter events: a processor's adapter came or went, heard by an
// EmuTgtLinkEventListener (the web trace engine, which follows whether the
// debug session has CPUs).
//
// Events go to every consumer added, on a thread of the library's own and
// without the library's locks, one event at a time; a consumer added twice
// gets them twice. Null is ignored. Removing or clearing consumers waits for
// an event being delivered, unless the event's own thread asks; once it
// returns no event reaches the consumers removed.
#pragma once

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CTargetStateNotification;
}  // namespace Trace

namespace Lumen {

class EmuTgtLinkEventListener {
public:
    // The processor's global name.
    virtual void OnAdapterAdded(const char* cpu) = 0;
    virtual void OnAdapterRemoved(const char* cpu) = 0;

protected:
    ~EmuTgtLinkEventListener() = default;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

QX_EXPORT_C void AddTargetEventConsumer(Qx::Kel::Trace::CTargetStateNotification* consumer);
using AddTargetEventConsumer_t = void (*)(Qx::Kel::Trace::CTargetStateNotification*);
// Removes every entry of the consumer.
QX_EXPORT_C void RemoveTargetEventConsumer(Qx::Kel::Trace::CTargetStateNotification* consumer);
using RemoveTargetEventConsumer_t = void (*)(Qx::Kel::Trace::CTargetStateNotification*);
// Removes every consumer.
QX_EXPORT_C void ClearTargetEventConsumer();
using ClearTargetEventConsumer_t = void (*)();

QX_EXPORT_C void AddAdapterEventConsumer(Qx::Kel::Lumen::EmuTgtLinkEventListener* listener);
using AddAdapterEventConsumer_t = void (*)(Qx::Kel::Lumen::EmuTgtLinkEventListener*);
// Removes every entry of the listener.
QX_EXPORT_C void RemoveAdapterEventConsumer(Qx::Kel::Lumen::EmuTgtLinkEventListener* listener);
using RemoveAdapterEventConsumer_t = void (*)(Qx::Kel::Lumen::EmuTgtLinkEventListener*);
// Removes every listener.
QX_EXPORT_C void ClearAdapterEventConsumer();
using ClearAdapterEventConsumer_t = void (*)();
