// Readers of job settings that both job managers use alike: each reads a few
// named settings anywhere below the node given (the first match of a
// depth-first, pre-order search) and answers plain values, which each job
// manager writes into its own job record. A missing setting never fails:
// each reader says what it answers then.
#pragma once

#include <cstdint>
#include <vector>

#include "EvxPropertyKit.h"
#include "named_kinds.h"

namespace TargetOperations {

// What starts or stops the watermark measurement of an event count: an
// address or range, a data-memory access or events. The members start at
// what a condition holds when its setting does not say.
struct WatermarkCondition {
    bool isEvent = false;
    std::vector<std::uint32_t> events;
    bool isDataMemory = false;
    std::uint64_t startAddress = 0;
    std::uint64_t endAddress = 0;
    std::uint32_t dataSize = 32;
    std::uint32_t accessWidths = 15;
    bool withData = false;
    std::uint64_t dataValue = 0;
    std::uint64_t dataMask = 0;
    // 1 when only reads count.
    std::uint32_t readAccess = 0;
};

}  // namespace TargetOperations

namespace EvxTrace {

// The address of the named location property: its 64-bit view first, else
// its 32-bit one zero-extended; 0 when missing or not a location. The page
// goes to the output when it is not null.
std::uint64_t GetLocationValue(TargetOperations::IProperty* root, const char* name, unsigned* page);

// The trigger address of a script job: the address of the first of "PC
// Address", "Interrupt Vector Address", "PC to Start Profile" and "Address of
// ISR" that the tree holds, else of "Memory Write Address"; 0 without any.
std::uint64_t ReadTriggerAddress(TargetOperations::IProperty* root);

// The bitwise complement of the integer "Data Mask"; 0 (not all ones) when it
// is missing or not an integer.
std::uint64_t ReadDataMask(TargetOperations::IProperty* root);

// "PC Size": "16 Bit" 16, "32 Bit" 32; 0 for any other text or none.
std::uint32_t ReadPcSize(TargetOperations::IProperty* root);

// "Data Size" in bits, by the table of size texts: 8 when missing, 0 when not
// a text or a text the table does not list.
std::uint32_t ReadDataSize(TargetOperations::IProperty* root, TargetOperations::NamedKindTable sizes);

// The access widths: the lane bits of the ticked booleans of the table
// ("8 Bit" 1, "16 Bit" 2, ...). When none is ticked, the width in bits of the
// text "Access Width" ("8 Bit" to "64 Bit"; 8 when it is missing, 0 for
// another text or a property that is not a text), marked by
// kSingleAccessWidth.
std::uint32_t ReadAccessWidths(TargetOperations::IProperty* root, TargetOperations::NamedKindTable laneBooleans);

// The memory access a data job triggers on.
struct MemoryAccess {
    // "Memory": 1 "Read", 2 "Any"; 0 for another text, which leaves a record
    // as it is.
    std::uint32_t kind = 0;
    // The access-width lanes, completed from the data size, or, when no lane
    // is ticked, the width in bits.
    std::uint32_t lanes = 0;
    // "Data Size", or the width of an "Access Width" that the tree holds.
    std::uint32_t dataSize = 0;
    // "Memory Mode" is "Byte Mode".
    bool byteMode = false;
};

// When no ticked lane is at least as wide as the data, the lane one step
// wider than the data size is added (2 for 8 bits, ..., 16 for 64 bits).
MemoryAccess ReadMemoryAccess(TargetOperations::IProperty* root, TargetOperations::NamedKindTable laneBooleans,
                              TargetOperations::NamedKindTable sizes);

// What a job counts before it acts.
struct CountSelection {
    std::uint32_t count = 0;
    // The count is one of cycles.
    bool inCycles = false;
};

// The skip count + 1 (32-bit arithmetic); without a skip count, the low 32
// bits of the integer "Cycle Count", in cycles when not 0.
CountSelection SelectCount(TargetOperations::IProperty* root, std::uint64_t skipCount);

// Appends a drive-pin action, with pin 0 and value 0 for an "EMU Pin Number"
// below the node of "EMU0", pin 1 and value 0 for "EMU1"; any other text adds
// no pin.
void AppendEmuPinAction(TargetOperations::IProperty* node, std::vector<std::uint32_t>& actions,
                        std::vector<std::uint32_t>& pins, std::vector<std::uint32_t>& pinValues);

// When "With Data" is "Yes": the integer "Data Value" (0 when missing) and
// ReadDataMask into the outputs, and true; otherwise false with the outputs
// left alone.
bool ReadDataQualifier(TargetOperations::IProperty* root, std::uint64_t& dataValue, std::uint64_t& dataMask);

// "Counter Size": "64 Bit" 64, "16 Bit" 16 for a kind that offers 16-bit
// counters; 32 for any other text or none.
std::uint32_t ReadCounterSize(TargetOperations::IProperty* root, bool offers16Bit);

// "Watermark Mode": "Max" 1, "Min" 2; 0 (no watermark) otherwise.
std::uint32_t ReadWatermarkMode(TargetOperations::IProperty* root);

// The condition of the sub-tree of that name below the root ("Start WM On",
// "Stop WM On"), whose own text chooses it: its location ("Location" for a
// "Location Type" "Point" or none, else "Start Location" and "End
// Location"), and for "Data Memory" the access widths and data size by the
// tables, the data qualifier and, from the root's "Memory" "Read", read
// accesses only; "Event" sets isEvent, and the caller reads the events below
// the sub-tree. Answers the sub-tree, borrowed from the tree; null, with the
// condition left alone, when there is none. The events are not touched.
TargetOperations::IProperty* ReadWatermarkCondition(TargetOperations::IProperty* root, const char* name,
                                                    TargetOperations::NamedKindTable laneBooleans,
                                                    TargetOperations::NamedKindTable sizes,
                                                    TargetOperations::WatermarkCondition& condition);

// A macroblock's location: X and Y index, 9 bits each, then the thread, 4
// bits.
std::uint64_t MacroblockId(std::uint64_t x, std::uint64_t y, std::uint64_t thread);
// Its qualifier: the Y mask in bits 0 to 8, the X mask in bits 16 to 24.
std::uint32_t MacroblockQualifier(std::uint64_t xMask, std::uint64_t yMask);

}  // namespace EvxTrace
