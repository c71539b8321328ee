// The simulated state of one processor: memory, registers, description,
// features, faults, queued reads, hooks and the access log. Its adapters
// call it; the control functions set it up. Safe to use from any thread;
// hooks run without the lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "call_log.h"

namespace EmuTgtLinkSimulation {

struct Description {
    uint32_t idWord = 0;
    uint32_t number = 0;
    std::string name;
};

class SimulatedTarget {
public:
    SimulatedTarget(std::string globalName, bool state);
    SimulatedTarget(const SimulatedTarget&) = delete;
    SimulatedTarget& operator=(const SimulatedTarget&) = delete;

    // What the adapters call. Results are those of the adapter calls: 0 for
    // success, a fault's or a hook's result, or -1.

    // Counts an adapter call that answers a result code; the result of a
    // which-th-call fault that falls on it.
    std::optional<int> CountCall();
    // Counts every adapter call, of the adapter and its faces; whether a
    // throw-on-call fault falls on it.
    bool CountCallForThrow();
    // Whether every access of the register throws.
    bool RegisterThrows(const std::string& name);
    int ReadWords(uint16_t page, uint64_t address, uint32_t* words, std::size_t count);
    int WriteWords(uint16_t page, uint64_t address, const uint32_t* words, std::size_t count);
    int LookUpRegister(const char* name, uint64_t* id);
    int ReadRegister(uint64_t id, uint64_t* value);
    // A 32-bit write replaces the low half only.
    int WriteRegister(uint64_t id, uint64_t value, bool lowHalfOnly);
    // The name of a register id; "?" for an id never handed out.
    std::string RegisterName(uint64_t id);
    void Log(std::string line);
    template <typename Element>
    void LogMemory(const char* operation, uint16_t page, uint64_t address, uint32_t length, const Element* data,
                   std::size_t count, int result)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        contents_.log.AddMemory(operation, page, address, length, data, count, result);
    }

    bool GetState();
    void SetState(bool state);
    // The processor is gone from the simulation: from now on every call that
    // answers a result code answers -1, and GetState false.
    void Remove();
    Description GetDescription();
    bool HasFeature(int feature);
    bool InThumbRange(uint32_t address);
    // The global name of the processor whose adapter GetDebugPortAdapter
    // answers; empty for none.
    std::string GetDebugPort();
    // Counts a FreeTgtAccess of the processor's adapter.
    void CountFree();
    int FreeCount();

    // What the control functions call; false for bad arguments.
    void SetDescription(uint32_t idWord, uint32_t number, const char* name);
    bool SetFeature(int feature, bool on);
    void SetDebugPort(const std::string& globalName);
    void AddThumbRange(uint32_t first, uint32_t last);
    void Poke(uint16_t page, uint64_t address, uint32_t value);
    uint32_t Peek(uint16_t page, uint64_t address);
    void SetRegister(const std::string& name, uint64_t value);
    uint64_t GetRegister(const std::string& name);
    bool InjectFault(int kind, uint64_t which, const char* reg, int result);
    // How far the core runs once its trace is on (0: the default).
    void SetInstructionBudget(uint64_t budget);
    uint64_t InstructionBudget();
    void QueueReads(uint16_t page, uint64_t address, const uint32_t* values, uint32_t count);
    int AddHook(uint16_t page, uint64_t first, uint64_t last, EmuTgtLinkTest_MemoryHook_t read,
                EmuTgtLinkTest_MemoryHook_t write, void* context);
    int AddRegisterHook(const std::string& name, EmuTgtLinkTest_RegisterHook_t read,
                        EmuTgtLinkTest_RegisterHook_t write, void* context);
    bool RemoveHook(int hookId);
    // The log's text, valid until the next call.
    const char* AccessLog();
    uint64_t AccessLogCalls();
    void Reset();

private:
    using WordKey = std::pair<uint16_t, uint64_t>;

    struct MemoryHook {
        int id;
        uint16_t page;
        uint64_t first;
        uint64_t last;
        EmuTgtLinkTest_MemoryHook_t read;
        EmuTgtLinkTest_MemoryHook_t write;
        void* context;
    };

    struct RegisterHook {
        int id;
        std::string name;
        EmuTgtLinkTest_RegisterHook_t read;
        EmuTgtLinkTest_RegisterHook_t write;
        void* context;
    };

    struct Register {
        uint64_t id;
        uint64_t value;
    };

    // The parts that a reset returns to their defaults.
    struct Contents {
        std::map<WordKey, uint32_t> memory;
        std::map<WordKey, std::deque<uint32_t>> queuedReads;
        // The trigger-control register has id 0 from the start.
        std::map<std::string, Register> registers{{kEmuTgtLinkTriggerControlRegister, {kEmuTgtLinkTriggerControlId, 0}}};
        std::vector<std::string> registerNames;  // the other registers, by id - 1
        Description description;
        bool has64BitFace = true;
        bool hasDescription = true;
        bool hasArmFace = false;
        bool closedRegisterSet = false;
        bool wordAddressed = false;
        bool onlyThroughAdapters = false;
        int freeCount = 0;
        uint64_t instructionBudget = 0;
        std::vector<std::pair<uint32_t, uint32_t>> thumbRanges;
        uint64_t callCount = 0;
        std::multimap<uint64_t, int> callFaults;  // call number -> result
        std::map<uint64_t, int> addressFaults;
        std::map<std::string, int> registerFaults;
        std::map<std::string, int> lookupFaults;
        uint64_t everyCallCount = 0;
        std::set<uint64_t> throwingCalls;
        std::set<std::string> throwingRegisters;
        std::string debugPort;
        std::vector<MemoryHook> memoryHooks;
        std::vector<RegisterHook> registerHooks;
        CallLog log;
    };

    // What an access by register id reaches. The hook is a copy, since the
    // access calls it without the lock.
    struct RegisterAccess {
        std::string name;
        std::optional<RegisterHook> hook;
    };

    // With the lock held.
    Register& RegisterNamed(const std::string& name);
    // The flag of a feature of kEmuTgtLinkFeature...; null for another number.
    bool* FeatureFlag(int feature);
    // Fills the access; the result that ends it instead, for an unknown id or
    // a faulted register.
    std::optional<int> BeginRegisterAccess(uint64_t id, RegisterAccess& access) const;
    const MemoryHook* MemoryHookAt(uint16_t page, uint64_t address) const;
    const RegisterHook* RegisterHookOf(const std::string& name) const;
    std::optional<int> AddressFault(uint64_t address, std::size_t count) const;
    uint32_t NextRead(uint16_t page, uint64_t address);

    const std::string globalName_;
    std::mutex mutex_;
    bool state_;
    bool removed_ = false;
    int nextHookId_ = 1;
    Contents contents_;
    std::string logText_;
};

}  // namespace EmuTgtLinkSimulation
