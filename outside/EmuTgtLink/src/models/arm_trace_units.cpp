#include "models/arm_trace_units.h"

#include <memory>

#include "cores/a32_runner.h"
#include "emu_tgt_link_simulation/arm_trace_encoders.h"
#include "models/model_registry.h"
#include "simulated_processors.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kSpan = 0x1000;

// An ETMv4.0 unit of an Armv8-A core: TRCIDR0 with four events, 64-bit
// addresses and time stamps, cycle counting; TRCIDR4 with four address
// comparator pairs, eight selector pairs, a single-shot control and a
// context id and a VMID comparator.
constexpr struct {
    uint32_t offset;
    uint32_t value;
} kIdentification[] = {
    {Etmv4Model::kIdr0, 0x28000EA1},
    {Etmv4Model::kIdr1, 0x4100F403},
    {Etmv4Model::kIdr2, 0x00000488},
    {Etmv4Model::kIdr4, 0x11170004},
};

constexpr uint32_t kLockKey = 0xC5ACCE55;
constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLockImplementedAndSet = 0x3;
constexpr uint32_t kOsLocked = 1u << 1;
constexpr uint32_t kOsLockValue = 1;
constexpr uint32_t kEnable = 1u << 0;
constexpr uint32_t kIdle = 1u << 1;
constexpr uint32_t kCycleCounting = 1u << 4;
constexpr unsigned kCoreRegisters = 13;

}  // namespace

Etmv4Model::Etmv4Model(const ModelPlacement& placement) : Model(placement, kSpan)
{
    for (const auto& identification : kIdentification) {
        SetWord(identification.offset, identification.value);
    }
    SetWord(kLsr, kLockImplementedAndSet);
    SetWord(kOsLsr, kOsLocked);
    SetWord(kStatR, kIdle);
}

bool Etmv4Model::SetValue(const std::string& name, uint64_t value)
{
    if (name == "traceSink") {
        traceSink_ = static_cast<int>(value);
        return true;
    }
    return false;
}

bool Etmv4Model::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "traceSink") {
        value = static_cast<uint64_t>(traceSink_);
        return true;
    }
    return false;
}

bool Etmv4Model::WriteData(const std::string& name, const std::vector<uint8_t>& data)
{
    if (name == "core") {
        core_.assign(data.begin(), data.end());
        return true;
    }
    return false;
}

bool Etmv4Model::ReadData(const std::string& name, std::vector<uint8_t>& data)
{
    if (name == "core") {
        data.assign(core_.begin(), core_.end());
        return true;
    }
    return false;
}

void Etmv4Model::OnWrite(uint32_t offset, uint32_t& value)
{
    for (const auto& identification : kIdentification) {
        if (offset == identification.offset) {
            value = identification.value;
            return;
        }
    }
    if (offset == kLar) {
        SetWord(kLsr, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    } else if (offset == kOsLar) {
        SetWord(kOsLsr, value == kOsLockValue ? kOsLocked : 0);
    } else if (offset == kPrgCtlr) {
        const bool wasEnabled = (Word(kPrgCtlr) & kEnable) != 0;
        const bool enabled = (value & kEnable) != 0;
        SetWord(kStatR, enabled ? 0 : kIdle);
        if (enabled && !wasEnabled && traceSink_ > 0) {
            // The core runs as soon as its trace is on; the sink takes the
            // trace or not, as its own state says.
            if (Model* sink = ModelRegistry::Instance().FindLocked(traceSink_)) {
                sink->ReceiveTrace(TraceOfRun());
            }
        }
    }
}

std::vector<uint8_t> Etmv4Model::TraceOfRun() const
{
    const std::shared_ptr<SimulatedTarget> core = SimulatedProcessors::Instance().FindTarget(core_);
    if (core == nullptr) {
        return {};
    }
    std::vector<uint32_t> registers;
    for (unsigned index = 0; index < kCoreRegisters; ++index) {
        registers.push_back(static_cast<uint32_t>(core->GetRegister("R" + std::to_string(index))));
    }
    const auto pc = static_cast<uint32_t>(core->GetRegister("PC"));
    const A32Run run =
        A32Runner::Run(pc, registers, [&core](uint32_t address) { return core->Peek(0, address); });
    Etmv4Encoder trace;
    trace.Async().TraceInfo((Word(kConfigR) & kCycleCounting) != 0).TraceOn().AddressWithContext32(run.start, false);
    for (const bool taken : run.branches) {
        trace.Atom(taken);
    }
    return trace.Bytes();
}

}  // namespace EmuTgtLinkSimulation
