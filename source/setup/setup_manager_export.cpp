// The library's exports: its one setup manager, and why the configuration
// could not be read.
#include <memory>
#include <string>

#include "export_guard.h"
#include "process_singleton.h"
#include "setup_manager_lib.h"

// A configuration that cannot be read leaves no setup manager: the error text
// is dropped and the next call starts again.
EvxTrace::SetupManager_t* EVXT_GetSetupManager()
{
    using Singleton = QX_KEL::ProcessSingleton<EvxTrace::SetupManagerImpl_t>;
    return Singleton::Get("EVXT_GetSetupManager", "setup manager", Singleton::AfterFailure::kTryAgain,
                          []() -> EvxTrace::SetupManagerImpl_t* {
                              auto manager = std::make_unique<EvxTrace::SetupManagerImpl_t>();
                              std::string error;
                              return manager->initialize(error) ? manager.release() : nullptr;
                          });
}

const char* EVXT_GetSetupManagerError()
{
    // A copy per thread, valid until the thread's next call.
    thread_local std::string text;
    return QX_KEL::GuardedExport("EVXT_GetSetupManagerError", "", [] {
        text = EvxTrace::LastReadingError();
        return text.c_str();
    });
}
