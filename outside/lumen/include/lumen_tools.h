// lumen's process-wide objects as the web trace engine reaches them: the
// cleanup registry, whose callbacks the library calls when the debug tools
// are to give back what they hold of a debug session, the library's manager
// and its database manager. Each export fills the pointer with the process's
// one object and answers 0, or answers -1 for a null pointer and stores
// nothing. The objects live as long as the process.
//
// The members of each interface are declared in the order of their slots.
#pragma once

#include "lumen_job_manager.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Lumen {

// What the library calls back when it cleans up.
class CleanupCallbackIF {
public:
    virtual void Cleanup() = 0;
    virtual ~CleanupCallbackIF() = default;
};

// The callbacks the library calls back, in the order they registered. A
// callback is held once however often it registers; null is ignored.
class CleanupRegistryIF {
public:
    virtual void Register(CleanupCallbackIF* callback) = 0;
    virtual void Unregister(CleanupCallbackIF* callback) = 0;

protected:
    ~CleanupRegistryIF() = default;
};

class ProcessorInfo;

// The library's database manager; its callers only keep it.
class lumenToolsDBMgrIF {
protected:
    ~lumenToolsDBMgrIF() = default;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

QX_EXPORT_C int GetlumenToolsCleanupRegistryIF(Qx::Kel::Lumen::CleanupRegistryIF** registry);
using GetlumenToolsCleanupRegistryIF_t = int (*)(Qx::Kel::Lumen::CleanupRegistryIF**);
QX_EXPORT_C int GetlumenToolsMgrIF(Qx::Kel::Lumen::lumenToolsMgrIF** manager);
using GetlumenToolsMgrIF_t = int (*)(Qx::Kel::Lumen::lumenToolsMgrIF**);
QX_EXPORT_C int GetlumenToolsDBMgrIF(Qx::Kel::Lumen::lumenToolsDBMgrIF** manager);
using GetlumenToolsDBMgrIF_t = int (*)(Qx::Kel::Lumen::lumenToolsDBMgrIF**);
// The database manager of the processor described (the library's one object
// whatever the description, which may be null).
QX_EXPORT_C int GetlumenToolsDBMgrIFEx(Qx::Kel::Lumen::ProcessorInfo* cpuInfo,
                                       Qx::Kel::Lumen::lumenToolsDBMgrIF** manager);
using GetlumenToolsDBMgrIFEx_t = int (*)(Qx::Kel::Lumen::ProcessorInfo*, Qx::Kel::Lumen::lumenToolsDBMgrIF**);
