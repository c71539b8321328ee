// Built twice, as two test modules that each link the utilities, to show that
// every module keeps its own copy of the utilities' module-wide state.
#include "platform/export.h"
#include "platform/process_shared.h"
#include "SetUpTraceLogging.h"
#include "uDll.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uTime.h"

QX_EXPORT_C void ProbeTakeSnapshot()
{
    QX_KEL::uTime snapshot;
}

// Formats the module's latest snapshot without taking a new one.
QX_EXPORT_C const char* ProbeFormatLatest(char* buffer, int capacity, const char* pattern)
{
    return QX_KEL::uTime::Format(buffer, capacity, pattern);
}

// The environment lock is one per process, whichever module takes it.
QX_EXPORT_C const void* ProbeEnvironmentLock()
{
    return &Platform::ProcessShared::environmentLock;
}

// So is the lock around the XML library's start and end.
QX_EXPORT_C const void* ProbeXercesLock()
{
    return &Platform::ProcessShared::xercesLock;
}

// The module's reading of a numeric variable, up to 100.
QX_EXPORT_C bool ProbeReadsUnsigned(const char* name)
{
    return QX_KEL::uEnvironment::GetUnsignedVariable(name, 100).has_value();
}

// The module's own trace-side log manager.
QX_EXPORT_C QX_KEL::uLogManager* ProbeLogManager()
{
    return &QX_KEL::uLogManager::Instance();
}

// The module's first-use trace set-up, then a binding by name that the
// module's trace log records.
QX_EXPORT_C bool ProbeSetUpTraceLoggingAndBind(const char* library)
{
    QX_KEL::SetUpTraceLogging();
    try {
        QX_KEL::uDll bound;
        return bound.FindAndLoad(library);
    } catch (...) {
        return false;
    }
}
