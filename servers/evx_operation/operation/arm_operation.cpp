#include "arm_operation.h"

namespace TargetOperations {

ARMOperation::ARMOperation(OperationServer* server) : Operation(server) {}

ARMOperation::ARMOperation(const ARMOperation& other) : Operation(other) {}

ARMOperation::~ARMOperation() = default;

IOperation* ARMOperation::Clone()
{
    return MakeOrNull<ARMOperation>(*this);
}

}  // namespace TargetOperations
