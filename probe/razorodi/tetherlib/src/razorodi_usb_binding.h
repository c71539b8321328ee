// The board's USB driver "razorodi_usb.dll", loaded by name and its six
// functions bound, for the enumeration and the GDB back end. The binding is
// process-wide; each successful load is one hold on it, and the functions
// are forgotten when the last hold is given back, so that an enumeration
// never unbinds the driver under an open GDB link.
//
// Each function is called through a guard that answers a neutral value
// while it is not bound.
#pragma once

#include <cstdint>

#include "razorodi_usb.h"

namespace TetherLib {

// Loads the driver through OSALDLoad and binds the six functions through
// OSALDFnLoad (each missing one is reported there). `loaded` is 1 when the
// driver loaded, and the result 1 only when all six were bound.
int32_t BindRazorodiUsb(int32_t* loaded);
// Gives one hold back through OSALDFree: 1, or 0 when nothing was loaded.
int32_t UnbindRazorodiUsb();

// Null with the flag 0 while unbound.
RAZORODI_HANDLE UsbOpenByIndex(uint16_t vendorId, uint16_t productId, const char* interfaceGuid, uint32_t position,
                               uint32_t openMode, int32_t* opened);
// 0 while unbound.
int32_t UsbTerminate(RAZORODI_HANDLE device);
// 0 with a count of 0 while unbound.
int32_t UsbWritePacket(RAZORODI_HANDLE device, const uint8_t* bytes, uint32_t length, uint32_t* written);
// 55 with a count of 0 while unbound.
int32_t UsbReadPacket(RAZORODI_HANDLE device, uint8_t* buffer, uint32_t capacity, uint32_t* received,
                      uint32_t timeoutMs, uint32_t flags);
// 0 with a count of 0 while unbound.
int32_t UsbEndpoint0Transfer(RAZORODI_HANDLE device, uint8_t requestType, uint8_t request, uint16_t value,
                             uint16_t index, uint16_t length, uint8_t* buffer, uint32_t* transferred);

}  // namespace TetherLib
