// The library's one export and its one setup manager.
#include <memory>
#include <string>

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
