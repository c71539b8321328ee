// The factory pair of the on-chip buffer receiver library: one receiver per
// process, counted, made at the first CreateRcvr and destroyed by the
// DestroyRcvr that gives back the last reference. Compiled into the library
// itself: from the receiver archive the exports would be hidden. Callers
// serialise the pair, as they do the receiver's other operations.
#include "SetUpTraceLogging.h"
#include "etb_receiver.h"
#include "export_guard.h"
#include "onchip_log.h"
#include "platform/export.h"
#include "receiver_entry.h"

using Qx::Kel::Trace::CETBReceiver;
using Qx::Kel::Trace::CReceiver;
using TheReceiver = Qx::Kel::Trace::CountedReceiver<CETBReceiver>;

QX_EXPORT_C CReceiver* CreateRcvr()
{
    return QX_KEL::GuardedExport("CreateRcvr", nullptr, []() -> CReceiver* {
        // Without a log the receiver works all the same.
        QX_KEL::SetUpTraceLogging();
        bool made = false;
        CETBReceiver* receiver = TheReceiver::Acquire([] { return new CETBReceiver(); }, made);
        if (made) {
            Qx::Kel::Trace::LogOnchipRecord(1, QX_KEL::uLogger::kMessage, "ETB Receiver: Receiver created.");
        }
        return receiver;
    });
}

QX_EXPORT_C void DestroyRcvr(CReceiver* receiver)
{
    QX_KEL::GuardedExport("DestroyRcvr", [receiver] {
        if (CETBReceiver* last = TheReceiver::Release(receiver)) {
            delete last;
            Qx::Kel::Trace::LogOnchipRecord(1, QX_KEL::uLogger::kMessage, "ETB Receiver: Receiver destroyed.");
        }
    });
}
