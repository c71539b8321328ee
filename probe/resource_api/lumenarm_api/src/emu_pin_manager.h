// The arbiter of the CPU's two emulation pins, which the embedded
// watchpoint units and the cross-trigger external counter share: pin 0 is
// watchpoint unit 0's, pin 1 watchpoint unit 1's or the external counter's.
// The analysis system holds one for its life.
#pragma once

#include "etm_register_file.h"

namespace LumenArm {

class CEmuPinMgr {
public:
    // False when the pin has an owner; else the resource owns it.
    bool ClaimPin0(RegisterOwner resource);
    bool ClaimPin1(RegisterOwner resource);
    // False unless the resource owns the pin; else the pin is free.
    bool ReleasePin0(RegisterOwner resource);
    bool ReleasePin1(RegisterOwner resource);

    RegisterOwner Pin0Owner() const { return pin0Owner; }
    RegisterOwner Pin1Owner() const { return pin1Owner; }

private:
    RegisterOwner pin0Owner = nullptr;
    RegisterOwner pin1Owner = nullptr;
};

}  // namespace LumenArm
