// The debugger host's operation interfaces, as far as the package implements
// or calls them. The host defines them; the package's operations answer them.
#pragma once

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "platform/export.h"

namespace TargetOperations {

// An object the host sees as property trees: it reads them, edits them and
// hands them back.
class QX_EXPORT IPropertyDescribed : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual unsigned GetNumProperties() = 0;
    // Fills an array of GetNumProperties entries, each with one reference
    // for the caller.
    virtual void GetProperties(IProperty** properties) = 0;
    virtual void SetProperties(IProperty** properties, int count) = 0;
    virtual bool IsEqual(IPropertyDescribed* other) = 0;

protected:
    ~IPropertyDescribed() override = default;
};

}  // namespace TargetOperations
