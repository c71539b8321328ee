// The debugger host's target object as the operation servers' exports
// receive it: one core of the debug session, with its processor descriptor,
// its debug reads and registers, its memory and its power state. The host
// defines and owns these objects; the package only calls them, so none has a
// destructor slot.
//
// The members of each interface are declared in slot order. Reserved slots
// keep the places of operations the package does not call yet; no slot ever
// moves.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace TargetOperations {

// The processor a target stands for.
class QX_EXPORT IProcessorDescriptor {
public:
    // 0: the processor's identification word.
    virtual std::uint32_t GetIdWord() = 0;
    // 1
    virtual std::uint32_t GetProcessorId() = 0;
    // 2: the processor's name into the buffer of that size, terminator
    // included: at least 0 when it fits, below 0 when the buffer is too
    // small.
    virtual int GetName(char* buffer, int size) = 0;

protected:
    ~IProcessorDescriptor() = default;
};

class QX_EXPORT IPowerState {
public:
    // 0: the state the target runs in; kLowPower while it saves power.
    virtual int GetState() = 0;

    static constexpr int kLowPower = 3;

protected:
    ~IPowerState() = default;
};

class QX_EXPORT IHostTarget {
private:
    virtual void ReservedSlot0() {}

public:
    // 1: the processor descriptor, null for none.
    virtual void GetProcessorDescriptor(IProcessorDescriptor** descriptor) = 0;
    // 2
    virtual std::uint32_t GetCpuId() = 0;
    // 3: a value the package hands on without reading it.
    virtual std::int32_t GetValue() = 0;

    // 4: reads count items of the access size from the debug address space
    // into the buffer; 0 on success.
    virtual int ReadDebug(std::uint32_t* buffer, std::uint32_t address, std::uint32_t count,
                          std::uint32_t accessSize) = 0;
    // 5: the register's value; 0 on success.
    virtual int ReadRegister(std::uint32_t id, std::uint32_t* value) = 0;
    // 6: the id of the register of that name; 0 when the register exists.
    virtual int FindRegister(const char* name, std::uint32_t* id) = 0;
    // 7: readies the debug port for the reads that follow.
    virtual int PrepareDebugPort(std::uint32_t first, std::uint32_t second) = 0;

    // 8: writes data to the memory page at address, address + 4, ...; the
    // length counts the target's address units (bytes, or 32-bit words on a
    // word-addressed target). 0 on success; a write may also throw.
    virtual int WriteMemory(const std::uint32_t* data, std::uint32_t address, std::uint32_t length,
                            std::uint16_t page) = 0;
    // 9: reads the memory page into data, the length as for WriteMemory; 0
    // on success.
    virtual int ReadMemory(std::uint32_t* data, std::uint32_t address, std::uint32_t length,
                           std::uint16_t page) = 0;
    // 10: admits the memory window at address to the target's accesses
    // (callers pass its end or its size); 0 on success.
    virtual int ModifyMemoryMap(std::uint32_t address, std::uint32_t length) = 0;

private:
    virtual void ReservedSlot11() {}
    virtual void ReservedSlot12() {}
    virtual void ReservedSlot13() {}
    virtual void ReservedSlot14() {}
    virtual void ReservedSlot15() {}
    virtual void ReservedSlot16() {}
    virtual void ReservedSlot17() {}
    virtual void ReservedSlot18() {}
    virtual void ReservedSlot19() {}
    virtual void ReservedSlot20() {}
    virtual void ReservedSlot21() {}

public:
    // 22: the power-state object of that kind (the package asks for kind
    // 1), null for none.
    virtual IPowerState* GetPowerState(int kind) = 0;

protected:
    ~IHostTarget() = default;
};

}  // namespace TargetOperations
