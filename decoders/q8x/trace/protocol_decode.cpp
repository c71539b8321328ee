// The protocol decode stage: its thread and decode loop, the dispatch on a
// sequence's first opcode, the field readers, escapes, and the sequences of
// the PC, branch, context and timing streams. The memory-reference
// sequences are in memref_sequences.cpp.
#include "protocol_decode.h"

#include <algorithm>
#include <iomanip>

#include "event_support.h"

namespace q8x {

namespace {

constexpr uint16_t kEscapeWindowOpen = 0x03C;
constexpr uint16_t kEscapeWindowClose = 0x03D;
// The same value starts a PC exception in Dispatch. It is an escape only where EscapeCheck looks
// for one, between the parts of a sequence.
constexpr uint16_t kSingleEscape = 0x008;
constexpr uint16_t kIdle = 0x000;

constexpr uint32_t kBranchBytes = 7;
constexpr uint32_t kContextIdBytes = 4;
constexpr uint32_t kExceptionOffsetBytes = 2;
// One packet for the upper part of a, two for b and two for the repeat count.
constexpr uint32_t kTimingContinues = 5;
constexpr uint32_t kHighestProcessorMode = 5;

// Bits 0 to 48 of an address are kept, bit 48 being the highest that can serve as its sign.
constexpr uint64_t kAddressMask = (uint64_t{1} << 49) - 1;
constexpr uint32_t kAddressSignBitLimit = 48;

}  // namespace

// The errors below derive from this one, so the runtime_error handler in Run catches them all and
// decoding goes on from the current record.
ProtocolDecode_t::protocol_error_t::protocol_error_t(const std::string& message)
    : std::runtime_error("Protocol Error - " + message)
{
}

ProtocolDecode_t::sequence_incomplete_t::sequence_incomplete_t(const std::string& message)
    : protocol_error_t(message + " : incomplete trace sequence")
{
}

ProtocolDecode_t::sequence_ambiguous_t::sequence_ambiguous_t(const std::string& message)
    : protocol_error_t(message + " : ambiguous trace sequence")
{
}

ProtocolDecode_t::invalid_opcode_t::invalid_opcode_t() : protocol_error_t("Invalid or unexpected opcode") {}

// Least significant byte first: 0x34, 0x12 gives 0x1234. Bytes past the eighth are left out, since
// a shift by 64 bits is undefined. An empty field gives 0.
uint64_t ProtocolDecode_t::Field_t::Value() const
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 8); ++i) {
        value |= uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

// Leading bytes may be left out of an address, so the top bit received is extended upwards before
// the cut to 49 bits. The single byte 0x7F stays 0x7F, while 0x80 becomes 0x1FFFFFFFFFF80. Seven
// bytes would put the sign at bit 55, so it is limited to bit 48.
uint64_t ProtocolDecode_t::Field_t::Address() const
{
    if (count == 0) {
        return 0;
    }
    const uint32_t signBit = std::min(8 * count - 1, kAddressSignBitLimit);
    uint64_t address = Value();
    if (((address >> signBit) & 1) != 0) {
        address |= ~uint64_t{0} << signBit;
    }
    return address & kAddressMask;
}

// current_ starts as a placeholder that was not read from the queue. The destructor still pushes
// into the opcode queue, so that queue has to outlive this object.
ProtocolDecode_t::ProtocolDecode_t(int protocolMode, PipelineQueue_t<OpcodeRecord_t>* opcodes,
                                   PipelineQueue_t<TraceEvent_t>* events)
    : protocolMode_(protocolMode),
      opcodes_(opcodes),
      events_(events),
      current_(OpcodeRecord_t::Opcode, ~uint64_t{0}, ~uint64_t{0}, 0)
{
    if (opcodes_ == nullptr) {
        throw std::runtime_error("Null input queue");
    }
    if (events == nullptr) {
        throw std::runtime_error("Null output queue");
    }
}

// Pushes an end record of its own: Run returns only on one, and without it the join could wait
// forever on an idle queue. A thread that has already finished is still joinable and comes this
// way too.
ProtocolDecode_t::~ProtocolDecode_t()
{
    if (thread_.joinable()) {
        opcodes_->Push(std::make_unique<OpcodeRecord_t>(OpcodeRecord_t::EndOfData, 0, 0, 0));
        thread_.join();
    }
}

void ProtocolDecode_t::Start()
{
    // A previous run ends only at an EndOfData record, so this blocks until one has been pushed
    // for it.
    if (thread_.joinable()) {
        thread_.join();
    }
    // A run that kept the last one's commands would join data read at a new
    // place to a command of the old one.
    BeginTraceData();
    current_ = OpcodeRecord_t(OpcodeRecord_t::Opcode, ~uint64_t{0}, ~uint64_t{0}, 0);
    idleCount_ = 0;
    // Started last: the state above is reset while no decode thread exists, so it needs no lock.
    thread_ = std::thread(&ProtocolDecode_t::Run, this);
}

// Serves both a new run and a start marker within a run. Run calls it before it advances past the
// marker, so the first opcode after the marker brings opcodeIndex_ to 1.
void ProtocolDecode_t::BeginTraceData()
{
    outstanding_ = {};
    escapeActive_ = false;
    opcodeIndex_ = 0;
}

// ---- Decode loop ----------------------------------------------------------

void ProtocolDecode_t::Run()
{
    // From here on one record is read ahead. A sequence finds its first opcode in current_ and
    // leaves there the first record it did not use.
    Advance();
    for (;;) {
        const Origin_t here = Here();
        switch (current_.kind) {
        case OpcodeRecord_t::StartOfData:
            EmitMarker<StartEvent_t>(here);
            BeginTraceData();
            Advance();
            break;
        case OpcodeRecord_t::Opcode:
            // A bad sequence costs the records it consumed, and the loop resumes at the one now
            // current. A call of Dispatch therefore has to consume at least one record before it
            // throws, or the loop would meet the same opcode forever.
            try {
                Dispatch();
            } catch (const std::runtime_error& error) {
                if (debug_ != nullptr) {
                    *debug_ << "Error: " << error.what() << '\n';
                }
            } catch (...) {
                ReportUnknownFault();
            }
            break;
        case OpcodeRecord_t::DataLoss:
            EmitMarker<DataLossEvent_t>(here);
            Advance();
            break;
        case OpcodeRecord_t::PageDataEnd:
            EmitMarker<PageEvent_t>(here);
            Advance();
            break;
        case OpcodeRecord_t::EndOfData:
            // The end event is flushed here because the thread leaves next, and no later wait for
            // input would hand over the batch.
            EmitMarker<EndEvent_t>(here);
            FlushEvents();
            return;
        default:
            Advance();
            break;
        }
    }
}

void ProtocolDecode_t::ReportUnknownFault() noexcept
{
    if (debug_ != nullptr) {
        *debug_ << "Unknown Exception when processing\n";
    }
}

// Moves to the next record that is not an idle opcode. Idles still raise opcodeIndex_, so it
// counts them too, and idleCount_ tells how many stood directly before the current record: after
// 0x000, 0x000, 0x03F it is 2.
void ProtocolDecode_t::Advance()
{
    idleCount_ = 0;
    for (;;) {
        // What was decoded goes on before the stage waits for more.
        const OpcodeRecord_t& record = opcodes_->Next([this] { FlushEvents(); });
        // Prints the opcode being left, not the one just read. The index is still 0 while current_
        // is the placeholder, which keeps that out of the output.
        if (debug_ != nullptr && opcodeIndex_ > 0 && current_.kind == OpcodeRecord_t::Opcode) {
            *debug_ << std::hex << std::setfill('0') << std::setw(3) << current_.opcode << " [" << std::dec
                    << opcodeIndex_ << "] " << '\n';
        }
        current_ = record;
        if (current_.kind != OpcodeRecord_t::Opcode) {
            return;
        }
        ++opcodeIndex_;
        if (current_.opcode != kIdle) {
            return;
        }
        ++idleCount_;
    }
}

// Lets a sequence run on over the end of a page. The page event goes out at once, so it comes
// before the event of the sequence it interrupts.
void ProtocolDecode_t::CrossPageEnds()
{
    while (current_.kind == OpcodeRecord_t::PageDataEnd) {
        EmitMarker<PageEvent_t>(Here());
        Advance();
    }
}

// Finds the bin of a type or adds one. The pointer leads into spareEvents_, so a later call that
// adds a bin can invalidate it. Null means there was no memory for a new bin.
std::vector<std::unique_ptr<TraceEvent_t>>* ProtocolDecode_t::SpareEventsOf(const std::type_info& type) noexcept
{
    // The same type_info object first: comparing types by name costs more.
    for (SpareEvents& spare : spareEvents_) {
        if (spare.type == &type) {
            return &spare.events;
        }
    }
    // One type can have several type_info objects, for instance across shared libraries, so
    // different addresses do not yet mean different types.
    for (SpareEvents& spare : spareEvents_) {
        if (*spare.type == type) {
            return &spare.events;
        }
    }
    try {
        spareEvents_.push_back(SpareEvents{&type, {}});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &spareEvents_.back().events;
}

// Gives raw memory of a used event of exactly this type, so its size and alignment fit a new one.
// The old event is already destroyed: the caller has to construct an event there before a
// unique_ptr owns it. Null means there is none to reuse.
TraceEvent_t* ProtocolDecode_t::SpareEvent(const std::type_info& type) noexcept
{
    std::vector<std::unique_ptr<TraceEvent_t>>* spare = SpareEventsOf(type);
    // Returned events are asked for only when this bin is empty, and then all are taken, which
    // fills the bins of the other types for later calls.
    if (spare != nullptr && spare->empty()) {
        // What came back is sorted by type; an event with no room to go is
        // freed.
        while (std::unique_ptr<TraceEvent_t> given = events_.Reuse()) {
            if (std::vector<std::unique_ptr<TraceEvent_t>>* same = SpareEventsOf(typeid(*given))) {
                try {
                    same->push_back(std::move(given));
                } catch (const std::bad_alloc&) {
                }
            }
        }
        // The bins may have moved.
        spare = SpareEventsOf(type);
    }
    if (spare == nullptr || spare->empty()) {
        return nullptr;
    }
    // Released before the entry is popped, or popping it would free the memory. Calling the
    // destructor by hand then ends the event but keeps its storage.
    TraceEvent_t* storage = spare->back().release();
    spare->pop_back();
    storage->~TraceEvent_t();
    return storage;
}

void ProtocolDecode_t::Push(std::unique_ptr<TraceEvent_t> event)
{
    // Printed first, since the event is moved away below. It then waits in events_ for a flush, so
    // debug output can run ahead of what the next stage has received.
    if (debug_ != nullptr) {
        event->Print(*debug_);
    }
    events_.Push(std::move(event));
}

void ProtocolDecode_t::FlushEvents() noexcept
{
    // Events that cannot be handed over (no memory) are lost; decoding goes
    // on.
    if (!events_.Flush()) {
        ReportUnknownFault();
    }
}

// Reached from the decode loop and from both kinds of escape, so a second sequence can be decoded
// in the middle of a first. A handler therefore copies what it needs from current_ before it
// advances or looks for escapes.
void ProtocolDecode_t::Dispatch()
{
    // The sequence an opcode starts, by its value. The ranges do not
    // overlap; they stand in the order the opcodes are tested.
    struct Row {
        uint16_t first;
        uint16_t last;
        void (ProtocolDecode_t::*sequence)();
    };
    static constexpr Row kSequences[] = {
        {0x300, 0x3FF, &ProtocolDecode_t::Timing},
        {0x100, 0x1FF, &ProtocolDecode_t::Branch},
        {0x088, 0x08F, &ProtocolDecode_t::PcSync},
        {0x080, 0x081, &ProtocolDecode_t::TimingSync},
        {0x040, 0x07F, &ProtocolDecode_t::CpuAsic},
        {0x008, 0x008, &ProtocolDecode_t::PcException},
        {0x090, 0x09F, &ProtocolDecode_t::MemRefData},
        {0x0A0, 0x0BF, &ProtocolDecode_t::MemRefCommand},
        {0x082, 0x083, &ProtocolDecode_t::MemRefSync},
        {0x084, 0x087, &ProtocolDecode_t::StreamingBuffer},
        {0x00F, 0x00F, &ProtocolDecode_t::PeriodicSync},
        {0x03F, 0x03F, &ProtocolDecode_t::Alignment},
        {0x0C0, 0x0FF, &ProtocolDecode_t::MemRefDelivery},
        {0x002, 0x002, &ProtocolDecode_t::PcGap},
        {0x006, 0x006, &ProtocolDecode_t::TimingGap},
        {0x034, 0x034, &ProtocolDecode_t::MemRefGap},
        {0x03C, 0x03C, &ProtocolDecode_t::EscapeWindow},
    };
    const uint16_t opcode = current_.opcode;
    // 0x0A5 ends at MemRefCommand. 0x03D, a window close where no window is open, fits no row and
    // is an unexpected opcode.
    for (const Row& row : kSequences) {
        if (opcode >= row.first && opcode <= row.last) {
            (this->*row.sequence)();
            return;
        }
    }
    UnexpectedOpcode();
}

// Does not return normally: it throws one of two errors once the opcode is consumed.
void ProtocolDecode_t::UnexpectedOpcode()
{
    // Consumed first, so that a run of stray opcodes costs one error each.
    const bool continuePacket = AtContinuePacket();
    Advance();
    if (continuePacket) {
        throw protocol_error_t("Continue packet where start of sequence was expected");
    }
    throw invalid_opcode_t();
}

// ---- Field readers --------------------------------------------------------

uint8_t ProtocolDecode_t::TakeContinue(const char* missing)
{
    // Nothing is consumed on failure, so the decode loop goes on with the record found in place of
    // the continue packet.
    if (!AtContinuePacket()) {
        throw sequence_incomplete_t(missing);
    }
    const uint8_t payload = Payload();
    Advance();
    return payload;
}

// maxBytes includes bytes the field already has: ReadField comes with one, so a limit of 7 takes
// at most six more. Ending early is no error here; the caller judges it by the count and by what
// is current.
void ProtocolDecode_t::TakeContinues(Field_t& field, uint32_t maxBytes, Windows windows)
{
    while (field.count < maxBytes) {
        if (AtContinuePacket()) {
            field.bytes[field.count++] = Payload();
            Advance();
        } else if (windows == Windows::kAllowed && AtOpcode(kEscapeWindowOpen)) {
            // The window's sequences are decoded completely, and their events pushed, before the
            // field goes on with its next byte.
            EscapeWindow();
        } else {
            return;
        }
    }
}

// The first byte comes from the current opcode unchecked, so the caller must already know that it
// starts the field.
ProtocolDecode_t::Field_t ProtocolDecode_t::ReadField(uint32_t maxBytes, Windows windows)
{
    Field_t field;
    field.bytes[0] = Payload();
    field.count = 1;
    Advance();
    TakeContinues(field, maxBytes, windows);
    return field;
}

// maxBytes ends the reading, while completeBytes is the length from which a field is accepted even
// before a marker. With 2, one byte followed by a data loss is ambiguous and two bytes are not.
ProtocolDecode_t::Field_t ProtocolDecode_t::ReadRequiredField(uint32_t maxBytes, const FieldTexts_t& texts,
                                                              uint32_t completeBytes)
{
    EscapeCheck();
    if (!AtStartPacket()) {
        throw sequence_incomplete_t(texts.missing);
    }
    Field_t field = ReadField(maxBytes, Windows::kAllowed);
    // A field may end early before the next opcode; a marker may have cut it.
    if (field.count < completeBytes && !AtOpcode()) {
        throw sequence_ambiguous_t(texts.ambiguous);
    }
    return field;
}

// An absolute address is sign-extended, an event offset is a plain number. Any other kind consumes
// nothing and gives 0.
uint64_t ProtocolDecode_t::ReadProgramCounter(uint8_t pcKind, const MemRefTexts_t& texts)
{
    if (pcKind == kAddressAbsolute) {
        return ReadRequiredField(kAddressBytes, texts.programCounter, kAddressBytes).Address();
    }
    if (pcKind == kAddressEventOffset) {
        return ReadRequiredField(kEventOffsetBytes, texts.eventOffset, kEventOffsetBytes).Value();
    }
    return 0;
}

// ---- Escapes --------------------------------------------------------------

namespace {

// Escape active for as long as an escape is decoded, however it is left.
class EscapeScope {
public:
    explicit EscapeScope(bool& active) : active_(active) { active_ = true; }
    // Runs on an exception too; a flag left set would make later windows fail as nested. It clears
    // the flag instead of restoring it, since an escape is not entered while another is active.
    ~EscapeScope() { active_ = false; }
    EscapeScope(const EscapeScope&) = delete;
    EscapeScope& operator=(const EscapeScope&) = delete;

private:
    bool& active_;
};

}  // namespace

// Handles a whole run of escapes, windows and single ones in any mix, and leaves current_ at the
// first record that opens neither.
void ProtocolDecode_t::EscapeCheck()
{
    if (escapeActive_) {
        throw protocol_error_t("Nested escape sequence");
    }
    for (;;) {
        if (AtOpcode(kEscapeWindowOpen)) {
            EscapeWindow();
        } else if (AtOpcode(kSingleEscape)) {
            SingleEscape();
        } else {
            return;
        }
    }
}

void ProtocolDecode_t::EscapeWindow()
{
    // A window inside an escape means nothing; refused, so that a run of
    // window openings cannot nest without bound. Not consumed: the decode
    // loop opens a window afresh from it.
    if (escapeActive_) {
        throw protocol_error_t("Nested escape sequence");
    }
    if (debug_ != nullptr) {
        *debug_ << "\nStart Command Escape Window\n";
    }
    {
        const EscapeScope escape(escapeActive_);
        Advance();
        // Each turn decodes one whole sequence. An error in it unwinds through here and drops the
        // interrupted outer sequence as well; the decode loop then takes the rest of the window as
        // ordinary sequences, and its close as an unexpected opcode.
        while (!AtOpcode(kEscapeWindowClose)) {
            RequireOpcodeInEscape();
            Dispatch();
        }
        Advance();
        if (debug_ != nullptr) {
            *debug_ << "\nEnd Command Escape Window\n";
        }
    }
}

// Covers exactly one sequence, so there is no closing opcode to look for. It needs no test for
// nesting because EscapeCheck, its caller, has made it.
void ProtocolDecode_t::SingleEscape()
{
    const EscapeScope escape(escapeActive_);
    Advance();
    RequireOpcodeInEscape();
    Dispatch();
}

void ProtocolDecode_t::RequireOpcodeInEscape()
{
    // A marker ends the escape and stays current, so that the decode loop
    // turns it into its event (an end of trace above all).
    if (!AtOpcode()) {
        throw sequence_incomplete_t("Escape sequence");
    }
}

// ---- PC and branch sequences ------------------------------------------------

void ProtocolDecode_t::Branch()
{
    // Taken before anything is consumed, so that the event carries the position of the sequence's
    // first opcode.
    const Origin_t origin = Here();
    const Field_t field = ReadField(kBranchBytes, Windows::kNotAllowed);
    // Seven bytes are complete whatever follows. Fewer count only if an opcode follows, since an
    // address cut down to one byte would pass for branch bits below.
    if (field.count < kBranchBytes && !AtOpcode()) {
        throw sequence_ambiguous_t("Branch");
    }
    // The length alone tells the two forms apart: a single byte is branch bits, two or more are
    // the address of a register branch.
    if (field.count == 1) {
        Emit<BranchEventBits_t>(origin, field.bytes[0]);
    } else {
        Emit<PcEventBranchAddr_t>(origin, field.Address());
    }
}

// The parts follow in a fixed order: context id, VMID, processor mode, then the PC or event
// offset. The header tells which are there: 0x056 has bits 2 and 1 set and 1 in bits 5:4, so a
// context id, a VMID and an event offset follow, but no mode.
void ProtocolDecode_t::CpuAsic()
{
    static constexpr FieldTexts_t kEventOffsetTexts = {"Cpu Asic: Missing event offset", "Cpu Asic"};
    static constexpr FieldTexts_t kProgramCounterTexts = {"Cpu Asic: Missing program counter", "Cpu Asic"};
    // A program counter of fewer bytes than this that ends at a marker may
    // have been cut there.
    constexpr uint32_t kProgramCounterCompleteBytes = 2;

    const Origin_t origin = Here();
    const uint32_t header = current_.opcode;
    Advance();

    uint8_t hasContext = 0;
    uint32_t contextId = 0;
    if (BitAt(header, 2) != 0) {
        EscapeCheck();
        if (!AtContinuePacket()) {
            throw sequence_incomplete_t("Cpu Asic: Missing context id");
        }
        Field_t field;
        TakeContinues(field, kContextIdBytes, Windows::kAllowed);
        // Unlike an address, a context id has no short form: fewer than four bytes are an error
        // whatever follows.
        if (field.count < kContextIdBytes) {
            throw sequence_incomplete_t("Cpu Asic: Incomplete context id");
        }
        hasContext = 1;
        contextId = static_cast<uint32_t>(field.Value());
    }
    uint8_t hasVmid = 0;
    uint8_t vmid = 0;
    if (BitAt(header, 1) != 0) {
        EscapeCheck();
        vmid = TakeContinue("Cpu Asic: Missing VMID");
        hasVmid = 1;
    }
    uint8_t hasMode = 0;
    uint32_t mode = 0;
    if (BitAt(header, 0) != 0) {
        EscapeCheck();
        mode = TakeContinue("Cpu Asic");
        hasMode = 1;
        if (mode > kHighestProcessorMode) {
            throw protocol_error_t("Cpu Asic sequence has invalid processor mode encoding");
        }
    }
    // Header bits 5:4: what follows the context.
    enum : uint32_t { kNoPc = 0, kEventOffset = 1, kProgramCounter = 2 };
    const uint32_t pcKind = (header >> 4) & 3u;
    // A program counter makes this a memory-reference event. An event offset, or no place at all,
    // makes it a PC event.
    if (pcKind == kProgramCounter) {
        const uint64_t pc =
            ReadRequiredField(kAddressBytes, kProgramCounterTexts, kProgramCounterCompleteBytes).Address();
        Emit<MemRefEventAsic_t>(origin, pc, hasContext, contextId, hasVmid, vmid, hasMode, mode);
        return;
    }
    uint64_t eventOffset = 0;
    if (pcKind == kEventOffset) {
        eventOffset = ReadRequiredField(kEventOffsetBytes, kEventOffsetTexts, kEventOffsetBytes).Value();
    } else if (pcKind != kNoPc) {
        // Value 3 is refused only now, with the context parts consumed, so decoding resumes after
        // them.
        throw protocol_error_t("Cpu Asic sequence has invalid pc type encoding");
    }
    Emit<PcEventCpuAsic_t>(origin, eventOffset, hasContext, contextId, hasVmid, vmid, hasMode, mode);
}

// Reads the header, a flag packet (p2), the sync id and the PC, then a super sync packet if p2 has
// bit 5 set and a time stamp if it has bit 2 set. Escapes are not looked for between these parts.
void ProtocolDecode_t::PcSync()
{
    // A PC or time stamp that stops short is taken as it is, unless a loss
    // of data may have cut it.
    const auto requireUncut = [this](const Field_t& field, uint32_t fullBytes) {
        if (field.count < fullBytes && current_.kind == OpcodeRecord_t::DataLoss) {
            throw sequence_ambiguous_t("Pc sync");
        }
    };

    const Origin_t origin = Here();
    const uint32_t header = current_.opcode;
    Advance();
    const uint32_t p2 = TakeContinue("PC Sync: Missing header packet (P1)");
    const uint8_t id = TakeContinue("PC Sync: Missing sync id packet (P3)");
    // TakeContinues would accept an empty PC, so its first byte is required here.
    if (!AtContinuePacket()) {
        throw sequence_incomplete_t("PC Sync: Missing start of program counter (P3)");
    }
    Field_t pcField;
    TakeContinues(pcField, kAddressBytes, Windows::kNotAllowed);
    requireUncut(pcField, kAddressBytes);

    uint32_t superSync = 0;
    // Super sync packet and time stamp each begin with a start packet while PC bytes are continue
    // packets, which is how a short PC is told from what follows it.
    if (BitAt(p2, 5) != 0) {
        if (!AtStartPacket()) {
            throw sequence_incomplete_t("PC Sync: missing super sync packet");
        }
        superSync = Payload();
        Advance();
    }
    uint64_t gts = 0;
    if (BitAt(p2, 2) != 0) {
        if (!AtStartPacket()) {
            throw sequence_incomplete_t("PC Sync: missing GTS");
        }
        const Field_t gtsField = ReadField(kTimeStampBytes, Windows::kNotAllowed);
        requireUncut(gtsField, kTimeStampBytes);
        gts = gtsField.Value();
    }

    uint8_t reasons = 0;
    reasons |= BitAt(p2, 4) != 0 ? PcEventSync_t::kNormal : 0;
    reasons |= BitAt(header, 0) != 0 ? PcEventSync_t::kPeriodic : 0;
    // A trigger can be given by either packet. superSync is 0 when none came, so its reasons drop
    // out without a further test.
    reasons |= BitAt(p2, 6) != 0 || BitAt(superSync, 2) != 0 ? PcEventSync_t::kTrigger : 0;
    reasons |= BitAt(superSync, 0) != 0 ? PcEventSync_t::kSecure : 0;
    // At most one of the reset and halt reasons: the first the super sync
    // packet gives, in this order.
    static constexpr struct {
        uint32_t bit;
        uint8_t reason;
    } kStateReasons[] = {
        {1, PcEventSync_t::kExitReset},
        {3, PcEventSync_t::kEnterReset},
        {4, PcEventSync_t::kRestarted},
        {5, PcEventSync_t::kHalted},
    };
    // A super sync packet of 0x28 has bits 3 and 5 set and gives only the enter-reset reason,
    // because bit 3 stands first in the table.
    for (const auto& state : kStateReasons) {
        if (BitAt(superSync, state.bit) != 0) {
            reasons |= state.reason;
            break;
        }
    }
    // Entering reset gives the PC as an event offset.
    const bool atEventOffset = (reasons & PcEventSync_t::kEnterReset) != 0;
    // Bits 2:1 of the header: 0x08D gives 2, and its bit 0 has already given the periodic reason.
    const uint8_t streams = static_cast<uint8_t>((header >> 1) & 3u);
    Emit<PcEventSync_t>(origin, streams, id, reasons, static_cast<uint8_t>(BitAt(p2, 7)),
                        atEventOffset ? kAddressEventOffset : kAddressAbsolute,
                        atEventOffset ? pcField.Value() : pcField.Address(), BitAt(p2, 1), BitAt(p2, 0),
                        static_cast<uint8_t>(BitAt(p2, 2)), gts);
}

void ProtocolDecode_t::PcException()
{
    const Origin_t origin = Here();
    Advance();
    Field_t offsetField;
    // Zero to two bytes; without any, the offset is 0. The handler address begins with a start
    // packet, which ends a short offset.
    TakeContinues(offsetField, kExceptionOffsetBytes, Windows::kNotAllowed);
    if (!AtStartPacket()) {
        throw sequence_incomplete_t("PC Exception: Missing exception hander address");
    }
    const Field_t handlerField = ReadField(kAddressBytes, Windows::kNotAllowed);
    if (handlerField.count < kAddressBytes && !AtOpcode()) {
        throw sequence_ambiguous_t("PC Exception");
    }
    // The low bit is no part of the address: 0x8001 gives mode bit 1 and handler 0x8000.
    const uint64_t handler = handlerField.Address();
    Emit<PcEventException_t>(origin, offsetField.Value(), static_cast<uint8_t>(handler & 1), handler & ~uint64_t{1});
}

void ProtocolDecode_t::PcGap()
{
    // Emitted before Advance, since Here() gives the position of the current record and this
    // opcode is the whole sequence.
    Emit<PcEventGap_t>(Here(), kGapUnspecified);
    Advance();
}

void ProtocolDecode_t::TimingGap()
{
    Emit<TimingEventGap_t>(Here(), kGapUnspecified);
    Advance();
}

void ProtocolDecode_t::TimingSync()
{
    const Origin_t origin = Here();
    Advance();
    // The id is one required continue packet. If it is missing, no event goes out and the record
    // found there is decoded next.
    const uint32_t id = TakeContinue("Timing Sync: Missing sync id");
    Emit<TimingEventSync_t>(origin, id);
}

void ProtocolDecode_t::Alignment()
{
    // Only after two idle opcodes does 0x03F align the stream.
    constexpr uint32_t kAlignmentIdles = 2;
    // Has to be read before Advance, which sets the count back to 0.
    if (idleCount_ < kAlignmentIdles) {
        UnexpectedOpcode();
        return;
    }
    Advance();
    if (debug_ != nullptr) {
        *debug_ << "Alignment Sequence (Ignored)\n";
    }
}

// ---- Timing ---------------------------------------------------------------

void ProtocolDecode_t::Timing()
{
    const Origin_t origin = Here();
    const uint32_t header = Payload();
    Advance();
    Field_t packets;
    // At most five packets are taken; a sixth stays current and is met by Dispatch as a stray
    // continue packet.
    TakeContinues(packets, kTimingContinues, Windows::kNotAllowed);
    if (packets.count == 0) {
        Emit<TimingEventBits_t>(origin, static_cast<uint8_t>(header));
        return;
    }

    // Compressed timing: the packets in order, each part only while
    // packets remain; a part that is missing counts as 0.
    uint32_t next = 0;
    const auto remain = [&] { return next < packets.count; };
    // Does not check the count itself, so a call needs remain() or an equal test first. For the
    // first call the test for an empty field above is enough.
    const auto take = [&] { return uint32_t{packets.bytes[next++]}; };

    const uint32_t a0 = header & 0x3Fu;
    const uint32_t startValue = BitAt(header, 6);
    const uint32_t c1 = BitAt(header, 7);
    uint32_t a1 = 0;
    uint32_t fixed = 0;
    uint32_t c3 = 0;
    // A clear bit 7 in the header means that a packet with the upper part of a follows. Otherwise
    // a1, fixed and c3 stay 0, which selects pattern matching below.
    if (c1 == 0) {
        const uint32_t packet = take();
        a1 = packet & 0x3Fu;
        fixed = BitAt(packet, 6);
        c3 = BitAt(packet, 7);
    }
    uint32_t b0 = 0;
    uint32_t b1 = 0;
    uint32_t c5 = 0;
    if (remain()) {
        const uint32_t packet = take();
        b0 = packet & 0x7Fu;
        // With bit 7 set, b is complete in one packet. With it clear, the second packet is
        // required and running out is an error.
        if (BitAt(packet, 7) == 0) {
            if (!remain()) {
                throw sequence_incomplete_t("Timing: Missing packet P3 in compressed timing sequence");
            }
            const uint32_t second = take();
            if ((second & 0x60u) != 0) {
                throw protocol_error_t("Timing: Bits P3[6:5] must be 'b00' in compressed timing sequence");
            }
            b1 = second & 0x1Fu;
            c5 = BitAt(second, 7);
        }
    }
    uint32_t r0 = 0;
    uint32_t r1 = 0;
    if (remain()) {
        const uint32_t packet = take();
        if (BitAt(packet, 7) != 0) {
            throw protocol_error_t("Timing: Bit P4[7:7] must be 'b0' in compressed timing sequence");
        }
        r0 = packet & 0x7Fu;
        if (remain()) {
            const uint32_t second = take();
            if ((second & 0xE0u) != 0) {
                throw protocol_error_t("Timing: Bits P5[7:5] must be 'b000' in compressed timing sequence");
            }
            r1 = second & 0x1Fu;
        }
    }
    // All five packets fit only if a and b both used their second packet; otherwise one is left
    // over here.
    if (remain()) {
        throw protocol_error_t("Timing: too many continue packets for compressed timing sequence");
    }

    // The header gives six low bits of a, the first packet of b seven: a1 = 2, a0 = 5 gives 133,
    // and b1 = 1, b0 = 3 gives 131.
    const uint32_t a = a1 * 64 + a0;
    const uint32_t b = b1 * 128 + b0;
    uint32_t ones = 0;
    uint32_t zeros = 0;
    uint32_t repeat = 0;
    if (fixed == 0) {
        if (c3 != 0 || c5 != 0) {
            throw protocol_error_t("Timing: invalid encoding of c3 or c5 for pattern matching timing");
        }
        // Stored as one less, so a missing count means the pattern occurs once. The largest is 31
        // * 128 + 127 + 1 = 4096.
        repeat = r1 * 128 + r0 + 1;
        // With start value 0, a = 5 and b = 3 there are five ones and three zeros. With b = 0
        // there is nothing to alternate with, so all five cycles are zeros.
        ones = startValue == 1 || b != 0 ? a : 0;
        zeros = ones != 0 ? b : a;
    } else {
        if (c1 != 0 || c3 != 0) {
            throw protocol_error_t("Timing: invalid encoding of c1 or c3 for fixed pattern matching");
        }
        // The pattern is one cycle of each value, so a is free to be the repeat count: a = 10
        // gives ten periods of two cycles.
        repeat = a;
        ones = 1;
        zeros = 1;
    }
    // Passes the length of the run that comes first, then the whole period. Start value 0, five
    // ones and three zeros give 3 and 8.
    Emit<TimingEventCompressed_t>(origin, startValue, startValue == 1 ? ones : zeros, ones + zeros, repeat);
}

}  // namespace q8x
