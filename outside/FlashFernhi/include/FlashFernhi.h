// The flash utility of the 32-bit Fernhi parts as its users bind it: the
// export CreateFlashDevice makes a FlashDevice that programs the part's
// flash. The library never reaches the target itself: it asks the
// IFlashProgrammerUtility it is handed to read and write target memory, run,
// halt and reset the core, answer flash settings, print and wait.
//
// Both interfaces are laid out by the order of their virtual operations,
// which is binding: the utility's 37 slots (its destructor first) and the
// device's four operations (its destructor after them).
#pragma once

#include <cstdint>

#include "platform/export.h"

class IFlashProgrammerUtility {
public:
    virtual ~IFlashProgrammerUtility() = default;
    // A new 64-byte text with the property's answer; the caller gives it
    // back with FreeMemory.
    virtual char* GetValueOfProperty(const char* name) = 0;
    virtual bool SetValueOfProperty(const char* name, const char* value) = 0;
    virtual bool WriteAlgorithmToMemory(const uint32_t* code, uint32_t address, int32_t count) = 0;
    virtual bool WriteAlgorithmToMemory(const char* file, uint32_t address) = 0;
    virtual uint32_t GetAddressOfTargetVariable(const char* name) = 0;
    virtual bool Run() = 0;
    virtual bool RunUntilHalt(uint32_t timeoutMs) = 0;
    virtual bool Halt() = 0;
    virtual bool Reset() = 0;
    virtual bool SetBreakpoint(uint32_t address) = 0;
    virtual bool RemoveBreakpoint(uint32_t address) = 0;
    virtual bool SavePC() = 0;
    virtual bool RestorePC() = 0;
    virtual bool ReadReg(uint32_t id, uint32_t* value) = 0;
    // Ids 512 to 527 are r0 to r15, 528 the status register.
    virtual bool WriteReg(uint32_t id, uint32_t value) = 0;
    // One byte per element (its low byte), count bytes from the address.
    virtual bool WriteDataToTarget(const uint32_t* data, uint32_t address, int32_t count) = 0;
    virtual bool ReadDataFromTarget(uint32_t* data, uint32_t address, int32_t count) = 0;
    virtual bool Noop(uint32_t value) = 0;
    virtual bool SetBigEndian(bool bigEndian) = 0;
    // Size 0 moves one byte, a size n above 0 moves 2 x n bytes; the value's
    // bytes least significant first.
    virtual bool ReadValue(uint32_t address, void* destination, uint32_t size) = 0;
    virtual bool WriteValue(uint32_t address, uint32_t value, uint32_t size) = 0;
    virtual bool SaveData(const char* file, uint32_t address, uint32_t count) = 0;
    virtual void FreeMemory(char* buffer) = 0;
    virtual bool DisplayProgressMessage(const char* text) = 0;
    virtual bool UpdateProgressMessage(const char* text, uint32_t percent) = 0;
    virtual bool EndProgressMessage() = 0;
    virtual bool DisplayError(const char* text) = 0;
    virtual bool DisplayInfo(const char* text) = 0;
    virtual bool Wait(uint32_t milliseconds) = 0;
    virtual const char* GetStatusText(int32_t status) = 0;
    virtual bool ExtensionA(void*) { return false; }
    virtual bool ExtensionB(void*) { return false; }
    virtual bool ExtensionC(void*) { return false; }
    virtual bool ExtensionD(void*) { return false; }
    virtual void ReportStatus(int32_t status) = 0;
    virtual const char* ReadMemory(uint32_t address, uint32_t count) = 0;
};

// The flash of one part. A write phase runs from SetPhase(1) to SetPhase(2).
class FlashDevice {
public:
    virtual bool Prepare() = 0;
    // Whether the write of length bytes at the address goes to flash.
    virtual bool IsFlashRange(uint64_t address, const uint8_t* data, uint32_t length) = 0;
    // One byte per element (its low byte).
    virtual bool Program(const uint32_t* data, uint32_t address, uint32_t length, uint16_t page) = 0;
    // 1 begins a write phase, 2 ends it.
    virtual bool SetPhase(int32_t phase) = 0;
    virtual ~FlashDevice() = default;
};

// The device of the part the utility reaches, or null. The three texts name
// the device, its settings and a log; the users give empty texts.
QX_EXPORT_C FlashDevice* CreateFlashDevice(const char* device, const char* settings, const char* log,
                                           IFlashProgrammerUtility* utility);
using CreateFlashDevice_t = FlashDevice* (*)(const char*, const char*, const char*, IFlashProgrammerUtility*);
