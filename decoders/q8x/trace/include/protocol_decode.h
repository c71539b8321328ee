// The second stage of the vector-DSP decoding pipeline: takes opcode records
// from the opcode queue, parses the trace protocol (sequences of 10-bit
// opcodes) and hands one trace event per decoded sequence or stream marker
// to the event queue (in batches), in stream order. Runs on a thread of its own.
//
// A malformed sequence yields no event: it is reported on the debug stream
// and decoding goes on at the record where the fault was found, so that a
// damaged stream costs a few errors and loses no marker.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "trace_events.h"

namespace q8x {

class ProtocolDecode_t {
public:
    // The faults of a sequence. what() gives "Protocol Error - " and the
    // message, followed by the kind of fault for the two subclasses that
    // name one.
    class protocol_error_t : public std::runtime_error {
    public:
        explicit protocol_error_t(const std::string& message);
    };
    // A packet the sequence needs is missing or short.
    class sequence_incomplete_t : public protocol_error_t {
    public:
        explicit sequence_incomplete_t(const std::string& message);
    };
    // A field that may end early ended at a marker record, so whether it was
    // complete cannot be told.
    class sequence_ambiguous_t : public protocol_error_t {
    public:
        explicit sequence_ambiguous_t(const std::string& message);
    };
    // An opcode that starts no sequence where one must start.
    class invalid_opcode_t : public protocol_error_t {
    public:
        invalid_opcode_t();
    };

    // Access units of the outstanding-command table: load/store unit 0-7,
    // plus 8 through port D2, plus 16 for a load.
    static constexpr uint32_t kAccessUnitCount = 32;

    // Borrows both queues; a null queue throws std::runtime_error. The
    // protocol mode is kept; decoding does not depend on it.
    ProtocolDecode_t(int protocolMode, PipelineQueue_t<OpcodeRecord_t>* opcodes,
                     PipelineQueue_t<TraceEvent_t>* events);
    // Stops a run in progress with an end-of-trace record of its own and
    // waits for it.
    virtual ~ProtocolDecode_t();

    ProtocolDecode_t(const ProtocolDecode_t&) = delete;
    ProtocolDecode_t& operator=(const ProtocolDecode_t&) = delete;

    // Where the opcodes read, the events made and the faults found are
    // written while decoding; null for nowhere. Borrowed: the caller keeps it
    // alive while a run lasts. Set it before Start.
    void SetDebugStream(std::ostream* stream) { debug_ = stream; }

    // Starts a run, which lasts until an end-of-trace record has been
    // handled; waits for the previous run to end first. Each run begins as a
    // start of trace data does: no outstanding command, no escape, opcode
    // index 0.
    void Start();

private:
    // Where an event's first opcode lies (the event's base values).
    struct Origin_t {
        uint64_t opcodeIndex;
        uint64_t pagePosition;
        uint64_t bitOffset;
    };

    // The payload bytes of a field, in arrival order.
    struct Field_t {
        std::array<uint8_t, kEngineTemplateBytes> bytes{};
        uint32_t count = 0;

        // The bytes as a number, the first in bits 0-7 (eight bytes at most).
        uint64_t Value() const;
        // The 49-bit address the bytes give: their value sign-extended from
        // its top bit (bit 48 at most).
        uint64_t Address() const;
    };

    // A load or store command that waits for its data.
    struct OutstandingCommand_t {
        uint32_t size = 0;
        uint64_t commandIndex = 0;
        uint32_t outstanding = 0;
    };

    // What a field that must begin with a start packet reports when it does
    // not, and when it ends at a marker before it is complete.
    struct FieldTexts_t {
        const char* missing;
        const char* ambiguous;
    };
    // The field texts of one memory-reference sequence (or direction).
    struct MemRefTexts_t {
        FieldTexts_t dataAddress;
        FieldTexts_t programCounter;
        FieldTexts_t eventOffset;
        FieldTexts_t timeStamp;
    };

    static const MemRefTexts_t kLoadCommandTexts;
    static const MemRefTexts_t kStoreCommandTexts;
    static const MemRefTexts_t kDeliveryTexts;
    static const MemRefTexts_t kStreamingBufferTexts;

    // The most bytes a field of each kind takes.
    static constexpr uint32_t kAddressBytes = 7;
    static constexpr uint32_t kEventOffsetBytes = 2;
    static constexpr uint32_t kTimeStampBytes = 6;

    // The fields that end a memory-reference command or delivery.
    struct AccessFields_t {
        uint64_t dataAddress = 0;
        uint64_t pc = 0;
        uint64_t gts = 0;
    };

    enum class Windows { kNotAllowed, kAllowed };

    void Run();
    void BeginTraceData();
    void Advance();
    void Dispatch();
    void UnexpectedOpcode();

    // What the current record is, as a sequence sees it. A data page ends
    // where the data source cut the trace, not where a sequence ends: a
    // sequence that looks past its opcodes goes on to the next page's first
    // record, and the page's end goes on as its marker event at once, so
    // that the next page comes (CrossPageEnds).
    bool AtOpcode()
    {
        CrossPageEnds();
        return current_.kind == OpcodeRecord_t::Opcode;
    }
    bool AtOpcode(uint16_t opcode) { return AtOpcode() && current_.opcode == opcode; }
    bool AtStartPacket() { return AtOpcode() && current_.opcode >> 8 == 1; }
    bool AtContinuePacket() { return AtOpcode() && current_.opcode >> 8 == 2; }
    void CrossPageEnds();
    uint8_t Payload() const { return static_cast<uint8_t>(current_.opcode); }
    Origin_t Here() const { return {opcodeIndex_, current_.pagePosition, current_.bitOffset}; }

    template <typename Event, typename... Fields>
    void Emit(const Origin_t& origin, Fields... fields)
    {
        std::unique_ptr<TraceEvent_t> event;
        if (TraceEvent_t* storage = SpareEvent(typeid(Event))) {
            // The storage held an Event: the new one is made in it.
            event.reset(new (storage) Event(origin.opcodeIndex, origin.pagePosition, origin.bitOffset, fields...));
        } else {
            event = std::make_unique<Event>(origin.opcodeIndex, origin.pagePosition, origin.bitOffset, fields...);
        }
        Push(std::move(event));
    }
    // The storage of an event of exactly `type` that the consumer gave back
    // (PipelineQueue_t::Recycle), its event destroyed; null when there is
    // none.
    TraceEvent_t* SpareEvent(const std::type_info& type) noexcept;
    std::vector<std::unique_ptr<TraceEvent_t>>* SpareEventsOf(const std::type_info& type) noexcept;
    void Push(std::unique_ptr<TraceEvent_t> event);
    void FlushEvents() noexcept;
    // A marker that cannot be handed on (no memory) is reported and lost;
    // the decode loop goes on.
    template <typename Marker>
    void EmitMarker(const Origin_t& origin) noexcept
    {
        try {
            Emit<Marker>(origin);
        } catch (...) {
            ReportUnknownFault();
        }
    }
    void ReportUnknownFault() noexcept;

    // Field readers.
    // The payload of the continue packet that must be current; `missing`
    // when there is none.
    uint8_t TakeContinue(const char* missing);
    void TakeContinues(Field_t& field, uint32_t maxBytes, Windows windows);
    Field_t ReadField(uint32_t maxBytes, Windows windows);
    Field_t ReadRequiredField(uint32_t maxBytes, const FieldTexts_t& texts, uint32_t completeBytes);
    uint64_t ReadProgramCounter(uint8_t pcKind, const MemRefTexts_t& texts);
    AccessFields_t ReadAccessFields(bool hasDataAddress, uint8_t pcKind, bool hasGts, const MemRefTexts_t& texts);

    // Escapes.
    void EscapeCheck();
    void EscapeWindow();
    void SingleEscape();
    void RequireOpcodeInEscape();

    // The PC, branch, context and timing sequences.
    void Branch();
    void CpuAsic();
    void PcSync();
    void PcException();
    void PcGap();
    void TimingGap();
    void TimingSync();
    void Alignment();
    void Timing();

    // The memory-reference sequences.
    void MemRefCommand();
    void MemRefData();
    void MemRefDelivery();
    void MemRefGap();
    void MemRefSync();
    void PeriodicSync();
    void StreamingBuffer();

    const int protocolMode_;
    PipelineQueue_t<OpcodeRecord_t>* opcodes_;
    PipelineBatch_t<TraceEvent_t> events_;
    // The events given back, by their type, so that an event is made in the
    // storage of one of its own type.
    struct SpareEvents {
        const std::type_info* type;
        std::vector<std::unique_ptr<TraceEvent_t>> events;
    };
    std::vector<SpareEvents> spareEvents_;
    OpcodeRecord_t current_;
    uint32_t opcodeIndex_ = 0;  // opcode records read since the start of trace data, idle ones included
    bool escapeActive_ = false;
    std::array<OutstandingCommand_t, kAccessUnitCount> outstanding_{};
    uint32_t idleCount_ = 0;  // idle opcodes skipped right before the current one
    std::ostream* debug_ = nullptr;
    std::thread thread_;
};

}  // namespace q8x
