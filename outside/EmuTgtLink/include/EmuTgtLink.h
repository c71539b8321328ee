// The target-access library: one adapter object per processor of the debug
// session, through which targets reach the processor's registers and memory.
// Platform libraries load it by name and bind NewTgtAccess, the session binds
// the same factory as NewTargetAdapter; a caller that claims adapters gives
// each claim back with FreeTgtAccess.
//
// This is the package's one declaration of the adapter: the platform
// libraries, the receivers, the core debug-resource APIs and the GDB agent
// all use it. The debugger host lays its own adapters out by the order of the
// virtual operations below, so that order is binding: nothing virtual comes
// before them, and a destructor, where one is declared, comes last. The
// names other users know an operation by are inline aliases, which take no
// slot.
//
// Every operation that answers an int answers 0 for success and anything
// else for a failure. The lengths of WriteMemory and ReadMemory count target
// bytes, or 32-bit words on a word-addressed processor (the callers' address
// units); either way the words lie at address, address + 4, ...
//
// This stand-in simulates the processors (see EmuTgtLinkTesting.h).
//
// The interface classes have no out-of-line members, so a module that tests
// an adapter's type needs only this header, not the library.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Lumen {

class TargetAdapter;

// The numbers GetInterface knows.
constexpr int kArmTargetAdapterInterface = 0;
constexpr int kAdapterExt64Interface = 3;

// The description of a processor. Belongs to the adapter.
class ProcessorInfo {
public:
    // The identification word: family in bits 31-22, variant in bits 21-10.
    virtual uint32_t GetIdWord() = 0;
    virtual uint32_t GetNumber() = 0;
    // Copies the processor's name, cut to size - 1 characters and terminated.
    virtual void GetName(char* buffer, uint32_t size) = 0;

    uint32_t GetId() { return GetIdWord(); }
    uint32_t GetProcessorId() { return GetIdWord(); }
    int32_t GetDescriptor() { return static_cast<int32_t>(GetIdWord()); }
    uint32_t GetProcessorType() { return GetNumber(); }

protected:
    ~ProcessorInfo() = default;
};

// The face of an adapter for addresses and register ids of 64 bits, from
// GetInterface(kAdapterExt64Interface). Its data arrays hold one 32-bit word
// in the low half of each 64-bit element, the word at the lower address
// first; length counts target bytes, 4 per element.
class AdapterExt64 {
public:
    virtual int WriteMemory64(const uint64_t* data, uint64_t address, uint32_t length, uint16_t page) = 0;
    virtual int ReadMemory64(uint64_t* data, uint64_t address, uint32_t length, uint16_t page) = 0;
    virtual int WriteRegister64(uint64_t id, uint64_t value) = 0;
    virtual int ReadRegister64(uint64_t id, uint64_t* value) = 0;
    virtual int GetRegisterId64(const char* name, uint64_t* id) = 0;

protected:
    ~AdapterExt64() = default;
};

// The Arm face of an adapter.
class QX_EXPORT ArmTargetAdapter {
public:
    // Whether the instruction at the address is 16 bits wide.
    virtual bool CheckAddress(uint32_t address) = 0;

    bool IsThumbCode(uint32_t address) { return CheckAddress(address); }

protected:
    ~ArmTargetAdapter() = default;
};

// The adapter of one processor. The slot of each operation is given before
// it; the host operations are slots this package does not use.
class QX_EXPORT TargetAdapter {
public:
    /* 0 */ virtual void HostOperation00(void* argument) = 0;
    // Sets *info to the processor's description, or leaves it as it is when
    // there is none; callers preset it to null.
    /* 1 */ virtual int GetProcessorInfo(ProcessorInfo** info) = 0;
    /* 2 */ virtual uint32_t GetProcessorNumber() = 0;
    /* 3 */ virtual void* HostOperation03() = 0;
    /* 4 */ virtual int WriteMemory(const uint32_t* data, uint32_t address, uint32_t length, uint16_t page) = 0;
    /* 5 */ virtual int ReadMemory(uint32_t* data, uint32_t address, uint32_t length, uint16_t page) = 0;
    /* 6 */ virtual int WriteRegister(uint32_t id, uint32_t value) = 0;
    /* 7 */ virtual int ReadRegister(uint32_t id, uint32_t* value) = 0;
    // The id of the register with that name, for the register operations.
    /* 8 */ virtual int GetRegisterId(const char* name, uint32_t* id) = 0;
    // Admits a memory window; callers pass either its end or its size.
    /* 9 */ virtual int ModifyMemoryMap(uint32_t start, uint32_t endOrSize) = 0;
    /* 10 */ virtual int HostOperation10(int32_t first, int32_t second, uint64_t third) = 0;
    /* 11 */ virtual bool HostOperation11() = 0;
    // 12 and 13 bracket the programming of a unit's registers.
    /* 12 */ virtual int HostOperation12() = 0;
    /* 13 */ virtual int HostOperation13() = 0;
    /* 14 */ virtual int HostOperation14() = 0;
    /* 15 */ virtual int HostOperation15() = 0;
    // Whether the processor is connected.
    /* 16 */ virtual bool GetState() = 0;
    /* 17 */ virtual int Connect() = 0;
    /* 18 */ virtual int HostOperation18(int32_t first, uint64_t second) = 0;
    /* 19 */ virtual void HostOperation19(void* argument) = 0;
    // The adapter of the SoC's debug access port; null when there is none.
    /* 20 */ virtual TargetAdapter* GetDebugPortAdapter() = 0;
    // Sets the processor not connected.
    /* 21 */ virtual int HostOperation21() = 0;
    // Another face of the adapter, by number (kArmTargetAdapterInterface for
    // the Arm face of an adapter that is not itself one,
    // kAdapterExt64Interface for AdapterExt64); null when it has none.
    /* 22 */ virtual void* GetInterface(int number) = 0;
    // The adapter of another processor of the target by its global name (a
    // text), as an integer; 0 when there is none. Belongs to the library.
    /* 23 */ virtual intptr_t HostOperation23(void* argument) = 0;

    bool IsConnected() { return GetState(); }
    int Disconnect() { return HostOperation21(); }
    TargetAdapter* AdapterOf(const char* globalName)
    {
        return reinterpret_cast<TargetAdapter*>(HostOperation23(const_cast<char*>(globalName)));
    }
    void* GetExtension(int number) { return GetInterface(number); }
    int GetDeviceInfo(ProcessorInfo** info) { return GetProcessorInfo(info); }
    int GetCpuInfo(ProcessorInfo** info) { return GetProcessorInfo(info); }

protected:
    // Adapters belong to the library that made them.
    virtual ~TargetAdapter() = default;
};

// The adapter of an Arm processor; users find it by a run-time type test.
class QX_EXPORT ArmTgtAccess : public TargetAdapter, public ArmTargetAdapter {
protected:
    ~ArmTgtAccess() override = default;
};

// The names the adapter and the description go by elsewhere.
using TgtAccess = TargetAdapter;
using TgtTarget = TargetAdapter;
using DeviceInfo = ProcessorInfo;
using TgtCpuInfo = ProcessorInfo;

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

// Writes the adapter of the processor or TAP with that global name to
// *adapter, or leaves it as it is when there is none; the caller presets it
// to null and ignores the result. Repeated requests for one name give the
// same adapter, which belongs to the library.
QX_EXPORT_C int NewTgtAccess(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter);
using NewTgtAccess_t = int (*)(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter);

// Gives back a caller's claim on an adapter of NewTgtAccess; the adapter
// stays the library's and valid. Null and pointers the library never handed
// out are ignored.
QX_EXPORT_C void FreeTgtAccess(Qx::Kel::Lumen::TargetAdapter* adapter);
using FreeTgtAccess_t = void (*)(Qx::Kel::Lumen::TargetAdapter* adapter);

// The same function under the name the session binds.
QX_EXPORT_C int NewTargetAdapter(const char* name, Qx::Kel::Lumen::TargetAdapter** adapter);
using NewTargetAdapter_t = NewTgtAccess_t;

// The CPUs of the debug session: the processors that have an adapter, in the
// order they came, without the TAPs of the boards.
QX_EXPORT_C int GetNumCpu();
using GetNumCpu_t = int (*)();
// Copies the name of the CPU at the index, cut to size - 1 characters and
// terminated: 0; -1 with an empty text for an index out of range, and -1 with
// nothing written for a null buffer or a size below 1.
QX_EXPORT_C int GetCpuName(int index, char* buffer, int size);
using GetCpuName_t = int (*)(int index, char* buffer, int size);
