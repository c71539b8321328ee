// The operation of an Arm core, which the Arm server hands out. It runs the
// operation's constructors and destructor; until its own rules for halts and
// changes while running come, it answers as the operation does.
#pragma once

#include "operation.h"

namespace TargetOperations {

class ARMOperation : public Operation {
public:
    explicit ARMOperation(OperationServer* server);
    ARMOperation(const ARMOperation& other);

    // A copy that is an ARMOperation again, with its maker's reference; null
    // when it cannot be allocated.
    IOperation* Clone() override;

protected:
    ~ARMOperation() override;
};

}  // namespace TargetOperations
