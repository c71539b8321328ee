// The client a job manager interface registers with lumen's job manager for
// its CPU: lumen calls its HandleHalt when the CPU's jobs change, and it tells
// the operations that listen (IOperationCallBack) and then its interface.
//
// It lives inside its interface (JobManagerInterface), which registers it
// and becomes its owner.
#pragma once

#include <vector>

#include "lumen_job_manager.h"

class IOperationCallBack;

namespace TargetOperations {

class JobManagerInterface;

class LMClientIF : public Qx::Kel::Lumen::LMClientBaseEx {
public:
    LMClientIF();
    // The operations listed are not touched.
    ~LMClientIF() override;

    LMClientIF(const LMClientIF&) = delete;
    LMClientIF& operator=(const LMClientIF&) = delete;

    // Calls HaltUpdate of every listed operation in order, then the owner's
    // UpdateJobs when there is an owner. 0.
    int HandleHalt() override;

    // Appends the operation unless it is null or listed already.
    void AddCallback(IOperationCallBack* callback);
    // Removes every entry of the operation; the others keep their order.
    void RemoveCallback(IOperationCallBack* callback);

    const std::vector<IOperationCallBack*>& Callbacks() const;
    // Null until the client is registered.
    JobManagerInterface* Owner() const;
    bool IsRegistered() const;

private:
    friend class JobManagerInterface;

    std::vector<IOperationCallBack*> callbacks_;
    JobManagerInterface* owner_ = nullptr;
    // The job manager the client is registered with; null while it is not.
    Qx::Kel::Lumen::JobMgrIF* registeredWith_ = nullptr;
};

}  // namespace TargetOperations
