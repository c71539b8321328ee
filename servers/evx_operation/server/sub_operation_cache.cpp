// The process-wide sub-operations: one shared object per function number,
// and those of one operation alone.
#include <algorithm>

#include "setup_services.h"
#include "sub_operation.h"

namespace TargetOperations {

namespace {

// Both paths of ObtainSubOperation create through here, so a new object carries its number before
// it enters a list. A null result passes through, and the callers store only non-null objects.
SubOperation* Make(std::uint32_t number, IHostTarget* target, OperationServer* server)
{
    SetupState& state = ServerSetupState();
    SubOperation* made = state.subOperationFactory != nullptr ? state.subOperationFactory(number, target, server)
                                                              : nullptr;
    if (made != nullptr) {
        made->SetRegisteredId(number);
    }
    return made;
}

}  // namespace

SubOperation* ObtainSubOperation(std::uint32_t number, IHostTarget* target, OperationServer* server)
{
    SetupState& state = ServerSetupState();
    // Bit 30 decides: 0xC0000001 has it and gets a new object per call, while 0x8000000F lacks it
    // and goes on to the shared lookup.
    if ((number & kOwnSubOperationBit) != 0) {
        SubOperation* made = Make(number, target, server);
        if (made != nullptr) {
            state.uncachedSubOperations.push_back(made);
        }
        return made;
    }
    if (SubOperation* shared = FindSubOperation(number)) {
        return shared;
    }
    SubOperation* made = Make(number, target, server);
    if (made != nullptr) {
        // The list takes over the factory's reference; the caller gets the bare pointer, with no
        // reference added for it.
        state.subOperationCache.emplace_back(number, made);
    }
    return made;
}

SubOperation* FindSubOperation(std::uint32_t number)
{
    if ((number & kOwnSubOperationBit) != 0) {
        return nullptr;
    }
    const auto& cache = ServerSetupState().subOperationCache;
    const auto found = std::find_if(cache.begin(), cache.end(), [number](const auto& entry) { return entry.first == number; });
    return found != cache.end() ? found->second : nullptr;
}

void ReleaseSubOperations()
{
    SetupState& state = ServerSetupState();
    if (state.subOperationCache.empty()) {
        return;
    }
    for (const auto& entry : state.subOperationCache) {
        // Comes before Release, which may drop the last reference and end the object.
        entry.second->ReleaseJobManager();
        entry.second->Release();
    }
    // Emptied so that FindSubOperation can't return a released pointer; the next
    // ObtainSubOperation makes a new object.
    state.subOperationCache.clear();
    for (SubOperation* subOperation : state.uncachedSubOperations) {
        subOperation->Release();
    }
    state.uncachedSubOperations.clear();
}

}  // namespace TargetOperations
