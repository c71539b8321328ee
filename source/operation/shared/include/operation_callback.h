// The halt notification an operation hands to its job manager while its job
// is enabled.
#pragma once

#include "platform/export.h"

class QX_EXPORT IOperationCallBack {
public:
    virtual ~IOperationCallBack() = default;
    // The target halted: the operation refreshes what its job counted. 0.
    virtual int HaltUpdate() = 0;
};
