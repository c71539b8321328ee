// The protocol decode stage, driven through its queues: the decode loop and
// dispatch, the PC, branch, context and timing sequences, escapes, restarts
// and damaged streams. The memory-reference sequences are tested in
// memref_sequences_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <tuple>

#include "decode_stage.h"

namespace {

using namespace q8xtesting;
using q8x::OpcodeRecord_t;
using q8x::ProtocolDecode_t;

// What a continue packet (0x2xx) reports when no sequence is open to take it, such as the 0x205 at
// the head of a stream. It shows up in the error lists below whenever an earlier sequence was
// given up too soon to consume its own packets, so an extra or a lacking kStrayContinue tells how
// far a faulty sequence was read.
const std::string kStrayContinue = ProtocolError("Continue packet where start of sequence was expected");
// Reported when a memory reference command or a second window opens inside an escape. Escapes hold
// sequences that finish on their own and go one level deep.
const std::string kNested = ProtocolError("Nested escape sequence");

TEST(ProtocolDecode, EveryFaultClassNamesItsKind)
{
    // The what() texts are built from the constructor argument: a common prefix, the argument,
    // then a suffix that depends on the class. The error lists of the other tests compare whole
    // texts, so a change of wording or spacing here breaks those as well.
    EXPECT_STREQ(ProtocolDecode_t::protocol_error_t("Streaming Buffer: Invalid command id").what(),
                 "Protocol Error - Streaming Buffer: Invalid command id");
    EXPECT_STREQ(ProtocolDecode_t::sequence_incomplete_t("Cpu Asic").what(),
                 "Protocol Error - Cpu Asic : incomplete trace sequence");
    EXPECT_STREQ(ProtocolDecode_t::sequence_ambiguous_t("Branch").what(),
                 "Protocol Error - Branch : ambiguous trace sequence");
    EXPECT_STREQ(ProtocolDecode_t::invalid_opcode_t().what(), "Protocol Error - Invalid or unexpected opcode");
    // Binding the temporary to a const reference keeps the derived object alive until the test
    // ends, so asRoot, which refers to the same object, may still be read below. The two
    // conversions show that a handler for protocol_error_t or for std::runtime_error also catches
    // the derived faults with their full text.
    const ProtocolDecode_t::protocol_error_t& asBase = ProtocolDecode_t::sequence_ambiguous_t("x");
    const std::runtime_error& asRoot = asBase;
    EXPECT_STREQ(asRoot.what(), "Protocol Error - x : ambiguous trace sequence");
}

TEST(ProtocolDecode, NullQueuesAreRefused)
{
    q8x::PipelineQueue_t<OpcodeRecord_t> opcodes;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    // Returns the text of the runtime_error that make() throws, or "no error" when the constructor
    // accepts its arguments. An exception of another type passes through and fails the test.
    const auto errorOf = [](auto make) -> std::string {
        try {
            make();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_EQ(errorOf([&] { ProtocolDecode_t decode(0, nullptr, &events); }), "Null input queue");
    EXPECT_EQ(errorOf([&] { ProtocolDecode_t decode(0, &opcodes, nullptr); }), "Null output queue");
}

TEST(ProtocolDecode, DestroyingAWaitingStageStopsItsRun)
{
    q8x::PipelineQueue_t<OpcodeRecord_t> opcodes;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    {
        // A stage that was constructed but not started must also be destructible without waiting
        // for a run. The inner block ends its life before that of the two queues it points to.
        ProtocolDecode_t idle(0, &opcodes, &events);
    }
    EXPECT_EQ(opcodes.Count(), 0u);
    {
        ProtocolDecode_t waiting(0, &opcodes, &events);
        waiting.Start();
        // 0x1A5 is a branch byte that could still be continued, so the stage has to wait for
        // another opcode before it can send an event. The destructor then runs while the stage
        // waits or is about to read.
        opcodes.Push(std::make_unique<OpcodeRecord_t>(OpcodeRecord_t::Opcode, 0, 0, 0x1A5));
    }
    // The destructor returns only after the run has ended: the pushed opcode is taken, and the
    // output holds the End event alone, since the unfinished branch gives none.
    EXPECT_EQ(opcodes.Count(), 0u);
    ASSERT_EQ(events.Count(), 1u);
    EXPECT_EQ(events.Pop()->type, q8x::kEventEnd);
}

TEST(ProtocolDecode, TheFirstOpcodeSelectsTheSequence)
{
    // Each row holds a name, the input stream, the events and the errors expected. Field bytes
    // come low byte first: 0x134, 0x212 gives 0x1234. One branch byte is a set of branch bits, two
    // or more are an address. The top bit received fills the bits up to 48, so 0xFF80 becomes
    // 0x1ffffffffff80. With all seven bytes there is nothing to extend, and the value is cut to 49
    // bits: 0xF123456789ABC keeps bit 48 and gives 0x1123456789abc, while 0xE123456789ABC loses
    // its top digit altogether.
    ExpectDecodes({
        {"branch bits, then a timing sync", RecordStream().Ops({0x1A5, 0x080, 0x205}),
         {"Relative Branch|BITS=0xa5", "Timing Sync Point|ID=5"}, {}},
        {"a timing sync without its id", RecordStream().Ops({0x1A5, 0x080}), {"Relative Branch|BITS=0xa5"},
         {Incomplete("Timing Sync: Missing sync id")}},
        {"an idle opcode ends no field, a header does", RecordStream().Ops({0x134, 0x212, 0x000, 0x002}),
         {"Register Branch Address|PC=0x1234", "PC Trace Gap"}, {}},
        {"a start packet alone", RecordStream().Ops({0x180, 0x006}), {"Relative Branch|BITS=0x80", "Timing Gap"}, {}},
        {"an address's top bit extends to bit 48", RecordStream().Ops({0x180, 0x2FF, 0x006}),
         {"Register Branch Address|PC=0x1ffffffffff80", "Timing Gap"}, {}},
        {"seven bytes: bit 48 extends, the bits above it drop",
         RecordStream().Ops(OpcodeSequence().BranchAddress(0xF123456789ABC).BranchAddress(0xE123456789ABC)),
         {"Register Branch Address|PC=0x1123456789abc", "Register Branch Address|PC=0x123456789abc"}, {}},
        // A page ends where the data source cut the trace: a branch byte at
        // its end goes on in the next page, the page's end sent first.
        {"a branch byte goes on past a page end", RecordStream().Ops({0x1A5}).PageEnd().Ops({0x006}),
         {"End of trace data page", "Relative Branch|BITS=0xa5", "Timing Gap"}, {}},
        {"a branch byte cut by the end of the trace", RecordStream().Ops({0x1A5}).PageEnd(),
         {"End of trace data page"}, {Ambiguous("Branch")}},
        {"seven branch bytes are whole at a marker",
         RecordStream().Ops(OpcodeSequence().BranchAddress(0x4000, 7)).PageEnd(),
         {"Register Branch Address|PC=0x4000", "End of trace data page"}, {}},
        {"a stray continue packet is consumed", RecordStream().Ops({0x205, 0x006}), {"Timing Gap"}, {kStrayContinue}},
        {"two idle opcodes and 0x03F align", RecordStream().Ops({0x000, 0x000, 0x03F, 0x006}), {"Timing Gap"}, {}},
        {"0x03F after one idle opcode", RecordStream().Ops({0x000, 0x03F, 0x006}), {"Timing Gap"}, {kInvalidOpcode}},
        {"a stray window end", RecordStream().Ops({0x03D, 0x006}), {"Timing Gap"}, {kInvalidOpcode}},
        {"an unassigned header", RecordStream().Ops({0x001, 0x035, 0x006}), {"Timing Gap"},
         {kInvalidOpcode, kInvalidOpcode}},
        {"gaps and syncs", RecordStream().Ops({0x002, 0x006, 0x081, 0x2FF, 0x00F}),
         {"PC Trace Gap", "Timing Gap", "Timing Sync Point|ID=255", "Periodic Data Sync"}, {}},
        {"markers", RecordStream().StartOfData().DataLoss().PageEnd(),
         {"Start of trace data", "Loss of trace data detected or reported", "End of trace data page"}, {}},
    });
}

// An origin is the opcode count, the page and the bit position in the page. An event is sent after
// later opcodes have been read, so the stage must note the origin when the sequence begins: the
// branch address starts at opcode 4 although it goes out when opcode 7 arrives.
TEST(ProtocolDecode, EachEventTakesItsPlaceFromItsFirstOpcode)
{
    // Opcodes lie 10 bits apart; the page end moves on to page 1.
    const DecodedRun run = Decode(RecordStream()
                                      .Ops({0x000, 0x1A5, 0x006})
                                      .PageEnd()
                                      .Ops({0x134, 0x212, 0x000, 0x006})
                                      .DataLoss()
                                      .StartOfData()
                                      .Ops({0x006}));
    using Origin = std::tuple<uint64_t, uint64_t, uint64_t>;
    // Idle opcodes are counted and take up their 10 bits like others. Markers carry the count so
    // far and bit position 0. A start of trace data resets the count but not the position: four
    // opcodes have passed on page 1, so the last gap is opcode 1 at bit 40.
    EXPECT_EQ(run.origins, (std::vector<Origin>{
                               {2, 0, 10},  // the branch, after an idle opcode
                               {3, 0, 20},  // the timing gap
                               {3, 0, 0},   // the page end
                               {4, 1, 0},   // the branch address
                               {7, 1, 30},  // the timing gap, after an idle opcode
                               {7, 1, 0},   // the data loss
                               {7, 1, 0},   // the start of trace data: the count so far
                               {1, 1, 40},  // the count starts again after it
                           }));
}

// A timing header with no continue packet is eight plain timing bits. Continue packets turn it
// into a compressed pattern of two run lengths, a start value and a repeat count, each number
// taking one packet or two.
TEST(ProtocolDecode, TimingPacketsGiveBitsOrACompressedPattern)
{
    // Bit 7 of a pattern's header or first B packet tells that no second packet follows for that
    // number. In the longest form ONE is 1 + (1 << 6) = 65, ZERO is 5 + (2 << 7) = 261, and RPT is
    // one more than the number sent, 3 + (1 << 7) + 1 = 132. Without an R packet RPT is 1. The
    // check order shows too: 0x2A0 has bits 7 and 5 set and is reported for bits 6:5, whereas
    // 0x281 gets as far as the c3 or c5 check. A faulty pattern gives no event, and its packets
    // are consumed with it.
    ExpectDecodes({
        {"eight bits", RecordStream().Ops({0x3C5}), {"Standard Timing Packet|BITS=0xc5"}, {}},
        {"pattern 1,1,1,0,0 twice", RecordStream().Ops({0x3C3, 0x282, 0x201}),
         {"Compressed Timing Packet|ONE=3|ZERO=2|SVAL=1|RPT=2"}, {}},
        {"pattern with every part in two packets", RecordStream().Ops({0x301, 0x201, 0x205, 0x202, 0x203, 0x201}),
         {"Compressed Timing Packet|ONE=65|ZERO=261|SVAL=0|RPT=132"}, {}},
        {"pattern of zeros only", RecordStream().Ops({0x383, 0x280}),
         {"Compressed Timing Packet|ONE=0|ZERO=3|SVAL=0|RPT=1"}, {}},
        {"fixed pattern", RecordStream().Ops({0x305, 0x240}), {"Compressed Timing Packet|ONE=1|ZERO=1|SVAL=0|RPT=5"},
         {}},
        {"c5 in a pattern", RecordStream().Ops({0x383, 0x205, 0x281, 0x006}), {"Timing Gap"},
         {ProtocolError("Timing: invalid encoding of c3 or c5 for pattern matching timing")}},
        {"c3 in a fixed pattern", RecordStream().Ops({0x305, 0x2C0}), {},
         {ProtocolError("Timing: invalid encoding of c1 or c3 for fixed pattern matching")}},
        {"second B packet missing", RecordStream().Ops({0x383, 0x205, 0x006}), {"Timing Gap"},
         {Incomplete("Timing: Missing packet P3 in compressed timing sequence")}},
        {"second B packet bits 6:5", RecordStream().Ops({0x383, 0x205, 0x2A0}), {},
         {ProtocolError("Timing: Bits P3[6:5] must be 'b00' in compressed timing sequence")}},
        {"first R packet bit 7", RecordStream().Ops({0x383, 0x285, 0x280}), {},
         {ProtocolError("Timing: Bit P4[7:7] must be 'b0' in compressed timing sequence")}},
        {"second R packet bits 7:5", RecordStream().Ops({0x383, 0x285, 0x201, 0x220}), {},
         {ProtocolError("Timing: Bits P5[7:5] must be 'b000' in compressed timing sequence")}},
        {"a packet left over", RecordStream().Ops({0x383, 0x285, 0x201, 0x201, 0x201}), {},
         {ProtocolError("Timing: too many continue packets for compressed timing sequence")}},
        {"a sixth continue packet starts nothing", RecordStream().Ops({0x301, 0x201, 0x205, 0x202, 0x203, 0x201, 0x2FF}),
         {"Compressed Timing Packet|ONE=65|ZERO=261|SVAL=0|RPT=132"}, {kStrayContinue}},
    });
}

// The header says what follows: bit 2 a context id of four bytes, bit 1 a VMID, bit 0 a mode, and
// bits 5:4 the kind of program counter, where 1 is an event offset, 2 an address and 3 invalid.
// The parts are read in that order, so a missing one is named by the first read that fails.
TEST(ProtocolDecode, ContextPacketsCarryWhatTheirHeaderAnnounces)
{
    // An invalid value is reported after its packets have been taken; otherwise 0x206, or the
    // packets before PC kind 3, would add kStrayContinue to the errors. The closing offset or
    // address has no fixed length. A data loss after one byte therefore leaves it ambiguous, while
    // an address of two bytes is accepted there. A page end does not cut the field: its marker
    // goes out first and the address goes on with 0x210 in the next page, giving 0x1000.
    ExpectDecodes({
        {"nothing but the header", RecordStream().Ops({0x040}), {"CPU and ASIC Trace|ADDR=E+0"}, {}},
        {"context id, VMID and mode",
         RecordStream().Ops(OpcodeSequence().CpuAsic(0x047, 0x12345678, 0x2A, 3)),
         {"CPU and ASIC Trace|ADDR=E+0|CNTX=0x12345678|VM=0x2a|Mode=Root supervisor mode"}, {}},
        {"VMID and an event offset",
         RecordStream().Ops(OpcodeSequence().CpuAsic(0x052, std::nullopt, 5, std::nullopt, LowBytes(272, 2))),
         {"CPU and ASIC Trace|ADDR=E+272|VM=0x05"}, {}},
        {"mode and a program counter",
         RecordStream().Ops(OpcodeSequence().CpuAsic(0x061, std::nullopt, std::nullopt, 0, LowBytes(0x1000, 2))),
         {"CPU and ASIC Trace0x1000|Mode=Non-root user mode"}, {}},
        {"mode 6, its packet consumed", RecordStream().Ops({0x041, 0x206, 0x006}), {"Timing Gap"},
         {ProtocolError("Cpu Asic sequence has invalid processor mode encoding")}},
        {"PC kind 3 after the context, VMID and mode",
         RecordStream().Ops(OpcodeSequence().CpuAsic(0x07F, 1, 2, 3).TimingGap()), {"Timing Gap"},
         {ProtocolError("Cpu Asic sequence has invalid pc type encoding")}},
        {"context id missing", RecordStream().Ops({0x044, 0x006}), {"Timing Gap"},
         {Incomplete("Cpu Asic: Missing context id")}},
        {"context id short", RecordStream().Ops({0x044, 0x201, 0x202, 0x006}), {"Timing Gap"},
         {Incomplete("Cpu Asic: Incomplete context id")}},
        {"VMID missing", RecordStream().Ops({0x042, 0x006}), {"Timing Gap"}, {Incomplete("Cpu Asic: Missing VMID")}},
        {"mode missing", RecordStream().Ops({0x041, 0x006}), {"Timing Gap"}, {Incomplete("Cpu Asic")}},
        {"event offset missing", RecordStream().Ops({0x050, 0x006}), {"Timing Gap"},
         {Incomplete("Cpu Asic: Missing event offset")}},
        {"program counter missing", RecordStream().Ops({0x060, 0x006}), {"Timing Gap"},
         {Incomplete("Cpu Asic: Missing program counter")}},
        {"event offset cut by a marker", RecordStream().Ops({0x050, 0x105}).DataLoss(),
         {"Loss of trace data detected or reported"}, {Ambiguous("Cpu Asic")}},
        {"program counter of one byte cut by a marker", RecordStream().Ops({0x060, 0x110}).DataLoss(),
         {"Loss of trace data detected or reported"}, {Ambiguous("Cpu Asic")}},
        {"program counter of two bytes at a marker", RecordStream().Ops({0x060, 0x100, 0x210}).DataLoss(),
         {"CPU and ASIC Trace0x1000", "Loss of trace data detected or reported"}, {}},
        {"program counter going on past a page end", RecordStream().Ops({0x060, 0x100}).PageEnd().Ops({0x210, 0x006}),
         {"End of trace data page", "CPU and ASIC Trace0x1000", "Timing Gap"}, {}},
    });
}

TEST(ProtocolDecode, PcSyncPointsGiveTheirReasonsAndProgramCounter)
{
    // All seven bytes, low byte first, so that no sign extension takes part in the expected
    // 0x1000. Rows that want a cut or an extended address pass fewer bytes.
    const Bytes pc = LowBytes(0x1000, 7);
    // Builds the opcodes of one sync point. The super sync and the time stamp are optional here,
    // but the P2 value has to announce them: 0x20 for a super sync, 0x04 for a time stamp. The
    // helper does not set those bits itself.
    const auto sync = [](uint16_t header, uint8_t p2, uint8_t id, const Bytes& pcBytes,
                         std::optional<uint8_t> superSync = std::nullopt, const Bytes& timeStamp = {}) {
        return RecordStream().Ops(OpcodeSequence().PcSync(header, p2, id, pcBytes, superSync, timeStamp));
    };
    // Of the state reasons in the super sync the lowest set bit wins: 0x3A has bits 1, 3, 4 and 5
    // and reads ExitReset, 0x38 reads EnterReset, 0x30 Restarted and 0x20 Halted. EnterReset also
    // changes the meaning of the PC bytes, which then are an event offset, E+300. The two cuts
    // differ: at the end of the trace an address of two bytes is accepted with its event, but
    // before a data loss the same bytes are ambiguous and the whole sync point is dropped.
    ExpectDecodes({
        {"normal, both streams on", sync(0x08E, 0x10, 7, pc),
         {"PC Sync Point|ID=7|PC=0x1000|PCSTR=on|TSTR=on|Normal|VBR=0|VTM=0"}, {}},
        {"periodic, broadcast, VBR and VTM", sync(0x089, 0x83, 1, pc),
         {"PC Sync Point|ID=1|PC=0x1000|PCSTR=off|TSTR=off|Periodic|Broadcast|VBR=1|VTM=1"}, {}},
        {"trigger from P2", sync(0x08A, 0x40, 2, pc),
         {"PC Sync Point|ID=2|PC=0x1000|PCSTR=on|TSTR=off|Trigger|VBR=0|VTM=0"}, {}},
        {"trigger and secure from the super sync", sync(0x08A, 0x20, 3, pc, 0x05),
         {"PC Sync Point|ID=3|PC=0x1000|PCSTR=on|TSTR=off|Trigger|Secure|VBR=0|VTM=0"}, {}},
        {"the first of the state reasons: exit reset", sync(0x08A, 0x20, 3, pc, 0x3A),
         {"PC Sync Point|ID=3|PC=0x1000|PCSTR=on|TSTR=off|ExitReset|VBR=0|VTM=0"}, {}},
        {"enter reset gives an event offset", sync(0x08A, 0x20, 4, LowBytes(300, 2), 0x38),
         {"PC Sync Point|ID=4|PC=E+300|PCSTR=on|TSTR=off|EnterReset|VBR=0|VTM=0"}, {}},
        {"restarted", sync(0x08A, 0x20, 4, pc, 0x30),
         {"PC Sync Point|ID=4|PC=0x1000|PCSTR=on|TSTR=off|Restarted|VBR=0|VTM=0"}, {}},
        {"halted", sync(0x08A, 0x20, 4, pc, 0x20),
         {"PC Sync Point|ID=4|PC=0x1000|PCSTR=on|TSTR=off|Halted|VBR=0|VTM=0"}, {}},
        {"time stamp", sync(0x08E, 0x04, 5, pc, std::nullopt, LowBytes(0x123456789ABC, 6)),
         {"PC Sync Point|ID=5|PC=0x1000|PCSTR=on|TSTR=on|VBR=0|VTM=0|GTS=0x123456789abc"}, {}},
        {"a one-byte PC extends its top bit", sync(0x08E, 0x00, 6, {0x80}).Ops({0x006}),
         {"PC Sync Point|ID=6|PC=0x1ffffffffff80|PCSTR=on|TSTR=on|VBR=0|VTM=0", "Timing Gap"}, {}},
        {"PC going on past a page end",
         RecordStream().Ops({0x08E, 0x210, 0x208, 0x200}).PageEnd().Ops({0x210, 0x200, 0x200, 0x200, 0x200, 0x200}),
         {"End of trace data page", "PC Sync Point|ID=8|PC=0x1000|PCSTR=on|TSTR=on|Normal|VBR=0|VTM=0"}, {}},
        {"PC cut by the end of the trace", sync(0x08E, 0x10, 8, LowBytes(0x1000, 2)).PageEnd(),
         {"End of trace data page", "PC Sync Point|ID=8|PC=0x1000|PCSTR=on|TSTR=on|Normal|VBR=0|VTM=0"}, {}},
        {"PC cut by a data loss", sync(0x08E, 0x10, 8, LowBytes(0x1000, 2)).DataLoss(),
         {"Loss of trace data detected or reported"}, {Ambiguous("Pc sync")}},
        {"time stamp cut by a data loss", sync(0x08E, 0x04, 9, pc, std::nullopt, LowBytes(0x12, 2)).DataLoss(),
         {"Loss of trace data detected or reported"}, {Ambiguous("Pc sync")}},
        {"P2 missing", RecordStream().Ops({0x08E, 0x006}), {"Timing Gap"},
         {Incomplete("PC Sync: Missing header packet (P1)")}},
        {"sync id missing", RecordStream().Ops({0x08E, 0x210, 0x006}), {"Timing Gap"},
         {Incomplete("PC Sync: Missing sync id packet (P3)")}},
        {"PC missing", RecordStream().Ops({0x08E, 0x210, 0x207, 0x006}), {"Timing Gap"},
         {Incomplete("PC Sync: Missing start of program counter (P3)")}},
        {"super sync missing", RecordStream().Ops({0x08E, 0x230, 0x207, 0x200, 0x006}), {"Timing Gap"},
         {Incomplete("PC Sync: missing super sync packet")}},
        {"time stamp missing", RecordStream().Ops({0x08E, 0x214, 0x207, 0x200, 0x006}), {"Timing Gap"},
         {Incomplete("PC Sync: missing GTS")}},
    });
}

// The offset comes in continue packets right after the header 0x008, and a start packet (0x1xx)
// begins the handler address. That is how an exception without an offset is told apart: its next
// packet already is the handler, and the offset reads E+0.
TEST(ProtocolDecode, ExceptionsGiveOffsetHandlerAndModeBit)
{
    // Bit 0 of the handler address is the mode bit and not part of the address: 0x4001 gives MOD=1
    // and DEST=0x4000. An offset without a handler is incomplete. A handler of one byte that the
    // trace ends on is ambiguous, since more bytes could have followed.
    ExpectDecodes({
        {"offset and an odd handler address",
         RecordStream().Ops(OpcodeSequence().PcException(LowBytes(261, 2), LowBytes(0x4001, 7))),
         {"Exception Occured|MOD=1|PC=E+261|DEST=0x4000"}, {}},
        {"no offset, a short handler address",
         RecordStream().Ops(OpcodeSequence().PcException({}, LowBytes(0x4000, 2)).TimingGap()),
         {"Exception Occured|MOD=0|PC=E+0|DEST=0x4000", "Timing Gap"}, {}},
        {"handler missing", RecordStream().Ops({0x008, 0x205, 0x006}), {"Timing Gap"},
         {Incomplete("PC Exception: Missing exception hander address")}},
        {"handler cut by a page end", RecordStream().Ops({0x008, 0x101}).PageEnd(), {"End of trace data page"},
         {Ambiguous("PC Exception")}},
    });
}

// 0x03C opens a window that 0x03D closes; 0x008 in the middle of a sequence lets a single sequence
// in. The sequence let in is sent first, and the interrupted one then goes on exactly where it
// stopped, be it before its P2 or between two bytes of a field.
TEST(ProtocolDecode, EscapesCarrySequencesIntoOthers)
{
    const Bytes pc = LowBytes(0x1000, 7);
    // The event of the interrupted command. Finding it whole after the escaped event proves that
    // no byte was lost or swapped across the escape: in the field case 0x00 comes before the
    // window and 0x10 after it, together 0x1000.
    const std::string command = "Memory Reference Load Command|ACC=D1|LDR=1|PC=0x1000|MEM=NONE|SZ=32";
    // An escaped handler address has no length of its own, so a continue packet after it still
    // belongs to it: the bytes 00 40 followed by the command's P2 0x39 become 0x394000. The
    // command then lacks its P2, and its address bytes decode as a branch. With seven handler
    // bytes the field is full and the P2 goes back to the command. After a nested command the
    // window is gone, so the command's P2 is stray and 0x03D an invalid opcode. A data loss ends a
    // window too, a page end does not.
    ExpectDecodes({
        {"a window around a branch", RecordStream().Ops(OpcodeSequence().EscapeWindow(OpcodeSequence().BranchBits(0xA5)).TimingGap()),
         {"Relative Branch|BITS=0xa5", "Timing Gap"}, {}},
        {"a window around a command", RecordStream().Ops(OpcodeSequence().EscapeWindow(OpcodeSequence().MemRefCommand(0x0A9, 0x00))),
         {}, {kNested, kStrayContinue, kInvalidOpcode}},
        {"a window inside a window", RecordStream().Ops({0x03C, 0x03C, 0x1A5, 0x03D, 0x03D}),
         {"Relative Branch|BITS=0xa5"}, {kNested, kInvalidOpcode}},
        {"a window before a command's P2",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x0A9})
                                .EscapeWindow(OpcodeSequence().TimingBits(0xC5))
                                .Continues({0x39})
                                .Field(pc)),
         {"Standard Timing Packet|BITS=0xc5", command}, {}},
        {"a window between a field's bytes",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x0A9, 0x239, 0x100})
                                .EscapeWindow(OpcodeSequence().BranchBits(0xA5))
                                .Continues(LowBytes(0x10, 6))),
         {"Relative Branch|BITS=0xa5", command}, {}},
        {"a window before a context id",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x044})
                                .EscapeWindow(OpcodeSequence().BranchBits(0x01))
                                .Continues(LowBytes(0x12345678, 4))),
         {"Relative Branch|BITS=0x01", "CPU and ASIC Trace|ADDR=E+0|CNTX=0x12345678"}, {}},
        {"an escaped exception before a command's P2",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x0A9})
                                .SingleEscape()
                                .PcException({}, LowBytes(0x4000, 7))
                                .Continues({0x39})
                                .Field(pc)),
         {"Exception Occured|MOD=0|PC=E+0|DEST=0x4000", command}, {}},
        {"an escaped exception with a short handler takes the P2 into it",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x0A9})
                                .SingleEscape()
                                .PcException({}, LowBytes(0x4000, 2))
                                .Continues({0x39})
                                .Field(pc)),
         {"Exception Occured|MOD=0|PC=E+0|DEST=0x394000", "Register Branch Address|PC=0x1000"},
         {Incomplete("Memory Reference Load Command: Missing header (P1)")}},
        {"a command inside a single escape", RecordStream().Ops({0x0A9, 0x008, 0x0A1, 0x200}), {},
         {kNested, kStrayContinue}},
        {"a marker inside a window ends it", RecordStream().Ops({0x03C, 0x006}).DataLoss().Ops({0x03D}),
         {"Timing Gap", "Loss of trace data detected or reported"}, {Incomplete("Escape sequence"), kInvalidOpcode}},
        {"a window goes on past a page end", RecordStream().Ops({0x03C, 0x006}).PageEnd().Ops({0x03D}),
         {"Timing Gap", "End of trace data page"}, {}},
    });
}

TEST(ProtocolDecode, AnEndInsideAnEscapeStillEndsTheRun)
{
    // Each stream carries its own End record, placed where a read inside an escape will meet it.
    // The last case has it two levels down: in a window, within the address field of a command.
    const struct {
        const char* name;
        RecordStream stream;
        Lines events;
    } cases[] = {
        {"inside a window", RecordStream().Ops({0x03C, 0x006}).End(), {"Timing Gap"}},
        {"right after a window opens", RecordStream().Ops({0x03C}).End(), {}},
        {"after a single escape", RecordStream().Ops({0x0A9, 0x008}).End(), {}},
        {"inside a window within a field", RecordStream().Ops({0x0A9, 0x239, 0x100, 0x03C}).End(), {}},
    };
    // One stage serves all cases, so a case also shows that the restart after the one before left
    // no open escape behind.
    DecodeStage stage;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No end record but the stream's own: a stage that lost it would
        // wait for opcodes and give no End event.
        stage.Push(c.stream);
        const DecodedRun run = stage.UntilEnd();
        EXPECT_EQ(run.events, c.events);
        // Exactly one error, also where a command was interrupted: the escape is reported, and the
        // command around it is dropped without an error of its own.
        EXPECT_EQ(run.errors, Lines{Incomplete("Escape sequence")});
        // The End event closed the run, so the stage must be restarted before it can take the next
        // case.
        stage.Restart();
    }
}

TEST(ProtocolDecode, TheDebugStreamShowsOpcodesEventsAndFaults)
{
    // An opcode's line holds its three hex digits and its count since the start. It is written
    // when the opcode is consumed, not when it is looked at: 0x03D is what ends the branch, yet
    // the branch event stands before "03d [6]". Idle, alignment and window opcodes are counted as
    // well, which makes the stray 0x205 number 7.
    const DecodedRun run = Decode(RecordStream().Ops({0x000, 0x000, 0x03F, 0x03C, 0x1A5, 0x03D, 0x205}));
    EXPECT_EQ(run.debug,
              "000 [1] \n"
              "000 [2] \n"
              "03f [3] \n"
              "Alignment Sequence (Ignored)\n"
              "\n"
              "Start Command Escape Window\n"
              "03c [4] \n"
              "1a5 [5] \n"
              "Relative Branch|BITS=0xa5\n"
              "03d [6] \n"
              "\n"
              "End Command Escape Window\n"
              "205 [7] \n"
              "Error: Protocol Error - Continue packet where start of sequence was expected\n"
              "End of trace data\n");
}

TEST(ProtocolDecode, WithoutADebugStreamOnlyEventsComeOut)
{
    // The argument turns the debug stream off. The stage must then still go through the alignment,
    // the window and the faults, where it would otherwise write text.
    DecodeStage stage(false);
    // The stream of the test above, followed by a data sequence (0x099) that has no command
    // waiting for it, and by a timing gap that shows the stage still decoding after all of this.
    const DecodedRun run = stage.Decode(RecordStream().Ops({0x000, 0x000, 0x03F, 0x03C, 0x1A5, 0x03D, 0x205, 0x099, 0x200, 0x201, 0x006}));
    EXPECT_EQ(run.events, (Lines{"Relative Branch|BITS=0xa5", "Timing Gap"}));
    EXPECT_EQ(run.debug, "");
}

TEST(ProtocolDecode, AStartOfTraceDataBeginsAfresh)
{
    // A header, a P2 and seven address bytes: 9 opcodes. The data sequence below is a header, a P2
    // and eight data bytes: 10 opcodes. The origins checked at the end rest on these lengths.
    const OpcodeSequence command = OpcodeSequence().MemRefCommand(0x0A9, 0x39, {}, LowBytes(0x1000, 7));
    const OpcodeSequence data = OpcodeSequence().MemRefData(0x099, 0x00, LowBytes(0x8877665544332211, 8));
    const std::string commandLine = "Memory Reference Load Command|ACC=D1|LDR=1|PC=0x1000|MEM=NONE|SZ=32";
    const DecodedRun run = Decode(RecordStream()
                                      .Ops(command)
                                      .StartOfData()
                                      .Ops(data)  // the command before the start is forgotten
                                      .StartOfData()
                                      .Ops(command)
                                      .Ops(data));
    // Data gives an event when a command is waiting for it. The first data sequence follows a
    // start of trace data, which dropped the command, so nothing stands between the two start
    // lines. The same opcodes after a fresh command give the load data event.
    EXPECT_EQ(run.events,
              (Lines{commandLine, "Start of trace data", "Start of trace data", commandLine,
                     "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=32|CNT=8|DATA=(0x8877665544332211)|LCI=[1]"}));
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(run.origins.size(), 5u);
    // A start marker reports the count before it is reset. The second one gives 10 and not 19,
    // since the first had already set the count back.
    EXPECT_EQ(std::get<0>(run.origins[1]), 9u);   // the opcodes of the first command
    EXPECT_EQ(std::get<0>(run.origins[2]), 10u);  // the opcodes of the data
    EXPECT_EQ(std::get<0>(run.origins[3]), 1u);
}

TEST(ProtocolDecode, EachRunBeginsAfresh)
{
    DecodeStage stage;
    // The first run ends with a command waiting for its data, inside a window.
    stage.Decode(RecordStream().Ops(OpcodeSequence().MemRefCommand(0x0A9, 0x39, {}, LowBytes(0x1000, 7)).Add({0x03C})));
    stage.Restart();
    const DecodedRun run = stage.Decode(
        RecordStream().Ops(OpcodeSequence().MemRefData(0x099, 0x00, LowBytes(1, 8)).MemRefCommand(0x0A1, 0x00)));
    // The data meets no waiting command and gives nothing, so the command of the first run was
    // forgotten.
    EXPECT_EQ(run.events, Lines{"Memory Reference Store Command|ACC=D1|LDR=1|PC=NONE|MEM=NONE|SZ=0"});
    // Data without a command is no error. Had the window of the first run stayed open, the command
    // here would have been reported as a nested escape.
    EXPECT_EQ(run.errors, Lines{});
    ASSERT_EQ(run.origins.size(), 1u);
    // The data took opcodes 1 to 10, so the command begins at 11: the count started again from
    // zero with the new run.
    EXPECT_EQ(std::get<0>(run.origins[0]), 11u);
}

TEST(ProtocolDecode, RandomStreamsLoseNoMarker)
{
    // The seed is fixed, and the generator's numbers are used directly with %, whose results the
    // C++ standard determines; a failing run comes back the same on each platform.
    std::mt19937 random(20240611);
    DecodeStage stage;
    for (int runIndex = 0; runIndex < 40; ++runIndex) {
        SCOPED_TRACE(runIndex);
        RecordStream stream;
        Lines markers;
        for (int i = 0; i < 1500; ++i) {
            // Of 100 draws, 0 to 2 give one marker kind each, 3 to 9 an opcode from the escape
            // list, and the other 90 any 10-bit opcode, valid or not.
            const uint32_t draw = random() % 100;
            if (draw == 0) {
                stream.StartOfData();
                markers.push_back("Start of trace data");
            } else if (draw == 1) {
                stream.DataLoss();
                markers.push_back("Loss of trace data detected or reported");
            } else if (draw == 2) {
                stream.PageEnd();
                markers.push_back("End of trace data page");
            } else if (draw < 10) {
                // Escapes and the headers around them, so that escapes nest
                // and break as often as they work.
                static constexpr uint16_t kEscapeOpcodes[] = {0x03C, 0x03D, 0x008, 0x000, 0x0A9, 0x044, 0x034};
                // The divisor must stay equal to the length of kEscapeOpcodes.
                stream.Ops({kEscapeOpcodes[random() % 7]});
            } else {
                stream.Ops({static_cast<uint16_t>(random() % 0x400)});
            }
        }
        const DecodedRun run = stage.Decode(stream);
        Lines markersOut;
        for (const std::string& event : run.events) {
            if (event == "Start of trace data" || event == "Loss of trace data detected or reported" ||
                event == "End of trace data page") {
                markersOut.push_back(event);
            }
        }
        // The markers must come out complete, in order and without repeats, whatever sequence or
        // escape they cut. The other events and the errors are not checked, as random input has no
        // list to compare them with.
        EXPECT_EQ(markersOut, markers);
        stage.Restart();
    }
}

// An event the consumer gives back (Recycle) reaches the stage with the next
// batch it hands over; the next event of the same type is made in its
// storage, with nothing of the old one left, and an event of another type
// is not. A sequence's event comes once the next sequence has begun.
TEST(ProtocolDecode, AnEventGivenBackIsMadeAnewInItsStorage)
{
    q8x::PipelineQueue_t<OpcodeRecord_t> opcodes;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    // Declared after the queues, so it is destroyed before them; its run still uses both.
    ProtocolDecode_t decode(0, &opcodes, &events);
    decode.Start();
    // Pushes a copy of each record and adds no end record, so the run goes on between calls.
    const auto push = [&opcodes](const RecordStream& stream) {
        for (const OpcodeRecord_t& record : stream.Records()) {
            opcodes.Push(std::make_unique<OpcodeRecord_t>(record));
        }
    };
    // Pushes a sequence and pops the event of the one before.
    const auto next = [&push, &events](const OpcodeSequence& sequence) {
        push(RecordStream().Ops(sequence));
        return PopWithin(events);
    };
    push(RecordStream().Ops(OpcodeSequence().BranchBits(0xA5)));
    std::unique_ptr<q8x::TraceEvent_t> given = next(OpcodeSequence().TimingBits(0xC5));
    ASSERT_NE(given, nullptr);
    auto* branch = dynamic_cast<q8x::BranchEventBits_t*>(given.get());
    ASSERT_NE(branch, nullptr);
    // Moves the event off its initial state. Without this step the check for index 0 at the end
    // would also pass for an event that was reused without being reset.
    branch->NextBit();
    // Only the address is kept, for comparison; the event itself is handed over by the next line
    // and must not be read through given any more.
    const void* const storage = given.get();
    events.Recycle(std::move(given));
    // Taken back by the next pop, handed to the stage with the batch after.
    ASSERT_NE(next(OpcodeSequence().TimingBits(0xC6)), nullptr);
    // The two calls return the events of 0xC5 and 0xC6. By then the stage has the branch's
    // storage, and the branch pushed next is the first event of a matching type since.
    ASSERT_NE(next(OpcodeSequence().TimingBits(0xC7)), nullptr);

    const std::unique_ptr<q8x::TraceEvent_t> timing = next(OpcodeSequence().BranchBits(0x3C));
    ASSERT_NE(timing, nullptr);
    // This is the timing event of 0xC7, made while the branch storage was waiting. Storage is
    // matched by event type, so it must not have been used here.
    EXPECT_NE(static_cast<const void*>(timing.get()), storage);
    const std::unique_ptr<q8x::TraceEvent_t> remade = next(OpcodeSequence().TimingBits(0xC8));
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(static_cast<const void*>(remade.get()), storage);
    const auto* again = dynamic_cast<const q8x::BranchEventBits_t*>(remade.get());
    ASSERT_NE(again, nullptr);
    // The new bits, index 0 and all 8 bits left: the 0xA5 and the bit consumed from it have left
    // no trace in the reused storage.
    EXPECT_EQ(again->bits, 0x3C);
    EXPECT_EQ(again->index, 0u);
    EXPECT_EQ(again->BitsLeft(), 8u);

    push(RecordStream().End());
    // Takes the remaining events up to End, so that the run is over before the stage and the
    // queues are destroyed. A null from PopWithin also ends the loop, which keeps a stage that
    // sends no End from hanging the test.
    for (std::unique_ptr<q8x::TraceEvent_t> event = PopWithin(events); event != nullptr && event->type != q8x::kEventEnd;
         event = PopWithin(events)) {
    }
}

}  // namespace
