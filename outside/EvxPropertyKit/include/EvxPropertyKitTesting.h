// Seams of the property kit for tests.
#pragma once

#include "platform/export.h"

// How many property objects exist in the process.
QX_EXPORT_C unsigned EvxPropertyKitTest_LiveObjects();

// While set, CreatePropertyDBByName refuses that file name (as passed) with -1.
QX_EXPORT_C void EvxPropertyKitTest_RefuseDatabase(const char* fileName, bool refused);

// While set, GetRootProperty answers null for that database.
QX_EXPORT_C void EvxPropertyKitTest_RefuseRoot(int databaseId, bool refused);

// Clears every refusal and every throw asked for, and releases the
// databases' own properties (GetPropertyFromDB_noClone).
QX_EXPORT_C void EvxPropertyKitTest_Reset();

// The journal of CreatePropertyDB, ReleasePropertyDB, AttachPropertyDB and the
// four cross-trigger and XTM updates, a line per call with its arguments
// ("CreatePropertyDB(5100, 128, 0)" with the CPU id, size and version,
// "ReleasePropertyDB(3)", "AttachPropertyDB(<file>, 3)",
// "UpdateDBForCTI(<file>, 3)", "UpdateDBForCTI_XTRIG(<file>, <name>, <kind>,
// 3)", "UpdateDBForCTIEx(<name>, 0x90001000, 3)" with the number in
// hexadecimal, "UpdateAllDBsForXTM(<file>, 3)"; a null text is empty) and
// DisableChildForDisabledAllowed ("DisableChildForDisabledAllowed(<property's
// name>, 1)"), each ended by a line feed. Valid until the next call.
QX_EXPORT_C const char* EvxPropertyKitTest_Calls();
QX_EXPORT_C void EvxPropertyKitTest_ClearCalls();

// The next call of that function (one of those above) throws, once
// journaled: Qx::Kel::Lumen::lumenToolsError with the text, or an int for a
// null text. GetRootProperty, GetRootPropertyByFile, GetPropertyFromDB,
// GetPropertyFromDBByEnum, ConvertBack, UpdateSubProperties, UpdateSTMType,
// StringProperty's LockValue ("LockValue") and CastIString, which are not
// journaled, throw the same way.
QX_EXPORT_C void EvxPropertyKitTest_ThrowNext(const char* function, const char* text);

// Why the last CreatePropertyDBByName answered -1 (file, line and problem for a
// malformed file); "" after a success. Valid until the thread's next call.
QX_EXPORT_C const char* EvxPropertyKitTest_LastDatabaseError();
