// The kit's reference-count implementation, a virtual base of objects that
// the package hands to the host (sessions, operation servers, operations,
// sync-mode and step objects).
//
// A new object holds one reference, its maker's. AddRef and Release answer
// the count after the call, and the Release that takes it to 0 destroys the
// object through its virtual destructor. QueryInterface answers null for
// every id: an object that offers further interfaces answers them itself.
// A class may override AddRef and Release to keep a count of its own; it
// then uses the kit only for QueryInterface.
#pragma once

#include <atomic>

#include "ReferenceCounting.h"
#include "platform/export.h"

namespace TargetOperations {

class QX_EXPORT ReferenceCount : public virtual ReferenceCounting::IReferenceCount {
public:
    ReferenceCount();
    ReferenceCount(const ReferenceCount&) = delete;
    ReferenceCount& operator=(const ReferenceCount&) = delete;

    unsigned AddRef() override;
    unsigned Release() override;
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

protected:
    ~ReferenceCount() override;

private:
    std::atomic<unsigned> references_;
};

}  // namespace TargetOperations
