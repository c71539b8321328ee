// Target events of the target-access library: a CPU's run state changed, a
// program was loaded on a CPU. The session's devices consume them through
// their Qx::Kel::Trace::CTargetStateNotification face (receiver_plugin.h);
// they bind these entries by name from EmuTgtLink.
#pragma once

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CTargetStateNotification;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

// Events go to every consumer added, on a thread of the library's own; a
// consumer added twice gets them twice. Null is ignored.
QX_EXPORT_C void AddTargetEventConsumer(Qx::Kel::Trace::CTargetStateNotification* consumer);
using AddTargetEventConsumer_t = void (*)(Qx::Kel::Trace::CTargetStateNotification*);
// Removes every consumer. Once it returns no event reaches any of them: an
// event being delivered is waited for.
QX_EXPORT_C void ClearTargetEventConsumer();
using ClearTargetEventConsumer_t = void (*)();
