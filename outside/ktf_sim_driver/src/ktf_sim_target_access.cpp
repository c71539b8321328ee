// The target access of the simulated driver: memory, registers, run
// control, status and breakpoints. A Cortex-M core is driven through its
// debug registers (DHCSR, DCRSR and DCRDR, DEMCR and AIRCR for a reset, the
// breakpoint unit's comparators) as a debugger drives it; a DSP has its own
// register file and memory; a router or an access port supports none of it.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "KtfDriver.h"
#include "SimTarget.h"
#include "ktf_sim_state.h"
#include "platform/export.h"

using namespace KtfSimDetail;

namespace {

// Carries out the calls that touch a target, each split by kKind: a DSP works on the instance's
// own vectors, a Cortex-M goes to its SimTarget, and the other kinds answer NotSupported where a
// target is needed. Memory, register, run control and breakpoint calls first pass Connected, which
// weighs the handle, an asked failure and the connection in that order; the status calls use Find
// and also work unconnected. RunControl and Breakpoint take the module lock for the exports that
// wrap them, so code already holding it must not call them.
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kStepRequest = 1u << 2;
// The same bit as kRegisterWrite but in another register: here it is read from DHCSR once a
// transfer is done, there it is written to DCRSR to choose the direction.
constexpr uint32_t kRegisterReady = 1u << 16;
constexpr uint32_t kHalted = 1u << 17;
constexpr uint32_t kRegisterWrite = 1u << 16;
// Ids 0x200 to 0x210 less this base are the DCRSR selectors 0 to 16: R0 to R15, then xPSR. The PC
// is 0x20F, selector 15.
constexpr uint32_t kFirstCoreRegister = 0x200;
constexpr uint32_t kLastCoreRegister = 0x210;
// Bounds the wait for a transfer, which runs with the module lock held and would otherwise block
// every other call.
constexpr uint32_t kRegisterPolls = 100;
constexpr uint32_t kAircr = 0xE000ED0C;
// The core ignores an AIRCR write that lacks this key in its upper half.
constexpr uint32_t kAircrKey = 0x05FA0000;
constexpr uint32_t kSystemResetRequest = 1u << 2;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDfsrBreakpoint = 1u << 1;
constexpr uint32_t kDemcr = 0xE000EDFC;
constexpr uint32_t kCatchCoreReset = 1u << 0;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFpComp0 = 0xE0002008;
constexpr uint32_t kCodeComparators = 6;
// Bit 0 enables the unit and bit 1 is the key without which the write is ignored.
constexpr uint32_t kFpEnableWithKey = 0x3;
// The breakpoint types of KTF_SETBP: a BKPT placed in the code, or a code
// comparator.
constexpr uint32_t kSoftwareBreakpointType = 0;
constexpr uint32_t kHardwareBreakpointType = 255;
constexpr uint32_t kPcSelector = 15;

}  // namespace

namespace KtfSimDetail {

// Needs an instance with a target, which Cortex-M instances alone have, so every caller tests
// kKind first.
bool CoreWrite(Instance& instance, uint32_t address, uint32_t value)
{
    return SimTarget_BusWrite(instance.target, address, 4, value) == 0;
}

bool CoreRead(Instance& instance, uint32_t address, uint32_t& value)
{
    return SimTarget_BusRead(instance.target, address, 4, &value) == 0;
}

}  // namespace KtfSimDetail

namespace {

// Polls DHCSR until the core reports the transfer done. A bus error and running out of polls both
// answer false, and the callers report either as a timeout.
bool WaitRegisterReady(Instance& instance)
{
    for (uint32_t poll = 0; poll < kRegisterPolls; ++poll) {
        uint32_t dhcsr = 0;
        if (!CoreRead(instance, kDhcsr, dhcsr)) {
            return false;
        }
        if ((dhcsr & kRegisterReady) != 0) {
            return true;
        }
    }
    return false;
}

bool InSimMemory(uint32_t address, uint32_t count)
{
    // Flash from 0 and SRAM from 0x20000000 are read and written raw; the
    // rest goes over the bus.
    return address < 0x01000000u || (address >= 0x20000000u && address < 0x21000000u && count <= 0x01000000u);
}

// A whole aligned word outside flash and SRAM is one 32-bit bus access, as
// the word-wide registers of the flash controller and the debug unit need.
bool IsAlignedWord(uint32_t address, uint32_t count)
{
    // Four bytes at 0xE000EDF0 go as one access; four at 0xE000EDF2 go byte by byte.
    return count == 4 && address % 4 == 0;
}

}  // namespace

namespace {

// What a memory call checks before it moves bytes, under the lock: the
// instance, connected, with elements for the count, and on a DSP a range
// inside its memory; else null with the failure's result.
Instance* MemoryCall(State& state, Ktf::Handle handle, const char* entryPoint, uint32_t address, uint32_t count,
                     bool haveElements, int32_t& result)
{
    // Logged before any check, so refused calls show up too. Numbers are decimal: four bytes at
    // 0x20000000 read "KTF_READMEM_BLK 536870912 4".
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(address) + " " + std::to_string(count));
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return nullptr;
    }
    // A null array is accepted when the count is 0, as nothing is then moved.
    if (!haveElements && count != 0) {
        result = Fail(state, kFailed, kCodeBusError, "no elements");
    } else if (kKind == Kind::Dsp && (address > kDspMemoryBytes || count > kDspMemoryBytes - address)) {
        // The test subtracts instead of adding, so a huge count cannot wrap round and pass. At
        // address 0xFFFF one byte is left, so a count of 2 ends here; address 0x10000 passes with
        // a count of 0.
        result = Fail(state, kFailed, kCodeBusError, "outside the DSP's memory");
    } else if (kKind != Kind::CortexM && kKind != Kind::Dsp) {
        result = NotSupported(state, entryPoint);
    } else {
        return instance;
    }
    return nullptr;
}

// What a register call checks, as MemoryCall does: a value, and an id the
// device has.
Instance* RegisterCall(State& state, Ktf::Handle handle, const char* entryPoint, uint32_t id, bool haveValue,
                       int32_t& result)
{
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(id));
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return nullptr;
    }
    // A DSP has ids 0 to 0x1CD. For a router or an access port this value does not matter, as the
    // NotSupported branch is tested before it.
    const bool known = kKind == Kind::Dsp ? id < kDspRegisters : id >= kFirstCoreRegister && id <= kLastCoreRegister;
    if (!haveValue) {
        result = Fail(state, kFailed, kCodeBadRegister, "no value");
    } else if (kKind != Kind::CortexM && kKind != Kind::Dsp) {
        result = NotSupported(state, entryPoint);
    } else if (!known) {
        result = Fail(state, kFailed, kCodeBadRegister, "no such register");
    } else {
        return instance;
    }
    return nullptr;
}

}  // namespace

// Each element carries one byte in its low 8 bits, so the caller's array needs count words, not
// count bytes.
QX_EXPORT_C int32_t KTF_READMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t, uint32_t count, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t* elements)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = MemoryCall(state, handle, "KTF_READMEM_BLK", address, count, elements != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        for (uint32_t index = 0; index < count; ++index) {
            elements[index] = instance->dspMemory[address + index];
        }
        return 0;
    }
    // A Peek that fails is not yet an error: the read falls through and is tried over the bus,
    // which then decides the result.
    if (InSimMemory(address, count)) {
        std::vector<uint8_t> bytes(count);
        if (SimTarget_Peek(instance->target, address, bytes.data(), count) == 0) {
            for (uint32_t index = 0; index < count; ++index) {
                elements[index] = bytes[index];
            }
            return 0;
        }
    }
    // The word is read once and split with the lowest byte first: 0x12345678 gives 0x78, 0x56,
    // 0x34, 0x12. Four byte reads would be four accesses to a register that expects one.
    if (IsAlignedWord(address, count)) {
        uint32_t value = 0;
        if (SimTarget_BusRead(instance->target, address, 4, &value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error reading memory");
        }
        for (uint32_t index = 0; index < 4; ++index) {
            elements[index] = (value >> (8 * index)) & 0xFF;
        }
        return 0;
    }
    // An error part way through returns at once and leaves the elements before it already filled
    // in.
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t value = 0;
        if (SimTarget_BusRead(instance->target, address + index, 1, &value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error reading memory");
        }
        elements[index] = value & 0xFF;
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_WRITEMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t, uint32_t count, uint32_t,
                                     uint32_t, uint32_t, uint32_t, const uint32_t* elements)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = MemoryCall(state, handle, "KTF_WRITEMEM_BLK", address, count, elements != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        for (uint32_t index = 0; index < count; ++index) {
            // The cast keeps the low 8 bits, so an element of 0x1FF stores 0xFF. MemoryCall has
            // already checked the range, so the index stays inside the vector.
            instance->dspMemory[address + index] = static_cast<uint8_t>(elements[index]);
        }
        return 0;
    }
    // Narrowed to bytes up front, as both the Poke and the bus paths below work from them.
    std::vector<uint8_t> bytes(count);
    for (uint32_t index = 0; index < count; ++index) {
        bytes[index] = static_cast<uint8_t>(elements[index]);
    }
    if (InSimMemory(address, count) && SimTarget_Poke(instance->target, address, bytes.data(), count) == 0) {
        return 0;
    }
    if (IsAlignedWord(address, count)) {
        // Puts the bytes together lowest first, the reverse of the read. The top byte is widened
        // before its shift because 0x80 << 24 does not fit the int it would otherwise become.
        const uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        if (SimTarget_BusWrite(instance->target, address, 4, value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error writing memory");
        }
        return 0;
    }
    // Bytes written before a bus error stay written; nothing is rolled back.
    for (uint32_t index = 0; index < count; ++index) {
        if (SimTarget_BusWrite(instance->target, address + index, 1, bytes[index]) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error writing memory");
        }
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_READREG(Ktf::Handle handle, uint32_t id, uint32_t* value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = RegisterCall(state, handle, "KTF_READREG", id, value != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    // Asked after RegisterCall, so an id the device does not have is still reported as such. A
    // device whose own set lacks the id falls back to the set of "*".
    if (Setting(state, instance->device, [id](const Scenario& scenario) {
            return scenario.unreadableRegisters.count(id) != 0;
        }) != nullptr) {
        return Fail(state, kFailed, kCodeBadRegister, "register not readable as the scenario asks");
    }
    if (kKind == Kind::Dsp) {
        *value = instance->dspRegisters[id];
        return 0;
    }
    // Writing the selector to DCRSR starts the transfer, and DCRDR holds the value once the ready
    // bit is set, so the three steps must keep this order. Any of them failing is reported as
    // kCodeTimeout, a bus error included.
    if (!CoreWrite(*instance, kDcrsr, id - kFirstCoreRegister) || !WaitRegisterReady(*instance) ||
        !CoreRead(*instance, kDcrdr, *value)) {
        return Fail(state, kFailed, kCodeTimeout, "register transfer did not complete");
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_WRITEREG(Ktf::Handle handle, uint32_t id, const uint32_t* value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = RegisterCall(state, handle, "KTF_WRITEREG", id, value != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        instance->dspRegisters[id] = *value;
        return 0;
    }
    // The value goes into DCRDR first, because the write to DCRSR starts the transfer that takes
    // it from there. For the PC, id 0x20F, DCRSR receives 0x1000F.
    if (!CoreWrite(*instance, kDcrdr, *value) ||
        !CoreWrite(*instance, kDcrsr, (id - kFirstCoreRegister) | kRegisterWrite) || !WaitRegisterReady(*instance)) {
        return Fail(state, kFailed, kCodeTimeout, "register transfer did not complete");
    }
    return 0;
}

namespace {

// Halt, step or run: the DHCSR bits a debugger writes, or the DSP's flag. A
// reset of a Cortex-M core catches its reset vector (DEMCR VC_CORERESET,
// then AIRCR SYSRESETREQ), so that it stays halted at its first instruction.
int32_t RunControl(Ktf::Handle handle, const char* entryPoint, uint32_t dhcsrBits, bool dspHalted,
                   bool reset = false)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, entryPoint);
    int32_t result = 0;
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        // Halt, step and reset pass true and run passes false. A step therefore just leaves the
        // DSP halted, and a reset keeps its registers and memory.
        instance->dspHalted = dspHalted;
        return 0;
    }
    if (kKind != Kind::CortexM) {
        return NotSupported(state, entryPoint);
    }
    if (reset) {
        // The catch must be armed before the reset is requested, or the core would run on from its
        // reset vector. It also relies on debug being enabled in DHCSR, which the connect has
        // done. dhcsrBits plays no part on this path.
        if (!CoreWrite(*instance, kDemcr, kCatchCoreReset) ||
            !CoreWrite(*instance, kAircr, kAircrKey | kSystemResetRequest)) {
            return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
        }
        return 0;
    }
    // A step has to start from a halted core, so the halt is written first. The write below,
    // 0xA05F0005, then sets the step bit with the halt bit clear, which lets one instruction run.
    if ((dhcsrBits & kStepRequest) != 0 &&
        !CoreWrite(*instance, kDhcsr, kDebugKey | kDebugEnable | kHaltRequest)) {
        return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
    }
    // Every write carries the key, without which DHCSR ignores it, and keeps debug enabled. A halt
    // writes 0xA05F0003 and a run 0xA05F0001.
    if (!CoreWrite(*instance, kDhcsr, kDebugKey | kDebugEnable | dhcsrBits)) {
        return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
    }
    return 0;
}

}  // namespace

QX_EXPORT_C int32_t KTF_HALT(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_HALT", kHaltRequest, true);
}

QX_EXPORT_C int32_t KTF_STEP(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_STEP", kStepRequest, true);
}

// With neither the halt nor the step bit given, the DHCSR write clears both and the core resumes.
QX_EXPORT_C int32_t KTF_RUN_EX(Ktf::Handle handle, uint32_t, const uint32_t*)
{
    return RunControl(handle, "KTF_RUN_EX", 0, false);
}

namespace {

// The KTF_STAT code: 1 halted, 0 running, 11 not connected, or the
// scenario's.
int32_t StatusCode(State& state, Instance& instance)
{
    // The scenario's code comes first, so it answers even for an instance that is not connected or
    // a core that cannot be read.
    const int32_t asked = StatCode(state, instance.device);
    if (asked >= 0) {
        return asked;
    }
    if (!instance.connected) {
        return 11;
    }
    if (kKind == Kind::CortexM) {
        uint32_t dhcsr = 0;
        if (!CoreRead(instance, kDhcsr, dhcsr)) {
            // The same code KTF_STAT gives for an unknown handle, here for a core whose DHCSR does
            // not answer.
            return 5;
        }
        return (dhcsr & kHalted) != 0 ? 1 : 0;
    }
    // A connected router or access port has nothing to run and answers halted.
    return kKind == Kind::Dsp && !instance.dspHalted ? 0 : 1;
}

}  // namespace

#ifndef KTF_SIM_WITHOUT_STAT_EX2
namespace {

// Why a halted core stopped: 5 after a breakpoint (DFSR BKPT), 6 when its PC
// is at an enabled code comparator's address, else 4 (a request).
uint32_t HaltedExecution(State& state, Instance& instance)
{
    // When the scenario dictates the status code, the real core may be in quite another state, so
    // its registers are not asked for a reason.
    if (kKind != Kind::CortexM || StatCode(state, instance.device) >= 0) {
        return 4;
    }
    uint32_t dfsr = 0;
    if (!CoreRead(instance, kDfsr, dfsr) || (dfsr & kDfsrBreakpoint) == 0) {
        return 4;
    }
    // DFSR sets the same bit for a BKPT instruction and for a comparator match, so the comparators
    // are searched to tell them apart. With the unit disabled none can have matched, and the
    // answer stays 5.
    uint32_t control = 0;
    if (CoreRead(instance, kFpCtrl, control) && (control & 1u) != 0) {
        const uint32_t pc = SimTarget_GetCoreRegister(instance.target, kPcSelector);
        for (uint32_t index = 0; index < kCodeComparators; ++index) {
            uint32_t comparator = 0;
            // The mask drops the enable bit and the two halfword bits at the top, so the
            // comparison is by word. Comparator 0x88000101 and PC 0x08000102 both reduce to
            // 0x08000100.
            if (CoreRead(instance, kFpComp0 + 4 * index, comparator) && (comparator & 1u) != 0 &&
                (comparator & 0x1FFFFFFCu) == (pc & 0x1FFFFFFCu)) {
                return 6;
            }
        }
    }
    return 5;
}

}  // namespace
#endif

QX_EXPORT_C int32_t KTF_STAT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_STAT");
    // Find is used so that an unconnected instance can answer 11 instead of failing. A "fail" line
    // for KTF_STAT has no effect; a stat-code line is the way to steer it.
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        return Fail(state, 5, kCodeNotInitialized, "unknown handle");
    }
    return StatusCode(state, *instance);
}

#ifndef KTF_SIM_WITHOUT_STAT_EX2
QX_EXPORT_C int32_t KTF_STAT_EX2(Ktf::Handle handle, Ktf::TargetStatus* status)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_STAT_EX2");
    Instance* instance = Find(state, handle);
    // A null status pointer is answered exactly like an unknown handle, with the same code and
    // text.
    if (instance == nullptr || status == nullptr) {
        return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
    }
    if (const int32_t asked = AskedFailure(state, instance->device, "KTF_STAT_EX2")) {
        return Fail(state, asked, asked, "KTF_STAT_EX2 failed as the scenario asks");
    }
    if (const Scenario* asked = Setting(state, instance->device, [](const Scenario& s) { return s.status.has_value(); })) {
        *status = *asked->status;
    } else {
        const int32_t code = StatusCode(state, *instance);
        *status = Ktf::TargetStatus{};
        // Code 1 asks HaltedExecution for 4, 5 or 6 and code 0 becomes 1. Anything else, such as
        // 11 for not connected, becomes 0.
        status->execution = code == 1 ? HaltedExecution(state, *instance) : code == 0 ? 1 : 0;
        status->power = 256;
        status->connection = instance->connected ? 1024 : 1025;
    }
    // Applied last, so an execution line overrides both a status line and the real core while the
    // other fields stay as they were.
    if (const Scenario* asked =
            Setting(state, instance->device, [](const Scenario& s) { return s.execution.has_value(); })) {
        status->execution = *asked->execution;
    }
    return 0;
}
#endif

namespace {

// A Cortex-M software breakpoint as a debugger places it: the halfword at the
// address becomes BKPT #0 (in flash too, as a debugger's flash patch would)
// and gets its code back when the breakpoint is cleared.
void PlaceBkpt(Instance& instance, uint32_t address, bool set)
{
    if (set) {
        std::array<uint8_t, 2> code{};
        // Saves the code once per address: saving again while the BKPT is in place would record
        // the BKPT as the original code. If the Peek fails, nothing is recorded or placed, and a
        // later clear has nothing to write back.
        if (instance.replacedCode.count(address) == 0 && SimTarget_Peek(instance.target, address, code.data(), 2) == 0) {
            // The halfword 0xBE00, BKPT #0, in little-endian order.
            static const uint8_t kBkpt[2] = {0x00, 0xBE};
            instance.replacedCode[address] = code;
            SimTarget_Poke(instance.target, address, kBkpt, 2);
        }
        return;
    }
    const auto found = instance.replacedCode.find(address);
    if (found != instance.replacedCode.end()) {
        SimTarget_Poke(instance.target, address, found->second.data(), 2);
        // Forgotten once restored, so that the next breakpoint here saves the code as it is then.
        instance.replacedCode.erase(found);
    }
}

// A Cortex-M hardware breakpoint: a code comparator of the breakpoint unit
// (the unit enabled on the way) set to the address, or cleared; false when
// none is free or none holds the address.
bool PlaceComparator(Instance& instance, uint32_t address, bool set)
{
    // Bit 1 of the address picks the halfword: the lower one sets bit 30, the upper one bit 31,
    // and bit 0 enables the comparator. 0x08000100 becomes 0x48000101 and 0x08000102 becomes
    // 0x88000101.
    const uint32_t wanted = (address & 0x1FFFFFFCu) | ((address & 2) != 0 ? 0x80000000u : 0x40000000u) | 1u;
    for (uint32_t index = 0; index < kCodeComparators; ++index) {
        uint32_t comparator = 0;
        if (!CoreRead(instance, kFpComp0 + 4 * index, comparator)) {
            return false;
        }
        // Setting takes the first comparator whose enable bit is clear; clearing needs the exact
        // value that setting wrote. With all six in use, a seventh set finds none and fails.
        if (set ? (comparator & 1u) == 0 : comparator == wanted) {
            // Setting enables the unit before it fills the comparator, as a comparator has no
            // effect while the unit is off. Clearing writes 0 to the comparator and leaves the
            // unit enabled for the others.
            return (!set || CoreWrite(instance, kFpCtrl, kFpEnableWithKey)) &&
                   CoreWrite(instance, kFpComp0 + 4 * index, set ? wanted : 0);
        }
    }
    return false;
}

int32_t Breakpoint(Ktf::Handle handle, const char* entryPoint, uint32_t address, uint32_t type, bool set)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(address) + " " + std::to_string(type));
    int32_t result = 0;
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Router || kKind == Kind::DebugPort) {
        return NotSupported(state, entryPoint);
    }
    // Only setting is refused, so a software breakpoint set before the scenario line can still be
    // cleared.
    if (set && type == kSoftwareBreakpointType &&
        Setting(state, instance->device, [](const Scenario& s) { return s.refuseSoftwareBreakpoints; }) != nullptr) {
        return Fail(state, kFailed, kCodeNotSupported, "software breakpoints refused as the scenario asks");
    }
    // The type keeps breakpoints of different kinds at one address apart: type 255 at 0x08000100
    // gives 0xFF08000100.
    const uint64_t key = static_cast<uint64_t>(type) << 32 | address;
    if (set) {
        // A breakpoint already in the set is not placed again, so setting it twice takes one
        // comparator. The comparator is claimed before the key is stored, so a failure leaves no
        // entry behind.
        if (kKind == Kind::CortexM && type == kHardwareBreakpointType && instance->breakpoints.count(key) == 0 &&
            !PlaceComparator(*instance, address, true)) {
            return Fail(state, kFailed, kCodeNotSupported, "no free breakpoint comparator");
        }
        instance->breakpoints.insert(key);
    } else if (instance->breakpoints.erase(key) == 0) {
        // The condition itself removes the key. This branch is reached when there was none, so
        // clearing a breakpoint that was never set fails without touching a comparator or the
        // code.
        return Fail(state, kFailed, kCodeBadRegister, "no breakpoint at that address");
    } else if (kKind == Kind::CortexM && type == kHardwareBreakpointType) {
        PlaceComparator(*instance, address, false);
    }
    // Reached after the set has been updated. A software clear thus gets here only for a
    // breakpoint that was recorded, and the saved code goes back once.
    if (kKind == Kind::CortexM && type == kSoftwareBreakpointType) {
        PlaceBkpt(*instance, address, set);
    }
    return 0;
}

}  // namespace

#ifndef KTF_SIM_WITHOUT_BREAKPOINT_EX
// Shares its records with KTF_SETBP: the key does not hold the entry point, so either clear call
// removes what either set call placed. The name matters for the log and for "fail" lines, which
// must name the call actually made.
QX_EXPORT_C int32_t KTF_SETBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t, uint32_t)
{
    return Breakpoint(handle, "KTF_SETBP_EX", address, type, true);
}

QX_EXPORT_C int32_t KTF_CLEARBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t, uint32_t)
{
    return Breakpoint(handle, "KTF_CLEARBP_EX", address, type, false);
}
#endif

QX_EXPORT_C int32_t KTF_SETBP(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t)
{
    return Breakpoint(handle, "KTF_SETBP", address, type, true);
}

QX_EXPORT_C int32_t KTF_CLEARBP(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t)
{
    return Breakpoint(handle, "KTF_CLEARBP", address, type, false);
}

#ifndef KTF_SIM_WITHOUT_RESETS
// The 0 is unused on a Cortex-M, where the reset path returns before the DHCSR writes; the first
// true halts a DSP and the second asks for the reset.
QX_EXPORT_C int32_t KTF_RESET(Ktf::Handle handle)
{
    return RunControl(handle, "KTF_RESET", 0, true, true);
}

QX_EXPORT_C int32_t KTF_RESET_EX(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_RESET_EX", 0, true, true);
}
#endif
