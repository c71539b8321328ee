// The D2XX driver loaded by name ("ftd2xx.dll") and its ten functions bound,
// for the JTAG kit and for whoever else drives the chip's channel (the debug
// library's SWD engine). Loads are counted: the functions stay bound until
// the last load is given back. Nothing here prints.
#pragma once

#include <cstdint>
#include <vector>

#include "ftd2xx.h"

namespace FtdiJtagKit {

struct D2xxFunctions {
    decltype(&::FT_CreateDeviceInfoList) CreateDeviceInfoList;
    decltype(&::FT_GetDeviceInfoList) GetDeviceInfoList;
    decltype(&::FT_OpenEx) OpenEx;
    decltype(&::FT_Close) Close;
    decltype(&::FT_SetBitMode) SetBitMode;
    decltype(&::FT_SetLatencyTimer) SetLatencyTimer;
    decltype(&::FT_SetBaudRate) SetBaudRate;
    decltype(&::FT_Purge) Purge;
    decltype(&::FT_Write) Write;
    decltype(&::FT_Read) Read;
};

// Loads the driver, or counts one more load of it: true when it is loaded
// with all ten functions. A driver that lacks one is given back at once.
bool LoadD2xx();
// Gives one load back; the last one forgets the functions.
void UnloadD2xx();
// The bound functions; null while the driver is not loaded.
const D2xxFunctions* D2xx();

// One FT_Write of the bytes: true when it succeeded and took them all.
bool WriteWhole(FT_HANDLE handle, const std::vector<uint8_t>& bytes);

}  // namespace FtdiJtagKit
