/* The USB chip maker's D2XX driver as the debug library calls it: the device
 * list, opening a device by its serial number, the bit mode, the latency
 * timer, the purge and the byte stream of a channel. The stand-in
 * (outside/ftd2xx) exports exactly these functions; its test controls are in
 * Ftd2xxTesting.h. */
#pragma once

#include <stdint.h>

#include "platform/export.h"

typedef uint32_t FT_STATUS;
typedef void* FT_HANDLE;

#define FT_OK 0u
#define FT_INVALID_HANDLE 1u
#define FT_DEVICE_NOT_FOUND 2u
#define FT_DEVICE_NOT_OPENED 3u
#define FT_IO_ERROR 4u
#define FT_INVALID_PARAMETER 6u

/* FT_OpenEx: the argument is the device's serial number. */
#define FT_OPEN_BY_SERIAL_NUMBER 1u

/* The record's Flags: some program holds the device open. */
#define FT_FLAGS_OPENED 1u

/* FT_SetBitMode modes. */
#define FT_BITMODE_RESET 0u
#define FT_BITMODE_MPSSE 2u
#define FT_BITMODE_SYNC_BITBANG 4u

/* FT_Purge masks. */
#define FT_PURGE_RX 1u
#define FT_PURGE_TX 2u

/* One device of the list FT_CreateDeviceInfoList builds. The texts fill
 * their fields: a serial number of 16 characters has no terminator. */
typedef struct {
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;
    uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
} FT_DEVICE_LIST_INFO_NODE;

#ifdef __cplusplus
static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == 104, "the driver's published record size");
#else
_Static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == 104, "the driver's published record size");
#endif

/* Builds the list of attached devices and gives their number. */
QX_EXPORT_C FT_STATUS FT_CreateDeviceInfoList(uint32_t* deviceCount);
/* Copies the list the last FT_CreateDeviceInfoList built, one record per
 * device (the caller has room for that many), and gives their number. */
QX_EXPORT_C FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* records, uint32_t* deviceCount);
/* Opens a device; with FT_OPEN_BY_SERIAL_NUMBER the argument is its serial
 * number. FT_DEVICE_NOT_FOUND for an unknown one, FT_DEVICE_NOT_OPENED for
 * one that is open already. */
QX_EXPORT_C FT_STATUS FT_OpenEx(const void* argument, uint32_t flags, FT_HANDLE* handle);
QX_EXPORT_C FT_STATUS FT_Close(FT_HANDLE handle);
/* Pin directions (1: output) and mode of the channel. */
QX_EXPORT_C FT_STATUS FT_SetBitMode(FT_HANDLE handle, uint8_t pinMask, uint8_t mode);
QX_EXPORT_C FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds);
QX_EXPORT_C FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate);
/* Drops what waits to be read (FT_PURGE_RX) or sent (FT_PURGE_TX). */
QX_EXPORT_C FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask);
QX_EXPORT_C FT_STATUS FT_Write(FT_HANDLE handle, const void* bytes, uint32_t count, uint32_t* written);
/* Gives at most count of the bytes that wait. */
QX_EXPORT_C FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* received);
