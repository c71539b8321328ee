// The exports of joulemarkwkb, over the process's factory. Nothing thrown
// leaves them: joulemark_create answers null, the others return.
#include "DataStreamHost.h"
#include "export_guard.h"
#include "jm_factory.h"

QX_EXPORT_C KTFCallbacks::IDataStreamFactory* joulemark_create(const char* boardConfigPath)
{
    return QX_KEL::GuardedExport("joulemark_create", static_cast<KTFCallbacks::IDataStreamFactory*>(nullptr),
                                 [&] { return Joulemark::JoulemarkCreate(boardConfigPath); });
}

QX_EXPORT_C void joulemark_destroy()
{
    QX_KEL::GuardedExport("joulemark_destroy", [] { Joulemark::JoulemarkDestroy(); });
}

QX_EXPORT_C void joulemark_start()
{
    QX_KEL::GuardedExport("joulemark_start", [] { Joulemark::JoulemarkStart(); });
}

QX_EXPORT_C void joulemark_stop()
{
    QX_KEL::GuardedExport("joulemark_stop", [] { Joulemark::JoulemarkStop(); });
}

QX_EXPORT_C void joulemark_cleanup()
{
    QX_KEL::GuardedExport("joulemark_cleanup", [] { Joulemark::JoulemarkCleanup(); });
}

QX_EXPORT_C uint8_t joulemark_get_core_freerun()
{
    return QX_KEL::GuardedExport("joulemark_get_core_freerun", uint8_t{0},
                                 [] { return Joulemark::JoulemarkGetCoreFreeRun(); });
}

QX_EXPORT_C void joulemark_set_core_freerun(uint8_t value)
{
    QX_KEL::GuardedExport("joulemark_set_core_freerun", [value] { Joulemark::JoulemarkSetCoreFreeRun(value); });
}
