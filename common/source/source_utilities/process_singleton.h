// The one object behind a C export that hands out a per-process object
// (GetLogger, EVXT_GetDatabase, EVXT_GetSetupManager, every platform
// library's GetDevice):
//
//     EvxTrace::Database_t* EVXT_GetDatabase()
//     {
//         using Singleton = QX_KEL::ProcessSingleton<EvxTrace::database_t>;
//         return Singleton::Get("EVXT_GetDatabase", "platform database", Singleton::AfterFailure::kAnswerNull,
//                               [] { return new EvxTrace::database_t(); });
//     }
//
// The first call makes the object under a lock, so that first calls that
// meet make one object and the others wait for it; later calls answer it
// without the lock. Nothing leaves the export as an exception: whatever the
// make function throws, of any type, is caught, its reason logged through
// the platform log at error level under the export's name, and the call
// answers null. The object lives until the process ends.
//
// Each module that includes this keeps its own object per type, as each
// keeps its own module-wide state.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include "platform_log.h"

namespace QX_KEL {

template <typename T>
class ProcessSingleton {
public:
    // What a failed creation (null made, or an exception) leaves behind.
    enum class AfterFailure {
        kTryAgain,    // the next call makes the object anew
        kAnswerNull,  // every later call answers null without trying
    };

    // The object; on the first call (and after a failure, when it is tried
    // again) made by make, which answers the new object, or null when it
    // could not be made. The object name completes the logged reason
    // ("Exception occurred when creating <object name>: ...").
    template <typename Make>
    static T* Get(const char* exportName, const char* objectName, AfterFailure afterFailure, Make&& make)
    {
        State& state = TheState();
        if (T* object = state.object.load(std::memory_order_acquire)) {
            return object;
        }
        std::string reason;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (T* object = state.object.load(std::memory_order_relaxed)) {
                return object;
            }
            if (state.failedForGood) {
                return nullptr;
            }
            T* object = nullptr;
            try {
                object = make();
            } catch (const std::exception& e) {
                reason = std::string("Exception occurred when creating ") + objectName + ": " + e.what();
            } catch (...) {
                reason = std::string("Unknown exception occurred when creating ") + objectName;
            }
            if (object != nullptr) {
                state.object.store(object, std::memory_order_release);
                return object;
            }
            state.failedForGood = afterFailure == AfterFailure::kAnswerNull;
        }
        // Logged outside the lock: binding the platform log may come back
        // here, in the logger library itself.
        if (!reason.empty()) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, exportName, "%s", reason.c_str());
        }
        return nullptr;
    }

private:
    struct State {
        std::mutex lock;
        std::atomic<T*> object{nullptr};
        bool failedForGood = false;  // under the lock
    };

    // Constant-initialised and trivially destroyed: no first-call guard, and
    // calls made while the process ends still find it.
    static State& TheState()
    {
        static State state;
        return state;
    }
};

}  // namespace QX_KEL
