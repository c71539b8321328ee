// Turns the generic trace elements that OpenCSD emits into the rows the
// column table takes, kept compact: a run per instruction range and the
// passes over it that follow straight on, as a loop's do (where it starts,
// how its instructions are sized, its positions and cycle count; the rows'
// addresses and bytes are read from the image as the rows are handed out),
// a run of one row for an inaccessible address, the end of the trace or a
// decode error, and beside them the values single rows carry (trace status,
// time stamp), by row number.
//
// The pending row is the next one to be made: the elements that precede an
// instruction (trace on, time stamp) set its values before it exists. Until
// the trace has ended, the last row is held back as well, since an
// exception number, cycle count or time stamp that follows it may still
// belong to it; so the rows do not depend on where blocks or reads end.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bin_fmtr.h"
#include "sample_record.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CProgramDataSourceCoffIF;

class OcsdSampleBuilder {
public:
    // The run array grows in steps of this many runs.
    static constexpr std::size_t kGrowthStep = 4096;

    OcsdSampleBuilder();

    // The program image instructions are read from (not owned; may be null).
    void SetProgramSource(CProgramDataSourceCoffIF* programSource)
    {
        programSource_ = programSource;
        ForgetInstructionBytes();
    }
    // Program memory for OpenCSD and for instruction sizes: the bytes read,
    // 0 when there is no image, it fails or it throws; never more than asked.
    std::uint32_t ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer);

    // Applies one element; OCSD_RESP_FATAL_SYS_ERR when the buffer cannot
    // grow, OCSD_RESP_WAIT once the row target is ready, else OCSD_RESP_CONT.
    ocsd_datapath_resp_t OnTraceElement(const ocsd_generic_trace_elem& element);
    // The rows to make ready (the held-back one aside) before the element
    // callback asks OpenCSD to wait, so that the buffer stays near the size
    // of the read; unlimited until set.
    void SetRowTarget(std::uint64_t rows) { rowTarget_ = rows; }

    // A row of its own for a decode error (its trace status quotes the
    // decoder error code) at a trace position of its own, where the decode
    // of some trace was lost: the values set for the row to come are
    // dropped (the rows they were for never come), no later cycle count,
    // exception or time stamp reaches it, and the cycles of the rows after
    // it are counted afresh, as from the start of a decode.
    void AddErrorRow(std::uint32_t errorCode, std::uint32_t position);

    // Empties the buffer (pending row included) and counts positions from 0.
    void Reset();
    void ClearRunningCount() { runningCount_ = 0; }
    // Instruction bytes are read from the image a window at a time and kept
    // until the next block of trace: the image is read afresh from there.
    void ForgetInstructionBytes()
    {
        windowStarts_ = 0;
        ForgetShapes();
    }

    // Rows that may be handed out: all once the trace has ended, else all
    // but the last.
    std::uint64_t Ready(bool traceEnded) const;
    // Hands up to `count` ready rows to the column table in order, the rows
    // of instruction runs as such and every other row as its sample; the
    // rows the table took.
    std::uint64_t FormatReady(CBinFmtr& table, std::uint64_t count, bool traceEnded);
    // Passes over `count` ready rows (at most those ready).
    void Consume(std::uint64_t count, bool traceEnded);
    // The next ready row as its sample.
    SampleRecord NextReady();

    // The rows buffered from the front of the buffer, those handed out since
    // it last moved to the front included (it does once none is left to hand
    // out), and one of them as its sample.
    std::uint64_t SampleCount() const { return rowsMade_ - FrontRow(); }
    SampleRecord Sample(std::uint64_t index);
    std::uint64_t RunningCount() const { return runningCount_; }
    std::uint32_t PositionCounter() const { return positionCounter_; }
    // The data source's position of the trace that follows.
    void SetPositionCounter(std::uint32_t position) { positionCounter_ = position; }
    std::size_t Capacity() const { return runs_.capacity(); }
    // The most runs the buffer may hold; growing beyond fails as a failed
    // allocation does (decoder error 5). Unlimited unless a test sets it.
    void SetCapacityLimit(std::uint64_t runs) { capacityLimit_ = runs; }

private:
    enum class RunKind : std::uint8_t {
        kFourByte,      // instructions of 4 bytes each
        kThumb,         // 2 or 4 bytes, by each one's first halfword
        kInaccessible,  // one row: an address the image does not hold
        kEndOfTrace,    // one row without an address
        kDecodeError,   // the same, which no later element's values reach
    };
    // Rows made by one element, or by a range and the passes over it that
    // follow straight on (a loop's), whose rows continue its positions and
    // cycle counts: each pass's rows are those of the range again.
    struct Run {
        std::uint64_t address = 0;  // the first row's program address
        std::uint64_t end = 0;      // of instructions: the range's end address
        std::uint64_t firstRow = 0;  // row numbers count from the reset
        std::uint64_t rows = 0;      // passRows for every pass
        std::uint64_t cycles = 0;  // when counted: the running count before the first row
        std::uint64_t lastCycles = 0;
        std::uint32_t firstPosition = 0;
        std::uint32_t nextPosition = 0;  // the second row's; each further row's one more
        std::uint64_t passRows = 1;      // the rows of one pass
        RunKind kind = RunKind::kFourByte;
        bool counted = false;      // each row carries the running count
        bool lastCounted = false;  // the last row carries lastCycles
        // Instruction rows whose bytes and sizes are kept in the shapes'
        // store: from shapeFirst on, while the store is of shapeEpoch.
        std::uint32_t shapeFirst = 0;
        std::uint64_t shapeEpoch = 0;
    };
    // The instructions of a range the trace has run: a range that comes
    // again, as a loop's does, is sized and read from the image once, and its
    // rows' bytes and sizes are gathered from the shapes' store. A shape
    // holds while its epoch is the builder's; the epoch moves on with every
    // new block of trace (the image is read afresh from there) and whenever
    // the store is full.
    struct RangeShape {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::uint64_t epoch = 0;
        std::uint64_t rows = 0;
        std::uint32_t first = 0;  // where its instructions are in the store
        RunKind kind = RunKind::kFourByte;
        bool stored = false;  // a range of more than kShapeMostRows rows is not
    };
    // The values a single row carries besides its run's.
    struct RowValues {
        std::uint64_t row = 0;
        std::uint32_t present = 0;  // kSampleTraceStatus, kSampleGlobalTimeStamp
        std::uint64_t traceStatus = 0;
        std::uint64_t globalTimeStamp = 0;
    };
    // A row of the buffer: its number, its run, its place in the run and
    // its address (for a row of instructions past the first, whose address
    // is counted from the run's start).
    struct RowPlace {
        std::uint64_t row = 0;
        std::size_t run = 0;
        std::uint64_t rowInRun = 0;
        std::uint64_t address = 0;
    };

    static bool IsInstructions(RunKind kind) { return kind == RunKind::kFourByte || kind == RunKind::kThumb; }
    // How the instructions of a range element are sized.
    static RunKind InstructionKindOf(const ocsd_generic_trace_elem& range)
    {
        return range.isa == ocsd_isa_thumb2 ? RunKind::kThumb : RunKind::kFourByte;
    }
    // The shape of a range of instructions, found or made.
    const RangeShape& ShapeOf(RunKind kind, std::uint64_t start, std::uint64_t end)
    {
        RangeShape& shape = shapes_[((start >> 1) ^ (end >> 2)) % kShapeSlots];
        if (shape.epoch == shapeEpoch_ && shape.start == start && shape.end == end && shape.kind == kind) {
            return shape;
        }
        return MakeShape(shape, kind, start, end);
    }
    [[gnu::noinline]] const RangeShape& MakeShape(RangeShape& shape, RunKind kind, std::uint64_t start,
                                                   std::uint64_t end);
    // Drops every shape.
    void ForgetShapes()
    {
        ++shapeEpoch_;
        shapeOpcodes_.clear();
        shapeSizes_.clear();
    }
    ocsd_datapath_resp_t Response() const;
    // A range that is the last run's next pass joins it; whether it did.
    // Kept apart from the other elements, so that this most common case
    // saves no registers.
    [[gnu::always_inline]] inline bool ContinueLastRun(const ocsd_generic_trace_elem& element);
    [[gnu::noinline]] ocsd_datapath_resp_t OnOtherElement(const ocsd_generic_trace_elem& element);
    // At OnOtherElement's place: most of its elements are ranges.
    [[gnu::always_inline]] inline void AddInstructionRange(const ocsd_generic_trace_elem& element);
    // A run of one row at the end, after the pending row's values.
    void AddSingleRow(RunKind kind, std::uint64_t address);
    [[gnu::noinline]] void GrowRuns();
    // The pending row's values, kept for the row about to be made.
    [[gnu::noinline]] void KeepPendingValues();
    // The values of the last row, made when it has none.
    RowValues& LastRowValues();
    // The first values of a row at or after `row`, and those of `row`.
    std::vector<RowValues>::const_iterator ValuesFrom(std::uint64_t row) const;
    const RowValues* ValuesOf(std::uint64_t row) const;
    // Whether a last row is there for later elements' values.
    bool LastRowTakesValues() const { return !runs_.empty() && runs_.back().kind != RunKind::kDecodeError; }
    void SetLastCycles();
    static void SetStatusField(RowValues& values, std::size_t field, std::uint32_t value);

    // The 4 bytes at an instruction address, the first in the low byte, as a
    // program read there gives them (unread ones 0).
    std::uint32_t InstructionBytes(std::uint64_t address)
    {
        const std::uint64_t offset = address - windowStart_;
        if (offset < windowStarts_) {
            const std::uint8_t* bytes = window_.data() + offset;
            return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                   static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        }
        return ReadInstructionBytes(address);
    }
    // The same from a new window at the address.
    std::uint32_t ReadInstructionBytes(std::uint64_t address);
    std::uint32_t InstructionSize(RunKind kind, std::uint32_t bytes) const;
    std::uint64_t RowAddress(const Run& run, std::uint64_t rowInRun);
    SampleRecord RowSample(const RowPlace& place);

    std::uint64_t FrontRow() const { return runs_.empty() ? rowsMade_ : runs_.front().firstRow; }
    std::uint64_t ReadRow() const { return read_.row; }
    // Moves the read place on by `count` rows.
    void Advance(std::uint64_t count);
    // Gathers the instruction rows from the read place on, up to `count`
    // and before the next row with values of its own, as instruction runs
    // of rows whose sample numbers and cycle counts follow on; the rows.
    std::uint32_t GatherInstructionRuns(std::uint64_t count);
    // The instruction run being gathered, while rows may join it: its rows
    // so far, the sample number and cycle count its next row must have, and
    // whether its rows are counted.
    struct OpenPiece {
        std::uint32_t rows = 0;
        std::uint32_t nextSample = 0;
        std::uint64_t nextCycles = 0;
        bool counted = false;
    };
    // Copies to the gathered rows the rows of the runs from `first` on that
    // are kept ranges, whole, whose rows follow on in the piece, while they
    // fit in `limit` rows and end before row `valuesRow`, stopping after one
    // whose last row has a cycle count of its own; the runs copied. Apart
    // from the rest of the gathering, so that its few locals stay in
    // registers.
    [[gnu::noinline]] std::size_t JoinKeptRanges(std::size_t first, OpenPiece& piece, std::uint32_t limit,
                                                 std::uint64_t valuesRow);
    // The bytes, sizes and addresses of `count` rows of the run from the
    // place on, stored from row `gathered` of the gathered rows; the place's
    // address moves past them.
    void GatherInstructions(const Run& run, RowPlace& place, std::uint32_t count, std::uint32_t gathered);
    // Fills the gathered rows from `first` on, `rows` of them, with copies of
    // the pass of `passRows` rows there (`rows` is whole passes).
    void CopyPasses(std::uint32_t first, std::uint32_t passRows, std::uint32_t rows);
    // The same for rows within one pass, from row `rowInPass` of the pass,
    // whose address is `address`; the address after them.
    std::uint64_t GatherPassRows(const Run& run, std::uint64_t rowInPass, std::uint64_t address, std::uint32_t count,
                                 std::uint32_t gathered);
    // Copies `count` rows' bytes and sizes, giving them their addresses from
    // `address` on; the address after them.
    static std::uint64_t CopyRows(const std::uint32_t* fromOpcodes, const std::uint8_t* fromSizes, std::uint32_t count,
                                  std::uint64_t address, std::uint32_t* opcodes, std::uint8_t* sizes,
                                  std::uint64_t* addresses)
    {
        for (std::uint32_t row = 0; row < count; ++row) {
            const std::uint8_t size = fromSizes[row];
            opcodes[row] = fromOpcodes[row];
            sizes[row] = size;
            addresses[row] = address;
            address += size;
        }
        return address;
    }
    // The bytes of `count` 4-byte instructions from the address on.
    void FourByteInstructions(std::uint64_t address, std::uint32_t count, std::uint32_t* opcodes);
    // Once none is left to hand out, the rows kept back move to the front.
    void MoveToFront(bool traceEnded);

    CProgramDataSourceCoffIF* programSource_ = nullptr;
    std::vector<Run> runs_;
    std::vector<RowValues> values_;
    RowValues pending_;
    std::uint32_t pendingPosition_ = 0;
    std::uint64_t rowsMade_ = 0;
    RowPlace read_;
    std::uint64_t runningCount_ = 0;
    std::uint32_t positionCounter_ = 0;
    std::uint64_t capacityLimit_ = UINT64_MAX;
    std::uint64_t rowTarget_ = UINT64_MAX;

    // What GatherInstructionRuns hands the column table (the first
    // gatheredCount_), and the read place after its rows.
    std::vector<InstructionRun> gathered_;
    std::uint32_t gatheredCount_ = 0;
    std::vector<std::uint32_t> opcodes_;
    std::vector<std::uint8_t> sizes_;
    std::vector<std::uint64_t> addresses_;
    RowPlace afterGathered_;

    // The shapes by a hash of their start and end, and the store of their
    // instructions' bytes and sizes (capacities fixed, so that the pieces
    // handed to the column table stay where they are).
    static constexpr std::size_t kShapeSlots = 512;
    static constexpr std::uint64_t kShapeMostRows = 64;
    static constexpr std::size_t kShapeStoreRows = 16384;
    std::array<RangeShape, kShapeSlots> shapes_{};
    std::vector<std::uint32_t> shapeOpcodes_;
    std::vector<std::uint8_t> shapeSizes_;
    std::uint64_t shapeEpoch_ = 1;

    static constexpr std::uint32_t kWindowBytes = 256;
    std::array<std::uint8_t, kWindowBytes> window_{};
    std::uint64_t windowStart_ = 0;
    // The offsets in the window at which the image gave 4 bytes.
    std::uint64_t windowStarts_ = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
