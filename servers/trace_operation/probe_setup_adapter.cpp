/*
 * Lends a callback a setup adapter from a library that is loaded for this one call. The inner try
 * block catches failures of making, initialising and using the adapter, so that control still
 * reaches its destruction; the outer one catches the rest, such as a throw while loading.
 */
#include "probe_setup_adapter.h"

#include <string>

#include "capture_log.h"
#include "uDll.h"

namespace TargetOperations {

using QX_KEL::uLogger;

bool UseSetupAdapter(const char* logPrefix, const std::function<void(SetupAdapter& adapter)>& use)
{
    constexpr const char* library = kProbeCaps4Library;
    try {
        // Declared outside the inner try block so that it outlives the adapter, whose methods and
        // destroy function are code of this library.
        QX_KEL::uDll probeCaps;
        if (!probeCaps.FindAndLoad(library)) {
            CaptureLog(uLogger::kError, "%s: Unable to find and load %s", logPrefix, library);
            return false;
        }
        const auto create = probeCaps.GetFunction<CreateSetupAdapterFunction>(kCreateSetupAdapter);
        if (create == nullptr) {
            CaptureLog(uLogger::kError, "%s: Unable to find CreateSetupAdapter in %s", logPrefix, library);
            return false;
        }
        SetupAdapter* adapter = nullptr;
        bool used = false;
        try {
            adapter = create();
            if (adapter == nullptr) {
                CaptureLog(uLogger::kError, "%s: CreateSetupAdapter returned null in %s", logPrefix, library);
                return false;
            }
            std::string error;
            // A failed initialisation does not return here, since the adapter exists and must
            // still be destroyed below.
            if (!adapter->Initialize(error)) {
                CaptureLog(uLogger::kError, "%s: Unable to initialize %s : %s", logPrefix, library, error.c_str());
            } else {
                use(*adapter);
                // Set only once the callback has returned, so a throw from it yields false.
                used = true;
            }
        } catch (...) {
            CaptureLog(uLogger::kError, "%s: exception using %s", logPrefix, library);
        }
        // The adapter is the library's to end, also after a failure.
        if (adapter != nullptr) {
            if (const auto destroy = probeCaps.GetFunction<DestroySetupAdapterFunction>(kDestroySetupAdapter)) {
                try {
                    // A throw here does not alter the result: a completed use still answers true.
                    destroy(adapter);
                } catch (...) {
                    // What the library does at the adapter's end is its own.
                }
            }
        }
        return used;
    } catch (...) {
        CaptureLog(uLogger::kError, "%s: exception using %s", logPrefix, library);
        return false;
    }
}

}  // namespace TargetOperations
