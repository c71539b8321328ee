/*
 * Passes a halt on from lumen to the CPU's listening operations and then to the owning interface,
 * over a list of plain pointers that the client neither owns nor frees. The interface, as a
 * friend, can set the owner and the registration; nothing here writes them.
 */
#include "lm_client.h"

#include <algorithm>

#include "evx_job_manager_interface.h"
#include "operation_callback.h"

namespace TargetOperations {

LMClientIF::LMClientIF() = default;

LMClientIF::~LMClientIF() = default;

int LMClientIF::HandleHalt()
{
    // By index: an operation's HaltUpdate may add or remove operations.
    for (std::size_t index = 0; index < callbacks_.size(); ++index) {
        callbacks_[index]->HaltUpdate();
    }
    // A client without an owner still tells its operations; just the owner's update is left out.
    if (owner_ != nullptr) {
        owner_->UpdateJobs();
    }
    return 0;
}

void LMClientIF::AddCallback(IOperationCallBack* callback)
{
    if (callback != nullptr && std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end()) {
        callbacks_.push_back(callback);
    }
}

void LMClientIF::RemoveCallback(IOperationCallBack* callback)
{
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

const std::vector<IOperationCallBack*>& LMClientIF::Callbacks() const
{
    return callbacks_;
}

JobManagerInterface* LMClientIF::Owner() const
{
    return owner_;
}

bool LMClientIF::IsRegistered() const
{
    return registeredWith_ != nullptr;
}

}  // namespace TargetOperations
