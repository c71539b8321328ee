// What CoresightDecoder and its decode worker (coresight_decode_worker, the
// process that runs the OpenCSD decode tree, so that a fault of the library
// ends the worker and not its host) say to each other.
//
// The worker gets a message channel as its descriptor 3, the shared area as
// its descriptor 4 and a doorbell as its descriptor 5. The decoder sends one
// command at a time and waits for its answer: the decoder set-up (kCreate,
// answered kCreated), or an operation of the tree's data path (kData,
// kFlush, kEndOfTrace, kReset), answered in the area's answer record with
// OpenCSD's response and a ring of the doorbell, since the worker goes on
// working after it (see message_channel.h). While it runs an operation the
// worker may ask for program memory (kMemoryRead, answered kMemoryBytes).
//
// The trace bytes of a kData command and the generic elements the tree
// emits lie in the shared area; the worker carries an operation out over
// all its bytes. The elements go in numbered batches, which take turns in
// two places of the area: the worker stores each element before it counts
// it, so the elements a worker made before it died can still be read. A
// worker whose batch is full answers the tree "wait", so the tree pauses,
// and answers the decoder with the batch and "wait"; then, unless a command
// is already waiting, it goes on into the next batch in the other place
// while the decoder hands the first on, and answers the decoder's kFlush
// with it. The decoder writes the trace bytes of the next kData only once an
// answer without "wait" ends the operation. A command other than kFlush
// drops the batch decoded ahead, whose number the next batch takes again.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Qx {
namespace Kel {
namespace Trace {
namespace OcsdWorker {

constexpr const char* kProgramName = "coresight_decode_worker";
constexpr int kChannelDescriptor = 3;
constexpr int kAreaDescriptor = 4;
constexpr int kDoorbellDescriptor = 5;

// Test seam: while set (to hex bytes), a worker stops answering, but still
// ends with its decoder, once it is given trace data holding that sequence.
constexpr const char* kStallVariable = "QX_TEST_CORESIGHT_WORKER_STALL";

enum MessageKind : std::uint32_t {
    kCreate = 1,
    kCreated,
    kData,
    kFlush,
    kEndOfTrace,
    kReset,
    kMemoryRead,
    kMemoryBytes,
};

// Flags of an operation.
constexpr std::uint32_t kForgetProgramMemory = 1;  // read program memory afresh from here on

struct CreateMessage {
    std::uint32_t kind = kCreate;
    std::uint32_t configurationBytes = 0;
    char decoderName[16] = {};  // OCSD_BUILTIN_DCD_ETMV3, _PTM or _ETMV4I
    // The decoder's configuration record (ocsd_etmv3_cfg, ocsd_ptm_cfg or
    // ocsd_etmv4_cfg), as OpenCSD takes it.
    std::uint8_t configuration[128] = {};
};
static_assert(sizeof(ocsd_etmv4_cfg) <= sizeof(CreateMessage::configuration), "room for every configuration");

struct CreatedMessage {
    std::uint32_t kind = kCreated;
    std::uint32_t created = 0;
};

struct OperationMessage {
    std::uint32_t kind = kData;
    std::uint32_t flags = 0;
    std::uint32_t index = 0;  // of kData: OpenCSD's trace index of the first byte
    std::uint32_t bytes = 0;  // of kData: the trace bytes in the area
};

// The answer to an operation or a flush: OpenCSD's last response ("wait":
// the batch is full, and more is to come at the next flush) and the number
// of the batch that holds the elements.
struct BatchAnswer {
    std::uint32_t response = OCSD_RESP_CONT;
    std::uint32_t batch = 0;
};

struct MemoryReadMessage {
    std::uint32_t kind = kMemoryRead;
    std::uint32_t memorySpace = 0;
    std::uint64_t address = 0;
    std::uint32_t bytes = 0;
    std::uint32_t unused = 0;
};

// The most program memory one read answers (OpenCSD asks for 256 bytes).
constexpr std::uint32_t kMemoryReadBytes = 4096;

struct MemoryBytesMessage {
    std::uint32_t kind = kMemoryBytes;
    std::uint32_t bytes = 0;  // read, 0 when nothing was
    std::uint8_t memory[kMemoryReadBytes];
};
constexpr std::size_t kMemoryBytesHeader = offsetof(MemoryBytesMessage, memory);

// A generic element as the decoder's element rules read it. The type and
// the instruction set travel as the bits OpenCSD left in them: its ETMv3
// decoder leaves the instruction set of some empty ranges unset, which is no
// value of the enumeration.
struct Element {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t timestamp;
    std::uint32_t cycleCount;
    std::uint32_t flagBits;
    std::uint32_t payload;  // the first word of the element's payload (exception number, instruction count, ...)
    std::uint32_t type;
    std::uint32_t isa;
};
static_assert(sizeof(ocsd_gen_trc_elem_t) == sizeof(std::uint32_t) && sizeof(ocsd_isa) == sizeof(std::uint32_t),
              "the enumerations travel as words");

inline Element ElementOf(const ocsd_generic_trace_elem& element)
{
    Element compact{};
    compact.start = element.st_addr;
    compact.end = element.en_addr;
    compact.timestamp = element.timestamp;
    compact.cycleCount = element.cycle_count;
    compact.flagBits = element.flag_bits;
    compact.payload = element.exception_number;
    std::memcpy(&compact.type, &element.elem_type, sizeof compact.type);
    std::memcpy(&compact.isa, &element.isa, sizeof compact.isa);
    return compact;
}

// Fills the fields the element carries into a generic element whose other
// fields stay as they are.
inline void RestoreElement(const Element& compact, ocsd_generic_trace_elem& element)
{
    std::memcpy(&element.elem_type, &compact.type, sizeof compact.type);
    std::memcpy(&element.isa, &compact.isa, sizeof compact.isa);
    element.st_addr = compact.start;
    element.en_addr = compact.end;
    element.timestamp = compact.timestamp;
    element.cycle_count = compact.cycleCount;
    element.flag_bits = compact.flagBits;
    element.exception_number = compact.payload;
}

constexpr std::uint32_t kAreaMagic = 0x4F435357;  // "WSCO"
constexpr std::uint32_t kAreaVersion = 1;
// Elements of one batch. The worker answers "wait" once kBatchElements are
// stored; the rest up to kElementRoom takes what the tree may still emit
// before it pauses.
constexpr std::uint32_t kBatchElements = 4096;
constexpr std::uint32_t kElementRoom = kBatchElements + 256;
// The trace bytes of one kData command.
constexpr std::uint32_t kTraceBytes = 0x10000;

// A place for a batch. A worker that starts a batch there sets the count to
// 0, then the number; the count goes up after each element is stored.
struct Batch {
    std::atomic<std::uint32_t> number;
    std::atomic<std::uint32_t> count;
    Element elements[kElementRoom];
};

// The batches of a worker are numbered from 1; batch n lies in place n % 2.
constexpr std::uint32_t kFirstBatch = 1;

struct Area {
    std::uint32_t magic;
    std::uint32_t version;
    // The last answer: the worker sets the response, then the batch's number.
    std::uint32_t answerResponse;
    std::atomic<std::uint32_t> answerBatch;
    Batch batches[2];
    std::uint8_t trace[kTraceBytes];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the counts are shared between processes");

}  // namespace OcsdWorker
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
