// Built twice, as two modules that each carry their own platform log binding,
// to show how a module binds and writes the one process-wide platform log.
#include <cstdint>

#include "platform/dynamic_library.h"
#include "platform/export.h"
#include "platform_log.h"

namespace {

int evaluatedArguments = 0;

int CountEvaluation()
{
    return ++evaluatedArguments;
}

}  // namespace

QX_EXPORT_C void ProbeLog(uint32_t level, const char* text)
{
    PLATFORM_LOG(level, "Probe::Module::Write", "%s", text);
}

QX_EXPORT_C void ProbeLogEntry()
{
    PLATFORM_LOG_ENTRY("Probe::Module::Enter");
}

QX_EXPORT_C void ProbeLogPercent()
{
    PLATFORM_LOG(PLATFORM_LOG_COMMON, "Probe::Module::Percent", "100%%");
}

// A log point whose argument counts its own evaluations; an argument is
// evaluated only when the log point forwards its record. Returns the count.
QX_EXPORT_C int ProbeLogCounted(uint32_t level)
{
    PLATFORM_LOG(level, "Probe::Module::Count", "evaluation %d", CountEvaluation());
    return evaluatedArguments;
}

QX_EXPORT_C bool ProbeBound()
{
    return platform_log_bound.load();
}

QX_EXPORT_C int32_t ProbeMask()
{
    return platform_log_mask;
}

QX_EXPORT_C platform_logger_t* ProbeLogger()
{
    return platform_log_logger;
}

// How often this module tried to load a library that the test seam refused.
QX_EXPORT_C int ProbeRefusedLoads()
{
    return Platform::RefusedLoadCount();
}
