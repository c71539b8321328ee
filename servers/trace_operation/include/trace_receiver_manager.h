// The frame of the receiver managers: a trace operation hands everything that
// depends on its chosen receiver to the manager of that receiver (the
// receiver's options below the "Receiver" property, the core's receiver
// settings file, the configuration of the core's channel when the operation
// is enabled).
//
// A manager is made by its operation, with the operation as its owner, which
// holds its one reference and releases it when the chosen receiver changes
// and when the operation goes. A manager reaches the core, the channel server
// and the property constructors only through its owner's services, and runs
// only on the host's thread, inside calls of its owner.
#pragma once

#include <functional>
#include <string>

#include "EvxPropertyKit.h"

namespace TargetOperations {

class TraceOperation;

class TraceReceiverManager : public virtual ReferenceCount {
public:
    // 0: builds the receiver's option properties below the node when it has
    // none; otherwise reads the values the host edited back into the options
    // (matching by the path of names below the node), removes the node's
    // children and builds them again. Never fails.
    virtual void RefreshProperties(IProperty* receiverNode) = 0;
    // 1: writes the core's receiver settings file and configures the
    // channel with it; on failure the owner's error is set, the options go
    // back to those last applied, the owner's tree is rebuilt and the answer
    // is false.
    virtual bool ConfigureReceiver() = 0;
    // 2
    virtual bool UnconfigureReceiver() = 0;
    // 3: a manager of the same class for the new owner, with the same
    // options, not configured; one reference, the new owner's.
    virtual TraceReceiverManager* Clone(TraceOperation* newOwner) = 0;

protected:
    ~TraceReceiverManager() override = default;
};

// Makes the manager of a receiver for its owner, with one reference (the
// owner's), or throws.
using ReceiverManagerFactory = std::function<TraceReceiverManager*(TraceOperation& owner)>;

// The manager of the receiver of that display name (compared exactly) for
// the owner, or null: no manager serves that receiver ("None" included), or
// the manager could not be made. In the second case the reason (the error
// text of a Qx::Kel::Lumen::lumenToolsError, else the manager's fixed
// fallback text) is logged with the manager's prefix and handed to the
// owner's SetReceiverStatus. Never throws.
TraceReceiverManager* CreateReceiverManager(const std::string& displayName, TraceOperation& owner);

// For tests: while it lives, the receiver of that display name gets its
// manager from the factory, before the managers of the product's table.
class ScopedReceiverManagerForTest {
public:
    ScopedReceiverManagerForTest(std::string displayName, ReceiverManagerFactory make, std::string fallbackText,
                                 std::string logPrefix);
    ~ScopedReceiverManagerForTest();
    ScopedReceiverManagerForTest(const ScopedReceiverManagerForTest&) = delete;
    ScopedReceiverManagerForTest& operator=(const ScopedReceiverManagerForTest&) = delete;
};

}  // namespace TargetOperations
