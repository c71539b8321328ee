// The exports of every decoder library. Compiled into each library as
// objects (qx_decoder_entry), so that they stay exported.
#include <typeinfo>

#include "SetUpTraceLogging.h"
#include "decoder_main.h"
#include "decoder_unit.h"
#include "export_guard.h"
#include "platform/export.h"

namespace {

// The type information of what the library hands out and of what its decode
// units throw into it, emitted here so that the library exports it (from the
// framework's archive it would be hidden) and every library shares one.
__attribute__((used)) const std::type_info* const kSharedTypes[] = {
    &typeid(Qx::Kel::Trace::CFmtrInInit),
    &typeid(Qx::Kel::Trace::DecodeError),
};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CFmtrInInit* CreateFmtrIn()
{
    return QX_KEL::GuardedExport("CreateFmtrIn", nullptr, []() -> Qx::Kel::Trace::CFmtrInInit* {
        // Safe from any thread: without a log the decoder works all the same.
        QX_KEL::SetUpTraceLogging();
        return new Qx::Kel::Trace::Main();
    });
}

QX_EXPORT_C void DestroyFmtrIn(Qx::Kel::Trace::CFmtrInInit* decoder)
{
    delete decoder;
}
