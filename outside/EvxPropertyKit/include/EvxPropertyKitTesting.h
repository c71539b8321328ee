// Seams of the property kit for tests.
#pragma once

#include "platform/export.h"

// How many property objects exist in the process.
QX_EXPORT_C unsigned EvxPropertyKitTest_LiveObjects();

// While set, CreatePropertyDBByName refuses that file name (as passed) with -1.
QX_EXPORT_C void EvxPropertyKitTest_RefuseDatabase(const char* fileName, bool refused);

// While set, GetRootProperty answers null for that database.
QX_EXPORT_C void EvxPropertyKitTest_RefuseRoot(int databaseId, bool refused);

// Clears every refusal.
QX_EXPORT_C void EvxPropertyKitTest_Reset();

// Why the last CreatePropertyDBByName answered -1 (file, line and problem for a
// malformed file); "" after a success. Valid until the thread's next call.
QX_EXPORT_C const char* EvxPropertyKitTest_LastDatabaseError();
