/*
 * Turns the elements an OpenCSD decoder reports into rows of trace samples, held as runs of
 * consecutive rows instead of one record a row. Elements come in through OnTraceElement, which
 * lengthens the last run, adds a run, or leaves a status, time or cycle value for a neighbouring
 * row; status and time values sit in values_, sorted by row number. Rows go out singly through
 * RowSample or in blocks through FormatReady, with their instruction bytes read from the program
 * source or copied from the stored shapes of ranges. read_ marks the next row to hand out, and
 * MoveToFront drops what lies before it once no row is ready. The newest row is held back until
 * the trace has ended, since a later element may still add to it.
 */
#include "ocsd_sample_builder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "decoder_errors.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "lumenToolsError.h"
#include "program_data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Fields of the trace status word this builder sets, by their place in
// kStatusWordFields.
constexpr std::size_t kSecureNoticeField = 0;
constexpr std::size_t kRecordingStateField = 5;
constexpr std::size_t kArmExceptionField = kStatusFieldCpuEvent;

constexpr std::uint32_t kSecureNoticeEntering = 1;
constexpr std::uint32_t kRecordingStarted = 1;
constexpr std::uint32_t kRecordingEnded = 3;

// A Thumb instruction whose first halfword is below this is 16 bits long.
constexpr std::uint16_t kFirstThumb32Halfword = 0xE800;
constexpr std::uint32_t kInstructionReadBytes = 4;

// Rows of instruction runs handed to the column table at a time, so that
// their instruction bytes stay in cache between reading and writing.
constexpr std::uint32_t kGatherRows = 1024;

// An instruction's own bytes of the 4 read at its address: those of the
// instruction after a 2-byte one are 0, as instruction runs hand them.
std::uint32_t OwnBytes(std::uint32_t bytes, std::uint32_t size)
{
    // A size of 2 gives the mask 0xFFFF. A size of 4 must skip the mask, because shifting a 32-bit
    // value by 32 is undefined.
    return size < kInstructionReadBytes ? bytes & ((std::uint32_t{1} << (8 * size)) - 1) : bytes;
}

}  // namespace

// Every gathered row may start an instruction run of its own.
OcsdSampleBuilder::OcsdSampleBuilder()
    : gathered_(kGatherRows), opcodes_(kGatherRows), sizes_(kGatherRows), addresses_(kGatherRows)
{
    // The vector must not grow by itself: both places that add a run call GrowRuns when size
    // reaches capacity, and that is where the limit is checked.
    runs_.reserve(kGrowthStep);
    shapeOpcodes_.reserve(kShapeStoreRows);
    shapeSizes_.reserve(kShapeStoreRows);
}

// Returns how many bytes were read, and 0 for every kind of failure: no program source, a refused
// read or an exception. Callers therefore need only the count to tell how much of the buffer to
// use.
std::uint32_t OcsdSampleBuilder::ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount,
                                                   std::uint8_t* buffer)
{
    if (programSource_ == nullptr) {
        return 0;
    }
    try {
        std::uint32_t bytesRead = 0;
        if (!programSource_->ReadMemory(address, byteCount, &bytesRead, buffer)) {
            return 0;
        }
        // ReadInstructionBytes works out from this count which window offsets it may use, so a
        // source that reports more than was asked must not push it past the buffer.
        return std::min(bytesRead, byteCount);
    } catch (...) {
        return 0;
    }
}

ocsd_datapath_resp_t OcsdSampleBuilder::OnTraceElement(const ocsd_generic_trace_elem& element)
{
    // Most elements are ranges, and most of those a loop's next pass.
    if (element.elem_type == OCSD_GEN_TRC_ELEM_INSTR_RANGE) {
        // A range of no instructions makes no row. OpenCSD's ETMv3 decoder
        // sends such ranges at the end of some damaged traces with their
        // addresses, ISA and flags never set, so nothing else of them is read.
        if (element.num_instr_range == 0) {
            return Response();
        }
        if (ContinueLastRun(element)) {
            return Response();
        }
    }
    return OnOtherElement(element);
}

// Lengthens the last run by one more pass of the same range and returns true, or changes nothing
// and returns false. A loop of a thousand passes thus stays one run, with passRows giving the rows
// of a single pass and rows the total.
bool OcsdSampleBuilder::ContinueLastRun(const ocsd_generic_trace_elem& element)
{
    // A range with its own cycle count puts that count on its last row, and a run can hold such a
    // count only for its very last row, so it needs a run of its own.
    if (element.has_cc || runs_.empty()) {
        return false;
    }
    // The last run's range again, straight after it, with nothing in
    // between: its rows continue the run's positions and cycle count, so the
    // run takes them.
    Run& last = runs_.back();
    const RunKind kind = InstructionKindOf(element);
    // Each test guards something the run derives instead of storing. Equal position counters mean
    // that no element since the run has used up a position, and runningCount_ equal to cycles plus
    // rows means that no cycles were added in between. With lastCounted set, the run's last row
    // has a count of its own, which would move to the wrong row if the run grew.
    if (last.address != element.st_addr || last.end != element.en_addr || last.kind != kind || !last.counted ||
        last.lastCounted || pending_.present != 0 || positionCounter_ != pendingPosition_ ||
        runningCount_ != last.cycles + last.rows) {
        return false;
    }
    // The range has the same bounds and kind, so the pass length is taken over without walking the
    // instructions again. With passRows 3, cycles 10 and rows 6, runningCount_ is 16; this pass
    // makes the rows 9 and the count 19.
    const std::uint64_t rows = last.passRows;
    last.rows += rows;
    rowsMade_ += rows;
    runningCount_ += rows;
    positionCounter_ += static_cast<std::uint32_t>(rows);
    pendingPosition_ = positionCounter_;
    return true;
}

// Handles whatever does not lengthen the last run. Cases that return directly leave the position
// counter to the code they ran; cases that break move it on by one without making pendingPosition_
// follow, which is how the next row learns that it stands apart. Tool errors and failed
// allocations become a fatal response here instead of passing through the decoder that made the
// call.
ocsd_datapath_resp_t OcsdSampleBuilder::OnOtherElement(const ocsd_generic_trace_elem& element)
{
    try {
        if (element.elem_type == OCSD_GEN_TRC_ELEM_INSTR_RANGE) {
            AddInstructionRange(element);
            return Response();
        }
        switch (element.elem_type) {
        case OCSD_GEN_TRC_ELEM_TRACE_ON:
            // The status waits in pending_ until a row is made, and that row takes it.
            SetStatusField(pending_, kRecordingStateField, kRecordingStarted);
            return Response();
        case OCSD_GEN_TRC_ELEM_EO_TRACE: {
            // The last row is looked up only when there are runs, since rowsMade_ - 1 would wrap
            // with no rows. If that row already says the recording ended, a repeated end of trace
            // adds no second row.
            const RowValues* last = runs_.empty() ? nullptr : ValuesOf(rowsMade_ - 1);
            const bool alreadyEnded = last != nullptr && (last->present & kSampleTraceStatus) != 0 &&
                                      kStatusWordFields[kRecordingStateField].ValueIn(last->traceStatus) ==
                                          kRecordingEnded;
            if (!runs_.empty() && !alreadyEnded) {
                SetStatusField(pending_, kRecordingStateField, kRecordingEnded);
                AddSingleRow(RunKind::kEndOfTrace, 0);
            }
            break;
        }
        case OCSD_GEN_TRC_ELEM_ADDR_NACC: {
            SetStatusField(pending_, kSecureNoticeField, kSecureNoticeEntering);
            // The counter moves before the row is added. The row itself takes the old
            // pendingPosition_, and AddSingleRow then sets pendingPosition_ to the new count: with
            // both at 7, this row gets 7 and the next one 8.
            ++positionCounter_;
            AddSingleRow(RunKind::kInaccessible, element.st_addr);
            return Response();
        }
        case OCSD_GEN_TRC_ELEM_EXCEPTION:
            // An exception makes no row. Numbers 1 to 15 are written into the status of the row
            // before it, and others only use up a position.
            if (element.exception_number >= 1 && element.exception_number <= 15 && LastRowTakesValues()) {
                SetStatusField(LastRowValues(), kArmExceptionField, element.exception_number);
            }
            break;
        case OCSD_GEN_TRC_ELEM_TIMESTAMP:
            // The time goes to the next row made, while a cycle count in the same element goes to
            // the row before. If a second timestamp comes before any row, it replaces the first.
            pending_.globalTimeStamp = element.timestamp;
            pending_.present |= kSampleGlobalTimeStamp;
            if (LastRowTakesValues() && element.has_cc) {
                // The last row gets the count as it stands before this element's cycles are added;
                // those cycles show from the following rows on.
                SetLastCycles();
                runningCount_ += element.cycle_count;
            }
            break;
        case OCSD_GEN_TRC_ELEM_CYCLE_COUNT:
            // With no row to take the count, or no count in the element, the element is dropped
            // whole and does not even use up a position.
            if (!LastRowTakesValues() || !element.has_cc) {
                return Response();
            }
            SetLastCycles();
            runningCount_ += element.cycle_count;
            break;
        default:
            // Context changes, events and every other element add no row.
            break;
        }
        ++positionCounter_;
        return Response();
    } catch (const Lumen::lumenToolsError&) {
        return OCSD_RESP_FATAL_SYS_ERR;
    } catch (const std::bad_alloc&) {
        return OCSD_RESP_FATAL_SYS_ERR;
    }
}

// Asks the decoder to wait once enough rows are ready. The element just handled has already been
// taken in, so WAIT does not mean that it must be sent again. The row held back does not count
// towards the target.
ocsd_datapath_resp_t OcsdSampleBuilder::Response() const
{
    return Ready(false) >= rowTarget_ ? OCSD_RESP_WAIT : OCSD_RESP_CONT;
}

// Adds a run for a range whose end lies after its start. Any other range makes no rows but still
// adds its cycles to the count, which then goes to the last row.
void OcsdSampleBuilder::AddInstructionRange(const ocsd_generic_trace_elem& element)
{
    if (element.en_addr > element.st_addr) {
        const RunKind kind = InstructionKindOf(element);
        const RangeShape& shape = ShapeOf(kind, element.st_addr, element.en_addr);
        // Growing may raise an error, so it comes before the pending values, counters and runs are
        // touched.
        if (runs_.size() == runs_.capacity()) {
            GrowRuns();
        }
        // This must come before rowsMade_ is raised, since the values are filed under the row
        // number rowsMade_ then has, the first row of this run.
        if (pending_.present != 0) {
            KeepPendingValues();
        }
        // A range with a cycle count carries it on its last row; one without
        // counts a cycle a row.
        const std::uint64_t rows = shape.rows;
        const bool counted = !element.has_cc;
        const std::uint64_t cycles = runningCount_;
        // From a count of 100, four rows without a cycle count get 101 to 104. With a cycle count
        // of 20, only the fourth row shows a count, and it is 120.
        runningCount_ = cycles + (counted ? rows : element.cycle_count);
        // The first row uses pendingPosition_ and the rest follow from here. If an element without
        // a row came in between, with pendingPosition_ 3 and the counter at 4, three rows get the
        // positions 3, 5 and 6.
        const std::uint32_t nextPosition = positionCounter_ + 1;
        positionCounter_ += static_cast<std::uint32_t>(rows);
        // Epoch 0 stands for a run without a stored shape. shapeEpoch_ must therefore never be 0,
        // or GatherPassRows would copy another range's rows.
        runs_.push_back(Run{element.st_addr, element.en_addr, rowsMade_, rows, cycles, counted ? 0 : runningCount_,
                            pendingPosition_, nextPosition, rows, kind, counted, !counted,
                            shape.stored ? shape.first : 0, shape.stored ? shape.epoch : 0});
        rowsMade_ += rows;
        pendingPosition_ = positionCounter_;
        return;
    }
    if (element.has_cc) {
        runningCount_ += element.cycle_count;
        if (LastRowTakesValues()) {
            SetLastCycles();
        }
    }
}

// Fills in the number of instructions in a range and, if it is short enough, stores their bytes
// and sizes, so that later runs over the same range need not read program memory. The caller must
// make sure that end is greater than start.
const OcsdSampleBuilder::RangeShape& OcsdSampleBuilder::MakeShape(RangeShape& shape, RunKind kind,
                                                                  std::uint64_t start, std::uint64_t end)
{
    std::uint64_t rows = 0;
    if (kind == RunKind::kThumb) {
        // Thumb instructions differ in length, so they can only be counted by reading each one to
        // find where the next begins.
        for (std::uint64_t address = start; address < end; ++rows) {
            address += InstructionSize(kind, InstructionBytes(address));
        }
    } else {
        // Rounds up without adding to end, which could overflow: 8 bytes give 2 rows and 10 bytes
        // give 3.
        rows = (end - start - 1) / 4 + 1;
    }
    shape.start = start;
    shape.end = end;
    shape.kind = kind;
    shape.rows = rows;
    shape.stored = rows <= kShapeMostRows;
    if (shape.stored) {
        // Room is made before shape.first is taken, so that the index belongs to the store the
        // rows are then added to.
        if (shapeOpcodes_.size() + rows > kShapeStoreRows) {
            ForgetShapes();
        }
        shape.first = static_cast<std::uint32_t>(shapeOpcodes_.size());
        std::uint64_t address = start;
        for (std::uint64_t row = 0; row < rows; ++row) {
            const std::uint32_t bytes = InstructionBytes(address);
            const std::uint32_t size = InstructionSize(kind, bytes);
            shapeOpcodes_.push_back(OwnBytes(bytes, size));
            shapeSizes_.push_back(static_cast<std::uint8_t>(size));
            address += size;
        }
    }
    // Taken after any forgetting above, so that the shape carries the epoch its rows were stored
    // in. Runs copy this number, and GatherPassRows trusts their shapeFirst only while it still
    // equals shapeEpoch_.
    shape.epoch = shapeEpoch_;
    return shape;
}

// Makes room for kGrowthStep more runs, or raises the decoder's memory error when the limit is
// reached or the allocation fails. Growing moves the runs, so no reference into runs_ may be kept
// across a call.
void OcsdSampleBuilder::GrowRuns()
{
    const std::uint64_t capacity = runs_.capacity() + kGrowthStep;
    if (capacity > capacityLimit_) {
        RaiseDecoderError(kErrorMemory);
    }
    try {
        runs_.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    } catch (const std::length_error&) {
        RaiseDecoderError(kErrorMemory);
    }
}

// Adds a run of one row for something that is not an instruction, using the pending values and
// position as a range does.
void OcsdSampleBuilder::AddSingleRow(RunKind kind, std::uint64_t address)
{
    if (runs_.size() == runs_.capacity()) {
        GrowRuns();
    }
    if (pending_.present != 0) {
        KeepPendingValues();
    }
    // Fields not set here keep their defaults. RowAddress divides by passRows for every kind of
    // run, so that default must not be 0.
    Run& run = runs_.emplace_back();
    run.kind = kind;
    run.address = address;
    run.rows = 1;
    run.firstRow = rowsMade_;
    run.firstPosition = pendingPosition_;
    ++rowsMade_;
    pendingPosition_ = positionCounter_;
}

// Adds a row for a decoding error at the position the caller gives. Values still waiting for a row
// are dropped, so the error row carries nothing but its error code, and the cycle count starts
// again from 0 after it.
void OcsdSampleBuilder::AddErrorRow(std::uint32_t errorCode, std::uint32_t position)
{
    pending_ = RowValues{};
    SetStatusField(pending_, kStatusFieldErrorCode, errorCode);
    pendingPosition_ = position;
    AddSingleRow(RunKind::kDecodeError, 0);
    runningCount_ = 0;
}

// Files the pending values under the next row to be made. Row numbers only grow between resets, so
// adding at the end keeps values_ sorted, which the binary search in ValuesFrom depends on.
void OcsdSampleBuilder::KeepPendingValues()
{
    pending_.row = rowsMade_;
    values_.push_back(pending_);
    pending_ = RowValues{};
}

// Finds the values of the newest row, adding an empty entry if it has none. At least one row must
// exist. The reference holds only until values_ next changes.
OcsdSampleBuilder::RowValues& OcsdSampleBuilder::LastRowValues()
{
    const std::uint64_t last = rowsMade_ - 1;
    if (values_.empty() || values_.back().row != last) {
        RowValues values;
        values.row = last;
        values_.push_back(values);
    }
    return values_.back();
}

// Finds the first values that belong to the given row or a later one, or the end if there are
// none.
std::vector<OcsdSampleBuilder::RowValues>::const_iterator OcsdSampleBuilder::ValuesFrom(std::uint64_t row) const
{
    return std::lower_bound(values_.begin(), values_.end(), row,
                            [](const RowValues& values, std::uint64_t wanted) { return values.row < wanted; });
}

const OcsdSampleBuilder::RowValues* OcsdSampleBuilder::ValuesOf(std::uint64_t row) const
{
    const auto found = ValuesFrom(row);
    return found != values_.end() && found->row == row ? &*found : nullptr;
}

// Gives the newest row the current cycle count. From then on ContinueLastRun refuses to lengthen
// the run, so the count stays with that row. runs_ must not be empty.
void OcsdSampleBuilder::SetLastCycles()
{
    Run& last = runs_.back();
    last.lastCycles = runningCount_;
    last.lastCounted = true;
}

// Replaces one field of the status word and leaves the others as they are. For a field of width 2
// at shift 4 the mask is 0x30, so the value 3 becomes 0x30, and bits of a value too large for its
// field are cut off.
void OcsdSampleBuilder::SetStatusField(RowValues& values, std::size_t field, std::uint32_t value)
{
    const StatusWordField& place = kStatusWordFields[field];
    const std::uint64_t mask = ((std::uint64_t{1} << place.width) - 1) << place.shift;
    values.traceStatus = (values.traceStatus & ~mask) | ((std::uint64_t{value} << place.shift) & mask);
    values.present |= kSampleTraceStatus;
}

// Moves the window to the address and returns the 4 bytes found there. A block is read at once
// because the instructions asked for next mostly follow closely.
std::uint32_t OcsdSampleBuilder::ReadInstructionBytes(std::uint64_t address)
{
    window_.fill(0);
    windowStart_ = address;
    const std::uint32_t windowBytes = ReadProgramMemory(address, kWindowBytes, window_.data());
    // Counts the offsets at which a full 4-byte read fits: 64 bytes read give 61, the offsets 0 to
    // 60. Fewer than 4 bytes give 0, and the window is then not used.
    windowStarts_ = windowBytes >= kInstructionReadBytes ? windowBytes - kInstructionReadBytes + 1 : 0;
    if (windowStarts_ != 0) {
        return InstructionBytes(address);
    }
    // Near the end of what the image maps: the instruction's own read.
    std::uint8_t bytes[kInstructionReadBytes] = {};
    ReadProgramMemory(address, kInstructionReadBytes, bytes);
    return ReadU32(bytes);
}

std::uint32_t OcsdSampleBuilder::InstructionSize(RunKind kind, std::uint32_t bytes) const
{
    // The bytes are read little-endian, so the first halfword is the low one: 0xBF00 means 2 bytes
    // and 0xF000 means 4. Zero bytes, as left where memory cannot be read, count as 2 in Thumb
    // code, so a walk through such memory still moves on.
    const bool shortThumb = kind == RunKind::kThumb && (bytes & 0xFFFF) < kFirstThumb32Halfword;
    return shortThumb ? 2 : 4;
}

// Finds a row's address from its number in the run. The number is first reduced to a place within
// one pass: with passes of 3 rows, row 7 is row 1 of its pass. Thumb rows are walked from the
// start of the pass, which is why reading in order keeps the address in read_ instead of calling
// this.
std::uint64_t OcsdSampleBuilder::RowAddress(const Run& run, std::uint64_t rowInRun)
{
    const std::uint64_t rowInPass = rowInRun % run.passRows;
    if (run.kind == RunKind::kFourByte) {
        return run.address + 4 * rowInPass;
    }
    std::uint64_t address = run.address;
    if (run.kind == RunKind::kThumb) {
        for (std::uint64_t row = 0; row < rowInPass; ++row) {
            address += InstructionSize(run.kind, InstructionBytes(address));
        }
    }
    return address;
}

// Builds the full record of one row from its run and from any values filed under its row number.
// The place must lie within an existing run.
SampleRecord OcsdSampleBuilder::RowSample(const RowPlace& place)
{
    const Run& run = runs_[place.run];
    SampleRecord sample;
    sample.position.sampleNumber =
        place.rowInRun == 0 ? run.firstPosition : run.nextPosition + static_cast<std::uint32_t>(place.rowInRun - 1);
    if (IsInstructions(run.kind)) {
        // Advance leaves the old address in the place when it moves on to a new run, so for a
        // run's first row the run's own address counts.
        const std::uint64_t address = place.rowInRun == 0 ? run.address : place.address;
        const std::uint32_t bytes = InstructionBytes(address);
        sample.programAddress = address;
        for (std::uint32_t byte = 0; byte < kInstructionReadBytes; ++byte) {
            sample.programData[byte] = static_cast<std::uint8_t>(bytes >> (8 * byte));
        }
        // All 4 bytes were copied above, even where the instruction has 2; this length says how
        // many belong to it.
        sample.programDataLength = InstructionSize(run.kind, bytes);
        sample.present |= kSampleProgramAddress | kSampleProgramData;
    } else if (run.kind == RunKind::kInaccessible) {
        sample.programAddress = run.address;
        sample.present |= kSampleProgramAddress;
    }
    // The last row's own count goes before the count derived from its place in the run.
    if (run.lastCounted && place.rowInRun + 1 == run.rows) {
        sample.cycles = run.lastCycles;
        sample.present |= kSampleCycles;
    } else if (run.counted) {
        sample.cycles = run.cycles + place.rowInRun + 1;
        sample.present |= kSampleCycles;
    }
    if (const RowValues* values = ValuesOf(run.firstRow + place.rowInRun)) {
        sample.traceStatus = values->traceStatus;
        sample.globalTimeStamp = values->globalTimeStamp;
        sample.present |= values->present;
    }
    return sample;
}

void OcsdSampleBuilder::Reset()
{
    runs_.clear();
    values_.clear();
    pending_ = RowValues{};
    pendingPosition_ = 0;
    rowsMade_ = 0;
    // The read place must go back together with the rows: Ready subtracts one from the other
    // without sign, and a read place beyond the rows would give a huge number.
    read_ = RowPlace{};
    positionCounter_ = 0;
    ForgetInstructionBytes();
}

// Tells how many rows may be handed out. While the trace goes on, the newest row is held back,
// because an exception, timestamp or cycle count that follows may still change it: of 5 unread
// rows, 4 are ready.
std::uint64_t OcsdSampleBuilder::Ready(bool traceEnded) const
{
    const std::uint64_t buffered = rowsMade_ - ReadRow();
    if (traceEnded || buffered == 0) {
        return buffered;
    }
    return buffered - 1;
}

SampleRecord OcsdSampleBuilder::NextReady()
{
    return RowSample(read_);
}

// Builds any row by its distance from the front row, without moving the read place. The row must
// exist.
SampleRecord OcsdSampleBuilder::Sample(std::uint64_t index)
{
    const std::uint64_t row = FrontRow() + index;
    // Finds the first run that starts after the row; the one before it holds the row. With runs
    // starting at rows 0, 5 and 9, row 6 finds the third run, and so is row 1 of the second.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), row,
                                        [](std::uint64_t wanted, const Run& run) { return wanted < run.firstRow; });
    RowPlace place;
    place.row = row;
    place.run = static_cast<std::size_t>(after - runs_.begin()) - 1;
    place.rowInRun = row - runs_[place.run].firstRow;
    place.address = RowAddress(runs_[place.run], place.rowInRun);
    return RowSample(place);
}

// Moves the read place on by whole stretches of runs and keeps its address in step. Thumb code has
// to be walked instruction by instruction, while 4-byte code is computed. The read place may end
// one past the last run, where the next run added will be.
void OcsdSampleBuilder::Advance(std::uint64_t count)
{
    while (count != 0 && read_.run < runs_.size()) {
        const Run& run = runs_[read_.run];
        if (read_.rowInRun == 0) {
            read_.address = run.address;
        }
        const std::uint64_t step = std::min(count, run.rows - read_.rowInRun);
        if (run.kind == RunKind::kThumb) {
            // A pass ends where the next starts again: at the run's address.
            std::uint64_t rowInPass = read_.rowInRun % run.passRows;
            for (std::uint64_t row = 0; row < step; ++row) {
                read_.address += InstructionSize(run.kind, InstructionBytes(read_.address));
                if (++rowInPass == run.passRows) {
                    rowInPass = 0;
                    read_.address = run.address;
                }
            }
        } else if (run.kind == RunKind::kFourByte) {
            read_.address = run.address + 4 * ((read_.rowInRun + step) % run.passRows);
        }
        read_.rowInRun += step;
        read_.row += step;
        count -= step;
        if (read_.rowInRun == run.rows) {
            ++read_.run;
            read_.rowInRun = 0;
        }
    }
}

void OcsdSampleBuilder::Consume(std::uint64_t count, bool traceEnded)
{
    // Limiting the count to the ready rows keeps the held-back row from being passed.
    Advance(std::min(count, Ready(traceEnded)));
    MoveToFront(traceEnded);
}

void OcsdSampleBuilder::FourByteInstructions(std::uint64_t address, std::uint32_t count, std::uint32_t* opcodes)
{
    // An address before the window wraps to a huge offset and so fails the next test, which needs
    // no separate check for it.
    const std::uint64_t offset = address - windowStart_;
    // The last instruction must also start at a usable offset. With 61 usable offsets and offset
    // 0, 16 instructions fit, as the last starts at 60, but 17 do not. A count of 0 is ruled out
    // first because count - 1 would wrap.
    if (count != 0 && offset < windowStarts_ && windowStarts_ - offset > 4 * std::uint64_t{count - 1}) {
        // All in the window.
        const std::uint8_t* bytes = window_.data() + offset;
        for (std::uint32_t row = 0; row < count; ++row, bytes += 4) {
            opcodes[row] = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        }
        return;
    }
    for (std::uint32_t row = 0; row < count; ++row) {
        opcodes[row] = InstructionBytes(address + 4 * std::uint64_t{row});
    }
}

// Writes count rows of one run into the gather buffers from index gathered on, and leaves in
// place.address the address of the row after them. The caller moves the place's row numbers. With
// passes of 4 rows, starting at row 2 of a pass and asked for 13, it writes the 2 rows left, then
// 8 rows of whole passes, then 3 rows of the last pass.
void OcsdSampleBuilder::GatherInstructions(const Run& run, RowPlace& place, std::uint32_t count,
                                           std::uint32_t gathered)
{
    const std::uint64_t passRows = run.passRows;
    // No division where the place is in the first pass, as it most often is.
    const std::uint64_t rowInPass = place.rowInRun < passRows ? place.rowInRun : place.rowInRun % passRows;
    std::uint64_t address = place.address;
    if (rowInPass != 0 || count < passRows) {
        // The rest of the pass being read.
        const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, passRows - rowInPass));
        address = GatherPassRows(run, rowInPass, address, rows, gathered);
        gathered += rows;
        count -= rows;
        if (rowInPass + rows < passRows) {
            place.address = address;
            return;
        }
        // The next pass starts again at the run's address.
        address = run.address;
    }
    if (count >= passRows) {
        // Whole passes: the first, then copies of it.
        const auto pass = static_cast<std::uint32_t>(passRows);
        const std::uint32_t wholeRows = count / pass * pass;
        GatherPassRows(run, 0, address, pass, gathered);
        CopyPasses(gathered, pass, wholeRows);
        gathered += wholeRows;
        count -= wholeRows;
    }
    if (count != 0) {
        // The start of the last pass.
        address = GatherPassRows(run, 0, address, count, gathered);
    }
    place.address = address;
}

// Repeats the pass already at first until rows rows are filled; rows must be a multiple of
// passRows. A pass of 3 rows grows to 6, 12 and 24 in three copies. No copy is longer than what is
// already there, so source and target never overlap.
void OcsdSampleBuilder::CopyPasses(std::uint32_t first, std::uint32_t passRows, std::uint32_t rows)
{
    // Each copy doubles what is there, so that a loop of many passes costs a
    // few block copies rather than a copy a row.
    for (std::uint32_t done = passRows; done < rows;) {
        const std::uint32_t copied = std::min(done, rows - done);
        std::memcpy(&opcodes_[first + done], &opcodes_[first], copied * sizeof(opcodes_[0]));
        std::memcpy(&sizes_[first + done], &sizes_[first], copied * sizeof(sizes_[0]));
        std::memcpy(&addresses_[first + done], &addresses_[first], copied * sizeof(addresses_[0]));
        done += copied;
    }
}

// Writes rows that all lie in one pass and returns the address after the last. The stored shape is
// used if it is still valid; otherwise the instructions are read again from program memory.
std::uint64_t OcsdSampleBuilder::GatherPassRows(const Run& run, std::uint64_t rowInPass, std::uint64_t address,
                                                std::uint32_t count, std::uint32_t gathered)
{
    std::uint32_t* const opcodes = &opcodes_[gathered];
    std::uint8_t* const sizes = &sizes_[gathered];
    std::uint64_t* const addresses = &addresses_[gathered];
    if (run.shapeEpoch == shapeEpoch_) {
        // Here rowInPass has to match the address given, since the bytes come from the one and the
        // addresses from the other.
        const std::size_t first = run.shapeFirst + rowInPass;
        address = CopyRows(shapeOpcodes_.data() + first, shapeSizes_.data() + first, count, address, opcodes, sizes,
                           addresses);
    } else if (run.kind == RunKind::kFourByte) {
        FourByteInstructions(address, count, opcodes);
        for (std::uint32_t row = 0; row < count; ++row) {
            sizes[row] = 4;
            addresses[row] = address;
            address += 4;
        }
    } else {
        for (std::uint32_t row = 0; row < count; ++row) {
            const std::uint32_t bytes = InstructionBytes(address);
            const std::uint32_t size = InstructionSize(run.kind, bytes);
            opcodes[row] = OwnBytes(bytes, size);
            sizes[row] = static_cast<std::uint8_t>(size);
            addresses[row] = address;
            address += size;
        }
    }
    return address;
}

// Gathers rows from the read place on into the buffers and describes them in gathered_ as pieces
// whose sample numbers, and cycle counts if they have them, go up by one a row. It does not move
// read_ but leaves the place reached in afterGathered_. It returns 0 when the next row is no
// instruction or has values of its own, and FormatReady then hands that row over singly. The
// pieces point into the buffers, so the next gathering overwrites them.
std::uint32_t OcsdSampleBuilder::GatherInstructionRuns(std::uint64_t count)
{
    // The buffers in locals: the rows' sizes are bytes, whose stores may
    // alias anything, so a member read in the loop would be read again
    // after every row.
    const auto limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kGatherRows));
    const Run* const runs = runs_.data();
    const std::size_t runCount = runs_.size();
    std::uint32_t* const opcodes = opcodes_.data();
    std::uint8_t* const sizes = sizes_.data();
    std::uint64_t* const addresses = addresses_.data();
    InstructionRun* const pieces = gathered_.data();
    std::uint32_t pieceCount = 0;
    std::uint32_t rows = 0;
    RowPlace place = read_;
    // The first row from the read place on that carries values of its own.
    const auto values = ValuesFrom(place.row);
    const std::uint64_t valuesRow = values != values_.end() ? values->row : UINT64_MAX;
    // The instruction run the rows go to, its first row, and while rows may
    // join it, the sample number and cycle count of its next row.
    InstructionRun* piece = nullptr;
    std::uint32_t pieceFirst = 0;
    bool open = false;
    bool counted = false;
    std::uint32_t nextSample = 0;
    std::uint64_t nextCycles = 0;
    while (rows < limit && place.run < runCount) {
        const Run& run = runs[place.run];
        if (open && place.rowInRun == 0) {
            // Most runs: kept ranges, whole, whose rows join the piece.
            OpenPiece joining{rows, nextSample, nextCycles, counted};
            const std::size_t joined = JoinKeptRanges(place.run, joining, limit, valuesRow);
            if (joined != 0) {
                const Run& last = runs[place.run + joined - 1];
                place.row += joining.rows - rows;
                rows = joining.rows;
                nextSample = joining.nextSample;
                nextCycles = joining.nextCycles;
                if (last.lastCounted) {
                    // A piece can hold a count of its own only for its last row, so it is closed
                    // here and the next run starts a new one.
                    piece->lastCycles = last.lastCycles;
                    piece->lastCounted = true;
                    open = false;
                }
                place.run += joined;
                continue;
            }
        }
        if (!IsInstructions(run.kind)) {
            break;
        }
        if (place.rowInRun == 0) {
            place.address = run.address;
        }
        std::uint64_t end = std::min(run.rows, place.rowInRun + (limit - rows));
        // Stops before a row with values of its own. In a run of 8 rows from row 10 with values on
        // row 14, the rows 10 to 13 are gathered, row 14 goes out singly, and the next gathering
        // starts at row 15.
        if (valuesRow < run.firstRow + end) {
            end = valuesRow - run.firstRow;
        }
        while (place.rowInRun < end) {
            // The first row's position may stand apart from the others'.
            const bool firstApart = place.rowInRun == 0 && run.nextPosition != run.firstPosition + 1;
            // With a first position of 3 and a next one of 5, the first row makes a piece alone;
            // the test below then finds 5 where 4 was expected and opens another.
            const auto pieceRows = static_cast<std::uint32_t>((firstApart ? 1 : end) - place.rowInRun);
            const std::uint32_t sampleNumber = place.rowInRun == 0
                                                   ? run.firstPosition
                                                   : run.nextPosition + static_cast<std::uint32_t>(place.rowInRun - 1);
            const std::uint64_t cycles = run.cycles + place.rowInRun + 1;
            if (!open || sampleNumber != nextSample || run.counted != counted || (counted && cycles != nextCycles)) {
                if (piece != nullptr) {
                    // A piece's row count is known only when the next piece opens or the gathering
                    // ends.
                    piece->count = rows - pieceFirst;
                }
                piece = &pieces[pieceCount++];
                piece->address = place.address;
                piece->addresses = addresses + rows;
                piece->opcodes = opcodes + rows;
                piece->sizes = sizes + rows;
                piece->sampleNumber = sampleNumber;
                piece->cycles = cycles;
                piece->counted = run.counted;
                piece->lastCounted = false;
                pieceFirst = rows;
                open = true;
                counted = run.counted;
                nextSample = sampleNumber;
                nextCycles = cycles;
            }
            GatherInstructions(run, place, pieceRows, rows);
            rows += pieceRows;
            nextSample += pieceRows;
            nextCycles += pieceRows;
            place.rowInRun += pieceRows;
            place.row += pieceRows;
            if (run.lastCounted && place.rowInRun == run.rows) {
                piece->lastCycles = run.lastCycles;
                piece->lastCounted = true;
                open = false;
            }
        }
        // Rows left in the run mean that the limit or a row with values was reached, so the place
        // stays inside this run.
        if (end < run.rows) {
            break;
        }
        ++place.run;
        place.rowInRun = 0;
    }
    if (piece != nullptr) {
        piece->count = rows - pieceFirst;
    }
    gatheredCount_ = pieceCount;
    afterGathered_ = place;
    return rows;
}

// Adds as many whole runs as it can to the open piece and returns how many it took, 0 if the first
// does not fit. It updates the piece's row, sample and cycle numbers; the caller moves the place.
std::size_t OcsdSampleBuilder::JoinKeptRanges(std::size_t first, OpenPiece& piece, std::uint32_t limit,
                                              std::uint64_t valuesRow)
{
    const Run* const begin = runs_.data() + first;
    const Run* const end = runs_.data() + runs_.size();
    const std::uint64_t epoch = shapeEpoch_;
    const std::uint32_t* const shapeOpcodes = shapeOpcodes_.data();
    const std::uint8_t* const shapeSizes = shapeSizes_.data();
    std::uint32_t* opcodes = opcodes_.data() + piece.rows;
    std::uint8_t* sizes = sizes_.data() + piece.rows;
    std::uint64_t* addresses = addresses_.data() + piece.rows;
    std::uint32_t room = limit - piece.rows;
    std::uint32_t nextSample = piece.nextSample;
    std::uint64_t nextCycles = piece.nextCycles;
    const bool counted = piece.counted;
    const Run* run = begin;
    // A run joins only if its shape is still stored, all its rows fit, none has values of its own,
    // and its positions and cycles go on exactly where the piece stands. Runs of single rows stay
    // out through the epoch test, as they have no stored shape.
    while (run != end && run->shapeEpoch == epoch && run->rows <= room && run->firstRow + run->rows <= valuesRow &&
           run->firstPosition == nextSample && run->nextPosition == nextSample + 1 && run->counted == counted &&
           (!counted || run->cycles + 1 == nextCycles)) {
        const auto runRows = static_cast<std::uint32_t>(run->rows);
        const auto passRows = static_cast<std::uint32_t>(run->passRows);
        CopyRows(shapeOpcodes + run->shapeFirst, shapeSizes + run->shapeFirst, passRows, run->address, opcodes, sizes,
                 addresses);
        if (runRows != passRows) {
            // room has not been lowered for this run yet, so limit - room is the buffer index of
            // its first row.
            CopyPasses(limit - room, passRows, runRows);
        }
        opcodes += runRows;
        sizes += runRows;
        addresses += runRows;
        room -= runRows;
        nextSample += runRows;
        nextCycles += runRows;
        ++run;
        // The run just taken ends the piece with a count on its last row, so nothing may join
        // after it.
        if (run[-1].lastCounted) {
            break;
        }
    }
    piece.rows = limit - room;
    piece.nextSample = nextSample;
    piece.nextCycles = nextCycles;
    return static_cast<std::size_t>(run - begin);
}

// Hands up to count ready rows to the column table and returns how many it took. It switches
// between blocks of gathered instruction rows and single records, so the rows stay in order.
std::uint64_t OcsdSampleBuilder::FormatReady(CBinFmtr& table, std::uint64_t count, bool traceEnded)
{
    std::uint64_t handed = 0;
    while (handed < count) {
        const std::uint64_t ready = Ready(traceEnded);
        if (ready == 0) {
            break;
        }
        std::uint32_t taken = 0;
        const std::uint32_t gathered = GatherInstructionRuns(std::min(count - handed, ready));
        if (gathered == 0) {
            // A row of its own, or one with values beside its run's.
            const SampleRecord sample = RowSample(read_);
            table.FormatSamples(1, &sample, &taken);
            if (taken == 0) {
                break;
            }
            Advance(1);
            ++handed;
            continue;
        }
        table.FormatInstructionRuns(gatheredCount_, gathered_.data(), &taken);
        taken = std::min(taken, gathered);
        // When all were taken, the place found while gathering is used again, which saves a second
        // walk. After a partial take, read_ still stands where the gathering began, so Advance
        // counts from there.
        if (taken == gathered) {
            read_ = afterGathered_;
        } else {
            Advance(taken);
        }
        handed += taken;
        // A column table that takes fewer rows has no room left.
        if (taken < gathered) {
            break;
        }
    }
    MoveToFront(traceEnded);
    return handed;
}

// Drops the runs and values that have been read, but only when no row is ready. Until then the
// rows already read stay in place, so that the vectors are not shifted after every small read.
void OcsdSampleBuilder::MoveToFront(bool traceEnded)
{
    if (Ready(traceEnded) != 0) {
        return;
    }
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(read_.run));
    read_.run = 0;
    if (!runs_.empty() && read_.rowInRun != 0) {
        // The run starts again at the read place. None is ready, so what is
        // left of it is the row held back, in the pass being read: a pass of
        // its own.
        Run& run = runs_.front();
        const std::uint64_t passed = read_.rowInRun;
        const std::uint64_t rowInPass = passed % run.passRows;
        // The old nextPosition is needed here, so it must be changed afterwards. Take passes of 3
        // rows, 6 rows in all, from row 10, with cycles 20 and next position 11. After 5 rows the
        // run keeps 1 row, number 15, at position 15 with cycles 25, and so still gives that row
        // the count 26.
        run.firstPosition = run.nextPosition + static_cast<std::uint32_t>(passed - 1);
        run.nextPosition = run.firstPosition + 1;
        run.firstRow += passed;
        run.rows -= passed;
        run.cycles += passed;
        if (rowInPass != 0) {
            run.address = read_.address;
            run.passRows = run.rows;
            // The run now starts inside its stored pass, so its place in the shape store has to
            // move by the same number of rows, or the bytes would be those of the pass's first
            // instruction.
            run.shapeFirst += static_cast<std::uint32_t>(rowInPass);
        }
        read_.rowInRun = 0;
    }
    // This comes last because the front row is known only once the runs have been cut. Values of
    // the held-back row stay.
    values_.erase(values_.cbegin(), ValuesFrom(FrontRow()));
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
