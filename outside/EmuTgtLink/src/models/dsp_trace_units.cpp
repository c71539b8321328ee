#include "models/dsp_trace_units.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "emu_tgt_link_simulation/vector_dsp_trace_encoders.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kSpan = 0x30;
constexpr uint32_t kModuleId = 0x62010000;
// OWN: a written 1 is the debugger's claim, which the unit shows as owned
// by the debugger (state 1 in bits 2:1); any other write frees it.
constexpr uint32_t kClaim = 0x1;
constexpr uint32_t kOwnedByDebugger = 0x2;
constexpr uint32_t kExportEnable = 0x1;
constexpr uint32_t kExportFlush = 0x4;

// The run as the core makes it: it goes round the loop its program starts
// with, every branch taken.
constexpr unsigned kBranchesPerPacket = 8;
constexpr uint16_t kPcSyncHeader = 0x08A;  // the PC stream alone
constexpr uint8_t kPcSyncP2 = 0x12;
constexpr uint8_t kAllTaken = 0xFF;
constexpr uint32_t kPcBytes = 7;
// The trace leaves for the sink in chunks of at least this many bytes, cut
// at word boundaries.
constexpr std::size_t kChunkBytes = 0x10000;
constexpr std::size_t kWordBytes = 4;

}  // namespace

Q9Transmitter::Q9Transmitter(const ModelPlacement& placement) : CoreTraceUnit(placement, kSpan)
{
    SetWord(kPid, kModuleId);
    SetWord(kOwn, 0);
}

void Q9Transmitter::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kPid) {
        value = kModuleId;
    } else if (offset == kOwn) {
        value = value == kClaim ? kOwnedByDebugger : 0;
    } else if (offset == kExptCntl) {
        const bool wasEnabled = (Word(kExptCntl) & kExportEnable) != 0;
        // A flush completes at once.
        value &= ~kExportFlush;
        const std::shared_ptr<SimulatedTarget> core = Core();
        if ((value & kExportEnable) != 0 && !wasEnabled && core != nullptr) {
            TraceRun(*core);
        }
    }
}

bool Q9Transmitter::HasWord(uint32_t offset) const
{
    return offset <= kPerCnt || offset == kExptCntl || offset == kExptAtid;
}

void Q9Transmitter::TraceRun(SimulatedTarget& core)
{
    const uint64_t pc = core.GetRegister("PC");
    const uint64_t budget = core.InstructionBudget();
    const uint64_t rounds = budget != 0 ? budget : kEmuTgtLinkDefaultVectorLoopRounds;
    const uint64_t syncPeriod = Word(kPerCnt);
    OpcodePacker packer;
    uint8_t id = 1;
    uint64_t lastSyncBit = 0;
    const auto syncPoint = [&] {
        lastSyncBit = packer.BitCount();
        packer.AddAlignment();
        OpcodeSequence sync;
        sync.PcSync(kPcSyncHeader, kPcSyncP2, id, LowBytes(pc, kPcBytes));
        for (const uint16_t opcode : sync.Opcodes()) {
            packer.Add(opcode);
        }
        id = id == 0xFF ? 1 : static_cast<uint8_t>(id + 1);
    };
    const std::vector<uint16_t> taken = OpcodeSequence().BranchBits(kAllTaken).Opcodes();
    syncPoint();
    for (uint64_t round = 0; round < rounds; round += kBranchesPerPacket) {
        for (const uint16_t opcode : taken) {
            packer.Add(opcode);
        }
        if (syncPeriod != 0 && (packer.BitCount() - lastSyncBit) / 8 >= syncPeriod) {
            syncPoint();
        }
        if (packer.Bytes().size() >= kChunkBytes) {
            Send(packer.TakeWholeBytes(kWordBytes));
        }
    }
    syncPoint();
    Send(packer.Bytes());
}

}  // namespace EmuTgtLinkSimulation
