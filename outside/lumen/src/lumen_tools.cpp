// The cleanup registry and the exports of the library's manager
// (lumen_manager.cpp) and its database manager (lumen_tools.h), and the
// controls of the registry (LumenTesting.h).
#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "simulated_job_manager.h"

namespace {

using LumenStandIn::Locked;
using LumenStandIn::State;
using Qx::Kel::Lumen::CleanupCallbackIF;

class CleanupRegistry final : public Qx::Kel::Lumen::CleanupRegistryIF {
public:
    void Register(CleanupCallbackIF* callback) override
    {
        if (callback == nullptr) {
            return;
        }
        Locked([callback](State& state) {
            std::vector<CleanupCallbackIF*>& callbacks = state.cleanupCallbacks;
            if (std::find(callbacks.begin(), callbacks.end(), callback) == callbacks.end()) {
                callbacks.push_back(callback);
            }
        });
    }

    void Unregister(CleanupCallbackIF* callback) override
    {
        Locked([callback](State& state) {
            std::vector<CleanupCallbackIF*>& callbacks = state.cleanupCallbacks;
            callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
        });
    }
};

class DatabaseManager final : public Qx::Kel::Lumen::lumenToolsDBMgrIF {};

DatabaseManager& TheDatabaseManager()
{
    static DatabaseManager& manager = *new DatabaseManager;
    return manager;
}

// Stores the object in the pointer: 0; -1, with nothing stored, for a null
// pointer or a scripted negative answer. Scripted throws are thrown.
template <typename Interface>
int HandOut(const char* exportName, Interface& object, Interface** out)
{
    if (LumenStandIn::Fail(LumenStandIn::ExportFailure(exportName)) || out == nullptr) {
        return -1;
    }
    *out = &object;
    return 0;
}

}  // namespace

QX_EXPORT_C int GetlumenToolsCleanupRegistryIF(Qx::Kel::Lumen::CleanupRegistryIF** registry)
{
    static CleanupRegistry& theRegistry = *new CleanupRegistry;
    return HandOut<Qx::Kel::Lumen::CleanupRegistryIF>("GetlumenToolsCleanupRegistryIF", theRegistry, registry);
}

QX_EXPORT_C int GetlumenToolsMgrIF(Qx::Kel::Lumen::lumenToolsMgrIF** manager)
{
    return HandOut<Qx::Kel::Lumen::lumenToolsMgrIF>("GetlumenToolsMgrIF", LumenStandIn::TheManager(), manager);
}

QX_EXPORT_C int GetlumenToolsDBMgrIF(Qx::Kel::Lumen::lumenToolsDBMgrIF** manager)
{
    return HandOut<Qx::Kel::Lumen::lumenToolsDBMgrIF>("GetlumenToolsDBMgrIF", TheDatabaseManager(), manager);
}

#ifndef LUMEN_WITHOUT_DBMGR_EX
QX_EXPORT_C int GetlumenToolsDBMgrIFEx(Qx::Kel::Lumen::ProcessorInfo*, Qx::Kel::Lumen::lumenToolsDBMgrIF** manager)
{
    return HandOut<Qx::Kel::Lumen::lumenToolsDBMgrIF>("GetlumenToolsDBMgrIFEx", TheDatabaseManager(), manager);
}
#endif

QX_EXPORT_C int LumenTest_CleanupCallbackCount()
{
    return Locked([](State& state) { return static_cast<int>(state.cleanupCallbacks.size()); });
}

QX_EXPORT_C int LumenTest_RunCleanup()
{
    const std::vector<CleanupCallbackIF*> callbacks = Locked([](State& state) { return state.cleanupCallbacks; });
    int called = 0;
    // On a thread of the library's own, as the library cleans up, and
    // without the stand-in's lock: a callback may register again.
    try {
        std::thread cleanup([&] {
            for (CleanupCallbackIF* callback : callbacks) {
                try {
                    callback->Cleanup();
                } catch (...) {
                    // The library goes on with the next callback.
                }
                ++called;
            }
        });
        cleanup.join();
    } catch (const std::exception&) {
        return -1;
    }
    return called;
}
