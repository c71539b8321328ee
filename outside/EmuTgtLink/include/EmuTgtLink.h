// The target-access library: one adapter object per processor of the debug
// session, through which targets reach the processor's registers and memory.
// Platform libraries load it by name and bind NewTgtAccess; they keep no
// adapter and release none.
//
// This stand-in simulates the processors (see EmuTgtLinkTesting.h).
//
// The interface classes have no out-of-line members, so a module that tests
// an adapter's type needs only this header, not the library.
#pragma once

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Lumen {

// The Arm face of an adapter. Its operations come with the Arm drivers.
class QX_EXPORT ArmTargetAdapter {
protected:
    ~ArmTargetAdapter() = default;
};

// The adapter of one processor. The virtual members sit at fixed slots:
// 0 to 15 and 17 to 21 are the register and memory operations, added with
// the drivers that call them; 16 is the state query and 22 the conversion
// to other faces.
class QX_EXPORT TargetAdapter {
public:
    // The processor's state flag.
    virtual bool GetState() = 0;
    // Number 0: the ArmTargetAdapter face, null for an adapter that has none.
    // Null for every other number.
    virtual void* GetInterface(int number) = 0;

protected:
    // Adapters belong to the library.
    ~TargetAdapter() = default;
};

// The adapter of an Arm processor; users find it by a run-time type test.
class QX_EXPORT ArmTgtAccess : public TargetAdapter, public ArmTargetAdapter {
protected:
    ~ArmTgtAccess() = default;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

// Writes the adapter of the processor with that global name to *adapter, or
// leaves it as it is when there is none; the caller presets it to null and
// ignores the result. Repeated requests for one name give the same adapter.
QX_EXPORT_C int NewTgtAccess(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter);
using NewTgtAccess_t = int (*)(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter);

