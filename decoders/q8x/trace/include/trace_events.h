// The trace events of the vector-DSP decoding pipeline: one heap object per
// decoded packet sequence or stream marker, made by the protocol decode and
// handed by pointer through the event queue to the synchroniser and on to
// the trace decode, which reads their bits and addresses as it walks the
// program. Whoever pops an event owns it.
//
// Four families share a base each (branch, PC, memory reference, timing);
// the markers derive from TraceEvent_t directly. Two codes are shared by two
// classes (6: PC gap and branch gap; 10: the CPU-and-ASIC event of the PC and
// of the memory-reference stream): a reader tells them apart by dynamic type.
// Events copy with their copy assignment: from the base it copies the type
// and the three base values.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <type_traits>
#include <typeinfo>

#include "decode_error.h"

namespace q8x {

// Type codes (TraceEvent_t::type).
enum TraceEventType : uint8_t {
    kEventTimingSync = 0,
    kEventPcSync = 1,
    kEventMemRefSync = 2,
    kEventTimingGap = 3,
    kEventTimingCompressed = 4,
    kEventTimingBits = 5,
    kEventPcGap = 6,  // PcEventGap_t and BranchEventGap_t
    kEventException = 7,
    kEventBranchBits = 8,
    kEventBranchAddress = 9,
    kEventCpuAsic = 10,  // PcEventCpuAsic_t and MemRefEventAsic_t
    kEventPeriodicSync = 11,
    kEventStreamOpen = 12,
    kEventStreamRestore = 13,
    kEventMemRefGap = 14,
    kEventDelivery = 15,
    kEventData = 16,
    kEventCommand = 17,
    kEventDataError = 128,
    kEventDataLoss = 129,
    kEventPageEnd = 130,
    kEventEnd = 131,
    kEventStart = 132,
};

// Address kinds: how a program counter or data address was given.
constexpr uint8_t kAddressNone = 0;
constexpr uint8_t kAddressAbsolute = 1;
constexpr uint8_t kAddressEventOffset = 2;

// Gap reasons. The protocol decode makes gaps with an unspecified reason.
constexpr uint32_t kGapUnspecified = 0;
constexpr uint32_t kGapDataError = 1;
constexpr uint32_t kGapDataLoss = 2;
constexpr uint32_t kGapSyncLoss = 3;
constexpr uint32_t kGapNone = 4;

// Data ports.
constexpr uint8_t kPortD1 = 1;
constexpr uint8_t kPortD2 = 2;

constexpr uint64_t kNoEventOffset = ~uint64_t{0};
constexpr uint64_t kNoProgramCounter = 3;  // not a valid code address
constexpr uint64_t kNoCommandIndex = ~uint64_t{0};
constexpr uint8_t kNoMemoryLevel = 13;  // a level without a text

constexpr uint32_t kEngineTemplateBytes = 64;

class TraceEvent_t {
public:
    TraceEvent_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : type(type), opcodeIndex(opcodeIndex), pagePosition(pagePosition), bitOffset(bitOffset)
    {
    }
    TraceEvent_t(const TraceEvent_t&) = default;
    TraceEvent_t& operator=(const TraceEvent_t&) = default;
    virtual ~TraceEvent_t() = default;

    // Writes the event's text form as one line. The number base and fill
    // that the form sets stay set on the stream; a number the form gives no
    // base for is written in the base the stream is in.
    virtual void Print(std::ostream&) const {}

    uint8_t type;
    uint64_t opcodeIndex;   // opcodes read since the start of trace data, the event's first included
    uint64_t pagePosition;  // the page that holds the event's first opcode
    uint64_t bitOffset;     // that opcode's first bit within the page
};

// The event as the leaf class Event when it is one, else null: what
// dynamic_cast gives, told by the type code an event of the class is made
// with and by the class itself, without the cast's search.
template <typename Event, typename Base>
auto EventAs(Base* event) -> std::conditional_t<std::is_const_v<Base>, const Event*, Event*>
{
    static_assert(std::is_final_v<Event>, "a leaf class");
    using Result = std::conditional_t<std::is_const_v<Base>, const Event*, Event*>;
    return event != nullptr && event->type == Event::kType && typeid(*event) == typeid(Event)
               ? static_cast<Result>(event)
               : nullptr;
}

// ---- Family bases -------------------------------------------------------

class BranchEvent_t : public TraceEvent_t {
public:
    // The branch decision at the read position; decode_error_t when none.
    virtual uint32_t CurrentBit() const;
    virtual void NextBit() {}
    virtual uint32_t BitsLeft() const { return 0; }
    // Drops the padding bits above the last decision (see BranchEventBits_t).
    virtual void TrimPadding(uint32_t) {}

protected:
    BranchEvent_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : TraceEvent_t(type, opcodeIndex, pagePosition, bitOffset)
    {
    }
};

class PcEvent_t : public TraceEvent_t {
public:
    // Whether the event takes effect at this event offset (packet count).
    virtual bool AtEventOffset(uint64_t) const { return false; }

protected:
    PcEvent_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : TraceEvent_t(type, opcodeIndex, pagePosition, bitOffset)
    {
    }
};

class MemRefEvent_t : public TraceEvent_t {
public:
    virtual bool HasEventOffset(uint64_t) const { return false; }
    virtual bool HasProgramCounter(uint64_t) const { return false; }
    virtual uint64_t EventOffset() const { return kNoEventOffset; }
    virtual uint64_t ProgramCounter() const { return kNoProgramCounter; }
    // The event-data bit at the read position; decode_error_t when none.
    virtual uint32_t CurrentBit() const;
    virtual uint32_t BitsLeft() const { return 0; }
    virtual void NextBit() {}

protected:
    MemRefEvent_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : TraceEvent_t(type, opcodeIndex, pagePosition, bitOffset)
    {
    }
};

// The program-counter queries of the memory-reference events that carry a
// PC of either kind: the `pcKind` and `pc` fields of Event.
template <typename Event>
class MemRefEventWithPc_t : public MemRefEvent_t {
public:
    bool HasEventOffset(uint64_t eventOffset) const override
    {
        return Self().pcKind == kAddressEventOffset && Self().pc == eventOffset;
    }
    bool HasProgramCounter(uint64_t programCounter) const override
    {
        return Self().pcKind == kAddressAbsolute && Self().pc == programCounter;
    }
    uint64_t EventOffset() const override { return Self().pcKind == kAddressEventOffset ? Self().pc : kNoEventOffset; }
    uint64_t ProgramCounter() const override
    {
        return Self().pcKind == kAddressAbsolute ? Self().pc : kNoProgramCounter;
    }

protected:
    MemRefEventWithPc_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : MemRefEvent_t(type, opcodeIndex, pagePosition, bitOffset)
    {
    }

private:
    const Event& Self() const { return static_cast<const Event&>(*this); }
};

// The event-data bits of a command or delivery: the `data` field of Event,
// `size` bits of it at most and never more than its 64, read at `bitIndex`.
template <typename Event>
class MemRefEventWithData_t : public MemRefEventWithPc_t<Event> {
public:
    uint32_t CurrentBit() const override
    {
        const Event& event = Self();
        if (event.bitIndex >= event.size || event.bitIndex >= 64) {
            throw decode_error_t::MissingEventData;
        }
        return static_cast<uint32_t>((event.data >> event.bitIndex) & 1);
    }
    uint32_t BitsLeft() const override { return Self().bitIndex < 64 ? 64 - Self().bitIndex : 0; }
    void NextBit() override { ++static_cast<Event&>(*this).bitIndex; }

protected:
    using MemRefEventWithPc_t<Event>::MemRefEventWithPc_t;

private:
    const Event& Self() const { return static_cast<const Event&>(*this); }
};

class TimingEvent_t : public TraceEvent_t {
public:
    // The timing bit at the read position; decode_error_t when none.
    virtual uint32_t CurrentBit() const;
    virtual bool IsGap() const { return false; }
    virtual void NextBit() {}
    virtual void TrimPadding(uint32_t) {}
    virtual uint32_t BitsLeft() const { return 0; }
    virtual uint32_t ZeroCount() const { return 0; }
    virtual uint32_t GapReason() const { return kGapNone; }
    virtual uint32_t BitsUsed() const { return 0; }

protected:
    TimingEvent_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset)
        : TraceEvent_t(type, opcodeIndex, pagePosition, bitOffset)
    {
    }
};

// ---- Branch family ------------------------------------------------------

class BranchEventBits_t final : public BranchEvent_t {
public:
    static constexpr uint8_t kType = kEventBranchBits;

    BranchEventBits_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t bits);

    // Inline: the walk asks for a bit per branch.
    uint32_t CurrentBit() const override
    {
        if (index >= count) {
            throw decode_error_t::MissingBranchBits;
        }
        return index < 64 ? static_cast<uint32_t>((uint64_t{bits} >> index) & 1) : 0;
    }
    void NextBit() override { ++index; }
    uint32_t BitsLeft() const override { return index < count ? count - index : 0; }
    // Padding fills the byte above the last decision with bits unlike
    // `value`: when bit 7 differs from it, every bit from bit 7 down to the
    // first bit equal to it (that one kept) leaves the count.
    void TrimPadding(uint32_t value) override;
    void Print(std::ostream& out) const override;

    uint8_t bits;         // decisions, the first in bit 0; 1 taken
    uint32_t count = 8;   // valid bits
    uint32_t index = 0;   // bits consumed
};

class BranchEventGap_t final : public BranchEvent_t {
public:
    BranchEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason);

    void Print(std::ostream& out) const override;

    uint32_t reason;
};

// ---- PC family ----------------------------------------------------------

class PcEventGap_t final : public PcEvent_t {
public:
    static constexpr uint8_t kType = kEventPcGap;

    PcEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason);

    void Print(std::ostream& out) const override;

    uint32_t reason;
};

class PcEventBranchAddr_t final : public PcEvent_t {
public:
    static constexpr uint8_t kType = kEventBranchAddress;

    PcEventBranchAddr_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t address);

    void Print(std::ostream& out) const override;

    uint64_t address;  // branch target
};

class PcEventException_t final : public PcEvent_t {
public:
    static constexpr uint8_t kType = kEventException;

    PcEventException_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t offset,
                       uint8_t modeBit, uint64_t handler);

    bool AtEventOffset(uint64_t eventOffset) const override { return offset == eventOffset; }
    void Print(std::ostream& out) const override;

    uint64_t offset;   // event offset at which the exception was taken
    uint8_t modeBit;   // bit 0 of the transmitted handler address
    uint64_t handler;  // handler address, bit 0 cleared
};

// The fields of a CPU-and-ASIC packet, the same in the PC and the
// memory-reference stream.
struct CpuAsicFields {
    uint64_t value;  // PC stream: event offset (0 without PC); memory-reference stream: program counter
    uint8_t hasContext;
    uint32_t contextId;
    uint8_t hasVmid;
    uint8_t vmid;
    uint8_t hasMode;
    uint32_t processorMode;
};

class PcEventCpuAsic_t final : public PcEvent_t, public CpuAsicFields {
public:
    static constexpr uint8_t kType = kEventCpuAsic;

    PcEventCpuAsic_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t value,
                     uint8_t hasContext, uint32_t contextId, uint8_t hasVmid, uint8_t vmid, uint8_t hasMode,
                     uint32_t processorMode);

    bool AtEventOffset(uint64_t eventOffset) const override { return value == eventOffset; }
    void Print(std::ostream& out) const override;
};

class PcEventSync_t final : public PcEvent_t {
public:
    // Bits of `reasons`.
    enum Reason : uint8_t {
        kNormal = 1u << 0,
        kPeriodic = 1u << 1,
        kTrigger = 1u << 2,
        kExitReset = 1u << 3,
        kEnterReset = 1u << 4,
        kRestarted = 1u << 5,
        kHalted = 1u << 6,
        kSecure = 1u << 7,
    };
    // Bits of `streams`.
    enum Stream : uint8_t { kPcStreamOn = 1u << 0, kTimingStreamOn = 1u << 1 };

    PcEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t streams, uint8_t id,
                  uint8_t reasons, uint8_t broadcast, uint8_t pcKind, uint64_t pc, uint32_t vbr, uint32_t vtm,
                  uint8_t hasGts, uint64_t gts);

    void Print(std::ostream& out) const override;

    uint8_t streams;
    uint8_t id;
    uint8_t reasons;
    uint8_t broadcast;
    uint8_t pcKind;  // kAddressAbsolute or kAddressEventOffset
    uint64_t pc;
    uint32_t vbr;  // 0 or 1
    uint32_t vtm;  // 0 or 1
    uint8_t hasGts;
    uint64_t gts;  // global time stamp
};

// ---- Memory-reference family --------------------------------------------

class MemRefEventSync_t final : public MemRefEvent_t {
public:
    MemRefEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t id);

    void Print(std::ostream& out) const override;

    uint32_t id;  // 0-255
};

class MemRefEventPeriodicSync_t final : public MemRefEvent_t {
public:
    MemRefEventPeriodicSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset);

    void Print(std::ostream& out) const override;
};

class MemRefEventAsic_t final : public MemRefEvent_t, public CpuAsicFields {
public:
    MemRefEventAsic_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t value,
                      uint8_t hasContext, uint32_t contextId, uint8_t hasVmid, uint8_t vmid, uint8_t hasMode,
                      uint32_t processorMode);

    bool HasProgramCounter(uint64_t programCounter) const override { return value == programCounter; }
    void Print(std::ostream& out) const override;
};

class MemRefEventGap_t final : public MemRefEvent_t {
public:
    static constexpr uint8_t kType = kEventMemRefGap;

    MemRefEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason,
                     uint32_t loads, uint32_t stores);

    void Print(std::ostream& out) const override;

    uint32_t reason;
    uint32_t loads;   // lost loads: the packet's first payload byte, 0 when absent
    uint32_t stores;  // lost stores: its second payload byte, 0 when absent
};

// What the streaming-engine open and restore events share.
class MemRefEventStreamBuffer_t : public MemRefEventWithPc_t<MemRefEventStreamBuffer_t> {
public:
    uint64_t start;  // starting address
    uint8_t pcKind;
    uint64_t pc;
    std::array<uint8_t, kEngineTemplateBytes> templateBytes;  // in packet order

protected:
    MemRefEventStreamBuffer_t(uint8_t type, uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                              uint64_t start, uint8_t pcKind, uint64_t pc,
                              const std::array<uint8_t, kEngineTemplateBytes>& templateBytes);

    void PrintAs(std::ostream& out, const char* title) const;
};

class MemRefEventStrOpen_t final : public MemRefEventStreamBuffer_t {
public:
    MemRefEventStrOpen_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t start,
                         uint8_t pcKind, uint64_t pc, const std::array<uint8_t, kEngineTemplateBytes>& templateBytes);

    void Print(std::ostream& out) const override;
};

class MemRefEventStrRstr_t final : public MemRefEventStreamBuffer_t {
public:
    MemRefEventStrRstr_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint64_t start,
                         uint8_t pcKind, uint64_t pc, const std::array<uint8_t, kEngineTemplateBytes>& templateBytes);

    void Print(std::ostream& out) const override;
};

// A load or store command; the synchroniser joins the data that follows it
// (MemRefEventData_t) into the last five fields.
class MemRefEventCommand_t final : public MemRefEventWithData_t<MemRefEventCommand_t> {
public:
    static constexpr uint8_t kType = kEventCommand;

    MemRefEventCommand_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t load,
                         uint8_t debug, uint32_t accessUnit, uint8_t port, uint8_t pcKind, uint64_t pc,
                         uint8_t addressKind, uint64_t dataAddress, uint32_t size, uint8_t hasGts, uint64_t gts);

    void Print(std::ostream& out) const override;

    uint8_t dataAttached = 0;
    uint8_t load;         // 1 load, 0 store
    uint8_t debug;
    uint32_t accessUnit;  // unit 0-7, +8 through D2, +16 for a load
    uint8_t port;
    uint8_t pcKind;
    uint64_t pc;
    uint8_t addressKind;  // kAddressNone or kAddressAbsolute
    uint64_t dataAddress;
    uint8_t memoryLevel = kNoMemoryLevel;
    uint32_t size;        // expected data size, a power of two 1-128; 0 when no data follows
    uint8_t hasGts;
    uint64_t gts;
    uint8_t dataError = 0;
    uint32_t dataCount = 0;
    uint64_t data = 0;
    uint32_t bitIndex = 0;
};

class MemRefEventDelivery_t final : public MemRefEventWithData_t<MemRefEventDelivery_t> {
public:
    static constexpr uint8_t kType = kEventDelivery;

    MemRefEventDelivery_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t load,
                          uint8_t debug, uint8_t port, uint8_t pcKind, uint64_t pc, uint8_t addressKind,
                          uint64_t dataAddress, uint32_t size, uint64_t data, uint8_t hasGts, uint64_t gts);

    void Print(std::ostream& out) const override;

    uint8_t load;
    uint8_t debug;
    uint8_t port;
    uint8_t pcKind;
    uint64_t pc;
    uint8_t addressKind;  // kAddressNone or kAddressAbsolute
    uint64_t dataAddress;
    uint32_t size;
    uint64_t data;  // the data bytes, the first in bits 0-7
    uint8_t hasGts;
    uint64_t gts;
    uint32_t bitIndex = 0;
};

class MemRefEventData_t final : public MemRefEvent_t {
public:
    MemRefEventData_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t dataError,
                      uint8_t load, uint8_t accessUnit, uint8_t port, uint8_t memoryLevel, uint32_t size,
                      uint32_t count, uint64_t commandIndex, uint64_t data);

    void Print(std::ostream& out) const override;

    uint8_t dataError;
    uint8_t load;
    uint8_t accessUnit;
    uint8_t port;
    uint8_t memoryLevel;
    uint32_t size;          // expected size; 8 when no command was outstanding
    uint32_t count;         // data bytes received
    uint64_t commandIndex;  // opcode index of the matching command; kNoCommandIndex when none
    uint64_t data;          // received bytes, the first in bits 0-7
};

// ---- Timing family ------------------------------------------------------

class TimingEventSync_t final : public TimingEvent_t {
public:
    TimingEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t id);

    void Print(std::ostream& out) const override;

    uint32_t id;  // 0-255
};

class TimingEventGap_t final : public TimingEvent_t {
public:
    static constexpr uint8_t kType = kEventTimingGap;

    TimingEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason);

    bool IsGap() const override { return true; }
    uint32_t GapReason() const override { return reason; }
    void Print(std::ostream& out) const override;

    uint32_t reason;
};

class TimingEventBits_t final : public TimingEvent_t {
public:
    TimingEventBits_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t bits);

    uint32_t CurrentBit() const override;
    void NextBit() override { ++index; }
    // As for BranchEventBits_t.
    void TrimPadding(uint32_t value) override;
    uint32_t BitsLeft() const override;
    uint32_t ZeroCount() const override;
    uint32_t BitsUsed() const override { return index; }
    void Print(std::ostream& out) const override;

    uint32_t count = 8;  // valid bits
    uint32_t index = 0;  // bits consumed
    uint8_t bits;        // the first in bit 0
};

// `repeat` periods of `period` bits, each starting with `lead` bits of
// `startValue` and the rest of the other value.
class TimingEventCompressed_t final : public TimingEvent_t {
public:
    TimingEventCompressed_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t startValue,
                            uint32_t lead, uint32_t period, uint32_t repeat);

    uint32_t CurrentBit() const override;
    void NextBit() override { ++index; }
    uint32_t BitsLeft() const override;
    uint32_t ZeroCount() const override;
    uint32_t BitsUsed() const override { return index; }
    void Print(std::ostream& out) const override;

    uint32_t startValue;  // 0 or 1
    uint32_t lead;
    uint32_t period;
    uint32_t repeat;
    uint32_t index = 0;  // bits consumed
};

// ---- Markers --------------------------------------------------------------

class DataErrorEvent_t final : public TraceEvent_t {
public:
    DataErrorEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset);
};

class DataLossEvent_t final : public TraceEvent_t {
public:
    DataLossEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset);

    void Print(std::ostream& out) const override;
};

// The end of a page's data.
class PageEvent_t final : public TraceEvent_t {
public:
    PageEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset);

    void Print(std::ostream& out) const override;
};

class EndEvent_t final : public TraceEvent_t {
public:
    EndEvent_t(uint64_t opcodeIndex = 0, uint64_t pagePosition = 0, uint64_t bitOffset = 0);

    void Print(std::ostream& out) const override;
};

class StartEvent_t final : public TraceEvent_t {
public:
    StartEvent_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset);

    void Print(std::ostream& out) const override;
};

}  // namespace q8x
