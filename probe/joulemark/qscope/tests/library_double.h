// The test controls of the joulemarkstandalone double (library_double.cpp),
// which the console's tests find before the library on the library path.
#pragma once

#include "platform/export.h"

// Every call so far, a line each ("joulemark_create sampfreq=2000 ...",
// "joulemark_run", ...); valid until the next call of it.
QX_EXPORT_C const char* QscopeDouble_Calls();
QX_EXPORT_C void QscopeDouble_Reset();
