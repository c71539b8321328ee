// The memory-reference sequences of the protocol decode: load and store
// commands with the table of commands that wait for their data, data,
// deliveries, gaps, syncs and the streaming-engine buffers.
#include <algorithm>

#include "event_support.h"
#include "protocol_decode.h"

namespace q8x {

namespace {

constexpr uint32_t kMaxDataBytes = 8;
constexpr uint32_t kGapBytes = 3;
constexpr uint64_t kNoCommand = ~uint64_t{0};

// The five-bit size and flag field of a command's second packet or of a
// delivery's header, with the size bit that goes with it.
struct SizeAndFlags {
    SizeAndFlags(uint32_t field, uint32_t sizeBit)
    {
        if (field > 7) {
            size = 1u << (sizeBit * 4 + (field & 3u));
            flags = field >> 2;
        } else {
            flags = field;
        }
    }

    bool HasDataAddress() const { return BitAt(flags, 0) != 0; }
    uint8_t PcKind() const
    {
        const uint32_t pcBits = (flags >> 1) & 3u;
        return pcBits == 3 ? kAddressAbsolute : pcBits == 2 ? kAddressEventOffset : kAddressNone;
    }

    uint32_t size = 0;  // bytes; 0 when no data follows
    uint32_t flags = 0;
};

uint32_t AccessUnit(uint32_t ldr, uint8_t port, uint32_t load)
{
    return ldr + (port == kPortD2 ? 8 : 0) + (load != 0 ? 16 : 0);
}

const char* Direction(uint32_t load)
{
    return load != 0 ? "Load" : "Store";
}

}  // namespace

// The decoder's messages word for word: three of them name the load in both
// directions.
const ProtocolDecode_t::MemRefTexts_t ProtocolDecode_t::kLoadCommandTexts = {
    {"Memory Reference Load Command: Missing data address", "Memory Reference Load Command: Incomplete data address"},
    {"Memory Reference Load Command: Missing program counter",
     "Memory Reference Load Command: Incomplete program counter"},
    {"Memory Reference Load Command: Missing event offset", "Memory Reference Load Command: Incomplete event offset"},
    {"Memory Reference Load Command: Missing GTS", "Memory Reference Load Command: Incomplete GTS"},
};
const ProtocolDecode_t::MemRefTexts_t ProtocolDecode_t::kStoreCommandTexts = {
    {"Memory Reference Store Command: Missing data address",
     "Memory Reference Store Command: Incomplete data address"},
    {"Memory Reference Store Command: Missing program counter",
     "Memory Reference Store Command: Incomplete program counter"},
    {"Memory Reference Store Command: Missing event offset", "Memory Reference Load Command: Incomplete event offset"},
    {"Memory Reference Load Command: Missing GTS", "Memory Reference Load Command: Incomplete GTS"},
};
const ProtocolDecode_t::MemRefTexts_t ProtocolDecode_t::kDeliveryTexts = {
    {"Memory Reference Delivery: Missing data address", "Memory Reference Delivery: Incomplete data address"},
    {"Memory Reference Delivery: Missing program counter", "Memory Reference Delivery: Incomplete program counter"},
    {"Memory Reference Delivery: Missing event offset", "Memory Reference Delivery: Incomplete event offset"},
    {"Memory Reference Delivery: Missing GTS", "Memory Reference Delivery: Incomplete GTS"},
};
const ProtocolDecode_t::MemRefTexts_t ProtocolDecode_t::kStreamingBufferTexts = {
    {"Streaming Buffer: Missing starting address", "Streaming Buffer"},
    {"Streaming Buffer: Missing program counter", "Streaming Buffer"},
    {"Streaming Buffer: Missing event offset", "Streaming Buffer"},
    {"", ""},  // no time stamp
};

ProtocolDecode_t::AccessFields_t ProtocolDecode_t::ReadAccessFields(bool hasDataAddress, uint8_t pcKind, bool hasGts,
                                                                    const MemRefTexts_t& texts)
{
    AccessFields_t fields;
    if (hasDataAddress) {
        fields.dataAddress = ReadRequiredField(kAddressBytes, texts.dataAddress, kAddressBytes).Address();
    }
    fields.pc = ReadProgramCounter(pcKind, texts);
    if (hasGts) {
        fields.gts = ReadRequiredField(kTimeStampBytes, texts.timeStamp, kTimeStampBytes).Value();
    }
    return fields;
}

void ProtocolDecode_t::MemRefCommand()
{
    const Origin_t origin = Here();
    const uint32_t header = current_.opcode;
    const uint32_t ldr = header & 7u;
    const uint32_t load = BitAt(header, 3);
    const uint32_t hasGts = BitAt(header, 4);
    const MemRefTexts_t& texts = load != 0 ? kLoadCommandTexts : kStoreCommandTexts;
    Advance();
    EscapeCheck();
    const uint32_t p2 = TakeContinue(load != 0 ? "Memory Reference Load Command: Missing header (P1)"
                                               : "Memory Reference Store Command: Missing header (P1)");
    const SizeAndFlags sizeAndFlags(p2 & 0x1Fu, BitAt(p2, 5));
    const uint8_t port = BitAt(p2, 6) != 0 ? kPortD2 : kPortD1;
    const uint8_t pcKind = sizeAndFlags.PcKind();
    const AccessFields_t fields = ReadAccessFields(sizeAndFlags.HasDataAddress(), pcKind, hasGts != 0, texts);

    const uint32_t unit = AccessUnit(ldr, port, load);
    if (sizeAndFlags.size != 0) {
        OutstandingCommand_t& entry = outstanding_[unit];
        if (entry.outstanding != 0 && debug_ != nullptr) {
            *debug_ << "Warning: An outstanding memory " << (load != 0 ? "load " : "store ")
                    << "for this ACC/LDR exists (" << std::dec << entry.commandIndex << ")\n";
        }
        entry = {sizeAndFlags.size, origin.opcodeIndex, 1};
    }
    Emit<MemRefEventCommand_t>(origin, static_cast<uint8_t>(load), static_cast<uint8_t>(BitAt(p2, 7)), unit, port,
                               pcKind, fields.pc, sizeAndFlags.HasDataAddress() ? kAddressAbsolute : kAddressNone,
                               fields.dataAddress, sizeAndFlags.size, static_cast<uint8_t>(hasGts), fields.gts);
}

void ProtocolDecode_t::MemRefData()
{
    const Origin_t origin = Here();
    const uint32_t header = current_.opcode;
    const uint32_t ldr = header & 7u;
    const uint32_t load = BitAt(header, 3);
    Advance();
    EscapeCheck();
    const uint32_t p2 = TakeContinue("Memory Reference Load Data: Missing header (P1)");
    const uint32_t memoryLevel = (p2 >> 2) & 0xFu;
    const uint32_t dataError = BitAt(p2, 6);
    const uint8_t port = BitAt(p2, 7) != 0 ? kPortD2 : kPortD1;
    if ((p2 & 3u) != 0) {
        throw protocol_error_t("Memory Reference Load Data: data compression not supported");
    }

    const uint32_t unit = AccessUnit(ldr, port, load);
    OutstandingCommand_t& entry = outstanding_[unit];
    const bool commandWaits = entry.outstanding != 0;
    const uint32_t expectedSize = commandWaits ? entry.size : kMaxDataBytes;
    const uint64_t commandIndex = commandWaits ? entry.commandIndex : kNoCommand;

    Field_t data;
    if (dataError == 0) {
        const uint32_t wanted = std::min(expectedSize, kMaxDataBytes);
        EscapeCheck();
        if (!AtContinuePacket()) {
            throw sequence_incomplete_t(std::string("Memory Reference ") + Direction(load) +
                                        " Data: Missing data bytes");
        }
        TakeContinues(data, wanted, Windows::kAllowed);
        // Data of no known command may end early, before the next opcode;
        // a command says how much data to wait for.
        if (data.count < wanted && (commandWaits || !AtOpcode())) {
            throw sequence_incomplete_t(std::string("Memory Reference ") + Direction(load) +
                                        " Data: Fewer data bytes than expected ");
        }
    }
    entry.outstanding = 0;

    auto event = std::make_unique<MemRefEventData_t>(
        origin.opcodeIndex, origin.pagePosition, origin.bitOffset, static_cast<uint8_t>(dataError),
        static_cast<uint8_t>(load), static_cast<uint8_t>(unit), port, static_cast<uint8_t>(memoryLevel),
        expectedSize, data.count, commandIndex, data.Value());
    if (commandIndex != kNoCommand) {
        Push(std::move(event));
        return;
    }
    // Nothing to join the data to downstream.
    if (debug_ != nullptr) {
        event->Print(*debug_);
        *debug_ << "Discarding.  No matching Memory Reference " << Direction(load) << " Command.\n";
    }
}

void ProtocolDecode_t::MemRefDelivery()
{
    const Origin_t origin = Here();
    const uint32_t header = current_.opcode;
    const uint32_t load = BitAt(header, 5);
    Advance();
    EscapeCheck();
    if (!AtOpcode()) {
        throw sequence_incomplete_t("Memory Reference Delivery");
    }
    // An extension follows when the next opcode is itself a delivery header.
    uint32_t extension = 0;
    if (current_.opcode >= 0x0C0 && current_.opcode <= 0x0FF) {
        extension = current_.opcode;
        Advance();
        if ((extension & 0x30u) != 0) {
            throw protocol_error_t("Memory Reference Delivery: data compression not supported");
        }
    }
    const SizeAndFlags sizeAndFlags(header & 0x1Fu, BitAt(extension, 0));
    const uint32_t hasGts = BitAt(extension, 1);
    const uint8_t port = BitAt(extension, 2) != 0 ? kPortD2 : kPortD1;

    Field_t data;
    if (sizeAndFlags.size != 0) {
        EscapeCheck();
        if (!AtContinuePacket()) {
            throw sequence_incomplete_t("Memory Reference Delivery: No data bytes in sequence");
        }
        const uint32_t wanted = std::min(sizeAndFlags.size, kMaxDataBytes);
        TakeContinues(data, wanted, Windows::kAllowed);
        if (data.count < wanted) {
            throw sequence_incomplete_t("Memory Reference Delivery: Too few data bytes in sequence");
        }
    }
    const uint8_t pcKind = sizeAndFlags.PcKind();
    const AccessFields_t fields =
        ReadAccessFields(sizeAndFlags.HasDataAddress(), pcKind, hasGts != 0, kDeliveryTexts);
    Emit<MemRefEventDelivery_t>(origin, static_cast<uint8_t>(load), static_cast<uint8_t>(BitAt(extension, 3)), port,
                                pcKind, fields.pc, sizeAndFlags.HasDataAddress() ? kAddressAbsolute : kAddressNone,
                                fields.dataAddress, sizeAndFlags.size, data.Value(), static_cast<uint8_t>(hasGts),
                                fields.gts);
}

void ProtocolDecode_t::MemRefGap()
{
    const Origin_t origin = Here();
    Advance();
    EscapeCheck();
    Field_t lost;
    TakeContinues(lost, kGapBytes, Windows::kAllowed);
    if (lost.count < kGapBytes && !AtOpcode()) {
        throw sequence_ambiguous_t("Memory Reference Gap: Amiguous sequence termination");
    }
    // The third byte carries nothing the decoder uses.
    Emit<MemRefEventGap_t>(origin, kGapUnspecified, lost.count > 0 ? lost.bytes[0] : 0,
                           lost.count > 1 ? lost.bytes[1] : 0);
    // Data after a gap cannot be told to belong to a command before it.
    for (OutstandingCommand_t& entry : outstanding_) {
        entry.outstanding = 0;
    }
}

void ProtocolDecode_t::MemRefSync()
{
    const Origin_t origin = Here();
    Advance();
    EscapeCheck();
    const uint32_t id = TakeContinue("Memory Reference Sync: Missing sync id");
    Emit<MemRefEventSync_t>(origin, id);
}

void ProtocolDecode_t::PeriodicSync()
{
    const Origin_t origin = Here();
    Advance();
    Emit<MemRefEventPeriodicSync_t>(origin);
}

void ProtocolDecode_t::StreamingBuffer()
{
    enum : uint32_t { kOpen = 0, kRestore = 1 };
    const auto isHeader = [this] { return AtOpcode() && current_.opcode >= 0x084 && current_.opcode <= 0x087; };

    const Origin_t origin = Here();
    const uint32_t command = current_.opcode & 3u;
    Advance();
    if (command != kOpen && command != kRestore) {
        throw protocol_error_t("Streaming Buffer: Invalid command id");
    }
    EscapeCheck();
    if (!isHeader()) {
        throw sequence_incomplete_t("Streaming Buffer: missing header");
    }
    const uint32_t pcFormat = current_.opcode & 3u;
    Advance();
    if (pcFormat == 3) {
        throw protocol_error_t("Streaming Buffer: sequence contains invalid pc format");
    }
    const uint8_t pcKind = pcFormat == 1 ? kAddressAbsolute : pcFormat == 2 ? kAddressEventOffset : kAddressNone;

    EscapeCheck();
    if (!AtStartPacket()) {
        throw sequence_incomplete_t("Streaming Buffer: Missing template register");
    }
    const Field_t engineTemplate = ReadField(kEngineTemplateBytes, Windows::kAllowed);
    if (engineTemplate.count < kEngineTemplateBytes) {
        throw sequence_incomplete_t("Streaming Buffer: Not enough template register bytes received");
    }
    const uint64_t start =
        ReadRequiredField(kAddressBytes, kStreamingBufferTexts.dataAddress, kAddressBytes).Address();
    const uint64_t pc = ReadProgramCounter(pcKind, kStreamingBufferTexts);
    if (command == kOpen) {
        Emit<MemRefEventStrOpen_t>(origin, start, pcKind, pc, engineTemplate.bytes);
    } else {
        Emit<MemRefEventStrRstr_t>(origin, start, pcKind, pc, engineTemplate.bytes);
    }
}

}  // namespace q8x
