// The memory-reference sequences of the protocol decode: commands and the
// commands that wait for their data, data, deliveries, gaps, syncs and the
// streaming-engine buffers. What a command leaves outstanding shows in the
// data that follows it.
#include <gtest/gtest.h>

#include "decode_stage.h"

namespace {

using namespace q8xtesting;

// The tests here give addresses and program counters seven bytes, event offsets two and time
// stamps six, and LowBytes takes that width as its second argument. A wrong width changes where
// the following field begins, so keep the counts when you add a row.
const Bytes kPc = LowBytes(0x1000, 7);
// Eight distinct bytes, so a dropped or swapped byte would change the printed DATA value. Eight is
// also the largest count that the load and store data rows expect, even where the command names 32
// or 128 bytes.
const Bytes kEightBytes = LowBytes(0x8877665544332211, 8);
// Command lines have one blank between Reference and Load, while the data lines expected below
// have two. The rows hold the whole text of a line, so keep this spacing.
const std::string kLoadCommand32 = "Memory Reference Load Command|ACC=D1|LDR=1|PC=0x1000|MEM=NONE|SZ=32";
// The line for P2 0x08: one byte to load, with neither a data address nor a program counter
// following, so both fields print NONE.
const std::string kLoadCommand1 = "Memory Reference Load Command|ACC=D1|LDR=1|PC=NONE|MEM=NONE|SZ=1";
// The blank at the end belongs to the expected message.
const std::string kFewerLoadBytes = Incomplete("Memory Reference Load Data: Fewer data bytes than expected ");

// Command 0x0A9 (load through LDR 1) with P2 0x239: 32 bytes, a PC follows.
OpcodeSequence LoadCommand32()
{
    // The builder is given only the low byte 0x39 of the second word. The third argument, the data
    // address, is empty and so prints MEM=NONE, while the fourth sends the seven bytes of kPc. The
    // command stays outstanding until matching load data 0x099 on port D1 arrives.
    return OpcodeSequence().MemRefCommand(0x0A9, 0x39, {}, kPc);
}

// Gives 0, 1, 2 and so on, so each byte tells its own position. A count of zero gives an empty
// list, and values would start again at 0 after 255, which the counts 63 and 64 used here stay
// well below.
Bytes CountingBytes(uint32_t count)
{
    Bytes bytes;
    for (uint32_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(i));
    }
    return bytes;
}

// Follows one outstanding command per row. Data finds its command through the port and the LDR
// number, and in these rows its opcode is the command's less 0x10: 0x0A9 is answered by 0x099,
// 0x0B2 by 0x092. The trailing data with a single byte is a probe: with the entry gone it prints
// nothing and raises no error, so only the Timing Gap after it shows.
TEST(MemRefSequences, CommandsLeaveTheirUnitWaitingForData)
{
    // Each row holds a name, the input, the expected output lines and the expected errors. The
    // data bytes required are the command's size but at most eight: SZ=4 needs four, SZ=32 and
    // SZ=128 need eight. Two bytes for SZ=32 are therefore an error that keeps the entry, and the
    // next full data still reports LCI=[1]. In the replacement row each command takes two words,
    // so the second begins at word 3 and the data reports LCI=[3]. The gap row sends three counts,
    // of which the line prints the first two.
    ExpectDecodes({
        {"32 bytes to load; the data clears the entry",
         RecordStream().Ops(LoadCommand32().MemRefData(0x099, 0x00, kEightBytes).MemRefData(0x099, 0x00, {1}).TimingGap()),
         {kLoadCommand32,
          "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=32|CNT=8|DATA=(0x8877665544332211)|LCI=[1]",
          "Timing Gap"},
         {}},
        {"no data: an address and an event offset, no entry",
         RecordStream().Ops(OpcodeSequence()
                                .MemRefCommand(0x0A1, 0x05, LowBytes(0x2000, 7), LowBytes(16, 2))
                                .MemRefData(0x091, 0x00, {0xAB})
                                .TimingGap()),
         {"Memory Reference Store Command|ACC=D1|LDR=1|PC=E+16|MEM=0x2000|SZ=0", "Timing Gap"}, {}},
        {"debug, port D2 and a time stamp; the data through D2",
         RecordStream().Ops(OpcodeSequence()
                                .MemRefCommand(0x0B2, 0xCA, {}, {}, LowBytes(0xABCDEF, 6))
                                .MemRefData(0x092, 0x80, LowBytes(0x44332211, 4))),
         {"Memory Reference Store Command|DBG|ACC=D2|LDR=2|PC=NONE|MEM=NONE|SZ=4|GTS=0xabcdef",
          "Memory Reference  Store Data|ACC=D2|LDR=2|DAS=|SZ=4|CNT=4|DATA=(0x44332211)|LCI=[1]"},
         {}},
        {"128 bytes to load: eight are sent",
         RecordStream().Ops(
             OpcodeSequence().MemRefCommand(0x0A8, 0x2B).MemRefData(0x098, 0x00, LowBytes(0x0102030405060708, 8))),
         {"Memory Reference Load Command|ACC=D1|LDR=0|PC=NONE|MEM=NONE|SZ=128",
          "Memory Reference  Load Data|ACC=D1|LDR=0|DAS=Cpu Register|SZ=128|CNT=8|DATA=(0x102030405060708)|LCI=[1]"},
         {}},
        {"a second command replaces the first",
         RecordStream().Ops(
             OpcodeSequence().MemRefCommand(0x0A9, 0x08).MemRefCommand(0x0A9, 0x08).MemRefData(0x099, 0x00, {0xAB})),
         {kLoadCommand1, kLoadCommand1,
          "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=1|CNT=1|DATA=(0xab)|LCI=[3]"},
         {}},
        {"data short of its command's size leaves the command waiting",
         RecordStream().Ops(LoadCommand32().MemRefData(0x099, 0x00, {1, 2}).TimingGap().MemRefData(0x099, 0x00, kEightBytes)),
         {kLoadCommand32, "Timing Gap",
          "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=32|CNT=8|DATA=(0x8877665544332211)|LCI=[1]"},
         {kFewerLoadBytes}},
        {"data of no command may stop early and is dropped",
         RecordStream().Ops(OpcodeSequence().MemRefData(0x099, 0x00, {0xAA, 0xBB}).TimingGap()), {"Timing Gap"}, {}},
        {"data of no command cut by a marker",
         RecordStream().Ops(OpcodeSequence().MemRefData(0x099, 0x00, {0xAA})).PageEnd(), {"End of trace data page"},
         {kFewerLoadBytes}},
        {"a data error reads no bytes and clears the entry",
         RecordStream().Ops(LoadCommand32().MemRefData(0x099, 0x50).MemRefData(0x099, 0x00, {1}).TimingGap()),
         {kLoadCommand32, "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=L2 Cache|SZ=32|CNT=0|DATA=ERR|LCI=[1]",
          "Timing Gap"},
         {}},
        {"a gap drops every waiting command",
         RecordStream().Ops(OpcodeSequence()
                                .MemRefCommand(0x0A9, 0x08)
                                .MemRefGap({3, 4, 5})
                                .MemRefData(0x099, 0x00, {1})
                                .TimingGap()),
         {kLoadCommand1, "Memory Reference Trace Gap|LDR=3|STR=4", "Timing Gap"}, {}},
    });
}

// Breaks off commands and data at each optional part. Two kinds of ending matter: the header 0x006
// proves that the sequence is over, while a page end leaves open whether more bytes would have
// come. The first gives Incomplete with a Missing text, the second, after one byte of the field,
// gives Ambiguous.
TEST(MemRefSequences, MalformedCommandsAndDataAreReported)
{
    // The second word chooses which part is awaited: 0x201 a data address, 0x206 a program
    // counter, 0x204 an event offset. With 0x200 the command 0x0B1 goes straight to its time
    // stamp. The Timing Gap expected after an error shows that the 0x006 which broke the sequence
    // is not swallowed but decoded as a sequence of its own. In the compressed data row the same
    // P2 value 0x201 means something else, because there it follows the data opcode 0x099.
    // Messages are listed as the decoder words them, so take the text from its output and not from
    // the opcode.
    ExpectDecodes({
        {"command P2 missing", RecordStream().Ops({0x0A1, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Store Command: Missing header (P1)")}},
        {"data address missing", RecordStream().Ops({0x0A9, 0x201, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Load Command: Missing data address")}},
        {"data address cut", RecordStream().Ops({0x0A9, 0x201, 0x100}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Load Command: Incomplete data address")}},
        {"program counter missing", RecordStream().Ops({0x0A1, 0x206, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Store Command: Missing program counter")}},
        {"program counter cut", RecordStream().Ops({0x0A1, 0x206, 0x100}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Store Command: Incomplete program counter")}},
        {"event offset missing", RecordStream().Ops({0x0A1, 0x204, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Store Command: Missing event offset")}},
        {"event offset cut", RecordStream().Ops({0x0A1, 0x204, 0x101}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Load Command: Incomplete event offset")}},
        {"time stamp missing", RecordStream().Ops({0x0B1, 0x200, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Load Command: Missing GTS")}},
        {"time stamp cut", RecordStream().Ops({0x0B1, 0x200, 0x101}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Load Command: Incomplete GTS")}},
        {"compressed data", RecordStream().Ops({0x099, 0x201, 0x006}), {"Timing Gap"},
         {ProtocolError("Memory Reference Load Data: data compression not supported")}},
        {"data P2 missing, for a store too", RecordStream().Ops({0x091, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Load Data: Missing header (P1)")}},
        {"data bytes missing", RecordStream().Ops({0x091, 0x200, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Store Data: Missing data bytes")}},
    });
}

// A delivery holds the access and its data in one sequence, so it needs no earlier command and
// must not touch one that waits. The row with LoadCommand32 proves this: a store delivery comes
// between the command and its data, and the data still finds the command with LCI=[1].
TEST(MemRefSequences, DeliveriesCarryAccessAndDataAtOnce)
{
    // The builder takes the first header, an optional second header, the data, the data address,
    // the program counter or event offset, and last the time stamp. Passing nullopt leaves the
    // second header out, and the line then reports a store on D1. The low digit of a lone header
    // picks the part that follows, as in a command's P2: 0x0C1 a data address, 0x0C4 an event
    // offset, 0x0C6 a program counter. 0x0C8 needs one data byte and 0x0C9 more than one, so a
    // single 0x201 is too few. Without data the line still prints SZ=0 and DATA=(0x0).
    ExpectDecodes({
        {"one byte stored", RecordStream().Ops({0x0C8, 0x2AB}),
         {"Memory Reference|Store|PC=NONE|MEM=NONE|ACC=D1|SZ=1|DATA=(0xab)"}, {}},
        {"a load with a time stamp and no data",
         RecordStream().Ops(OpcodeSequence().MemRefDelivery(0x0E0, 0x0C2, {}, {}, {}, LowBytes(0x1234, 6))),
         {"Memory Reference|Load|PC=NONE|MEM=NONE|ACC=D1|SZ=0|DATA=(0x0)|GTS=0x1234"}, {}},
        {"every part",
         RecordStream().Ops(OpcodeSequence().MemRefDelivery(0x0FF, 0x0CD, kEightBytes, LowBytes(0x2000, 7), kPc)),
         {"Memory Reference|Load|PC=0x1000|MEM=0x2000|DBG|ACC=D2|SZ=128|DATA=(0x8877665544332211)"}, {}},
        {"an event offset",
         RecordStream().Ops(OpcodeSequence().MemRefDelivery(0x0C4, std::nullopt, {}, {}, LowBytes(5, 2))),
         {"Memory Reference|Store|PC=E+5|MEM=NONE|ACC=D1|SZ=0|DATA=(0x0)"}, {}},
        {"a delivery leaves the commands alone",
         RecordStream().Ops(LoadCommand32().Add({0x0C8, 0x2AB}).MemRefData(0x099, 0x00, kEightBytes)),
         {kLoadCommand32, "Memory Reference|Store|PC=NONE|MEM=NONE|ACC=D1|SZ=1|DATA=(0xab)",
          "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=32|CNT=8|DATA=(0x8877665544332211)|LCI=[1]"},
         {}},
        {"time stamp missing", RecordStream().Ops({0x0E0, 0x0C2, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Delivery: Missing GTS")}},
        {"compressed data", RecordStream().Ops({0x0C8, 0x0D0, 0x006}), {"Timing Gap"},
         {ProtocolError("Memory Reference Delivery: data compression not supported")}},
        {"data missing", RecordStream().Ops({0x0C8, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Delivery: No data bytes in sequence")}},
        {"data short", RecordStream().Ops({0x0C9, 0x201, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Delivery: Too few data bytes in sequence")}},
        {"a marker after the header", RecordStream().Ops({0x0C8}).PageEnd(), {"End of trace data page"},
         {Incomplete("Memory Reference Delivery")}},
        {"data address missing", RecordStream().Ops({0x0C1, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Delivery: Missing data address")}},
        {"program counter missing", RecordStream().Ops({0x0C6, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Delivery: Missing program counter")}},
        {"event offset cut", RecordStream().Ops({0x0C4, 0x105}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Delivery: Incomplete event offset")}},
    });
}

// Covers the short sequences that belong to no single access. Their effect on waiting commands is
// tested with the commands above; here only their own lines and endings count.
TEST(MemRefSequences, GapsAndSyncs)
{
    // Gap counts are optional and missing ones print as zero, so 0x034 followed by a new header is
    // complete. Cut by a page end it is ambiguous, since another count might have followed. A sync
    // needs exactly one more word, whose low byte is the id: 0x209 gives ID=9. The last row
    // expects two equal lines, one for the sync outside the window and one for the sync inside it.
    ExpectDecodes({
        {"a gap without counts", RecordStream().Ops({0x034, 0x006}),
         {"Memory Reference Trace Gap|LDR=0|STR=0", "Timing Gap"}, {}},
        {"a gap with lost loads only", RecordStream().Ops({0x034, 0x203, 0x006}),
         {"Memory Reference Trace Gap|LDR=3|STR=0", "Timing Gap"}, {}},
        {"a gap cut by a marker", RecordStream().Ops({0x034, 0x203}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Memory Reference Gap: Amiguous sequence termination")}},
        {"sync", RecordStream().Ops({0x082, 0x209}), {"Memory Reference Sync Point|ID=9"}, {}},
        {"sync id missing", RecordStream().Ops({0x083, 0x006}), {"Timing Gap"},
         {Incomplete("Memory Reference Sync: Missing sync id")}},
        {"periodic sync, also inside a window",
         RecordStream().Ops(OpcodeSequence().PeriodicSync().EscapeWindow(OpcodeSequence().PeriodicSync())),
         {"Periodic Data Sync", "Periodic Data Sync"}, {}},
    });
}

// A streaming buffer is sent as two headers, 64 template bytes, the starting address and, if the
// second header asks for it, a program counter or event offset. The printed line has another
// order, with START and PC ahead of the data.
TEST(MemRefSequences, StreamingBuffersCarryTheirWholeTemplate)
{
    // The counting values make the shortened text checkable at both ends: it must begin with 00
    // and end with 3f, which is 63, the last of 64 bytes.
    const Bytes engineTemplate = CountingBytes(64);
    const Bytes start = LowBytes(0x3000, 7);
    const std::string templateText = "|DATA=(00010203...3c3d3e3f)";
    // Returns the stream itself, so a row can append a header or a page end to a buffer that stops
    // early. Empty start or PC bytes stand for a field that is not sent, which is how the
    // missing-field rows are built.
    const auto buffer = [](uint16_t header, uint16_t secondHeader, const Bytes& bytes, const Bytes& startBytes,
                           const Bytes& pc = {}) {
        return RecordStream().Ops(OpcodeSequence().StreamingBuffer(header, secondHeader, bytes, startBytes, pc));
    };
    // The first header selects open (0x084) or restore (0x085). The second selects what comes
    // last: 0x084 nothing, 0x085 a program counter, 0x086 an event offset, while 0x087 is refused.
    // An offset of 16 prints as PC=0x10 here, not as E+16 as in the other sequences. The window
    // row writes template byte 0 by hand as 0x100 and continues from index 1; the Timing Gap
    // inside the window comes out first because the buffer's line has to wait for the start
    // address.
    ExpectDecodes({
        {"open with a PC", buffer(0x084, 0x085, engineTemplate, start, kPc),
         {"STROPEN Buffer |START=0x3000|PC=0x1000" + templateText}, {}},
        {"restore without a PC", buffer(0x085, 0x084, engineTemplate, start),
         {"STRRSTR Buffer |START=0x3000" + templateText}, {}},
        {"open with an event offset", buffer(0x084, 0x086, engineTemplate, start, LowBytes(16, 2)),
         {"STROPEN Buffer |START=0x3000|PC=0x10" + templateText}, {}},
        {"a window inside the template",
         RecordStream().Ops(OpcodeSequence()
                                .Add({0x084, 0x084, 0x100})
                                .EscapeWindow(OpcodeSequence().TimingGap())
                                .Continues(Bytes(engineTemplate.begin() + 1, engineTemplate.end()))
                                .Field(start)),
         {"Timing Gap", "STROPEN Buffer |START=0x3000" + templateText}, {}},
        // The fields that follow then start sequences of their own.
        {"63 template bytes", buffer(0x084, 0x085, CountingBytes(63), start, kPc),
         {"Register Branch Address|PC=0x3000", "Register Branch Address|PC=0x1000"},
         {Incomplete("Streaming Buffer: Not enough template register bytes received")}},
        {"an invalid command", RecordStream().Ops({0x086, 0x006}), {"Timing Gap"},
         {ProtocolError("Streaming Buffer: Invalid command id")}},
        {"second header missing", RecordStream().Ops({0x084, 0x006}), {"Timing Gap"},
         {Incomplete("Streaming Buffer: missing header")}},
        {"an invalid PC format", RecordStream().Ops({0x084, 0x087, 0x006}), {"Timing Gap"},
         {ProtocolError("Streaming Buffer: sequence contains invalid pc format")}},
        {"template missing", RecordStream().Ops({0x084, 0x084, 0x006}), {"Timing Gap"},
         {Incomplete("Streaming Buffer: Missing template register")}},
        {"starting address missing", buffer(0x084, 0x084, engineTemplate, {}).Ops({0x006}), {"Timing Gap"},
         {Incomplete("Streaming Buffer: Missing starting address")}},
        {"starting address cut", buffer(0x084, 0x084, engineTemplate, {0x00}).PageEnd(), {"End of trace data page"},
         {Ambiguous("Streaming Buffer")}},
        {"program counter missing", buffer(0x084, 0x085, engineTemplate, start).Ops({0x006}), {"Timing Gap"},
         {Incomplete("Streaming Buffer: Missing program counter")}},
        {"event offset missing", buffer(0x084, 0x086, engineTemplate, start).Ops({0x006}), {"Timing Gap"},
         {Incomplete("Streaming Buffer: Missing event offset")}},
    });
}

// Dropped data leaves no trace in the normal output, so this test reads the debug stream, where
// replacement and dropping are both announced.
TEST(MemRefSequences, TheDebugStreamWarnsOfReplacedCommandsAndDroppedData)
{
    // The load data uses up the only waiting entry, which is the second command. The store data
    // after it finds none.
    const DecodedRun run = Decode(RecordStream().Ops(OpcodeSequence()
                                                         .MemRefCommand(0x0A9, 0x08)
                                                         .MemRefCommand(0x0A9, 0x08)
                                                         .MemRefData(0x099, 0x00, {0xAB})
                                                         .MemRefData(0x091, 0x00, {0xCD})
                                                         .TimingGap()));
    // Order matters: the warning comes before the line of the replacing command and names the
    // older one as (1). The unmatched data is printed first and then discarded. Having no command
    // to take a size from, it shows SZ=8 with CNT=1.
    EXPECT_EQ(DebugLinesBeyondOpcodes(run.debug),
              (Lines{kLoadCommand1, "Warning: An outstanding memory load for this ACC/LDR exists (1)", kLoadCommand1,
                     "Memory Reference  Load Data|ACC=D1|LDR=1|DAS=Cpu Register|SZ=1|CNT=1|DATA=(0xab)|LCI=[3]",
                     "Memory Reference  Store Data|ACC=D1|LDR=1|DAS=|SZ=8|CNT=1|DATA=(0xcd)|LCI=[MISSING]",
                     "Discarding.  No matching Memory Reference Store Command.", "Timing Gap",
                     "End of trace data"}));
}

}  // namespace
