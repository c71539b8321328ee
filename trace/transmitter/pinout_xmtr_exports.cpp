// The factory pair of the transmitter library. Compiled into the library
// itself: from the transmitter archive the exports would be hidden.
#include "SetUpTraceLogging.h"
#include "platform/export.h"
#include "xmtr_dummy.h"
#include "xmtr_log.h"

using Qx::Kel::Trace::CXmtrBase;

// Type 0 gives the dispatcher; the mode chooses between the TPIU
// transmitters, which this library does not carry yet.
QX_EXPORT_C CXmtrBase* CreateXmtr(int type, [[maybe_unused]] int mode)
{
    // Never throws: without a log the transmitter works all the same.
    QX_KEL::SetUpTraceLogging();
    try {
        if (type == 0) {
            return new Qx::Kel::Trace::XmtrDummy();
        }
        Qx::Kel::Trace::LogTransmitterRecord(QX_KEL::uLogger::kError,
                                             "TRACE_XMTR: CreateXmtr - transmitter type %d not available.", type);
    } catch (...) {
    }
    return nullptr;
}

QX_EXPORT_C void DestroyXmtr(CXmtrBase* transmitter)
{
    delete transmitter;
}
