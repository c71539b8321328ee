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

using Qx::Kel::Trace::CETBReceiver;
using Qx::Kel::Trace::CReceiver;

namespace {

struct ReceiverHolder {
    CETBReceiver* receiver = nullptr;
    int references = 0;
};

// Never destroyed: a host may still call the exports while the process ends.
ReceiverHolder& Holder()
{
    static ReceiverHolder& holder = *new ReceiverHolder;
    return holder;
}

}  // namespace

QX_EXPORT_C CReceiver* CreateRcvr()
{
    return QX_KEL::GuardedExport("CreateRcvr", nullptr, []() -> CReceiver* {
        // Without a log the receiver works all the same.
        QX_KEL::SetUpTraceLogging();
        ReceiverHolder& holder = Holder();
        if (holder.receiver == nullptr) {
            holder.receiver = new CETBReceiver();
            Qx::Kel::Trace::LogOnchipRecord(1, QX_KEL::uLogger::kMessage, "ETB Receiver: Receiver created.");
        }
        ++holder.references;
        return holder.receiver;
    });
}

QX_EXPORT_C void DestroyRcvr(CReceiver* receiver)
{
    QX_KEL::GuardedExport("DestroyRcvr", [receiver] {
        ReceiverHolder& holder = Holder();
        if (receiver == nullptr || receiver != holder.receiver || holder.references < 1) {
            return;
        }
        if (--holder.references > 0) {
            return;
        }
        CETBReceiver* ended = holder.receiver;
        holder.receiver = nullptr;
        delete ended;
        Qx::Kel::Trace::LogOnchipRecord(1, QX_KEL::uLogger::kMessage, "ETB Receiver: Receiver destroyed.");
    });
}
