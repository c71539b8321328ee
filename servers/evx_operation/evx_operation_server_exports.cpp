// The exports of the EVXOperationServer library: a new event-triggering
// operation server for the CPU of the host's target, and the error class's
// Delete, which does nothing. Compiled into the library itself: from the
// server's archive the export would be hidden.
#include <cstdint>

#include "SetUpTraceLogging.h"
#include "export_guard.h"
#include "lumenToolsError.h"
#include "operation_server.h"
#include "platform/export.h"
#include "setup_services.h"
#include "sub_operation_factory.h"

QX_EXPORT_C TargetOperations::IOperationServer* GetOperationServer(TargetOperations::IHostTarget* target,
                                                                   std::uint32_t cookie,
                                                                   TargetOperations::HostReleaseCallback onRelease)
{
    return QX_KEL::GuardedExport("GetOperationServer", nullptr, [&]() -> TargetOperations::IOperationServer* {
        // Without a log the server works all the same.
        try {
            QX_KEL::SetUpTraceLogging();
        } catch (...) {
        }
        // The server's modules are made by the library's one factory.
        TargetOperations::ServerSetupState().subOperationFactory = &TargetOperations::RegistrySubOperationFactory;
        return TargetOperations::OperationServer::Create(target, cookie, onRelease);
    });
}

namespace Qx {
namespace Kel {
namespace Lumen {

// lumen's error objects are freed by their owner; the host calls this
// library's Delete.
void lumenToolsError::Delete() {}

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
