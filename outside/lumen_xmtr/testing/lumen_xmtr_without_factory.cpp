// A lumen_xmtr library that lacks CreateXmtr, for the tests of callers that
// must refuse it.
#include "platform/export.h"
#include "xmtr_base.h"

QX_EXPORT_C void DestroyXmtr(Qx::Kel::Trace::CXmtrBase* /*transmitter*/) {}
