// The test controls of the pyll_access stand-in, exported with C linkage
// beside its calls (outside/pyll_access/README.md).
#pragma once

#include <cstdint>

#include "platform/export.h"

// Sets a probe setting ("hardware", "fail", ...) for every probe from now
// on, over what their files say; a null value withdraws it.
QX_EXPORT_C void PyllAccessSim_Set(const char* key, const char* value);

// Bytes that every probe's data port streams from its next JM_Start on, in
// place of the generator and of a "stream" setting (README.md, "Data port");
// null bytes withdraw them.
QX_EXPORT_C void PyllAccessSim_SetStream(const void* bytes, uint32_t length);

// The calls so far but PYL_ReadDataPort, one line each ended by a line feed:
// the name and its integer arguments in decimal, blank-separated
// ("JM_Setup 0 2000 0 0"); handles and out pointers are left out. Copied
// into the buffer as StandInSupport::CopyLog does; the whole log's length.
// A test reads it with StandInSupport::LogLines.
QX_EXPORT_C uint32_t PyllAccessSim_CallLog(char* buffer, uint32_t capacity);

// Withdraws every setting made by PyllAccessSim_Set and the bytes of
// PyllAccessSim_SetStream, empties the call log and starts each probe's HDR
// words again.
QX_EXPORT_C void PyllAccessSim_Reset();
