// Texts of the result codes that every register-access driver returns.
#pragma once

#include <stddef.h>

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
