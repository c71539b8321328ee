#include "ReferenceCount.h"

namespace TargetOperations {

ReferenceCount::ReferenceCount() : references_(1) {}

ReferenceCount::~ReferenceCount() = default;

unsigned ReferenceCount::AddRef()
{
    return ++references_;
}

unsigned ReferenceCount::Release()
{
    const unsigned left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

void* ReferenceCount::QueryInterface(ReferenceCounting::_ClassID)
{
    return nullptr;
}

}  // namespace TargetOperations
