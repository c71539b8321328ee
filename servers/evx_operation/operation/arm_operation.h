// The operation of an Arm core, which the Arm server hands out. It runs the
// operation's constructors and destructor and has its own rules for halts
// and for changes while the core runs; everything else, also whether it may
// be changed regardless of execution, is the operation's.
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

    // Breakpoint jobs alone. The job manager interface is still asked whether
    // the breakpoint is precise (IsPreciseBP of the job while the operation
    // holds one, else HasPreciseBP of the job tree), for what it records of
    // a failure; the answer does not narrow the result.
    bool CanDetectHalt() override;
    // True for a core whose identification word has bits 10 to 21 above 2,
    // and for a trace job tree; otherwise the job manager interface's answer
    // (false without one).
    bool IsModifiableWhileRunning() override;

protected:
    ~ARMOperation() override;
};

}  // namespace TargetOperations
