// Seams of the target-access stand-in for tests: the simulated processors.
// The models of debug cells placed on them and the boards simulated as a SoC
// are in EmuTgtLinkModels.h.
//
// The simulated processors come from the file named by EMUTGTLINK_PROCESSORS,
// read once on first use, and from EmuTgtLinkTest_SimulateProcessor. Each
// line of the file is
//     <kind> <state> <global name>
// with kind "arm" or "other" and state 0 or 1; the name is the rest of the
// line. Blank lines and lines starting with '#' are skipped; malformed lines
// are reported on standard error and skipped.
//
// A simulated processor has
// - memory per page, a sparse map of 32-bit words; a word never written
//   reads 0, and an access of n words touches address, address + 4, ...,
//   address + 4(n - 1) (a length that is not a multiple of 4 ends in a part
//   of a word);
// - registers by name, each with an id that stays the same from its first
//   lookup or EmuTgtLinkTest_SetRegister on (ids count from 1), holding 64
//   bits: 32-bit calls read the low half and write it, keeping the high half
//   (with kEmuTgtLinkFeatureClosedRegisterSet only those set have one);
// - under id 0, which no lookup hands out otherwise, the processor's
//   trigger-control register "REG_TRIGGER_CONTROL"
//   (kEmuTgtLinkTriggerControlRegister), which the core debug-resource APIs
//   reach by that id without looking it up: a plain register like the
//   others (set and read by name, faults and hooks by name, the name in the
//   access log), there in every register set, a closed one included;
// - a description (identification word, number, name; by default 0, 0 and
//   the global name), the 64-bit face and, for a processor of kind "arm",
//   the Arm face, whose CheckAddress answers true inside the Thumb ranges;
// - a debug port: the processor whose adapter GetDebugPortAdapter answers
//   (the debug access port of its board for a processor of a simulated SoC,
//   EmuTgtLinkModels.h; none by default).
// - a connection state (GetState), which Connect sets and Disconnect
//   clears; AdapterOf answers the adapter of any simulated processor by its
//   global name, itself included, or null.
//
// The control functions below act on the processor of that global name and
// answer false (or -1) for a processor that is not simulated. Everything is
// safe from any thread; hooks are called without the library's lock held, so
// a hook may call the control functions (a device model pokes the words that
// a write changes, say).
//
// Every adapter call, of the adapter and of its 64-bit and Arm faces, adds a
// line to the processor's access log:
//     <operation> [page=<p> address=0x<a> length=<n>] [name=<register>]
//         [id=<id>] [data=0x<e>,0x<e>...] [value=0x<v>] result=<r>
// on one line, with the fields that the operation has: memory calls show the
// data elements as the call passed them (64-bit elements for the 64-bit face,
// at most 16 and then "..."), reads only when they succeed; register calls
// show the name that belongs to the id; a call that answers a pointer shows
// result=face or result=null. A call that a fault makes throw ends its line
// with "threw" instead of a result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"
#include "platform/export.h"

constexpr const char* kEmuTgtLinkProcessorsVariable = "EMUTGTLINK_PROCESSORS";

// Features of EmuTgtLinkTest_SetFeature.
constexpr int kEmuTgtLinkFeature64BitFace = 1;    // GetInterface(3); on by default
constexpr int kEmuTgtLinkFeatureDescription = 2;  // GetProcessorInfo; on by default
constexpr int kEmuTgtLinkFeatureArmFace = 3;      // GetInterface(0) of a non-Arm adapter; off by default
// A closed register set: looking up a register that was never set
// (EmuTgtLinkTest_SetRegister) answers -1 and gives it no id, as on a TAP
// that has only the registers it is made with; off by default.
constexpr int kEmuTgtLinkFeatureClosedRegisterSet = 4;
// A word-addressed processor: the lengths of the adapter's WriteMemory and
// ReadMemory count 32-bit words instead of bytes (the words still lie at
// address, address + 4, ...; the access log shows the length as passed);
// off by default. The 64-bit face counts bytes either way.
constexpr int kEmuTgtLinkFeatureWordAddressed = 5;
// A processor the host reaches only through another processor's adapter
// (AdapterOf): NewTgtAccess does not hand its adapter out, though it stays
// among the CPUs; off by default.
constexpr int kEmuTgtLinkFeatureOnlyThroughAdapters = 6;

// The register every simulated processor has under id 0.
constexpr uint32_t kEmuTgtLinkTriggerControlId = 0;
constexpr const char* kEmuTgtLinkTriggerControlRegister = "REG_TRIGGER_CONTROL";

// Fault kinds of EmuTgtLinkTest_InjectFault. A faulted call answers the
// fault's result and changes nothing.
// AdapterOf counts among the calls that answer a result code: a fault that
// falls on it answers null.
constexpr int kEmuTgtLinkFaultNthCall = 1;         // the which-th next call that answers a result code (from 1)
constexpr int kEmuTgtLinkFaultAddress = 2;         // every memory access whose words include address which
constexpr int kEmuTgtLinkFaultRegister = 3;        // every read or write of the register named reg
constexpr int kEmuTgtLinkFaultRegisterLookup = 4;  // every id lookup of the register named reg
// The throwing faults: the call throws std::runtime_error with
// kEmuTgtLinkSimulatedFault, as a host's adapter may, and changes nothing
// (the result is not used). Counted apart from kEmuTgtLinkFaultNthCall.
constexpr int kEmuTgtLinkFaultThrowOnCall = 5;      // the which-th next call (from 1) of those the access log
                                                    // shows, of every kind, CheckAddress included
constexpr int kEmuTgtLinkFaultThrowOnRegister = 6;  // every lookup, read or write of the register named reg
constexpr const char* kEmuTgtLinkSimulatedFault = "EmuTgtLink: simulated fault";

// A hook on the words of a memory range, called once per word that a call
// reads or writes: with the word the read delivers, or the write stores,
// which the hook may change. A hook that answers non-zero ends the call with
// that result; words before it are done, the word and those after are not.
using EmuTgtLinkTest_MemoryHook_t = int (*)(void* context, uint16_t page, uint64_t address, uint32_t* value);
// The same, once per read or write of a register, with its 64-bit value.
using EmuTgtLinkTest_RegisterHook_t = int (*)(void* context, const char* reg, uint64_t* value);

// Adds the processor to the simulation or changes it. A change of kind makes
// a new adapter over the same simulated processor; adapters handed out
// before stay valid and keep their kind. False for a null or empty name. A
// processor new to the simulation (here, or on a board simulated as a SoC)
// gives OnAdapterAdded to the listeners of EmuTgtLinkEvents.h, which the call
// returns after; the processors of EMUTGTLINK_PROCESSORS are there from the
// start and give none.
QX_EXPORT_C bool EmuTgtLinkTest_SimulateProcessor(const char* globalName, bool arm, bool state);
using EmuTgtLinkTest_SimulateProcessor_t = bool (*)(const char*, bool, bool);

// Takes the processor out of the simulation: it is no longer among the CPUs
// (GetNumCpu) nor handed out by NewTgtAccess, and its control functions
// answer as for a processor that is not simulated. Adapters handed out
// before stay valid objects: their calls that answer a result code answer
// -1, GetState false. Gives OnAdapterRemoved, which the call returns after;
// false for a processor that is not simulated. Simulated again, it is a new
// processor.
QX_EXPORT_C bool EmuTgtLinkTest_RemoveProcessor(const char* globalName);
using EmuTgtLinkTest_RemoveProcessor_t = bool (*)(const char*);

// The entries of AddAdapterEventConsumer's listeners.
QX_EXPORT_C int EmuTgtLinkTest_AdapterConsumerCount();
using EmuTgtLinkTest_AdapterConsumerCount_t = int (*)();

// How often FreeTgtAccess was given the processor's adapter (one made before
// a change of kind included) since the processor was added or last reset;
// -1 for a processor that is not simulated.
QX_EXPORT_C int EmuTgtLinkTest_FreeCount(const char* globalName);
using EmuTgtLinkTest_FreeCount_t = int (*)(const char*);

// The processor whose adapter GetDebugPortAdapter answers, by global name,
// looked up at each call (none while it is not simulated); null or empty for
// none.
QX_EXPORT_C bool EmuTgtLinkTest_SetDebugPort(const char* globalName, const char* debugPortName);
using EmuTgtLinkTest_SetDebugPort_t = bool (*)(const char*, const char*);

// A null processor name keeps the name.
QX_EXPORT_C bool EmuTgtLinkTest_SetProcessorInfo(const char* globalName, uint32_t idWord, uint32_t number,
                                                 const char* processorName);
using EmuTgtLinkTest_SetProcessorInfo_t = bool (*)(const char*, uint32_t, uint32_t, const char*);

// False for a feature that is not one of kEmuTgtLinkFeature...
QX_EXPORT_C bool EmuTgtLinkTest_SetFeature(const char* globalName, int feature, bool on);
using EmuTgtLinkTest_SetFeature_t = bool (*)(const char*, int, bool);

// Addresses first to last, both included, hold 16-bit instructions.
QX_EXPORT_C bool EmuTgtLinkTest_AddThumbRange(const char* globalName, uint32_t first, uint32_t last);
using EmuTgtLinkTest_AddThumbRange_t = bool (*)(const char*, uint32_t, uint32_t);

// A word of memory, set or read directly: no hook, fault, queued read or log.
QX_EXPORT_C bool EmuTgtLinkTest_Poke(const char* globalName, uint16_t page, uint64_t address, uint32_t value);
using EmuTgtLinkTest_Poke_t = bool (*)(const char*, uint16_t, uint64_t, uint32_t);
QX_EXPORT_C bool EmuTgtLinkTest_Peek(const char* globalName, uint16_t page, uint64_t address, uint32_t* value);
using EmuTgtLinkTest_Peek_t = bool (*)(const char*, uint16_t, uint64_t, uint32_t*);

// A register, set or read directly. A register never set reads 0.
QX_EXPORT_C bool EmuTgtLinkTest_SetRegister(const char* globalName, const char* reg, uint64_t value);
using EmuTgtLinkTest_SetRegister_t = bool (*)(const char*, const char*, uint64_t);
QX_EXPORT_C bool EmuTgtLinkTest_GetRegister(const char* globalName, const char* reg, uint64_t* value);
using EmuTgtLinkTest_GetRegister_t = bool (*)(const char*, const char*, uint64_t*);

// How far the core runs once its trace unit traces it (models of
// EmuTgtLinkModels.h): an Arm core runs its program to its idle branch (a
// branch to itself) or until it has executed this many instructions; the
// vector-DSP core goes round its loop this many times. 0, the default after
// a reset, is kEmuTgtLinkDefaultInstructionBudget instructions for an Arm
// core and kEmuTgtLinkDefaultVectorLoopRounds rounds for the vector DSP.
constexpr uint64_t kEmuTgtLinkDefaultInstructionBudget = uint64_t{1} << 20;
constexpr uint64_t kEmuTgtLinkDefaultVectorLoopRounds = 64;
QX_EXPORT_C bool EmuTgtLinkTest_SetInstructionBudget(const char* globalName, uint64_t budget);
using EmuTgtLinkTest_SetInstructionBudget_t = bool (*)(const char*, uint64_t);

// A fault of one of the kinds kEmuTgtLinkFault...; which is the call count or
// the address, reg the register's name (result is not used by the throwing
// faults). Faults stay until the next reset, but for the which-th-call
// faults, which fire once.
QX_EXPORT_C bool EmuTgtLinkTest_InjectFault(const char* globalName, int kind, uint64_t which, const char* reg,
                                            int result);
using EmuTgtLinkTest_InjectFault_t = bool (*)(const char*, int, uint64_t, const char*, int);

// The next count reads of the word answer these values, in order; then the
// stored word again. The stored word does not change.
QX_EXPORT_C bool EmuTgtLinkTest_QueueReads(const char* globalName, uint16_t page, uint64_t address,
                                           const uint32_t* values, uint32_t count);
using EmuTgtLinkTest_QueueReads_t = bool (*)(const char*, uint16_t, uint64_t, const uint32_t*, uint32_t);

// Hooks on the words first to last (both included) of a page, or on a
// register; either function may be null. The answer is the hook's id (from
// 1), which EmuTgtLinkTest_RemoveHook takes; -1 on failure. Where hooks
// overlap, the one added first is called.
QX_EXPORT_C int EmuTgtLinkTest_AddHook(const char* globalName, uint16_t page, uint64_t first, uint64_t last,
                                       EmuTgtLinkTest_MemoryHook_t read, EmuTgtLinkTest_MemoryHook_t write,
                                       void* context);
using EmuTgtLinkTest_AddHook_t = int (*)(const char*, uint16_t, uint64_t, uint64_t, EmuTgtLinkTest_MemoryHook_t,
                                         EmuTgtLinkTest_MemoryHook_t, void*);
QX_EXPORT_C int EmuTgtLinkTest_AddRegisterHook(const char* globalName, const char* reg,
                                               EmuTgtLinkTest_RegisterHook_t read, EmuTgtLinkTest_RegisterHook_t write,
                                               void* context);
using EmuTgtLinkTest_AddRegisterHook_t = int (*)(const char*, const char*, EmuTgtLinkTest_RegisterHook_t,
                                                 EmuTgtLinkTest_RegisterHook_t, void*);
QX_EXPORT_C bool EmuTgtLinkTest_RemoveHook(const char* globalName, int hookId);
using EmuTgtLinkTest_RemoveHook_t = bool (*)(const char*, int);

// The processor's access log, one line per adapter call, each ended by a line
// feed, the last kAccessLogLines calls' kept; valid until the next call for
// the same processor. Null for a processor that is not simulated.
constexpr std::size_t kAccessLogLines = 16384;
QX_EXPORT_C const char* EmuTgtLinkTest_AccessLog(const char* globalName);
using EmuTgtLinkTest_AccessLog_t = const char* (*)(const char*);
// The calls the access log has had since the processor was added or reset,
// those it no longer keeps included; -1 for a processor that is not
// simulated.
QX_EXPORT_C int64_t EmuTgtLinkTest_AccessLogCalls(const char* globalName);
using EmuTgtLinkTest_AccessLogCalls_t = int64_t (*)(const char*);

// Everything of the processor back to its defaults (memory, registers and
// their ids, description, debug port, features, Thumb ranges, instruction
// budget, faults, queued reads, hooks, log) but its kind and state.
QX_EXPORT_C bool EmuTgtLinkTest_Reset(const char* globalName);
using EmuTgtLinkTest_Reset_t = bool (*)(const char*);

// Target events, delivered to the consumers on a thread of the library's
// own; the call returns once they are delivered. The number of consumers
// reached.
QX_EXPORT_C int EmuTgtLinkTest_FireTargetState(const char* cpu, uint32_t state);
using EmuTgtLinkTest_FireTargetState_t = int (*)(const char*, uint32_t);
QX_EXPORT_C int EmuTgtLinkTest_FireProgramLoaded(const char* cpu, const char* file);
using EmuTgtLinkTest_FireProgramLoaded_t = int (*)(const char*, const char*);

namespace EmuTgtLinkTesting {

// An export of the library bound by name, the way the device binds the
// library; null when the library or the export cannot be found.
template <typename Function>
Function BindExport(const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary("EmuTgtLink.dll"), name));
}

// The adapter of that processor from NewTgtAccess through that binding;
// null when there is none.
inline Qx::Kel::Lumen::TargetAdapter* Adapter(const char* globalName)
{
    static const auto bound = BindExport<NewTgtAccess_t>("NewTgtAccess");
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    if (bound != nullptr) {
        bound(globalName, &adapter);
    }
    return adapter;
}

// The control functions through that binding; false, -1 or null when the
// library cannot be found.
inline bool SimulateProcessor(const char* globalName, bool arm, bool state)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SimulateProcessor_t>("EmuTgtLinkTest_SimulateProcessor");
    return bound != nullptr && bound(globalName, arm, state);
}

inline bool RemoveProcessor(const char* globalName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_RemoveProcessor_t>("EmuTgtLinkTest_RemoveProcessor");
    return bound != nullptr && bound(globalName);
}

inline int AdapterConsumerCount()
{
    static const auto bound = BindExport<EmuTgtLinkTest_AdapterConsumerCount_t>("EmuTgtLinkTest_AdapterConsumerCount");
    return bound != nullptr ? bound() : -1;
}

inline bool SetProcessorInfo(const char* globalName, uint32_t idWord, uint32_t number, const char* processorName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetProcessorInfo_t>("EmuTgtLinkTest_SetProcessorInfo");
    return bound != nullptr && bound(globalName, idWord, number, processorName);
}

inline bool SetDebugPort(const char* globalName, const char* debugPortName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetDebugPort_t>("EmuTgtLinkTest_SetDebugPort");
    return bound != nullptr && bound(globalName, debugPortName);
}

inline int FreeCount(const char* globalName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FreeCount_t>("EmuTgtLinkTest_FreeCount");
    return bound != nullptr ? bound(globalName) : -1;
}

inline bool SetFeature(const char* globalName, int feature, bool on)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetFeature_t>("EmuTgtLinkTest_SetFeature");
    return bound != nullptr && bound(globalName, feature, on);
}

inline bool AddThumbRange(const char* globalName, uint32_t first, uint32_t last)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AddThumbRange_t>("EmuTgtLinkTest_AddThumbRange");
    return bound != nullptr && bound(globalName, first, last);
}

inline bool Poke(const char* globalName, uint16_t page, uint64_t address, uint32_t value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_Poke_t>("EmuTgtLinkTest_Poke");
    return bound != nullptr && bound(globalName, page, address, value);
}

inline bool Peek(const char* globalName, uint16_t page, uint64_t address, uint32_t* value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_Peek_t>("EmuTgtLinkTest_Peek");
    return bound != nullptr && bound(globalName, page, address, value);
}

inline bool SetRegister(const char* globalName, const char* reg, uint64_t value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetRegister_t>("EmuTgtLinkTest_SetRegister");
    return bound != nullptr && bound(globalName, reg, value);
}

inline bool GetRegister(const char* globalName, const char* reg, uint64_t* value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_GetRegister_t>("EmuTgtLinkTest_GetRegister");
    return bound != nullptr && bound(globalName, reg, value);
}

inline bool SetInstructionBudget(const char* globalName, uint64_t budget)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetInstructionBudget_t>("EmuTgtLinkTest_SetInstructionBudget");
    return bound != nullptr && bound(globalName, budget);
}

inline bool InjectFault(const char* globalName, int kind, uint64_t which, const char* reg, int result)
{
    static const auto bound = BindExport<EmuTgtLinkTest_InjectFault_t>("EmuTgtLinkTest_InjectFault");
    return bound != nullptr && bound(globalName, kind, which, reg, result);
}

inline bool QueueReads(const char* globalName, uint16_t page, uint64_t address, const uint32_t* values,
                       uint32_t count)
{
    static const auto bound = BindExport<EmuTgtLinkTest_QueueReads_t>("EmuTgtLinkTest_QueueReads");
    return bound != nullptr && bound(globalName, page, address, values, count);
}

inline int AddHook(const char* globalName, uint16_t page, uint64_t first, uint64_t last,
                   EmuTgtLinkTest_MemoryHook_t read, EmuTgtLinkTest_MemoryHook_t write, void* context)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AddHook_t>("EmuTgtLinkTest_AddHook");
    return bound != nullptr ? bound(globalName, page, first, last, read, write, context) : -1;
}

inline int AddRegisterHook(const char* globalName, const char* reg, EmuTgtLinkTest_RegisterHook_t read,
                           EmuTgtLinkTest_RegisterHook_t write, void* context)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AddRegisterHook_t>("EmuTgtLinkTest_AddRegisterHook");
    return bound != nullptr ? bound(globalName, reg, read, write, context) : -1;
}

inline bool RemoveHook(const char* globalName, int hookId)
{
    static const auto bound = BindExport<EmuTgtLinkTest_RemoveHook_t>("EmuTgtLinkTest_RemoveHook");
    return bound != nullptr && bound(globalName, hookId);
}

inline const char* AccessLog(const char* globalName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AccessLog_t>("EmuTgtLinkTest_AccessLog");
    return bound != nullptr ? bound(globalName) : nullptr;
}

inline int64_t AccessLogCalls(const char* globalName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AccessLogCalls_t>("EmuTgtLinkTest_AccessLogCalls");
    return bound != nullptr ? bound(globalName) : -1;
}

inline bool Reset(const char* globalName)
{
    static const auto bound = BindExport<EmuTgtLinkTest_Reset_t>("EmuTgtLinkTest_Reset");
    return bound != nullptr && bound(globalName);
}

inline int FireTargetState(const char* cpu, uint32_t state)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FireTargetState_t>("EmuTgtLinkTest_FireTargetState");
    return bound != nullptr ? bound(cpu, state) : -1;
}

inline int FireProgramLoaded(const char* cpu, const char* file)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FireProgramLoaded_t>("EmuTgtLinkTest_FireProgramLoaded");
    return bound != nullptr ? bound(cpu, file) : -1;
}

// The lines of the access log, without their line feeds; none for a
// processor that is not simulated.
inline std::vector<std::string> AccessLogLines(const char* globalName)
{
    std::vector<std::string> lines;
    const char* log = AccessLog(globalName);
    std::istringstream text(log != nullptr ? log : "");
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The memory writes among access-log lines that succeeded, in order: the
// address and the first word written.
inline std::vector<std::pair<uint64_t, uint32_t>> WrittenWords(const std::vector<std::string>& lines)
{
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    for (const std::string& line : lines) {
        const auto address = line.find("address=0x");
        const auto data = line.find("data=0x");
        if (line.rfind("WriteMemory ", 0) == 0 && address != std::string::npos && data != std::string::npos &&
            line.find("result=0") != std::string::npos) {
            writes.emplace_back(std::stoull(line.substr(address + 10), nullptr, 16),
                                static_cast<uint32_t>(std::stoul(line.substr(data + 7), nullptr, 16)));
        }
    }
    return writes;
}

// Those of the processor's whole access log (the calls it still keeps).
inline std::vector<std::pair<uint64_t, uint32_t>> WrittenWords(const char* globalName)
{
    return WrittenWords(AccessLogLines(globalName));
}

// The access-log lines of a processor added since the tail was made (those
// the log still keeps).
class AccessLogTail {
public:
    explicit AccessLogTail(const char* globalName) : globalName_(globalName), start_(AccessLogCalls(globalName)) {}

    std::vector<std::string> Lines() const
    {
        const std::vector<std::string> lines = AccessLogLines(globalName_);
        const int64_t calls = AccessLogCalls(globalName_);
        const auto added = static_cast<std::size_t>(calls > start_ ? calls - start_ : 0);
        return {lines.end() - static_cast<std::ptrdiff_t>(std::min(added, lines.size())), lines.end()};
    }

    // The register reads and writes among them that succeeded, in order:
    // "read DBG_CNTL", "write DBG_OWN 0x1".
    std::vector<std::string> RegisterAccesses() const
    {
        std::vector<std::string> accesses;
        for (const std::string& line : Lines()) {
            const bool read = line.rfind("ReadRegister name=", 0) == 0;
            const bool written = line.rfind("WriteRegister name=", 0) == 0;
            if ((!read && !written) || line.find(" result=0") == std::string::npos) {
                continue;
            }
            const std::size_t nameStart = line.find('=') + 1;
            std::string access = read ? "read " : "write ";
            access += line.substr(nameStart, line.find(' ', nameStart) - nameStart);
            if (written) {
                const std::size_t value = line.find(" value=") + 7;
                access += " " + line.substr(value, line.find(' ', value) - value);
            }
            accesses.push_back(access);
        }
        return accesses;
    }

    // The register writes among them that succeeded: name and value.
    std::vector<std::pair<std::string, uint32_t>> RegisterWrites() const
    {
        std::vector<std::pair<std::string, uint32_t>> writes;
        for (const std::string& line : Lines()) {
            if (line.rfind("WriteRegister name=", 0) != 0 || line.find(" result=0") == std::string::npos) {
                continue;
            }
            const std::size_t nameStart = line.find('=') + 1;
            const std::size_t value = line.find(" value=0x");
            writes.emplace_back(line.substr(nameStart, line.find(' ', nameStart) - nameStart),
                                static_cast<uint32_t>(std::stoul(line.substr(value + 9), nullptr, 16)));
        }
        return writes;
    }

private:
    const char* globalName_;
    int64_t start_;
};

// The host's bracket around a unit's programming and the register writes
// among access-log lines, in order: "HostOperation12", "HostOperation13"
// and "<register> 0x<value>" (whatever the write's result).
inline std::vector<std::string> BracketsAndRegisterWrites(const std::vector<std::string>& lines)
{
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        if (line.rfind("HostOperation12 ", 0) == 0 || line.rfind("HostOperation13 ", 0) == 0) {
            shown.push_back(line.substr(0, line.find(' ')));
        } else if (line.rfind("WriteRegister name=", 0) == 0) {
            const std::size_t name = line.find('=') + 1;
            const std::size_t value = line.find(" value=");
            if (value != std::string::npos) {
                shown.push_back(line.substr(name, line.find(' ', name) - name) + " " +
                                line.substr(value + 7, line.find(' ', value + 7) - value - 7));
            }
        }
    }
    return shown;
}

// A base for a test's own adapter: every operation fails (-1, false or
// null); a test overrides what it needs.
class RefusingTargetAdapter : public Qx::Kel::Lumen::TargetAdapter {
public:
    ~RefusingTargetAdapter() override = default;

    void HostOperation00(void*) override {}
    int GetProcessorInfo(Qx::Kel::Lumen::ProcessorInfo**) override { return -1; }
    uint32_t GetProcessorNumber() override { return 0; }
    void* HostOperation03() override { return nullptr; }
    int WriteMemory(const uint32_t*, uint32_t, uint32_t, uint16_t) override { return -1; }
    int ReadMemory(uint32_t*, uint32_t, uint32_t, uint16_t) override { return -1; }
    int WriteRegister(uint32_t, uint32_t) override { return -1; }
    int ReadRegister(uint32_t, uint32_t*) override { return -1; }
    int GetRegisterId(const char*, uint32_t*) override { return -1; }
    int ModifyMemoryMap(uint32_t, uint32_t) override { return -1; }
    int HostOperation10(int32_t, int32_t, uint64_t) override { return -1; }
    bool HostOperation11() override { return false; }
    int HostOperation12() override { return -1; }
    int HostOperation13() override { return -1; }
    int HostOperation14() override { return -1; }
    int HostOperation15() override { return -1; }
    bool GetState() override { return false; }
    int Connect() override { return -1; }
    int HostOperation18(int32_t, uint64_t) override { return -1; }
    void HostOperation19(void*) override {}
    Qx::Kel::Lumen::TargetAdapter* GetDebugPortAdapter() override { return nullptr; }
    int HostOperation21() override { return -1; }
    void* GetInterface(int) override { return nullptr; }
    intptr_t HostOperation23(void*) override { return 0; }
};

}  // namespace EmuTgtLinkTesting
