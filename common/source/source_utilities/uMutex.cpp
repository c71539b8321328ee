#include "uMutex.h"

namespace QX_KEL {

uMutex::uMutex() = default;

uMutex::~uMutex() = default;

bool uMutex::Lock()
{
    lock_.Lock();
    return true;
}

bool uMutex::Unlock()
{
    return lock_.Unlock();
}

uint32_t uMutex::GetOwner() const
{
    return lock_.Owner();
}

}  // namespace QX_KEL
