/*
 * Refuses every interface request, clearing the caller's result pointer first.
 */
#include "evx_properties.h"

int QueryInterface(const char* /*name*/, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return -1;
}
