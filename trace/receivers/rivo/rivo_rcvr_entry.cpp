// The factory pair of the high-speed receiver library: one receiver per
// process, counted, made at the first CreateRcvr and destroyed by the
// DestroyRcvr that gives back the last reference. Compiled into the library
// itself: from the receiver archive the exports would be hidden. Callers
// serialise the pair, as they do the receiver's other operations. Nothing
// leaves an export as an exception: a receiver that cannot be made answers
// null, with its error in the platform log.
#include <exception>
#include <new>

#include "SetUpTraceLogging.h"
#include "channel_driver_internal.h"
#include "export_guard.h"
#include "platform/export.h"
#include "receiver.h"
#include "receiver_entry.h"
#include "receiver_error.h"

using Qx::Kel::Trace::CReceiver;
using Qx::Kel::Trace::RivoRcvr::Error;
using Qx::Kel::Trace::RivoRcvr::kReceiverSource;
using Qx::Kel::Trace::RivoRcvr::Receiver;
using Qx::Kel::Trace::RivoRcvr::DriverInternal::kComponent;
using Qx::Kel::Trace::RivoRcvr::DriverInternal::Log;
using Qx::Kel::Trace::RivoRcvr::DriverInternal::LogEntry;
using QX_KEL::uLogger;
using TheReceiver = Qx::Kel::Trace::CountedReceiver<Receiver>;

namespace {

// What the construction throws, as the receiver's Error.
Receiver* MakeReceiver()
{
    try {
        Receiver* receiver = new Receiver();
        Log(1, uLogger::kMessage, "%s : created", kComponent);
        return receiver;
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw Error(kReceiverSource, __LINE__, Error::kAllocation, nullptr);
    } catch (const std::exception& exception) {
        throw Error(exception);
    } catch (...) {
        throw Error(kReceiverSource, __LINE__, Error::kFailed, "unknown exception while creating receiver");
    }
}

}  // namespace

QX_EXPORT_C CReceiver* CreateRcvr()
{
    return QX_KEL::GuardedExport("CreateRcvr", nullptr, []() -> CReceiver* {
        // The log is opened for the receiver that is made; without one the
        // receiver works all the same.
        if (TheReceiver::References() == 0) {
            QX_KEL::SetUpTraceLogging();
        }
        LogEntry(kReceiverSource, __LINE__, "CreateRcvr");
        Log(1, uLogger::kMessage, "%s : on entry g_refCnt=%d", kComponent,
            static_cast<int>(TheReceiver::References()));
        bool made = false;
        return TheReceiver::Acquire(MakeReceiver, made);
    });
}

QX_EXPORT_C void DestroyRcvr(CReceiver* receiver)
{
    QX_KEL::GuardedExport("DestroyRcvr", [receiver] {
        LogEntry(kReceiverSource, __LINE__, "DestroyRcvr");
        Log(1, uLogger::kMessage, "%s : on entry g_refCnt=%d", kComponent,
            static_cast<int>(TheReceiver::References()));
        Receiver* last = TheReceiver::Release(receiver);
        if (last == nullptr) {
            return;
        }
        Log(1, uLogger::kMessage, "%s : destroyed", kComponent);
        // The destruction logs its own failures and goes on.
        delete last;
    });
}
