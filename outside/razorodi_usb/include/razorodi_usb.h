/* The debug-interface board's USB driver as the debug library calls it:
 * opening the board's bulk debug interface by position, its control
 * endpoint, and the packets of its bulk endpoints. The stand-in
 * (outside/razorodi_usb) exports exactly these functions; its test controls
 * are in RazorodiUsbTesting.h. */
#pragma once

#include <stdint.h>

#include "platform/export.h"

typedef void* RAZORODI_HANDLE;

/* The board family's USB identity and the class of its bulk debug
 * interface. */
#define RAZORODI_USB_VENDOR_ID 0x6A74u
#define RAZORODI_USB_PRODUCT_ID 0x0C51u
#define RAZORODI_USB_INTERFACE_GUID "{CC5D8A93-48F4-40C0-8AA8-832720890812}"

/* Open modes: 0 to list the board, 1 to use it. */
#define RAZORODI_OPEN_TO_LIST 0u
#define RAZORODI_OPEN_TO_USE 1u

/* The first board of that identity and interface class; null, with the flag
 * 0, when there is none. The flag is 1 for a board opened. */
QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDevice(uint16_t vendorId, uint16_t productId, const char* interfaceGuid,
                                                     uint32_t openMode, int32_t* opened);
/* The board at that position among those of that identity and interface
 * class; null, with the flag 0, when there is none. */
QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDeviceByIndex(uint16_t vendorId, uint16_t productId,
                                                            const char* interfaceGuid, uint32_t position,
                                                            uint32_t openMode, int32_t* opened);
/* Closes the handle: non-zero on success. */
QX_EXPORT_C int32_t TerminateRazorodiDevice(RAZORODI_HANDLE device);
/* Sends the bytes: non-zero on success, with the count written. */
QX_EXPORT_C int32_t WriteRazorodiUSBPacket(RAZORODI_HANDLE device, const uint8_t* bytes, uint32_t length,
                                           uint32_t* written);
/* Receives at most capacity bytes, waiting up to the time-out: 0 on
 * success, with the count received (possibly 0). */
QX_EXPORT_C int32_t ReadRazorodiUSBPacket(RAZORODI_HANDLE device, uint8_t* buffer, uint32_t capacity,
                                          uint32_t* received, uint32_t timeoutMs, uint32_t flags);
/* A control transfer on endpoint 0 (a read when bit 7 of the request type
 * is set): non-zero on success, with the count moved. */
QX_EXPORT_C int32_t RazorodiEndpoint0Transfer(RAZORODI_HANDLE device, uint8_t requestType, uint8_t request,
                                              uint16_t value, uint16_t index, uint16_t length, uint8_t* buffer,
                                              uint32_t* transferred);
