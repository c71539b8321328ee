// Texts of the result codes that every register-access driver returns.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
// The codes every driver family shares; each family numbers its own codes
// further up the same table.
constexpr int kIpOk = 0;
constexpr int kIpIdentityMismatch = 1;
constexpr int kIpBadParameter = 2;
// A poll ran out, or the hardware did not take a setting.
constexpr int kIpNotProgrammed = 3;
constexpr int kIpReadFailure = 4;
constexpr int kIpWriteFailure = 5;
constexpr int kIpNoMemory = 7;
// Another owner holds the cell.
constexpr int kIpOwnership = 8;
constexpr int kIpLocked = 9;
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Copies the text of the code into the buffer, cut to the capacity and always
// terminated, and returns 0; codes outside the table read "Undefined Error".
// A null buffer or a capacity of 0 copies nothing and returns 2 (bad parameter).
int ip_driver_error_text(int code, char* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif
