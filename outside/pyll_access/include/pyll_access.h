// The low-cost probe's library of the probe package, pyll_access: the probe
// behind a scan-manager handle of pyl_scanfast or opened directly, its scans,
// its energy-measurement calls (JM_*), its data port and its product tests.
// Every call but PYL_GetHandle answers a 32-bit status, 0 for success. What
// the stand-in checks and answers is in outside/pyll_access/README.md.
#pragma once

#include <cstdint>

#include "platform/export.h"

// The probe of a scan-manager handle; null on failure.
QX_EXPORT_C void* PYL_GetHandle(void* scanHandle);
QX_EXPORT_C int32_t PYL_Version(void* probe, uint32_t* firmwareVersion, uint32_t* hardwareVersion);
// Opens the probe directly, without board data; the three settings are 0.
QX_EXPORT_C int32_t PYL_Open(void** probe, uint32_t setting1, uint32_t setting2, uint32_t setting3);
// Closes a probe PYL_Open gave and nulls it.
QX_EXPORT_C int32_t PYL_Close(void** probe);

// One scan through the probe.
QX_EXPORT_C int32_t PYL_SendRecvScan(void* probe, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                                     uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11,
                                     uint32_t* sendValue, uint32_t* receiveValue, uint32_t a12, uint32_t a13);

// The debug-access connection on a scan-manager handle.
QX_EXPORT_C int32_t CMAPI_Acquire(void* scanHandle);
QX_EXPORT_C int32_t CMAPI_Connect(void* scanHandle, uint32_t* value);
QX_EXPORT_C int32_t CMAPI_Release(void* scanHandle);

// Energy measurement.
QX_EXPORT_C int32_t JM_Start(void* probe);
QX_EXPORT_C int32_t JM_Stop(void* probe);
QX_EXPORT_C int32_t JM_Calibrate(void* probe, int32_t loadIndex, uint32_t* sum, uint32_t* count);
QX_EXPORT_C int32_t JM_Setup(void* probe, uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode,
                             uint8_t trigger);
QX_EXPORT_C int32_t JM_Setup_Range(void* probe, uint32_t range);
QX_EXPORT_C int32_t JM_Setup_Dig(void* probe, uint32_t digital);
QX_EXPORT_C int32_t JM_DCDC_GetMCUVersion(void* probe, uint32_t* version);
QX_EXPORT_C int32_t JM_DCDC_RestartMCU(void* probe);
QX_EXPORT_C int32_t JM_DCDC_SetVcc(void* probe, uint32_t millivolts);
QX_EXPORT_C int32_t JM_DCDC_PowerDownMCU(void* probe);
QX_EXPORT_C int32_t JM_Cleanup(void* probe);

// The sample bytes the probe has ready, at most bufferBytes, their count in
// bytesRead.
QX_EXPORT_C int32_t PYL_ReadDataPort(void* probe, void* buffer, uint32_t bufferBytes, int32_t* bytesRead);
// One product test of the probe: 0 VBUS (mV), 1 LDO (mV), 2 crystal (Hz),
// 3 HDR configuration word.
QX_EXPORT_C int32_t PYL_ProductTest(void* probe, uint32_t test, uint32_t* result);
