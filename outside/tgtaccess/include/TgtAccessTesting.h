// The test controls of the target-access stand-in tgtaccess (README.md),
// exported beside CreateTargetAdapter and DeleteTargetAdapter.
#pragma once

#include <cstdint>

#include "platform/export.h"

// The calls so far, one line each: "CreateTargetAdapter <n> <driver path>
// <device reference> <board path> <port> <parent's n, 0 for none>" (n counts
// the adapters made since the last reset, from 1; a failed creation logs 0)
// and "DeleteTargetAdapter <n>", copied as StandInSupport::CopyLog copies;
// the whole log's length.
QX_EXPORT_C uint32_t TgtAccessTest_CallLog(char* buffer, uint32_t capacity);
QX_EXPORT_C void TgtAccessTest_ClearCallLog();
// "CreateTargetAdapter": a value other than 0 makes creations answer null;
// "Connect": adapters' Connect answers the value (0 again: connected). 0, or
// -1 for another name.
QX_EXPORT_C int32_t TgtAccessTest_Fail(const char* call, int32_t value);
// Forgets the failures, the log and the creation count; adapters still held
// stay valid.
QX_EXPORT_C void TgtAccessTest_Reset();

using TgtAccessTest_CallLog_t = uint32_t (*)(char* buffer, uint32_t capacity);
using TgtAccessTest_ClearCallLog_t = void (*)();
using TgtAccessTest_Fail_t = int32_t (*)(const char* call, int32_t value);
using TgtAccessTest_Reset_t = void (*)();
