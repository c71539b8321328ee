// The factory pair of the transmitter library. Compiled into the library
// itself: from the transmitter archive the exports would be hidden.
#include "SetUpTraceLogging.h"
#include "export_guard.h"
#include "platform/export.h"
#include "xmtr_tpiu.h"

using Qx::Kel::Trace::CXmtrBase;

namespace {

constexpr int kDispatcherType = 0;
constexpr int kSerialWireType = 2;
constexpr int kReducedTpiuMode = 0;

}  // namespace

// Type 0 gives the dispatcher, type 2 the serial-wire TPIU, any other type
// the reduced TPIU in mode 0 and the full TPIU otherwise.
QX_EXPORT_C CXmtrBase* CreateXmtr(int type, int mode)
{
    return QX_KEL::GuardedExport("CreateXmtr", nullptr, [type, mode]() -> CXmtrBase* {
        // Without a log the transmitter works all the same.
        QX_KEL::SetUpTraceLogging();
        if (type == kDispatcherType) {
            return new Qx::Kel::Trace::XmtrDummy();
        }
        if (type == kSerialWireType) {
            return new Qx::Kel::Trace::XmtrTPIUTrace_swo();
        }
        if (mode == kReducedTpiuMode) {
            return new Qx::Kel::Trace::XmtrTPIUTrace_light();
        }
        return new Qx::Kel::Trace::XmtrTPIUTrace();
    });
}

QX_EXPORT_C void DestroyXmtr(CXmtrBase* transmitter)
{
    delete transmitter;
}
