/*
 * Keeps one owner per emulation pin: each pin's claim and release methods pass its owner field to
 * shared helpers, where a null owner means the pin is free.
 */
#include "emu_pin_manager.h"

namespace LumenArm {

namespace {

bool ClaimPin(RegisterOwner& owner, RegisterOwner resource)
{
    if (owner != nullptr) {
        return false;
    }
    owner = resource;
    return true;
}

bool ReleasePin(RegisterOwner& owner, RegisterOwner resource)
{
    // The null test comes first because a null resource would otherwise match a free pin.
    if (owner == nullptr || owner != resource) {
        return false;
    }
    owner = nullptr;
    return true;
}

}  // namespace

bool CEmuPinMgr::ClaimPin0(RegisterOwner resource)
{
    return ClaimPin(pin0Owner, resource);
}

bool CEmuPinMgr::ClaimPin1(RegisterOwner resource)
{
    return ClaimPin(pin1Owner, resource);
}

bool CEmuPinMgr::ReleasePin0(RegisterOwner resource)
{
    return ReleasePin(pin0Owner, resource);
}

bool CEmuPinMgr::ReleasePin1(RegisterOwner resource)
{
    return ReleasePin(pin1Owner, resource);
}

}  // namespace LumenArm
