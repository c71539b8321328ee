// The exports of the PipeFactory library: one process-wide factory, counted
// per CreatePipeFactory and deleted by the DestroyPipeFactory that gives the
// last count back. The capture server, the web engine and the configuration
// managers call them from threads of their own, so the pointer and the count
// are guarded by one mutex, taken before any lock of the factory.
#include <cstdint>
#include <mutex>

#include "export_guard.h"
#include "pipe_factory.h"
#include "pipe_factory_platform.h"
#include "platform/export.h"
#include "platform_log.h"

namespace {

std::mutex exportLock;
EvxTrace::PipeFactoryPlatform_t* factory = nullptr;
std::int32_t references = 0;

}  // namespace

// A factory that cannot be made answers null, with the reason on the
// platform log, and counts nothing.
QX_EXPORT_C Qx::Kel::Trace::CPipeFactory* CreatePipeFactory()
{
    static constexpr const char* kFunction = "CreatePipeFactory";
    return QX_KEL::GuardedExport(kFunction, nullptr, []() -> Qx::Kel::Trace::CPipeFactory* {
        platform_log_bind();
        PLATFORM_LOG_ENTRY(kFunction);
        const std::lock_guard<std::mutex> hold(exportLock);
        if (factory == nullptr) {
            factory = new EvxTrace::PipeFactoryPlatform_t();
        }
        ++references;
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "returning pipe factory=%p, refcount=%d",
                     static_cast<void*>(factory), static_cast<int>(references));
        return factory;
    });
}

QX_EXPORT_C void DestroyPipeFactory(Qx::Kel::Trace::CPipeFactory* released)
{
    static constexpr const char* kFunction = "DestroyPipeFactory";
    QX_KEL::GuardedExport(kFunction, [released] {
        PLATFORM_LOG_ENTRY(kFunction);
        const std::lock_guard<std::mutex> hold(exportLock);
        if (released != nullptr && released == factory) {
            --references;
            if (references < 1) {
                PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying pipe factory=%p",
                             static_cast<void*>(factory));
                references = 0;
                delete factory;
                factory = nullptr;
            }
        }
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "pipe factory=%p, refcount=%d",
                     static_cast<void*>(factory), static_cast<int>(references));
    });
}
