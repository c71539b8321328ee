// A protocol decode stage between two queues of its own, fed records laid
// out as the unpacker makes them and read back as the events' text lines
// and the faults it reported on its debug stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "protocol_decode.h"
#include "q8x_trace_testing/bounded_pop.h"
#include "q8x_trace_testing/opcode_sequence.h"
#include "trace_events.h"

namespace q8xtesting {

// Opcode records and markers in stream order. Opcodes lie 10 bits apart on
// the current page; a page end moves on to the next page (positions 0, 1,
// ...), and every marker sits at bit 0 of the current page.
class RecordStream {
public:
    RecordStream& Ops(std::initializer_list<uint16_t> opcodes) { return Ops(OpcodeSequence().Add(opcodes)); }
    RecordStream& Ops(const OpcodeSequence& sequence)
    {
        for (const uint16_t opcode : sequence.Opcodes()) {
            records_.emplace_back(q8x::OpcodeRecord_t::Opcode, page_, bit_, opcode);
            bit_ += 10;
        }
        return *this;
    }
    RecordStream& StartOfData() { return Marker(q8x::OpcodeRecord_t::StartOfData); }
    RecordStream& DataLoss() { return Marker(q8x::OpcodeRecord_t::DataLoss); }
    RecordStream& PageEnd()
    {
        Marker(q8x::OpcodeRecord_t::PageDataEnd);
        ++page_;
        bit_ = 0;
        return *this;
    }
    RecordStream& End() { return Marker(q8x::OpcodeRecord_t::EndOfData); }
    RecordStream& Marker(uint32_t kind)
    {
        records_.emplace_back(kind, page_, 0);
        return *this;
    }

    const std::vector<q8x::OpcodeRecord_t>& Records() const { return records_; }

private:
    std::vector<q8x::OpcodeRecord_t> records_;
    uint64_t page_ = 0;
    uint64_t bit_ = 0;
};

// What one run of the stage gave.
struct DecodedRun {
    std::vector<std::string> events;  // text lines without line ends, up to the End event
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> origins;  // each event's base values, the same order
    std::vector<std::string> errors;  // what() of each fault reported
    std::string debug;                // the whole debug stream
};

class DecodeStage {
public:
    explicit DecodeStage(bool withDebugStream = true)
    {
        if (withDebugStream) {
            decode_.SetDebugStream(&debug_);
        }
        decode_.Start();
    }

    void Push(const RecordStream& stream)
    {
        for (const q8x::OpcodeRecord_t& record : stream.Records()) {
            opcodes_.Push(std::make_unique<q8x::OpcodeRecord_t>(record));
        }
    }

    // Pushes the stream and an end-of-trace record and reads what the run
    // gave; a run that gives no End event in time fails the test.
    DecodedRun Decode(const RecordStream& stream)
    {
        Push(stream);
        opcodes_.Push(std::make_unique<q8x::OpcodeRecord_t>(q8x::OpcodeRecord_t::EndOfData, 0));
        return UntilEnd();
    }

    // The events up to the End event; the stage writes nothing after it, so
    // its debug stream can be read then.
    DecodedRun UntilEnd()
    {
        DecodedRun run;
        for (;;) {
            const std::unique_ptr<q8x::TraceEvent_t> event = PopWithin(events_);
            if (event == nullptr) {
                ADD_FAILURE() << "no End event";
                return run;
            }
            if (event->type == q8x::kEventEnd) {
                break;
            }
            std::ostringstream text;
            event->Print(text);
            std::string line = text.str();
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
            }
            run.events.push_back(line);
            run.origins.emplace_back(event->opcodeIndex, event->pagePosition, event->bitOffset);
        }
        run.debug = debug_.str();
        debug_.str("");
        std::istringstream lines(run.debug);
        const std::string errorMark = "Error: ";
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, errorMark.size(), errorMark) == 0) {
                run.errors.push_back(line.substr(errorMark.size()));
            }
        }
        return run;
    }

    // Starts the next run once the last has ended.
    void Restart() { decode_.Start(); }

private:
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> opcodes_;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events_;
    std::ostringstream debug_;
    q8x::ProtocolDecode_t decode_{0, &opcodes_, &events_};
};

// One run of a fresh stage over the stream.
inline DecodedRun Decode(const RecordStream& stream)
{
    DecodeStage stage;
    return stage.Decode(stream);
}

// The texts of the four fault classes.
inline std::string Incomplete(const std::string& message)
{
    return "Protocol Error - " + message + " : incomplete trace sequence";
}
inline std::string Ambiguous(const std::string& message)
{
    return "Protocol Error - " + message + " : ambiguous trace sequence";
}
inline std::string ProtocolError(const std::string& message)
{
    return "Protocol Error - " + message;
}
inline const std::string kInvalidOpcode = "Protocol Error - Invalid or unexpected opcode";

using Lines = std::vector<std::string>;

// The debug stream's lines without the blank lines and the opcode echo lines
// ("1a5 [12] ").
inline Lines DebugLinesBeyondOpcodes(const std::string& debug)
{
    Lines lines;
    std::istringstream text(debug);
    for (std::string line; std::getline(text, line);) {
        const bool echo = line.size() > 6 && line.compare(3, 2, " [") == 0 && line.compare(line.size() - 2, 2, "] ") == 0;
        if (!line.empty() && !echo) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A table of streams and what decoding each must give.
struct DecodeCase {
    std::string name;
    RecordStream stream;
    Lines events;
    Lines errors;
};

inline void ExpectDecodes(const std::vector<DecodeCase>& cases)
{
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedRun run = Decode(c.stream);
        EXPECT_EQ(run.events, c.events);
        EXPECT_EQ(run.errors, c.errors);
    }
}

}  // namespace q8xtesting
