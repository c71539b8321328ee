// The test controls of the FlashFernhi stand-in (README.md), exported beside
// CreateFlashDevice.
#pragma once

#include <cstdint>

#include "platform/export.h"

// Every call of the library so far, one line each, its name first
// ("CreateFlashDevice 131072 1024", "SetPhase 1", "Program 0x8000 16"),
// copied as StandInSupport::CopyLog copies; the whole log's length.
QX_EXPORT_C uint32_t FlashFernhiTest_CallLog(char* buffer, uint32_t capacity);
// "CreateFlashDevice": creations answer null from now on; "" lets them work
// again.
QX_EXPORT_C void FlashFernhiTest_Fail(const char* call);
// Forgets the log and the failure.
QX_EXPORT_C void FlashFernhiTest_Reset();

using FlashFernhiTest_CallLog_t = uint32_t (*)(char* buffer, uint32_t capacity);
using FlashFernhiTest_Fail_t = void (*)(const char* call);
using FlashFernhiTest_Reset_t = void (*)();
