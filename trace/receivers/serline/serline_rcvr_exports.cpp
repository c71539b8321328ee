// The factory pair of the serial-wire receiver library: one receiver per
// process, counted, made at the first CreateRcvr and destroyed by the
// DestroyRcvr that gives back the last reference. Compiled into the library
// itself: from the receiver archive the exports would be hidden. Callers
// serialise the pair, as they do the receiver's other operations.
#include <new>

#include "SetUpTraceLogging.h"
#include "channel_driver_internal.h"
#include "export_guard.h"
#include "platform/export.h"
#include "receiver.h"
#include "receiver_entry.h"
#include "receiver_internal.h"

using Qx::Kel::Trace::CReceiver;
using Qx::Kel::Trace::SerlineRcvr::Receiver;
using Qx::Kel::Trace::SerlineRcvr::DriverInternal::Fail;
using Qx::Kel::Trace::SerlineRcvr::DriverInternal::Log;
using Qx::Kel::Trace::SerlineRcvr::ReceiverInternal::kComponent;
using QX_KEL::uLogger;
using TheReceiver = Qx::Kel::Trace::CountedReceiver<Receiver>;

namespace {

// A construction that fails passes its own failure on.
Receiver* MakeReceiver()
{
    try {
        return new Receiver();
    } catch (const std::bad_alloc&) {
        Log().PrintLine(uLogger::kError, "%s: Failed to create SWO receiver", kComponent);
        Fail("Failed to create SWO receiver");
    }
}

}  // namespace

QX_EXPORT_C CReceiver* CreateRcvr()
{
    return QX_KEL::GuardedExport("CreateRcvr", nullptr, []() -> CReceiver* {
        // Without a log the receiver works all the same.
        QX_KEL::SetUpTraceLogging();
        bool made = false;
        Receiver* receiver = TheReceiver::Acquire(MakeReceiver, made);
        if (made) {
            Log().PrintLine(uLogger::kMessage, "%s: Created SWO receiver", kComponent);
        }
        return receiver;
    });
}

QX_EXPORT_C void DestroyRcvr(CReceiver* receiver)
{
    QX_KEL::GuardedExport("DestroyRcvr", [receiver] {
        Receiver* last = TheReceiver::Release(receiver);
        if (last == nullptr) {
            return;
        }
        try {
            delete last;
            Log().PrintLine(uLogger::kMessage, "%s: Receiver destroyed", kComponent);
        } catch (...) {
            Log().PrintLine(uLogger::kError, "%s: An expection for caught when destroying receiver", kComponent);
        }
    });
}
