// The export of the CaptureOperationServer library: a new capture operation
// server for the core of the host's target. Compiled into the library
// itself: from the server's archive the export would be hidden.
#include "SetUpTraceLogging.h"
#include "capture_log.h"
#include "capture_operation_server.h"
#include "export_guard.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "uEnvironment.h"

using TargetOperations::CaptureOperationServer;
using TargetOperations::IOperationServer;
using QX_KEL::uLogger;

QX_EXPORT_C IOperationServer* GetCaptureOperationServer(IOperationServer** out, TargetOperations::IHostTarget* target,
                                                        void (*onDestroy)(IOperationServer*))
{
    return QX_KEL::GuardedExport("GetCaptureOperationServer", nullptr, [&]() -> IOperationServer* {
        // Without a log the server works all the same.
        try {
            QX_KEL::SetUpTraceLogging();
        } catch (...) {
        }
        if (out != nullptr) {
            *out = nullptr;
        }
        // Read by the high-end receiver's manager when it words its errors.
        QX_KEL::uEnvironment::SetVariable("QX_TRACE_EOU_ENH", "1");
        IOperationServer* server = nullptr;
        try {
            server = new CaptureOperationServer(target, onDestroy);
            TargetOperations::CaptureLog(uLogger::kMessage,
                                         "Capture Operation Server: returning new CaptureOperationServer");
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            TargetOperations::CaptureLog(uLogger::kError, "Capture Operation Server: %s", error.GetErrorText());
        } catch (...) {
            TargetOperations::CaptureLog(uLogger::kError,
                                         "Capture Operation Server: failed to create CaptureOperationServer");
        }
        if (out != nullptr) {
            *out = server;
        }
        return server;
    });
}
