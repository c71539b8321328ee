/*
 * Turns a 64-bit trace status word into readable text. Constant tables hold a short text and a
 * long description for field values, and kStandardSet lines them up with kStatusWordFields and
 * gives each field a bound; the error code's texts come from DecoderErrorText instead. Compose
 * does the work: it walks the fields in a given order, skips those that are zero, answers one
 * fixed text if a value reaches its bound, and joins what FieldText returns. The three functions
 * that take a word differ only in the order and the kind of text they pass to Compose. The tables
 * are constants, so no call changes shared state.
 */
#include "status_word_texts.h"

#include <array>
#include <cstddef>

#include "decoder_errors.h"
#include "decoder_records.h"
#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// An entry's position is its meaning: FieldText reads entry value - 1, so value 1 gives the first
// text here and value 4 the last, while 0 means there is nothing to report and has no entry.
// Reordering entries, or inserting one in the middle, would give existing values other texts. This
// holds for the tables below as well.
constexpr StatusValueTexts kSecureNotice[] = {
    {"Trace collection disabled, entering secure code",
     "All trace collection was disabled as the PC reached a segment of secure code where trace is not allowed."},
    {"Trace collection disabled, branching to secure code",
     "All trace collection was disabled as the PC was branched to a segment of secure code where trace is not "
     "allowed."},
    {"Trace collection disabled, taking interrupt to secure code",
     "All trace collection was disabled as an interrupt was taken to a segment of secure code where trace is not "
     "allowed."},
    {"Trace collection resuming, exiting secure code",
     "Trace collection is resuming as the secure code that disabled trace collection has been exited."},
};

// Value 0 is not "off": it adds no text at all, and collection being switched off is value 2.
// Appending a fourth entry also means raising this field's bound in kStandardSet from 4 to 5, or
// the static_assert stops the build.
constexpr StatusValueTexts kPcCollection[] = {
    {"PC collection on", "A trigger enabled tracing the program counter at this point."},
    {"PC collection off", "A trigger disabled tracing the program counter at this point."},
    {"Debug pipeline flushed, real time interrupt caused trace FIFO flush",
     "The devices debug pipeline had its remaining samples expelled. This is seen on some CPUs when halted at a "
     "breakpoint and a non-traced interrupt forced remaining trace samples out of the systems pipeline."},
};

// Values 2 and 3 have the same effect on the cycle columns but different causes: a trigger
// switched stall timing off, or the first timing frame could not be matched to a PC frame. Values
// 6 and 7 differ in what the cycles cover, since 6 may include pipeline stalls and 7 counts the
// halt alone.
constexpr StatusValueTexts kStallTiming[] = {
    {"Stall timing collection on, cycle columns show stall timing and pipeline advances",
     "A trigger enabled tracing timing information at this point."},
    {"Stall timing collection off, cycle columns show only pipeline advances",
     "A trigger disabled tracing timing information at this point."},
    {"Missing stall timing data, cycle columns show only pipeline advances",
     "Some timing trace information at the start of the buffer was missing in such a manner that the first frame "
     "of timing trace information could not be correlated to the first PC trace frame."},
    {"Stall timing disabled during emulation halt",
     "Timing trace information collection during the breakpoint was disabled."},
    {"Stall timing data missing during emulation halt",
     "There was no timing trace information collected during an emulation halt when the trace setup information "
     "indicated that it would be. This message can only be displayed if the trace system was improperly "
     "configured."},
    {"Emulation halt and/or pipeline stall cycle(s)",
     "Indicates the cycle count information correlates to the duration of an emulation halt or a pipestall or a "
     "combination of the two. This message can only be displayed if the trace system was improperly configured."},
    {"Emulation halt cycle(s)",
     "Indicates the cycle count information correlates to the duration of an emulation halt."},
    // Beyond what the field's three bits hold.
    {"Timing collection with threshold on", "Timing collection with threshold on"},
};

// With one entry the field acts as a flag: 1 reports the marker, and a value of 2 or more makes
// the whole word read as not valid.
constexpr StatusValueTexts kTraceMarker[] = {
    {"Trace marker", "Sample marks the location of a device configured trace marker point."},
};

// Values 1 to 3 mark the gap itself, while 4 and 5 mark instructions that accessed memory during a
// data trace gap. Value 11 has a short text but an empty description, so StatusWordDescription
// adds nothing readable for it although the field still counts as reported.
constexpr StatusValueTexts kCollectionGap[] = {
    {"Gap in timing collection",
     "There was insufficient bandwidth to transmit all the timing information, the transmitter had to leave a gap "
     "in it."},
    {"Gap in PC collection",
     "There was insufficient bandwidth to transmit all the program counter information, the transmitter had to "
     "leave a gap in it."},
    {"Gap in data trace collection",
     "There was insufficient bandwidth to transmit all the data trace information, the transmitter had to leave a "
     "gap in it."},
    {"In write data collection gap",
     "The instructions executed on this sample wrote to memory at a point when the transmitter was unable to send "
     "all data trace information. This data value may or may not of been attempted to of been traced."},
    {"In read data collection gap",
     "The instructions executed on this sample read memory at a point when the transmitter was unable to send all "
     "data trace information. This data value may or may not of been attempted to of been traced."},
    {"In predication collection gap",
     "There was insufficient bandwidth to transmit all the predication information, the transmitter had to leave a "
     "gap in it."},
    {"In external event collection gap",
     "There was insufficient bandwidth to transmit all the external event information, the transmitter had to "
     "leave a gap in it."},
    {"In memory/cache event collection gap",
     "There was insufficient bandwidth to transmit all the memory/cache information, the transmitter had to leave "
     "a gap in it."},
    {"In stall cycle collection gap",
     "There was insufficient bandwidth to transmit all the stall cycle information, the transmitter had to leave a "
     "gap in it."},
    {"FIFO overflow", "FIFO overflow"},
    {"Export latency overflow", ""},
};

// Values 1 and 3 mark the two ends of the collected data; value 2 marks a temporary stop between
// them, after which more samples can follow.
constexpr StatusValueTexts kRecordingState[] = {
    {"Start of trace", "The receiver collected no trace information before this point."},
    {"Receiver stopped recording", "The receiver temporary stopped data collection at this point."},
    {"End of trace", "The receiver collected no trace information after this point."},
};

// Reports cycles that belong to a stall alone. Cycles that may mix a stall with an emulation halt
// are value 6 of kStallTiming, a separate field, so both texts can appear for one word.
constexpr StatusValueTexts kPipelineStall[] = {
    {"Pipeline stall", "Indicates the cycle count information correlates to the duration of a pipestall."},
};

// A false predicate is value 2, not 0. A field of 0 says nothing about predication, so it must not
// be read as "not executed".
constexpr StatusValueTexts kPredication[] = {
    {"Predicated true", "The value of the instruction predication allowed the instruction to be executed."},
    {"Predicated false", "The value of the instruction predication did not allow the instruction to be executed."},
};

// Values 1 and 7 both report an emulation halt and differ in whether the program counter was
// known. Values 5 and 6 give the cause of leaving idle; the plain "Exited idle" text, without a
// cause, belongs to kExecutionState.
constexpr StatusValueTexts kCpuEvent[] = {
    {"Emulation halt", "The device stopped execution due to an emulation breakpoint."},
    {"Start of CPU reset", "The device went into reset at this point."},
    {"End of CPU reset", "The device came out of reset at this point."},
    {"Interrupt context switch cycles",
     "The device is preparing to service an interrupt. No instructions were executed at this time."},
    {"Exited idle due to PC change by user", "Idle was exited due to a change in the program counter in the debugger."},
    {"Exited idle due to interrupt", "Idle was exited due to an interrupt."},
    {"Emulation halt at unknown PC",
     "The device stopped execution due to an emulation breakpoint but the program counter value was not known."},
    {"PC change by user", "The program counter value of the device was changed in the debugger."},
    {"Interrupt/exception taken when attempting to halt",
     "The device was attempting to take a breakpoint but was not able to due to an interrupt or exception."},
    {"Return from interrupt instruction", "A device instruction that returns from an interrupt was executed."},
    {"Interrupt/exception occurred", "An interrupt or exception occurred in the device."},
};

// Described by their own texts.
constexpr StatusValueTexts kExecutionState[] = {
    {"Execution continued", "Execution continued"},
    {"At branch destination", "At branch destination"},
    {"Block repeat", "Block repeat"},
    {"Instruction repeat", "Instruction repeat"},
    {"Entering idle", "Entering idle"},
    {"Exited idle", "Exited idle"},
    {"Exited idle all zeros", "Exited idle all zeros"},
    {"Exited idle clock stop", "Exited idle clock stop"},
};

// The phases are not listed in the order a loop runs through them: the kernel is value 1, the
// prolog 2 and the epilog 3. Sorting them into running order would swap the texts of values 1 and
// 2. Values 5 and 6 form a pair for a loop whose termination condition was true from the start,
// told apart by whether the instruction is RMASKed.
constexpr StatusValueTexts kLoopState[] = {
    {"RLOOP Kernel",
     "The PC value of the sample was executed as part of an RLOOP kernel. The kernel is the period when the loop is "
     "executed in a steady state with the maximum number of loop iterations executing simultaneously."},
    {"RLOOP Prolog",
     "The PC value of the sample was executed as part of an RLOOP prolog. The prolog is the period before the loop "
     "reaches the kernel in which the loop is winding up."},
    {"RLOOP Epilog",
     "The PC value of the sample was executed as part of an RLOOP epilog. The epilog is the period after the loop "
     "leaves the kernel in which the loop is winding down."},
    {"RLOOP early exit",
     "The RLOOP had an early exit condition and started to drain before the kernel of the loop was reached."},
    {"RLOOP NOP",
     "The initial termination condition evaluated to be true, this non-RMASKed instruction is executed as a NOP."},
    {"Executed due to RMASK",
     "The initial termination condition evaluated to be true, this RMASKed instruction is executed as normal."},
    {"NOP cycle due to pending RLOOP load stage boundary",
     "In situation of an RLOOP early exit where the dynamic length of the RLOOP is not an exact multiple of the "
     "loops iteration interval there will be NOP cycles executed on the last stage such that the final stage will "
     "have a cycle count equal to the iteration interval."},
    {"NOP cycle due to pending RLOOP post loop fetch delay",
     "If an RLOOP has a specified post epilog code delay interval in the RKERNEL that exceeds the duration of the "
     "epilog then NOP cycles will be executed after the epilog has completed and before the post epilog code delay "
     "interval is reached."},
};

// Values 2 and 4 both leave the overlay undecided, for opposite reasons: with 2 the trace fits
// several code sections, with 4 it fits none. Value 3 reports an ambiguity that the user's choice
// has settled.
constexpr StatusValueTexts kOverlayState[] = {
    {"Start of overlay",
     "The program data has two or more code sections that share the same program address. This message may be "
     "displayed for the first executed sample of the overlay code or at the starting location of a new sync frame "
     "counter."},
    {"Overlay selection is ambiguous",
     "The program data has two or more code sections that share the same program address and the trace decoder "
     "could not determine which code section was executed as the trace data correlated with multiple sections "
     "correctly. This message may be displayed for the first executed sample of the overlay code or at the "
     "starting location of a new sync frame counter."},
    {"User selected overlay",
     "The program data has two or more code sections that share the same program address and the user has "
     "selected the correct overlay that was otherwise ambiguous to the decoder. This message may be displayed for "
     "the first executed sample of the overlay code or at the starting location of a new sync frame counter."},
    {"Unknown overlay due to data problem",
     "The program data has two or more code sections that share the same program address and the trace decoder "
     "could not determine which code section was executed as the trace data did not correlate with any of the "
     "sections correctly. This message may be displayed for the first executed sample of the overlay code or at "
     "the starting location of a new sync frame counter."},
};

// The texts tell how far a problem reaches: values 1, 7, 8 and 22 abort the current export frame,
// while 23 ends the decoding altogether. Values 9 to 14 report data that broke off, not data that
// was wrong. As the longest table it is the easiest to shift by accident: value 22 must stay at
// index 21, so new texts belong at the end, with the bound of 30 raised to match.
constexpr StatusValueTexts kDecodeProblem[] = {
    {"Bad trace information, current export frame processing aborted",
     "The decoder encountered a problem with the trace data that prevented it from decoding properly."},
    {"Bad data trace",
     "The decoder encountered a problem with the data trace information that prevented the data from decoding "
     "properly."},
    {"Bad predication data",
     "The decoder encountered a problem with the predication trace information that prevented the data from "
     "decoding properly."},
    {"Bad external event data",
     "The decoder encountered a problem with the external event trace information that prevented the data from "
     "decoding properly."},
    {"Bad system event data",
     "The decoder encountered a problem with the system event trace information that prevented the data from "
     "decoding properly."},
    {"Bad last stall standing data",
     "The decoder encountered a problem with the last stall standing trace information that prevented the data "
     "from decoding properly."},
    {"Bad PC, current export frame processing aborted",
     "The trace flow indicated that a PC value was executed that does not contain any program data."},
    {"Bad program instruction, current export frame processing aborted",
     "The trace flow indicated that a PC was executed that does not contain valid a program instruction."},
    {"Incomplete frame", "The trace data being processed had an abrupt termination."},
    {"Incomplete data trace frame",
     "The trace data being processed had an abrupt termination in the data trace information."},
    {"Incomplete predication frame",
     "The trace data being processed had an abrupt termination in the predication information."},
    {"Incomplete external event frame",
     "The trace data being processed had an abrupt termination in the external event information."},
    {"Incomplete memory/cache event frame",
     "The trace data being processed had an abrupt termination in the memory/cache event information."},
    {"Incomplete stall cycle frame",
     "The trace data being processed had an abrupt termination in the stall cycle information."},
    {"Unusable PC frame",
     "A section of trace data could not be used since its start-up state is dependent upon the successful "
     "completion of the prior PC frame. Other trace information may be reported such as the cycle count of the "
     "unusable PC frame."},
    {"Imprecise timing count",
     "In some situations after a PC gap or data error the decoder will attempt to provide the trace timing "
     "information that could not be correlated with the remaining PC frame information. On some devices, the cycle "
     "count can have a small margin of error up to 10 cycles so exact accuracy can not be guaranteed."},
    {"Read / write data is repeated additional times",
     "Trace data collection receivers can compress data trace information in such that the samples can be "
     "displayed on a single output line. The repeat count of the data trace information is contained in the cycle "
     "count field."},
    {"Unusable data PC, data address or data value",
     "Portions of the collected data trace values could not be used due to a lack of data context."},
    {"Unusable PC value",
     "The PC address was traced but no additional PC trace information can be reported due to a preceding data "
     "problem."},
    {"Branch address during frame resynchronization",
     "The PC flow branched to this PC location but no additional PC trace information can be reported due to a "
     "preceding data problem."},
    {"Interrupt during frame resynchronization",
     "The PC flow took an interrupt to this PC location but no additional PC trace information can be reported due "
     "to a preceding data problem."},
    {"Bad PC trace data, current export frame processing aborted",
     "The decoder encountered a problem with the trace data that prevented the current PC frame from decoding "
     "properly."},
    {"Bad trace information, trace processing aborted",
     "The decoder encountered a repetitive sever problem with the trace data that prevented it from decoding "
     "properly. Decoding was aborted before the requested samples were collected."},
    {"PC and data alignment error",
     "There was a problem processing the data trace information in that it was not properly correlating to its "
     "associated PC information."},
    {"Timing data mismatches PC",
     "There was a problem processing the timing trace information in that it was not properly correlating to its "
     "associated PC information."},
    {"Data value with prior executed PC",
     "The data value on this sample resulted from the execution of the PC in the prior sample, the PC value listed "
     "in this sample did not execute an addition time."},
    {"Insufficient collected data to find starting frame marker",
     "The collected trace data ended before a starting frame marker was found, so decoding could not begin at this "
     "point."},
    {"A data error prevented the collected data from being synchronized.",
     "An error in the collected trace data kept the decoder from finding a point at which it could synchronize with "
     "the data."},
    {"Multi-transitions detected",
     "The receiver saw a trace signal change more than once within one sample period, so the sampled value may not "
     "be what the target sent."},
};

// Kept in a field of its own so that one word can carry this mark next to a text from
// kDecodeProblem; Compose then joins the two.
constexpr StatusValueTexts kNotVerified[] = {
    {"Sample not verified",
     "The trace sample could not be verified to be accurate. Correct the problem associated with the error message "
     "at the end of the block of samples that are marked as not verified. In lieu of correcting the problem, sample "
     "information of interest may be used if the data can be corroborated with other evidence."},
};

// In the order of kStatusWordFields.
constexpr StatusTextSet kStandardSet = {{
    FieldTexts(5, kSecureNotice),
    FieldTexts(4, kPcCollection),
    FieldTexts(9, kStallTiming),
    FieldTexts(2, kTraceMarker),
    FieldTexts(12, kCollectionGap),
    FieldTexts(4, kRecordingState),
    FieldTexts(2, kPipelineStall),
    FieldTexts(3, kPredication),
    FieldTexts(12, kCpuEvent),
    FieldTexts(9, kExecutionState),
    FieldTexts(9, kLoopState),
    FieldTexts(5, kOverlayState),
    FieldTexts(30, kDecodeProblem),
    FieldTexts(2, kNotVerified),
    {72, nullptr, 0},  // the decoder error code: the error table's texts
}};

// A field never holds more texts than it has valid values.
constexpr bool TextsWithinBounds(const StatusTextSet& set)
{
    // Runs at compile time through the static_assert below, so a table that outgrows its bound
    // never reaches a running decoder.
    for (const StatusFieldTexts& field : set.fields) {
        // Value 0 needs no text, so a bound of 5 leaves the values 1 to 4 and room for at most
        // four texts. The zero test has to come first: 0 - 1u wraps to the largest unsigned value,
        // and the comparison would then accept any count. Fewer texts than the bound allows is
        // fine, since FieldText answers an empty string for the missing ones.
        if (field.bound == 0 || field.count > field.bound - 1u) {
            return false;
        }
    }
    return true;
}
// Only the standard set is checked here. Another set handed to the functions below gets no such
// check from them.
static_assert(TextsWithinBounds(kStandardSet), "a field's texts lie below its bound");

// Replaces the whole result, for short texts and long descriptions alike.
constexpr const char* kDataNotValid = "Data not valid";

// Selects which of an entry's two strings FieldText returns, so that one loop in Compose serves
// both.
enum class TextKind { Short, Long };

// Expects a value from 1 up to below the field's bound. Compose ensures this by dealing with zero
// and out-of-bound values first; a value of 0 would make value - 1 wrap and index far outside the
// table.
const char* FieldText(const StatusTextSet& set, std::size_t field, std::uint32_t value, TextKind kind)
{
    // This test must precede the table lookup: the standard set gives the error code no table and
    // a count of 0, so any code would otherwise come back as an empty string. The set's bound of
    // 72 still applies, as Compose checks it before calling.
    if (field == kStatusFieldErrorCode) {
        return DecoderErrorText(static_cast<int>(value));
    }
    const StatusFieldTexts& texts = set.fields[field];
    // A valid value may lack a text. With a bound of 9 and a table of six entries, values 7 and 8
    // would end here instead of reading past the table.
    if (value > texts.count) {
        return "";
    }
    // Values start at 1 and the table at 0: value 3 of the PC collection field reads index 2, the
    // pipeline flush text.
    const StatusValueTexts& valueTexts = texts.values[value - 1];
    return kind == TextKind::Short ? valueTexts.text : valueTexts.description;
}

using FieldOrder = std::array<std::size_t, kStatusWordFieldCount>;

// The indices follow kStatusWordFields, which is also the order of the fields in a text set.
constexpr FieldOrder kTableOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// A permutation of the same fields. Each index has to appear exactly once: a missing one would
// hide its field and also leave its bound unchecked, and a repeated one would print its text
// twice.
constexpr FieldOrder kCellOrder = {0, kStatusFieldStallTiming, kStatusFieldPcCollection, 3, 4, 5, 6, 7,
                                   8, 9,  10, 11, 12, 13, 14};

// The order affects only how the texts are arranged. Whether a word is valid does not depend on
// it, because one field at or above its bound decides the result wherever it comes in the walk.
std::string Compose(const StatusTextSet& set, std::uint64_t word, const FieldOrder& order, TextKind kind)
{
    std::string text;
    bool appended = false;
    for (std::size_t field : order) {
        const std::uint32_t value = kStatusWordFields[field].ValueIn(word);
        // Zero means the field has nothing to report, so a word whose fields are all zero gives an
        // empty string.
        if (value == 0) {
            continue;
        }
        // The first invalid field discards the texts gathered so far, since a word with one
        // impossible value is not trusted in its other fields. For the error code, 71 is the last
        // value accepted and 72 is rejected. The check also keeps FieldText within its
        // precondition.
        if (value >= set.fields[field].bound) {
            return kDataNotValid;
        }
        // The flag records that a field was reported, which text.empty() could not tell: a field
        // may contribute an empty string and still be followed by a separator.
        if (appended) {
            text += ", ";
        }
        text += FieldText(set, field, value, kind);
        appended = true;
    }
    return text;
}

}  // namespace

// The reference stays valid for the whole run, as the set has static storage; callers can keep it
// and need not copy it.
const StatusTextSet& StandardStatusTextSet()
{
    return kStandardSet;
}

std::string StatusWordText(const StatusTextSet& set, std::uint64_t word)
{
    return Compose(set, word, kTableOrder, TextKind::Short);
}

std::string StatusWordDescription(const StatusTextSet& set, std::uint64_t word)
{
    return Compose(set, word, kTableOrder, TextKind::Long);
}

// With PC collection at 1 and stall timing at 2, the cell reads "Stall timing collection off,
// cycle columns show only pipeline advances, PC collection on", while StatusWordText puts "PC
// collection on" first. The texts themselves contain commas, so the result cannot be split back
// into fields.
std::string StatusWordCellText(const StatusTextSet& set, std::uint64_t word)
{
    return Compose(set, word, kCellOrder, TextKind::Short);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
