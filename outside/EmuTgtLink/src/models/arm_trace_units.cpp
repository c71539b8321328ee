#include "models/arm_trace_units.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostTraceMacrocellRegisters.h"
#include "cores/a32_runner.h"
#include "emu_tgt_link_simulation/arm_trace_encoders.h"
#include "models/model_registry.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kSpan = 0x1000;
constexpr uint32_t kLockKey = 0xC5ACCE55;
constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLockImplementedAndSet = 0x3;
constexpr unsigned kCoreRegisters = 13;
// The trace leaves for the sink in chunks of at least this many bytes, cut
// at word boundaries, so that a long run's trace is never held whole.
constexpr std::size_t kChunkBytes = 0x10000;
constexpr std::size_t kWordBytes = 4;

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
constexpr uint32_t kEtmv4SyncPeriodBits = 0x1F;
constexpr uint32_t kEtmv4SyncPeriodAtReset = 10;

// An ETMv3.3 unit of an Armv7-R core.
constexpr uint32_t kEtmv3Identification = 0x4114F253;
// A PTM 1.1 unit of a Cortex-A core: ETMCCR with four address comparator
// pairs and a context-ID comparator; ETMIDR of a PTM (bits 11:8 0x3, the
// program-flow trace architecture).
constexpr uint32_t kPtmConfigurationCode = 4u | 1u << 24;
constexpr uint32_t kPtmIdentification = 0x411CF312;
constexpr uint32_t kEtmv3Programming = 1u << 10;
constexpr uint32_t kEtmv3ProgrammingStatus = 1u << 1;
constexpr uint32_t kEtmv3StartStopStatus = 1u << 2;
constexpr uint32_t kSyncFrequencyBits = 0xFFF;
constexpr uint32_t kSyncFrequencyAtReset = 0x400;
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

// The host's names of an ETMv3 unit's registers, each at its offset, but for
// a name the host's table keeps at another register's offset. Made once and
// never destroyed.
const std::vector<ModelRegistry::NamedRegister>& Etmv3NamedRegisters()
{
    static const std::vector<TargetOperations::TraceMacrocellRegister>& table =
        *new std::vector<TargetOperations::TraceMacrocellRegister>(
            TargetOperations::ExpandTraceMacrocellRows(TargetOperations::kEtmV3Rows, TargetOperations::kEtmNumberedName));
    static const std::vector<ModelRegistry::NamedRegister>& named = *new std::vector<ModelRegistry::NamedRegister>([] {
        std::vector<ModelRegistry::NamedRegister> registers;
        for (const TargetOperations::TraceMacrocellRegister& reg : table) {
            if (reg.accessible) {
                registers.push_back({reg.offset, reg.name.c_str()});
            }
        }
        return registers;
    }());
    return named;
}

// A protocol's packets for a run: its start at the first instruction, each
// branch in order, a synchronisation at the address the core goes on at,
// and its end.
class BranchTrace {
public:
    virtual ~BranchTrace() = default;
    virtual PacketStream& Stream() = 0;
    virtual void Start(uint32_t pc) = 0;
    virtual void Branch(bool taken) = 0;
    virtual void Synchronise(uint32_t next) = 0;
    virtual void End() {}
};

// The core runs from its PC with its registers R0 to R12, for its
// instruction budget at most; its trace goes to `send` as it is written, a
// synchronisation after every `syncPeriod` bytes since the last one began
// (0: none after the start).
void TraceCoreRun(SimulatedTarget& core, BranchTrace& trace, uint64_t syncPeriod,
                  const std::function<void(const std::vector<uint8_t>&)>& send)
{
    std::vector<uint32_t> registers;
    for (unsigned index = 0; index < kCoreRegisters; ++index) {
        registers.push_back(static_cast<uint32_t>(core.GetRegister("R" + std::to_string(index))));
    }
    const auto pc = static_cast<uint32_t>(core.GetRegister("PC"));
    const uint64_t budget = core.InstructionBudget();
    PacketStream& stream = trace.Stream();
    uint64_t lastSync = stream.Written();
    trace.Start(pc);
    A32Runner::Run(
        pc, registers, [&core](uint32_t address) { return core.Peek(0, address); },
        budget != 0 ? budget : kEmuTgtLinkDefaultInstructionBudget,
        [&](bool taken, uint32_t next) {
            trace.Branch(taken);
            if (syncPeriod != 0 && stream.Written() - lastSync >= syncPeriod) {
                lastSync = stream.Written();
                trace.Synchronise(next);
            }
            if (stream.Bytes().size() >= kChunkBytes) {
                send(stream.TakeBytes(kWordBytes));
            }
        });
    trace.End();
    send(stream.TakeBytes());
}

// ETMv4: one format-1 atom a branch; the synchronisation resets the
// decoder's address and context, so the address with context follows it.
class Etmv4Trace final : public BranchTrace {
public:
    explicit Etmv4Trace(bool cycleCounting) : cycleCounting_(cycleCounting) {}

    PacketStream& Stream() override { return encoder_; }
    void Start(uint32_t pc) override
    {
        encoder_.Async().TraceInfo(cycleCounting_).TraceOn().AddressWithContext32(pc, false);
    }
    void Branch(bool taken) override { encoder_.Atom(taken); }
    void Synchronise(uint32_t next) override
    {
        encoder_.Async().TraceInfo(cycleCounting_).AddressWithContext32(next, false);
    }

private:
    const bool cycleCounting_;
    Etmv4Encoder encoder_{PacketStream::Names::kDropped};
};

// ETMv3: format-1 P-headers, each a run of up to 15 E atoms, then an N atom
// when one follows; a synchronisation first writes the atoms so far.
class Etmv3Trace final : public BranchTrace {
public:
    PacketStream& Stream() override { return encoder_; }
    void Start(uint32_t pc) override { encoder_.Async().ISync(pc, false); }
    void Branch(bool taken) override
    {
        if (taken && executed_ < kMaxAtomsPerHeader) {
            ++executed_;
            return;
        }
        if (taken) {
            encoder_.Atoms(executed_, false);
            executed_ = 1;
            return;
        }
        encoder_.Atoms(executed_, true);
        executed_ = 0;
    }
    void Synchronise(uint32_t next) override
    {
        End();
        encoder_.Async().ISync(next, false, ISyncReason::kPeriodic);
    }
    void End() override
    {
        if (executed_ > 0) {
            encoder_.Atoms(executed_, false);
            executed_ = 0;
        }
    }

private:
    unsigned executed_ = 0;
    Etmv3Encoder encoder_{PacketStream::Names::kDropped};
};

// PTM: one atom packet a branch.
class PtmTrace final : public BranchTrace {
public:
    PacketStream& Stream() override { return encoder_; }
    void Start(uint32_t pc) override { encoder_.Async().ISync(pc, false); }
    void Branch(bool taken) override { encoder_.Atom(taken); }
    void Synchronise(uint32_t next) override { encoder_.Async().ISync(next, false, ISyncReason::kPeriodic); }

private:
    PtmEncoder encoder_{PacketStream::Names::kDropped};
};

}  // namespace

Etmv4Model::Etmv4Model(const ModelPlacement& placement) : CoreTraceUnit(placement, kSpan)
{
    for (const IdRegister& identification : kEtmv4Identification) {
        SetWord(identification.offset, identification.value);
    }
    SetWord(kLsr, kLockImplementedAndSet);
    SetWord(kOsLsr, kOsLocked);
    SetWord(kStatR, kEtmv4Idle);
    SetWord(kSyncPr, kEtmv4SyncPeriodAtReset);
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
            Etmv4Trace trace((Word(kConfigR) & kEtmv4CycleCounting) != 0);
            const uint32_t period = Word(kSyncPr) & kEtmv4SyncPeriodBits;
            TraceCoreRun(*core, trace, period != 0 ? uint64_t{1} << period : 0,
                         [this](const std::vector<uint8_t>& bytes) { Send(bytes); });
        }
    }
}

bool Etmv4Model::HasWord(uint32_t offset) const
{
    return offset <= 0x7FC || offset >= 0xF00;
}

Etmv3StyleUnit::Etmv3StyleUnit(const ModelPlacement& placement, uint32_t configurationCode, uint32_t identification)
    : CoreTraceUnit(placement, kSpan), configurationCode_(configurationCode), identification_(identification)
{
    SetWord(kCcr, configurationCode_);
    SetWord(kIdr, identification_);
    SetWord(kLsr, kLockImplementedAndSet);
    SetWord(kCr, kEtmv3Programming);
    SetWord(kSr, kEtmv3ProgrammingStatus);
    SetWord(kSyncFr, kSyncFrequencyAtReset);
}

void Etmv3StyleUnit::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kCcr || offset == kIdr) {
        value = offset == kCcr ? configurationCode_ : identification_;
    } else if (offset == kLar) {
        SetWord(kLsr, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    } else if (offset == kSr) {
        value = (Word(kSr) & ~kEtmv3StartStopStatus) | (value & kEtmv3StartStopStatus);
    } else if (offset == kCr) {
        const bool wasTracing = (Word(kCr) & kEtmv3Programming) == 0;
        const bool tracing = (value & kEtmv3Programming) == 0;
        if (!statusStuck_) {
            SetWord(kSr, (Word(kSr) & ~kEtmv3ProgrammingStatus) | (tracing ? 0 : kEtmv3ProgrammingStatus));
        }
        if (tracing && !wasTracing) {
            TraceRun(Word(kSyncFr) & kSyncFrequencyBits);
        }
    }
}

bool Etmv3StyleUnit::HasWord(uint32_t offset) const
{
    return offset <= 0x1EC || offset >= 0xF00;
}

bool Etmv3StyleUnit::SetValue(const std::string& name, uint64_t value)
{
    if (name == "statusStuck") {
        if (value > 1) {
            return false;
        }
        statusStuck_ = value != 0;
        return true;
    }
    return CoreTraceUnit::SetValue(name, value);
}

bool Etmv3StyleUnit::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "statusStuck") {
        value = statusStuck_ ? 1 : 0;
        return true;
    }
    return CoreTraceUnit::GetValue(name, value);
}

Etmv3Model::Etmv3Model(const ModelPlacement& placement, uint32_t configurationCode)
    : Etmv3StyleUnit(placement, configurationCode, kEtmv3Identification)
{
}

bool Etmv3Model::WriteData(const std::string& name, const std::vector<uint8_t>& data)
{
    if (name != "attachByName") {
        return Etmv3StyleUnit::WriteData(name, data);
    }
    const std::vector<ModelRegistry::NamedRegister>& registers = Etmv3NamedRegisters();
    return ModelRegistry::Instance().AttachRegistersByName(*this, std::string(data.begin(), data.end()),
                                                           registers.data(), registers.size());
}

void Etmv3Model::TraceRun(uint64_t syncPeriod)
{
    if (const std::shared_ptr<SimulatedTarget> core = Core()) {
        Etmv3Trace trace;
        TraceCoreRun(*core, trace, syncPeriod, [this](const std::vector<uint8_t>& bytes) { Send(bytes); });
    }
}

PtmModel::PtmModel(const ModelPlacement& placement)
    : Etmv3StyleUnit(placement, kPtmConfigurationCode, kPtmIdentification)
{
}

void PtmModel::TraceRun(uint64_t syncPeriod)
{
    if (const std::shared_ptr<SimulatedTarget> core = Core()) {
        PtmTrace trace;
        TraceCoreRun(*core, trace, syncPeriod, [this](const std::vector<uint8_t>& bytes) { Send(bytes); });
    }
}

}  // namespace EmuTgtLinkSimulation
