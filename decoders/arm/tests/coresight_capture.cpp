/*
 * Builds short trace streams with known program flow and turns them into comparable rows along two
 * separate paths. On one path OpenCSD decodes the bytes into generic elements and ExpectedRows
 * applies the row rules to them; on the other DecoderReader pages through the decoder library and
 * reads its cells back. Both paths end in Row values, which operator== compares and Describe
 * prints. The OpenCSD decode can also run in a child process, so that a crash there leaves the
 * elements it had already delivered. The program image handed to ExpectedRows has to be the one
 * used for decoding, since instruction words are read from it again.
 */
#include "coresight_capture.h"

#include <opencsd/c_api/opencsd_c_api.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "arm_trace_testing/coresight_library.h"
#include "arm_trace_testing/opencsd_tree.h"
#include "decoder_testing/decoder_page.h"
#include "host_cpu_ids.h"

namespace CoresightTesting {

using ArmTraceTesting::Etmv3Encoder;
using ArmTraceTesting::Etmv4Encoder;
using ArmTraceTesting::ProgramImage;
using ArmTraceTesting::Protocol;
using ArmTraceTesting::PtmEncoder;

namespace {

// Both variants run the same program flow. With cycle counting the trace info announces it, and
// counts of 5, 7 and 3 are added at the timestamp, before the exception and after the last A64
// run.
Capture Etmv4Capture(bool cycleCounting)
{
    Etmv4Encoder trace;
    trace.Async().TraceInfo(cycleCounting).TraceOn();
    // The A32 loop four times, then an IRQ before the instruction after it:
    // the vector branches back into the loop, which runs once.
    trace.AddressWithContext32(ProgramImage::kA32Loop, false).Timestamp(100, cycleCounting ? std::optional(5u) : std::nullopt);
    // An ETMv4 atom stands for a whole run of instructions up to a branch, not for one
    // instruction. Three taken branches and one not taken therefore make four rounds of the loop.
    trace.Atom(true).Atom(true).Atom(true).Atom(false);
    if (cycleCounting) trace.CycleCount(7);
    // The address after the exception packet is the return address, the instruction that didn't
    // run. The next address is where execution goes on, at the vector, whose own branch is the
    // first atom there.
    trace.Exception(0x0E).LongAddress32(ProgramImage::kA32AfterLoop, false);
    trace.LongAddress32(ProgramImage::kIrqVector, false).Atom(true).Atom(false);
    // Thumb twice round, then the A64 loop twice round and once more from a
    // long address.
    trace.AddressWithContext32(ProgramImage::kThumbBlock, true).Atom(true).Atom(false);
    trace.Timestamp(200);
    trace.AddressWithContext64(ProgramImage::kA64Loop).Atom(true).Atom(false);
    trace.LongAddress64(ProgramImage::kA64Loop).Atom(false);
    if (cycleCounting) trace.CycleCount(3);
    // Into the range the image leaves unmapped.
    trace.LongAddress32(ProgramImage::kUnmapped, false).Atom(true);
    return {cycleCounting ? "Etmv4CycleCounting" : "Etmv4", Protocol::Etmv4, cycleCounting, trace.Bytes(),
            trace.Packets()};
}

// PTM atoms also stand for runs up to a branch, so taken, taken, not taken is three rounds of the
// A32 loop. The instruction sync packets carry both the address and the instruction set, and so
// switch to Thumb.
Capture PtmCapture()
{
    PtmEncoder trace;
    trace.Async().ISync(ProgramImage::kA32Loop, false).Atom(true).Atom(true).Atom(false);
    trace.ISync(ProgramImage::kThumbBlock, true).Atom(true).Atom(false);
    trace.Async().ISync(ProgramImage::kUnmapped, false).Atom(true);
    return {"Ptm", Protocol::Ptm, false, trace.Bytes(), trace.Packets()};
}

Capture Etmv3Capture()
{
    Etmv3Encoder trace;
    // ETMv3 atoms count every instruction: the A32 loop three times round and
    // its branch not taken, the Thumb block twice round.
    trace.Async().ISync(ProgramImage::kA32Loop, false).Atoms(11, true);
    trace.ISync(ProgramImage::kThumbBlock, true).Atoms(11, true);
    trace.Async().ISync(ProgramImage::kUnmapped, false).Atoms(1, false);
    return {"Etmv3", Protocol::Etmv3, false, trace.Bytes(), trace.Packets()};
}

// What CollectElement reaches through its context pointer. The printed list belongs to the caller
// and may be null when no texts are wanted.
struct ElementSink {
    std::vector<ocsd_generic_trace_elem> elements;
    std::vector<std::string>* printed;
};

// OpenCSD passes the context as const, but it points to the non-const sink that OpencsdElements
// registered, so the cast may write to it. The stored copy outlives the callback while the
// extended data belongs to the library, hence the cleared pointer; the text is printed from the
// original element, which still has it.
ocsd_datapath_resp_t CollectElement(const void* context, const ocsd_trc_index_t, const std::uint8_t,
                                    const ocsd_generic_trace_elem* element)
{
    auto* sink = static_cast<ElementSink*>(const_cast<void*>(context));
    sink->elements.push_back(*element);
    sink->elements.back().ptr_extended_data = nullptr;
    if (sink->printed != nullptr) {
        char text[512] = {};
        ocsd_gen_elem_str(element, text, sizeof(text));
        sink->printed->emplace_back(text);
    }
    return OCSD_RESP_CONT;
}

// Assembles four bytes in little-endian order. The top byte is widened before its shift: as an
// int, 0xE5 shifted by 24 would turn negative and fill the upper half of the 64-bit result with
// ones. The bytes start at zero, so those the read leaves alone count as zero.
std::uint64_t InstructionWord(DecoderTesting::ByteMapProgramSource& image, std::uint64_t address)
{
    std::uint8_t bytes[4] = {};
    std::uint32_t read = 0;
    image.ReadMemory(address, 4, &read, bytes);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint64_t>(bytes[3]) << 24;
}

// The status column's texts of the fields the rules set, keyed by the
// field's place in the status word, which orders them in the text.
constexpr std::size_t kSecureNoticeField = 0;
constexpr std::size_t kRecordingStateField = 5;
constexpr std::size_t kCpuEventField = 8;
const char* const kStartOfTrace = "Start of trace";
const char* const kEndOfTrace = "End of trace";
const char* const kEnteringSecure = "Trace collection disabled, entering secure code";
// Exceptions with a number outside this map leave the status of the row unchanged.
const std::map<unsigned, std::string> kExceptionTexts = {{14, "Normal interrupt (IRQ)"},
                                                         {15, "Fast interrupt (FIQ)"}};

// A row whose status can still grow after it was added. The map sorts by field, so an interrupt
// (8) noted later still follows "Start of trace" (5) in the text, and a second text for the same
// field replaces the first.
struct RowInMaking {
    Row row;
    std::map<std::size_t, std::string> statusFields;

    // Joins into a copy and leaves the row as it is, so it can be called while elements are still
    // arriving without texts being appended twice.
    Row Made() const
    {
        Row made = row;
        for (const auto& field : statusFields) {
            made.status += (made.status.empty() ? "" : ", ") + field.second;
        }
        return made;
    }
};

}  // namespace

std::vector<Capture> EncoderCaptures()
{
    return {Etmv4Capture(false), Etmv4Capture(true), PtmCapture(), Etmv3Capture()};
}

// The optional fields compare as optionals, so a cell without a value differs from one that holds
// 0.
bool Row::operator==(const Row& other) const
{
    return address == other.address && data == other.data && cycles == other.cycles && status == other.status &&
           timeStamp == other.timeStamp;
}

// Fields without a value are left out, which keeps an absent count apart from "cycles=0". Stream
// bases persist, so the decimal fields set theirs again after the hexadecimal address.
std::string Describe(const Row& row)
{
    std::ostringstream text;
    text << std::hex << "0x" << row.address;
    if (row.data) text << " data=0x" << *row.data;
    if (row.cycles) text << std::dec << " cycles=" << *row.cycles;
    if (!row.status.empty()) text << " status=\"" << row.status << '"';
    if (row.timeStamp) text << std::dec << " ts=" << *row.timeStamp;
    return text.str();
}

// Runs OpenCSD as a packet processor only, which splits the bytes into packets without following
// the program, so no image is needed.
std::vector<std::string> OpencsdPacketNames(const Capture& capture)
{
    ArmTraceTesting::OpencsdTree tree(capture.protocol, capture.cycleCounting, OCSD_CREATE_FLG_PACKET_PROC);
    std::vector<std::string> names;
    for (const ArmTraceTesting::OpencsdTree::Packet& packet : tree.Packets(capture.bytes)) {
        names.push_back(packet.name);
    }
    return names;
}

// The image and the callback have to be in place before Decode, because elements are delivered
// during that call. Texts are appended to the printed list, which isn't cleared first.
std::vector<ocsd_generic_trace_elem> OpencsdElements(const Capture& capture,
                                                    DecoderTesting::ByteMapProgramSource& image,
                                                    std::vector<std::string>* printed, std::uint32_t runBytes,
                                                    bool endTrace)
{
    ArmTraceTesting::OpencsdTree tree(capture.protocol, capture.cycleCounting, OCSD_CREATE_FLG_FULL_DECODER);
    ElementSink sink{{}, printed};
    tree.ReadProgramFrom(image);
    if (ocsd_dt_set_gen_elem_outfn(tree.Handle(), CollectElement, &sink) != OCSD_OK) {
        throw std::runtime_error("element output not registered");
    }
    tree.Decode(capture.bytes, runBytes, endTrace);
    return sink.elements;
}

namespace {

// Each element down a pipe as it comes, so that those given before a fault
// get out of the child.
ocsd_datapath_resp_t SendElement(const void* context, const ocsd_trc_index_t, const std::uint8_t,
                                 const ocsd_generic_trace_elem* element)
{
    // The extended data pointer would mean nothing in the parent's address space, so it is cleared
    // before the struct is sent as raw bytes. A short or failed write stops the decode with a
    // fatal response, as the reader counts on whole elements.
    ocsd_generic_trace_elem copy = *element;
    copy.ptr_extended_data = nullptr;
    const int pipeEnd = *static_cast<const int*>(context);
    return ::write(pipeEnd, &copy, sizeof copy) == static_cast<ssize_t>(sizeof copy) ? OCSD_RESP_CONT
                                                                                      : OCSD_RESP_FATAL_SYS_ERR;
}

}  // namespace

// Decodes in a forked child, so a crash inside the library ends that process and not the test. The
// passes run over one tree, so decoder state from one pass carries into the next.
ElementsBeforeTheEnd OpencsdElementsInAChild(const Capture& capture, DecoderTesting::ByteMapProgramSource& image,
                                             std::uint32_t runBytes, unsigned passes)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no child");
    // The child leaves through _exit on both paths. Returning would run the rest of the test
    // program a second time, and a normal exit would flush buffers and run exit handlers inherited
    // from the parent.
    if (child == 0) {
        ::close(pipeEnds[0]);
        try {
            ArmTraceTesting::OpencsdTree tree(capture.protocol, capture.cycleCounting, OCSD_CREATE_FLG_FULL_DECODER);
            tree.ReadProgramFrom(image);
            ocsd_dt_set_gen_elem_outfn(tree.Handle(), SendElement, &pipeEnds[1]);
            for (unsigned pass = 0; pass < passes; ++pass) tree.Decode(capture.bytes, runBytes);
            // Through: what the tree's end would still find of a fault
            // counts no more.
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    ::close(pipeEnds[1]);
    ElementsBeforeTheEnd result;
    ocsd_generic_trace_elem element{};
    // The parent's copy of the write end is closed before this loop; with it open, the read would
    // never see the end of the pipe. Reading also has to come before waitpid, since a pipe holds a
    // limited amount and a child blocked on a full one would never exit.
    while (::read(pipeEnds[0], &element, sizeof element) == static_cast<ssize_t>(sizeof element)) {
        result.elements.push_back(element);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only after a normal exit, so that is tested first. A signal
    // counts as a fault, and so does code 2 from an exception in the child.
    result.faulted = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return result;
}

// Walks the elements once. What applies to the row to come, such as a trace start or a timestamp,
// gathers in pending, while exceptions and cycle counts go to the last row already added. The
// running total carries the cycle count across elements.
std::vector<Row> ExpectedRows(const std::vector<ocsd_generic_trace_elem>& elements,
                              DecoderTesting::ByteMapProgramSource& image)
{
    std::vector<RowInMaking> rows;
    RowInMaking pending;
    std::uint64_t running = 0;
    // Resetting pending makes a status or timestamp belong to the first row after it and not to
    // those that follow.
    const auto commit = [&] {
        rows.push_back(pending);
        pending = RowInMaking();
    };
    for (const ocsd_generic_trace_elem& element : elements) {
        switch (element.elem_type) {
        case OCSD_GEN_TRC_ELEM_TRACE_ON:
            pending.statusFields[kRecordingStateField] = kStartOfTrace;
            break;
        case OCSD_GEN_TRC_ELEM_INSTR_RANGE:
            // The end address is exclusive, and the step depends on the instruction just read.
            for (std::uint64_t address = element.st_addr; address < element.en_addr;) {
                const std::uint64_t word = InstructionWord(image, address);
                // A Thumb instruction is 32 bits long when its first halfword is 0xE800 or above.
                // So 0xBF00 is a row of its own and moves on by 2, while 0xF000 takes its second
                // halfword along and moves on by 4.
                const bool shortThumb = element.isa == ocsd_isa_thumb2 && (word & 0xFFFF) < 0xE800;
                pending.row.address = address;
                pending.row.data = shortThumb ? word & 0xFFFF : word;
                // Without a cycle count the column numbers the instructions, 1, 2, 3 and so on.
                if (!element.has_cc) pending.row.cycles = ++running;
                commit();
                address += shortThumb ? 2 : 4;
            }
            // A counted range gives its total to its last row; the rows before it have no cycles
            // value. From a running total of 10, a range of 5 cycles shows 15.
            if (element.has_cc && !rows.empty()) {
                running += element.cycle_count;
                rows.back().row.cycles = running;
            }
            break;
        // An address the image can't supply gives a row without data or cycles. If a trace start
        // is pending, its text comes second, because the secure notice field has the lower place.
        case OCSD_GEN_TRC_ELEM_ADDR_NACC:
            pending.row.address = element.st_addr;
            pending.statusFields[kSecureNoticeField] = kEnteringSecure;
            commit();
            break;
        case OCSD_GEN_TRC_ELEM_EXCEPTION:
            if (!rows.empty() && kExceptionTexts.count(element.exception_number) != 0) {
                rows.back().statusFields[kCpuEventField] = kExceptionTexts.at(element.exception_number);
            }
            break;
        // The time goes to the next row, but a count that comes with it concerns the last one.
        // That row shows the total before the count is added: at 15 with a count of 7 it shows 15,
        // and 22 appears with a later row.
        case OCSD_GEN_TRC_ELEM_TIMESTAMP:
            pending.row.timeStamp = element.timestamp;
            if (!rows.empty() && element.has_cc) {
                rows.back().row.cycles = running;
                running += element.cycle_count;
            }
            break;
        case OCSD_GEN_TRC_ELEM_CYCLE_COUNT:
            if (!rows.empty() && element.has_cc) {
                rows.back().row.cycles = running;
                running += element.cycle_count;
            }
            break;
        // The end gets a row of its own, unless there are no rows yet or the last one already says
        // just that, so repeated end elements give one row. It uses the same field as a pending
        // trace start and replaces it.
        case OCSD_GEN_TRC_ELEM_EO_TRACE:
            if (!rows.empty() && rows.back().Made().status != kEndOfTrace) {
                pending.statusFields[kRecordingStateField] = kEndOfTrace;
                commit();
            }
            break;
        default:
            break;
        }
    }
    // Whatever is still pending here had no row to carry it and is dropped.
    std::vector<Row> made;
    for (const RowInMaking& row : rows) made.push_back(row.Made());
    return made;
}

// The page is built over the library's decoder, so it is declared after the library and destroyed
// before it.
struct DecoderReader::Decoder {
    ArmTraceTesting::CoresightLibrary library;
    std::map<std::string, std::size_t> place;
    std::unique_ptr<DecoderTesting::DecoderPage> page;

    Decoder(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows)
        : library(capture.bytes, capture.protocol, capture.cycleCounting, blockBytes)
    {
        // The position in this list is the index under which the page gives the cell, not the
        // library's own column number; place keeps that mapping by name.
        const std::vector<std::string> names = {"Program Address", "Program Data", "Cycles", "Trace Status",
                                                "Global Time Stamp"};
        const std::vector<int> columns = library.AddColumns(names);
        if (columns.size() != names.size()) throw std::runtime_error("CoresightDecoder lacks a compared column");
        std::vector<DecoderTesting::AddedColumn> added;
        for (std::size_t index = 0; index < names.size(); ++index) {
            place[names[index]] = index;
            // Trace Status is added as text, since rows compare its wording; the other columns are
            // read as numbers.
            added.push_back({columns[index], names[index] == "Trace Status"});
        }
        page = std::make_unique<DecoderTesting::DecoderPage>(library.Decoder(), added, pageRows);
    }
};

DecoderReader::DecoderReader(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows)
    : decoder_(std::make_unique<Decoder>(capture, blockBytes, pageRows)), pageRows_(pageRows)
{
}

// Defined here because the unique_ptr needs the complete Decoder type to delete it.
DecoderReader::~DecoderReader() = default;

// Starts at the beginning on the first call. PageAt and PageFromTheStart set started_ as well, so
// a call after one of them continues from that page.
std::vector<Row> DecoderReader::NextPage(std::vector<std::uint32_t>* sampleNumbers)
{
    return Page(started_ ? Qx::Kel::Trace::eTraceSeekNextPage : Qx::Kel::Trace::eTraceSeekStart, 0, sampleNumbers);
}

std::vector<Row> DecoderReader::PageAt(unsigned percent, std::vector<std::uint32_t>* sampleNumbers)
{
    return Page(Qx::Kel::Trace::eTraceSeekPercentage, percent, sampleNumbers);
}

std::vector<Row> DecoderReader::PageFromTheStart(std::vector<std::uint32_t>* sampleNumbers)
{
    return Page(Qx::Kel::Trace::eTraceSeekStart, 0, sampleNumbers);
}

// Reads one page and turns its cells into rows, possibly fewer than the page has room for. Sample
// numbers are appended to the caller's list, one per row, and a null list skips them.
std::vector<Row> DecoderReader::Page(Qx::Kel::Trace::eTraceSeek seek, unsigned value,
                                     std::vector<std::uint32_t>* sampleNumbers)
{
    DecoderTesting::DecoderPage& page = *decoder_->page;
    std::map<std::string, std::size_t>& place = decoder_->place;
    const unsigned returned = page.Read(seek, value);
    started_ = true;
    std::vector<Row> rows;
    for (unsigned index = 0; index < returned; ++index) {
        Row row;
        // Keeps a cell that isn't present apart from one that holds zero, as the comparison of
        // rows depends on it.
        const auto value = [&](const char* name) -> std::optional<std::uint64_t> {
            if (!page.Present(index, place[name])) return std::nullopt;
            return page.Value(index, place[name]);
        };
        row.address = value("Program Address").value_or(0);
        row.data = value("Program Data");
        // The cell can be wider than an instruction, while the expected rows hold 32 bits at most,
        // so the upper part is cut off.
        if (row.data) *row.data &= 0xFFFFFFFF;
        row.cycles = value("Cycles");
        if (page.Present(index, place["Trace Status"])) row.status = page.Text(index, place["Trace Status"]);
        row.timeStamp = value("Global Time Stamp");
        rows.push_back(row);
        if (sampleNumbers != nullptr) sampleNumbers->push_back(page.Position(index).sampleNumber);
    }
    return rows;
}

// A page that isn't full marks the end. With 8 rows and pages of 4, a third, empty page ends the
// loop. The page size has to be above zero, as no page could be shorter than that.
std::vector<Row> DecoderRows(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows,
                             std::vector<std::uint32_t>* sampleNumbers)
{
    DecoderReader reader(capture, blockBytes, pageRows);
    std::vector<Row> rows;
    for (;;) {
        const std::vector<Row> page = reader.NextPage(sampleNumbers);
        rows.insert(rows.end(), page.begin(), page.end());
        if (page.size() < pageRows) return rows;
    }
}

// Builds an argument list with the program name first. It also writes the image's files under the
// given prefix, so the paths in the list exist once it returns. Block size, page size and protocol
// settings are passed on as given for the capture.
std::vector<std::string> DecoderRowsArguments(const Capture& capture, const std::string& trace,
                                              const std::string& imagePrefix, std::uint32_t blockBytes,
                                              unsigned pageRows)
{
    std::vector<std::string> arguments = {"CoresightDecoder", trace,
                                          "--cpu",            std::to_string(Qx::Kel::Trace::HostCpuId::kCortexA53),
                                          "--atb",            "0x10",
                                          "--block",          std::to_string(blockBytes),
                                          "--rows",           std::to_string(pageRows)};
    for (const auto& [address, file] : ArmTraceTesting::ProgramImage().WriteFiles(imagePrefix)) {
        arguments.insert(arguments.end(), {"--image", address, file});
    }
    for (const auto& [key, value] : ArmTraceTesting::CoresightSettings(capture.protocol, capture.cycleCounting)) {
        arguments.insert(arguments.end(), {"--set", key + "=" + std::to_string(value)});
    }
    return arguments;
}

}  // namespace CoresightTesting
