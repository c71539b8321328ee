// The ITM views of a trace's blocks (every row as text, the data
// watchpoints' variables, the exceptions and the software messages) and of
// its ITM database (the function profile and the logging, variable and
// exception pages).
#include <cstdint>
#include <string>

#include "front_pattern.h"

namespace AsyncInterface {

void WebScope::ReadItmTraceData(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceData(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadItmTraceData, "DecodeITMTrace failed: ", success, error);
}

void WebScope::ReadItmTraceDataVariableProfiling(std::uint32_t handle, const TableCallback& success,
                                                 const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataVariableProfiling(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadItmTraceDataVariableProfiling,
              "DecodeItmTraceDataVariableProfiling failed: ", success, error);
}

void WebScope::ReadItmExceptionProfiling(std::uint32_t handle, const TableCallback& success,
                                         const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmExceptionProfiling(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadItmExceptionProfiling, "DecodeItmTraceExceptionProfiling failed: ",
              success, error);
}

void WebScope::ReadItmTraceDataSWMessages(std::uint32_t handle, const TableCallback& success,
                                          const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataSWMessages(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadItmTraceDataSWMessages, "DecodeItmTraceDataSWMessages failed: ", success,
              error);
}

void WebScope::ReadDatabasePage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                DatabasePageView view, const char* prefix, const DatabasePageCallback& success,
                                const ErrorCallback& error)
{
    std::uint32_t available = 0;
    std::uint32_t count = 0;
    Json::Value table(Json::objectValue);
    Standard(
        error, prefix,
        [&] { return (engine->*view)(static_cast<int>(handle), first, unused, table, available, count); },
        [&] { success(table, available, count); });
}

void WebScope::ReadItmTraceDataFuncProfiling(std::uint32_t handle, const TableCallback& success,
                                             const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataFuncProfiling(%u)", handle);
    ReadTable(handle, &WebLumenTools::ReadItmTraceDataFuncProfiling, "DecodeITMTraceFuncProfiling failed: ",
              success, error);
}

void WebScope::ReadItmTraceDataLoggingPage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                           const DatabasePageCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataLoggingPage(%u, %u, %u)", handle, first, unused);
    ReadDatabasePage(handle, first, unused, &WebLumenTools::ReadItmTraceDataLoggingPage,
             "ReadItmTraceDataLoggingPage failed: ", success, error);
}

void WebScope::ReadItmTraceDataVariablePage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                            const DatabasePageCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataVariablePage(%u, %u, %u)", handle, first, unused);
    ReadDatabasePage(handle, first, unused, &WebLumenTools::ReadItmTraceDataVariablePage,
             "ReadItmTraceDataVariablePage failed: ", success, error);
}

void WebScope::ReadItmTraceDataExceptionPage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                             const DatabasePageCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReadItmTraceDataExceptionPage(%u, %u, %u)", handle, first, unused);
    ReadDatabasePage(handle, first, unused, &WebLumenTools::ReadItmTraceDataExceptionPage,
             "ReadItmTraceDataExceptionPage failed: ", success, error);
}

}  // namespace AsyncInterface
