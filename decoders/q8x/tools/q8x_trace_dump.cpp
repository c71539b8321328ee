// Runs stages of the vector-DSP trace pipeline on input described as text
// and prints what they make, for tests and for looking at captured bytes.
//
//   q8x_trace_dump unpack [nohunt]    < page lines
//   q8x_trace_dump events             < opcode tokens
//   q8x_trace_dump pages              < opcode tokens
//
// unpack: page lines "start P", "gap P", "end P" (a page of that kind at
// position P, decimal, without data) and "data P HEX" (a page of data at P,
// its bytes as pairs of hexadecimal digits, blanks between pairs allowed).
// Each "end" ends a run of the unpacker; the next page line starts another.
// Input that ends within a run ends it with "end 0". Output: one line per
// opcode record of the unpacker: kind, page position, bit offset (both
// decimal) and the opcode as 0x and three hexadecimal digits, tab-separated.
//
// events: blank-separated tokens, each an opcode in hexadecimal ("0x"
// optional) or one of the markers "start", "loss", "pageend" and "end"
// (every record at page position 0, bit offset 0). Each "end" ends a run of
// the protocol decode; tokens after it start another; input that ends
// within a run ends it with "end". Output: what the stage writes on its
// debug stream, which is standard output.
//
// pages: the same input as events; the protocol decode (without a debug
// stream) feeds the synchroniser, and each run's sync pages are printed up
// to its EndOfTrace page, each as lines of tab-separated fields: "page",
// kind, sync id, stream flags and status (decimal); "startsync" and the
// text form of each starting sync the page has (PC, memory reference,
// timing); "endsync" and those of its ending syncs; then one line per event
// of its PC, branch, memory-reference and timing lists, led by "pc",
// "branch", "memref" and "timing".
//
// In every mode blank lines and lines starting with '#' are skipped. A bad
// line stops the program with exit status 1 and its number on standard
// error; in events and pages mode before any run starts.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "protocol_decode.h"
#include "sync_page.h"
#include "synchronize.h"
#include "trace_events.h"
#include "unpacker.h"

namespace {

const char kUsage[] =
    "usage: q8x_trace_dump unpack [nohunt]   < page lines\n"
    "       q8x_trace_dump events            < opcode tokens\n"
    "       q8x_trace_dump pages             < opcode tokens\n";

class InputError : public std::runtime_error {
public:
    InputError(std::size_t line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message)
    {
    }
};

// A whole unsigned decimal number that fits 64 bits.
bool ParseDecimal(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    try {
        value = std::stoull(text);
    } catch (const std::out_of_range&) {
        return false;
    }
    return true;
}

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// Pairs of hexadecimal digits; blanks only between pairs.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\t' || text[at] == '\r') {
            ++at;
            continue;
        }
        if (at + 1 >= text.size() || HexDigit(text[at]) < 0 || HexDigit(text[at + 1]) < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(HexDigit(text[at]) * 16 + HexDigit(text[at + 1])));
        at += 2;
    }
    return true;
}

// The page a line describes.
std::unique_ptr<q8x::TracePage_t> ParsePage(std::size_t lineNumber, const std::string& line)
{
    std::istringstream fields(line);
    std::string word;
    std::string positionText;
    std::string bytesText;
    fields >> word >> positionText;
    std::getline(fields, bytesText);

    auto page = std::make_unique<q8x::TracePage_t>();
    if (word == "start") {
        page->kind = q8x::TracePage_t::Start;
    } else if (word == "gap") {
        page->kind = q8x::TracePage_t::Gap;
    } else if (word == "end") {
        page->kind = q8x::TracePage_t::End;
    } else if (word == "data") {
        page->kind = q8x::TracePage_t::Continue;
    } else {
        throw InputError(lineNumber, "unknown page kind '" + word + "'");
    }
    if (!ParseDecimal(positionText, page->position)) {
        throw InputError(lineNumber, "'" + positionText + "' is no decimal page position");
    }
    const bool noBytes = bytesText.find_first_not_of(" \t\r") == std::string::npos;
    if (page->kind != q8x::TracePage_t::Continue) {
        if (!noBytes) {
            throw InputError(lineNumber, word + " pages carry no data");
        }
        return page;
    }
    if (noBytes || !ParseHexBytes(bytesText, page->data)) {
        throw InputError(lineNumber, "data pages need their bytes as pairs of hexadecimal digits");
    }
    page->length = page->data.size();
    return page;
}

std::unique_ptr<q8x::TracePage_t> EndPage()
{
    auto page = std::make_unique<q8x::TracePage_t>();
    page->kind = q8x::TracePage_t::End;
    return page;
}

void PrintRecordsOfRun(q8x::PipelineQueue_t<q8x::OpcodeRecord_t>& opcodes)
{
    for (;;) {
        const std::unique_ptr<q8x::OpcodeRecord_t> record = opcodes.Pop();
        std::printf("%u\t%llu\t%llu\t0x%03x\n", record->kind, static_cast<unsigned long long>(record->pagePosition),
                    static_cast<unsigned long long>(record->bitOffset), unsigned{record->opcode});
        if (record->kind == q8x::OpcodeRecord_t::EndOfData) {
            return;
        }
    }
}

// Calls `take` with each line of standard input that is neither blank nor
// a comment, and its line number.
template <typename Take>
void ForEachInputLine(Take take)
{
    std::string line;
    for (std::size_t lineNumber = 1; std::getline(std::cin, line); ++lineNumber) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') {
            take(lineNumber, line);
        }
    }
}

void Unpack(bool hunt)
{
    q8x::PipelineQueue_t<q8x::TracePage_t> pages;
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> opcodes;
    q8x::Unpacker_t unpacker(&pages, &opcodes);
    unpacker.Start(hunt);
    bool running = true;
    ForEachInputLine([&](std::size_t lineNumber, const std::string& line) {
        std::unique_ptr<q8x::TracePage_t> page = ParsePage(lineNumber, line);
        if (!running) {
            unpacker.Start(hunt);
            running = true;
        }
        const bool end = page->kind == q8x::TracePage_t::End;
        pages.Push(std::move(page));
        if (end) {
            PrintRecordsOfRun(opcodes);
            running = false;
        }
    });
    if (running) {
        pages.Push(EndPage());
        PrintRecordsOfRun(opcodes);
    }
}

// The record a token of events mode stands for.
q8x::OpcodeRecord_t ParseToken(std::size_t lineNumber, const std::string& token)
{
    static const struct {
        const char* word;
        uint32_t kind;
    } kMarkers[] = {
        {"start", q8x::OpcodeRecord_t::StartOfData},
        {"loss", q8x::OpcodeRecord_t::DataLoss},
        {"pageend", q8x::OpcodeRecord_t::PageDataEnd},
        {"end", q8x::OpcodeRecord_t::EndOfData},
    };
    for (const auto& marker : kMarkers) {
        if (token == marker.word) {
            return q8x::OpcodeRecord_t(marker.kind, 0);
        }
    }
    constexpr uint32_t kHighestOpcode = 0x3FF;
    const std::size_t digitsFrom = token.compare(0, 2, "0x") == 0 || token.compare(0, 2, "0X") == 0 ? 2 : 0;
    uint32_t opcode = 0;
    bool valid = token.size() > digitsFrom;
    for (std::size_t at = digitsFrom; valid && at < token.size(); ++at) {
        const int digit = HexDigit(token[at]);
        valid = digit >= 0 && opcode * 16 + static_cast<uint32_t>(digit) <= kHighestOpcode;
        opcode = opcode * 16 + static_cast<uint32_t>(std::max(digit, 0));
    }
    if (!valid) {
        throw InputError(lineNumber, "'" + token + "' is neither a hexadecimal opcode up to 3ff nor start, loss, "
                                                   "pageend or end");
    }
    return q8x::OpcodeRecord_t(q8x::OpcodeRecord_t::Opcode, 0, 0, static_cast<uint16_t>(opcode));
}

// The records of each run: every run ends with its end record.
std::vector<std::vector<q8x::OpcodeRecord_t>> ReadRuns()
{
    std::vector<std::vector<q8x::OpcodeRecord_t>> runs(1);
    bool runEnded = false;
    ForEachInputLine([&](std::size_t lineNumber, const std::string& line) {
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;) {
            if (runEnded) {
                runs.emplace_back();
                runEnded = false;
            }
            runs.back().push_back(ParseToken(lineNumber, token));
            runEnded = runs.back().back().kind == q8x::OpcodeRecord_t::EndOfData;
        }
    });
    if (!runEnded) {
        runs.back().emplace_back(q8x::OpcodeRecord_t::EndOfData, 0);
    }
    return runs;
}

void DecodeEvents()
{
    const std::vector<std::vector<q8x::OpcodeRecord_t>> runs = ReadRuns();
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> opcodes;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    q8x::ProtocolDecode_t decode(0, &opcodes, &events);
    decode.SetDebugStream(&std::cout);
    for (const std::vector<q8x::OpcodeRecord_t>& run : runs) {
        decode.Start();
        for (const q8x::OpcodeRecord_t& record : run) {
            opcodes.Push(std::make_unique<q8x::OpcodeRecord_t>(record));
        }
        // The stage writes each event before it hands it on: after the End
        // event, the run's output is complete.
        while (events.Pop()->type != q8x::kEventEnd) {
        }
    }
}

// The event's text form without its line end, each in a fresh stream so
// that no number base carries over from the one before.
std::string EventText(const q8x::TraceEvent_t& event)
{
    std::ostringstream text;
    event.Print(text);
    std::string line = text.str();
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

void PrintEventLine(const char* lead, const q8x::TraceEvent_t* event)
{
    if (event != nullptr) {
        std::printf("%s\t%s\n", lead, EventText(*event).c_str());
    }
}

template <typename Event>
void PrintEventLines(const char* lead, const std::vector<std::unique_ptr<Event>>& events)
{
    for (const std::unique_ptr<Event>& event : events) {
        PrintEventLine(lead, event.get());
    }
}

void PrintPage(const q8x::SyncPage_t& page)
{
    std::printf("page\t%d\t%u\t%u\t%u\n", page.kind, unsigned{page.syncId}, unsigned{page.streamFlags},
                page.Status());
    PrintEventLine("startsync", page.startPcSync.get());
    PrintEventLine("startsync", page.startMemRefSync.get());
    PrintEventLine("startsync", page.startTimingSync.get());
    PrintEventLine("endsync", page.endPcSync);
    PrintEventLine("endsync", page.endMemRefSync);
    PrintEventLine("endsync", page.endTimingSync);
    PrintEventLines("pc", page.pcEvents);
    PrintEventLines("branch", page.branchEvents);
    PrintEventLines("memref", page.memRefEvents);
    PrintEventLines("timing", page.timingEvents);
}

void DecodePages()
{
    const std::vector<std::vector<q8x::OpcodeRecord_t>> runs = ReadRuns();
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> opcodes;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    q8x::PipelineQueue_t<q8x::SyncPage_t> pages;
    q8x::ProtocolDecode_t decode(0, &opcodes, &events);
    q8x::Synchronize_t synchronize(&events, &pages);
    for (const std::vector<q8x::OpcodeRecord_t>& run : runs) {
        decode.Start();
        synchronize.Start();
        for (const q8x::OpcodeRecord_t& record : run) {
            opcodes.Push(std::make_unique<q8x::OpcodeRecord_t>(record));
        }
        // Pages come in order, and a page's ending syncs belong to a page
        // after it: each page can be freed once printed.
        for (;;) {
            const std::unique_ptr<q8x::SyncPage_t> page = pages.Pop();
            PrintPage(*page);
            if (page->kind == q8x::SyncPage_t::EndOfTrace) {
                break;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    const std::string option = argc >= 3 ? argv[2] : "";
    const bool unpack = mode == "unpack" && (argc == 2 || (argc == 3 && option == "nohunt"));
    const bool events = mode == "events" && argc == 2;
    const bool pages = mode == "pages" && argc == 2;
    if (!unpack && !events && !pages) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (unpack) {
            Unpack(option != "nohunt");
        } else if (events) {
            DecodeEvents();
        } else {
            DecodePages();
        }
    } catch (const InputError& error) {
        std::cerr << "q8x_trace_dump: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
