// Reference counting of the host's and the property kit's objects.
//
// An object lives while it holds references: AddRef takes one, Release drops
// one and destroys the object when none remains. QueryInterface answers one of
// the object's interfaces by id, with one reference taken for the caller, or
// null when the object does not offer it. The pointer answered is the
// interface itself, to be converted with static_cast to that interface's type.
#pragma once

#include <memory>

#include "platform/export.h"

namespace ReferenceCounting {

// Interface ids. Other interfaces add their ids here.
enum _ClassID {
    // A property's attachable face, found by a run-time check.
    ClassID_IAttachableProperty = 0,
    ClassID_IBooleanProperty = 1,
    ClassID_IOperation = 2,
    ClassID_IOperationServer = 3,
    ClassID_IIntegerProperty = 4,
    ClassID_ILocationProperty = 5,
    // The framework's job manager answers 7 as itself, an event-triggering
    // operation server as its IReferenceCount.
    ClassID_IJobManagerIF = 7,
    ClassID_IReferenceCount = 7,
    ClassID_IStringProperty = 8,
    ClassID_IPropertyDescribed = 10,
    // The host asks for the step and sync interfaces by either of two ids.
    // An operation answers 11 to 14 as its extensions.
    ClassID_IStepPastBp = 11,
    ClassID_IOperation2 = 11,
    ClassID_ISyncMode = 12,
    ClassID_IOperation3 = 12,
    ClassID_IOperation4 = 13,
    ClassID_IOperation5 = 14,
    ClassID_ILocationProperty2 = 15,
    ClassID_ISyncModeAlias = 16,
    ClassID_IStepPastBpAlias = 17,
    ClassID_ISyncMode2 = 18,
    // An event-triggering operation's primary face, IOperation6.
    ClassID_IOperation6 = 19,
};

class QX_EXPORT IReferenceCount {
public:
    // The count after the call.
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual void* QueryInterface(_ClassID id) = 0;

protected:
    // Objects end through Release, never through delete.
    virtual ~IReferenceCount();
};

struct ReleaseReference {
    void operator()(IReferenceCount* object) const { object->Release(); }
};

// Holds one reference (of a view, a sub-property list entry, a copy) and
// releases it when it goes.
template <typename Interface>
using Held = std::unique_ptr<Interface, ReleaseReference>;

}  // namespace ReferenceCounting
