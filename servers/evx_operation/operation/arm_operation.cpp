/*
 * Specialises the base operation for Arm cores: construction and copying pass straight to the
 * base, while the two queries combine the base's job type, job number and job tree with what the
 * job manager and the host target report. Each query copes with a missing job manager, and the
 * running-change query also with a missing server or target.
 */
#include "arm_operation.h"

#include "EvxPropertyKit.h"
#include "HostTarget.h"
#include "evx_job_manager_interface.h"
#include "operation_server.h"

namespace TargetOperations {

namespace {

// Bits 10 to 21 of the identification word: the cores above this change
// while they run.
constexpr std::uint32_t kRunningChangeCores = 2;

std::uint32_t CoreBits(std::uint32_t idWord)
{
    // The mask drops bits 22 and up, the shift bits 0 to 9: 0x400C00 gives 3, above the limit of
    // 2, while 0x800 gives exactly 2 and does not pass.
    return (idWord & 0x3FFFFF) >> 10;
}

}  // namespace

ARMOperation::ARMOperation(OperationServer* server) : Operation(server) {}

ARMOperation::ARMOperation(const ARMOperation& other) : Operation(other) {}

ARMOperation::~ARMOperation() = default;

IOperation* ARMOperation::Clone()
{
    return MakeOrNull<ARMOperation>(*this);
}

bool ARMOperation::CanDetectHalt()
{
    if (JobType() != kBreakpointJobType) {
        return false;
    }
    if (jobManager_ != nullptr) {
        const char* error = nullptr;
        // Job numbers -1 (no job) and -2 (removed) name nothing the job manager could look up, so
        // those cases go by the tree.
        if (jobNumber_ >= 0) {
            jobManager_->IsPreciseBP(jobNumber_, &error);
        } else {
            jobManager_->HasPreciseBP(rootProperty_, &error);
        }
    }
    return true;
}

bool ARMOperation::IsModifiableWhileRunning()
{
    // Stays null without a server or host target, so the core test is skipped and the later tests
    // decide.
    IProcessorDescriptor* descriptor = nullptr;
    if (server_ != nullptr && server_->HostTarget() != nullptr) {
        server_->HostTarget()->GetProcessorDescriptor(&descriptor);
    }
    if (descriptor != nullptr && CoreBits(descriptor->GetIdWord()) > kRunningChangeCores) {
        return true;
    }
    const ReferenceCounting::Held<IStringProperty> kind(CastIString(rootProperty_));
    if (kind != nullptr && jobManager_ != nullptr && jobManager_->GetJobType(kind->GetValue()) == kTraceJobType) {
        return true;
    }
    return jobManager_ != nullptr && jobManager_->IsModifiableWhileRunning();
}

}  // namespace TargetOperations
