// The PC family: gaps, register branch addresses, exceptions, CPU-and-ASIC
// context and PC sync points.
#include <iomanip>

#include "event_support.h"
#include "trace_events.h"

namespace q8x {

PcEventGap_t::PcEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason)
    : PcEvent_t(kEventPcGap, opcodeIndex, pagePosition, bitOffset), reason(reason)
{
}

// Nothing is written between title and reason, so a separator has to come from GapReasonText.
void PcEventGap_t::Print(std::ostream& out) const
{
    out << "PC Trace Gap" << GapReasonText(reason) << '\n';
}

PcEventBranchAddr_t::PcEventBranchAddr_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                         uint64_t address)
    : PcEvent_t(kEventBranchAddress, opcodeIndex, pagePosition, bitOffset), address(address)
{
}

void PcEventBranchAddr_t::Print(std::ostream& out) const
{
    out << "Register Branch Address|PC=";
    WriteAddress(out, kAddressAbsolute, address);
    out << '\n';
}

// The decoder splits the handler address it reads: bit 0 arrives as modeBit, and handler has that
// bit cleared.
PcEventException_t::PcEventException_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                       uint64_t offset, uint8_t modeBit, uint64_t handler)
    : PcEvent_t(kEventException, opcodeIndex, pagePosition, bitOffset),
      offset(offset),
      modeBit(modeBit),
      handler(handler)
{
}

void PcEventException_t::Print(std::ostream& out) const
{
    out << "Exception Occured|MOD=" << (modeBit != 0 ? '1' : '0') << "|PC=";
    // The place of the exception is an event offset while the destination is an absolute address,
    // so each needs its own address kind.
    WriteAddress(out, kAddressEventOffset, offset);
    out << "|DEST=";
    WriteAddress(out, kAddressAbsolute, handler);
    out << '\n';
}

// The braces fill CpuAsicFields by position. Several neighbours are plain integers, so a changed
// order there would mix up values without an error.
PcEventCpuAsic_t::PcEventCpuAsic_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t value,
                                   uint8_t hasContext, uint32_t contextId, uint8_t hasVmid, uint8_t vmid,
                                   uint8_t hasMode, uint32_t processorMode)
    : PcEvent_t(kEventCpuAsic, opcodeIndex, pagePosition, bitOffset),
      CpuAsicFields{value, hasContext, contextId, hasVmid, vmid, hasMode, processorMode}
{
}

// The address part is printed even if the sequence gave no offset; the decoder passes 0 then.
// Sequences with a full program counter become a MemRefEventAsic_t instead.
void PcEventCpuAsic_t::Print(std::ostream& out) const
{
    out << "CPU and ASIC Trace|ADDR=";
    WriteAddress(out, kAddressEventOffset, value);
    WriteContextParts(out, *this);
    out << '\n';
}

// pc can be read only together with pcKind: the decoder passes an event offset when reset is
// entered and an absolute address otherwise. gts is 0 when hasGts is 0.
PcEventSync_t::PcEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t streams,
                             uint8_t id, uint8_t reasons, uint8_t broadcast, uint8_t pcKind, uint64_t pc,
                             uint32_t vbr, uint32_t vtm, uint8_t hasGts, uint64_t gts)
    : PcEvent_t(kEventPcSync, opcodeIndex, pagePosition, bitOffset),
      streams(streams),
      id(id),
      reasons(reasons),
      broadcast(broadcast),
      pcKind(pcKind),
      pc(pc),
      vbr(vbr),
      vtm(vtm),
      hasGts(hasGts),
      gts(gts)
{
}

// The reasons are independent bits, so several words can appear: 0x05 prints "|Normal|Trigger",
// and 0 prints none.
void PcEventSync_t::Print(std::ostream& out) const
{
    // One word per reason bit, bit 0 first.
    static constexpr const char* kReasonWords[] = {
        "|Normal", "|Periodic", "|Trigger", "|ExitReset", "|EnterReset", "|Restarted", "|Halted", "|Secure",
    };
    // Widened to unsigned, because a stream would write a uint8_t as a character.
    out << "PC Sync Point|ID=" << unsigned{id} << "|PC=";
    WriteAddress(out, pcKind, pc);
    out << "|PCSTR=" << ((streams & kPcStreamOn) != 0 ? "on" : "off");
    out << "|TSTR=" << ((streams & kTimingStreamOn) != 0 ? "on" : "off");
    // The bound equals the number of words in the table and the width of reasons, so the three
    // change together.
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if (BitAt(reasons, bit) != 0) {
            out << kReasonWords[bit];
        }
    }
    if (broadcast != 0) {
        out << "|Broadcast";
    }
    out << "|VBR=" << std::dec << vbr << "|VTM=" << std::dec << vtm;
    WriteTimeStamp(out, hasGts, gts);
    out << '\n';
}

}  // namespace q8x
