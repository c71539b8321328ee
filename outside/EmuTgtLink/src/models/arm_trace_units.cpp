#include "models/arm_trace_units.h"

#include <memory>
#include <string>
#include <vector>

#include "cores/a32_runner.h"
#include "emu_tgt_link_simulation/arm_trace_encoders.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kSpan = 0x1000;
constexpr uint32_t kLockKey = 0xC5ACCE55;
constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLockImplementedAndSet = 0x3;
constexpr unsigned kCoreRegisters = 13;

struct IdRegister {
    uint32_t offset;
    uint32_t value;
};

// An ETMv4.0 unit of an Armv8-A core: TRCIDR0 with four events, 64-bit
// addresses and time stamps, cycle counting; TRCIDR4 with four address
// comparator pairs, eight selector pairs, a single-shot control and a
// context id and a VMID comparator.
constexpr IdRegister kEtmv4Identification[] = {
    {0x1E0, 0x28000EA1},
    {0x1E4, 0x4100F403},
    {0x1E8, 0x00000488},
    {0x1F0, 0x11170004},
};
constexpr uint32_t kOsLocked = 1u << 1;
constexpr uint32_t kOsLockValue = 1;
constexpr uint32_t kEtmv4Enable = 1u << 0;
constexpr uint32_t kEtmv4Idle = 1u << 1;
constexpr uint32_t kEtmv4CycleCounting = 1u << 4;

// An ETMv3.3 unit of an Armv7-R core: ETMCCR with four address comparator
// pairs, a context-ID comparator and the start/stop block.
constexpr IdRegister kEtmv3Identification[] = {
    {Etmv3Model::kCcr, 4u | 1u << 24 | 1u << 26},
    {Etmv3Model::kIdr, 0x4114F253},
};
constexpr uint32_t kEtmv3Programming = 1u << 10;
constexpr uint32_t kEtmv3ProgrammingStatus = 1u << 1;
constexpr uint32_t kEtmv3StartStopStatus = 1u << 2;
constexpr unsigned kMaxAtomsPerHeader = 15;

// An identification register keeps its value whatever is written.
template <std::size_t N>
bool KeepIdentification(const IdRegister (&registers)[N], uint32_t offset, uint32_t& value)
{
    for (const IdRegister& identification : registers) {
        if (offset == identification.offset) {
            value = identification.value;
            return true;
        }
    }
    return false;
}

// The core's run from its PC, with its registers R0 to R12.
A32Run RunOf(SimulatedTarget& core)
{
    std::vector<uint32_t> registers;
    for (unsigned index = 0; index < kCoreRegisters; ++index) {
        registers.push_back(static_cast<uint32_t>(core.GetRegister("R" + std::to_string(index))));
    }
    const auto pc = static_cast<uint32_t>(core.GetRegister("PC"));
    return A32Runner::Run(pc, registers, [&core](uint32_t address) { return core.Peek(0, address); });
}

}  // namespace

Etmv4Model::Etmv4Model(const ModelPlacement& placement) : CoreTraceUnit(placement, kSpan)
{
    for (const IdRegister& identification : kEtmv4Identification) {
        SetWord(identification.offset, identification.value);
    }
    SetWord(kLsr, kLockImplementedAndSet);
    SetWord(kOsLsr, kOsLocked);
    SetWord(kStatR, kEtmv4Idle);
}

void Etmv4Model::OnWrite(uint32_t offset, uint32_t& value)
{
    if (KeepIdentification(kEtmv4Identification, offset, value)) {
        return;
    }
    if (offset == kLar) {
        SetWord(kLsr, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    } else if (offset == kOsLar) {
        SetWord(kOsLsr, value == kOsLockValue ? kOsLocked : 0);
    } else if (offset == kPrgCtlr) {
        const bool wasEnabled = (Word(kPrgCtlr) & kEtmv4Enable) != 0;
        const bool enabled = (value & kEtmv4Enable) != 0;
        SetWord(kStatR, enabled ? 0 : kEtmv4Idle);
        const std::shared_ptr<SimulatedTarget> core = Core();
        if (enabled && !wasEnabled && core != nullptr) {
            // The core runs as soon as its trace is on.
            const A32Run run = RunOf(*core);
            Etmv4Encoder trace;
            trace.Async().TraceInfo((Word(kConfigR) & kEtmv4CycleCounting) != 0).TraceOn();
            trace.AddressWithContext32(run.start, false);
            for (const bool taken : run.branches) {
                trace.Atom(taken);
            }
            Send(trace.Bytes());
        }
    }
}

bool Etmv4Model::HasWord(uint32_t offset) const
{
    return offset <= 0x7FC || offset >= 0xF00;
}

Etmv3Model::Etmv3Model(const ModelPlacement& placement) : CoreTraceUnit(placement, kSpan)
{
    for (const IdRegister& identification : kEtmv3Identification) {
        SetWord(identification.offset, identification.value);
    }
    SetWord(kLsr, kLockImplementedAndSet);
    SetWord(kCr, kEtmv3Programming);
    SetWord(kSr, kEtmv3ProgrammingStatus);
}

void Etmv3Model::OnWrite(uint32_t offset, uint32_t& value)
{
    if (KeepIdentification(kEtmv3Identification, offset, value)) {
        return;
    }
    if (offset == kLar) {
        SetWord(kLsr, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    } else if (offset == kSr) {
        value = (Word(kSr) & ~kEtmv3StartStopStatus) | (value & kEtmv3StartStopStatus);
    } else if (offset == kCr) {
        const bool wasTracing = (Word(kCr) & kEtmv3Programming) == 0;
        const bool tracing = (value & kEtmv3Programming) == 0;
        SetWord(kSr, (Word(kSr) & ~kEtmv3ProgrammingStatus) | (tracing ? 0 : kEtmv3ProgrammingStatus));
        const std::shared_ptr<SimulatedTarget> core = Core();
        if (tracing && !wasTracing && core != nullptr) {
            const A32Run run = RunOf(*core);
            Etmv3Encoder trace;
            trace.Async().ISync(run.start, false);
            // Format-1 headers: a run of E atoms, then an N atom when one
            // follows.
            unsigned executed = 0;
            for (const bool taken : run.branches) {
                if (taken && executed < kMaxAtomsPerHeader) {
                    ++executed;
                    continue;
                }
                if (taken) {
                    trace.Atoms(executed, false);
                    executed = 1;
                    continue;
                }
                trace.Atoms(executed, true);
                executed = 0;
            }
            if (executed > 0) {
                trace.Atoms(executed, false);
            }
            Send(trace.Bytes());
        }
    }
}

bool Etmv3Model::HasWord(uint32_t offset) const
{
    return offset <= 0x1EC || offset >= 0xF00;
}

}  // namespace EmuTgtLinkSimulation
