// The library's one export and its one setup manager.
#include "setup_manager_lib.h"

namespace {

EvxTrace::SetupManagerImpl_t* theSetupManager = nullptr;

}  // namespace

EvxTrace::SetupManager_t* EVXT_GetSetupManager()
{
    if (theSetupManager != nullptr) {
        return theSetupManager;
    }
    try {
        theSetupManager = new EvxTrace::SetupManagerImpl_t();
        std::string error;
        if (!theSetupManager->initialize(error)) {
            // The error text is dropped; the next call starts again.
            delete theSetupManager;
            theSetupManager = nullptr;
        }
    } catch (const std::exception&) {
        delete theSetupManager;
        theSetupManager = nullptr;
    }
    return theSetupManager;
}
