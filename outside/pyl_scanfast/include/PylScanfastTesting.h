// The test controls of the pyl_scanfast stand-in, exported with C linkage
// beside its calls (outside/pyl_scanfast/README.md).
#pragma once

#include <cstdint>

#include "platform/export.h"

// The path of the board file the open handle was opened on; null for a
// handle that is not open. Valid until the handle is closed.
QX_EXPORT_C const char* PylScanfastTest_BoardPath(void* handle);

// The call of that name ("SMG_open") fails once with the status, after skip
// calls of it that work. A status of 0 withdraws the failure.
QX_EXPORT_C void PylScanfastTest_FailCall(const char* name, int32_t status, uint32_t skip);

// The calls so far, one line each ended by a line feed: the name, then its
// numbers in decimal and its key texts, blank-separated ("SMG_open 8",
// "SMG_call 40 2", "SMG_GetConfigVariable BRDK.POD_DRVR"), copied into the
// buffer as StandInSupport::CopyLog does; the whole log's length. A test reads
// it with StandInSupport::LogLines.
QX_EXPORT_C uint32_t PylScanfastTest_CallLog(char* buffer, uint32_t capacity);
// Empties the call log and withdraws every failure still to come.
QX_EXPORT_C void PylScanfastTest_ClearCallLog();
