// A PipeFactory library that lacks CreatePipeFactory.
#include "pipe_factory.h"
#include "platform/export.h"

QX_EXPORT_C void DestroyPipeFactory(Qx::Kel::Trace::CPipeFactory* /*factory*/) {}
