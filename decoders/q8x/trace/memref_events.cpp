// The memory-reference family: sync points, CPU-and-ASIC context, gaps,
// streaming-engine buffers, load and store commands, their data and
// deliveries.
#include <iomanip>

#include "decode_error.h"
#include "event_support.h"
#include "trace_events.h"

namespace q8x {

uint32_t MemRefEvent_t::CurrentBit() const
{
    throw decode_error_t::BadInternalEvent;
}

MemRefEventSync_t::MemRefEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t id)
    : MemRefEvent_t(kEventMemRefSync, opcodeIndex, pagePosition, bitOffset), id(id)
{
}

void MemRefEventSync_t::Print(std::ostream& out) const
{
    out << "Memory Reference Sync Point|ID=" << std::dec << id << '\n';
}

MemRefEventPeriodicSync_t::MemRefEventPeriodicSync_t(uint64_t opcodeIndex, uint64_t pagePosition,
                                                     uint64_t bitOffset)
    : MemRefEvent_t(kEventPeriodicSync, opcodeIndex, pagePosition, bitOffset)
{
}

void MemRefEventPeriodicSync_t::Print(std::ostream& out) const
{
    out << "Periodic Data Sync\n";
}

MemRefEventAsic_t::MemRefEventAsic_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                     uint64_t value, uint8_t hasContext, uint32_t contextId, uint8_t hasVmid,
                                     uint8_t vmid, uint8_t hasMode, uint32_t processorMode)
    : MemRefEvent_t(kEventCpuAsic, opcodeIndex, pagePosition, bitOffset),
      CpuAsicFields{value, hasContext, contextId, hasVmid, vmid, hasMode, processorMode}
{
}

void MemRefEventAsic_t::Print(std::ostream& out) const
{
    out << "CPU and ASIC Trace";
    WriteAddress(out, kAddressAbsolute, value);
    WriteContextParts(out, *this);
    out << '\n';
}

MemRefEventGap_t::MemRefEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                   uint32_t reason, uint32_t loads, uint32_t stores)
    : MemRefEvent_t(kEventMemRefGap, opcodeIndex, pagePosition, bitOffset),
      reason(reason),
      loads(loads),
      stores(stores)
{
}

void MemRefEventGap_t::Print(std::ostream& out) const
{
    out << "Memory Reference Trace Gap" << GapReasonText(reason) << "|LDR=" << std::dec << loads << "|STR="
        << std::dec << stores << '\n';
}

MemRefEventStreamBuffer_t::MemRefEventStreamBuffer_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition,
                                                     uint64_t bitOffset, uint64_t start, uint8_t pcKind,
                                                     uint64_t pc,
                                                     const std::array<uint8_t, kEngineTemplateBytes>& templateBytes)
    : MemRefEventWithPc_t(type, opcodeIndex, pagePosition, bitOffset),
      start(start),
      pcKind(pcKind),
      pc(pc),
      templateBytes(templateBytes)
{
}

void MemRefEventStreamBuffer_t::PrintAs(std::ostream& out, const char* title) const
{
    // The head and the tail of the template.
    constexpr uint32_t kShownBytes = 4;
    out << title << "|START=";
    WriteAddress(out, kAddressAbsolute, start);
    if (pcKind != kAddressNone) {
        out << "|PC=";
        WriteAddress(out, kAddressAbsolute, pc);
    }
    out << "|DATA=(";
    for (uint32_t i = 0; i < kShownBytes; ++i) {
        WriteHexByte(out, templateBytes[i]);
    }
    out << "...";
    for (uint32_t i = kEngineTemplateBytes - kShownBytes; i < kEngineTemplateBytes; ++i) {
        WriteHexByte(out, templateBytes[i]);
    }
    out << ")\n";
}

MemRefEventStrOpen_t::MemRefEventStrOpen_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                           uint64_t start, uint8_t pcKind, uint64_t pc,
                                           const std::array<uint8_t, kEngineTemplateBytes>& templateBytes)
    : MemRefEventStreamBuffer_t(kEventStreamOpen, opcodeIndex, pagePosition, bitOffset, start, pcKind, pc,
                                templateBytes)
{
}

void MemRefEventStrOpen_t::Print(std::ostream& out) const
{
    PrintAs(out, "STROPEN Buffer ");
}

MemRefEventStrRstr_t::MemRefEventStrRstr_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                           uint64_t start, uint8_t pcKind, uint64_t pc,
                                           const std::array<uint8_t, kEngineTemplateBytes>& templateBytes)
    : MemRefEventStreamBuffer_t(kEventStreamRestore, opcodeIndex, pagePosition, bitOffset, start, pcKind, pc,
                                templateBytes)
{
}

void MemRefEventStrRstr_t::Print(std::ostream& out) const
{
    PrintAs(out, "STRRSTR Buffer ");
}

MemRefEventCommand_t::MemRefEventCommand_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                           uint8_t load, uint8_t debug, uint32_t accessUnit, uint8_t port,
                                           uint8_t pcKind, uint64_t pc, uint8_t addressKind, uint64_t dataAddress,
                                           uint32_t size, uint8_t hasGts, uint64_t gts)
    : MemRefEventWithData_t(kEventCommand, opcodeIndex, pagePosition, bitOffset),
      load(load),
      debug(debug),
      accessUnit(accessUnit),
      port(port),
      pcKind(pcKind),
      pc(pc),
      addressKind(addressKind),
      dataAddress(dataAddress),
      size(size),
      hasGts(hasGts),
      gts(gts)
{
}

void MemRefEventCommand_t::Print(std::ostream& out) const
{
    out << "Memory Reference " << (load != 0 ? "Load Command" : "Store Command");
    if (debug != 0) {
        out << "|DBG";
    }
    out << PortText(port) << "|LDR=" << std::dec << accessUnit % 8 << "|PC=";
    WriteAddress(out, pcKind, pc);
    out << "|MEM=";
    WriteAddress(out, addressKind, dataAddress);
    out << "|SZ=" << std::dec << size;
    WriteTimeStamp(out, hasGts, gts);
    out << '\n';
}

MemRefEventDelivery_t::MemRefEventDelivery_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                             uint8_t load, uint8_t debug, uint8_t port, uint8_t pcKind, uint64_t pc,
                                             uint8_t addressKind, uint64_t dataAddress, uint32_t size,
                                             uint64_t data, uint8_t hasGts, uint64_t gts)
    : MemRefEventWithData_t(kEventDelivery, opcodeIndex, pagePosition, bitOffset),
      load(load),
      debug(debug),
      port(port),
      pcKind(pcKind),
      pc(pc),
      addressKind(addressKind),
      dataAddress(dataAddress),
      size(size),
      data(data),
      hasGts(hasGts),
      gts(gts)
{
}

void MemRefEventDelivery_t::Print(std::ostream& out) const
{
    out << "Memory Reference" << (load != 0 ? "|Load" : "|Store") << "|PC=";
    WriteAddress(out, pcKind, pc);
    out << "|MEM=";
    WriteAddress(out, addressKind, dataAddress);
    if (debug != 0) {
        out << "|DBG";
    }
    out << PortText(port) << "|SZ=" << std::dec << size << "|DATA=(0x" << std::hex << data << ")";
    WriteTimeStamp(out, hasGts, gts);
    out << '\n';
}

MemRefEventData_t::MemRefEventData_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                     uint8_t dataError, uint8_t load, uint8_t accessUnit, uint8_t port,
                                     uint8_t memoryLevel, uint32_t size, uint32_t count, uint64_t commandIndex,
                                     uint64_t data)
    : MemRefEvent_t(kEventData, opcodeIndex, pagePosition, bitOffset),
      dataError(dataError),
      load(load),
      accessUnit(accessUnit),
      port(port),
      memoryLevel(memoryLevel),
      size(size),
      count(count),
      commandIndex(commandIndex),
      data(data)
{
}

void MemRefEventData_t::Print(std::ostream& out) const
{
    out << "Memory Reference " << (load != 0 ? " Load Data" : " Store Data") << PortText(port) << "|LDR="
        << std::dec << accessUnit % 8 << "|DAS=";
    // Only a load was served from a memory level.
    if (load != 0) {
        out << MemoryLevelText(memoryLevel);
    }
    out << "|SZ=" << std::dec << size << "|CNT=" << std::dec << count;
    if (dataError != 0) {
        out << "|DATA=ERR";
    } else {
        out << "|DATA=(0x" << std::hex << data << ")";
    }
    out << "|LCI=[";
    if (commandIndex == kNoCommandIndex) {
        out << "MISSING";
    } else {
        out << std::dec << commandIndex;
    }
    out << "]\n";
}

}  // namespace q8x
