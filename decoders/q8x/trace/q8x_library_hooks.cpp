// The vector-DSP decoder library's hooks of the decoder framework
// (decoder_library_hooks.h): its numbered error texts, its status texts, its
// CPU-info filler and its sample manager.
#include <new>

#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "decoder_library_hooks.h"
#include "host_cpu_ids.h"
#include "q8x_sample_manager.h"
#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kErrorTexts[] = {
    /*  0 */ "Trace OK.",
    /*  1 */ "Trace Decoder: Error code out of range.",
    /*  2 */ "Trace Decoder: Target can not be supported by this decoder due to internal register size limits.",
    /*  3 */ "Trace Decoder: Data seek method is of an unknown type.",
    /*  4 */ "Trace Decoder: Data seek method is not supported by this decoder.",
    /*  5 */ "Trace Decoder: Memory allocation error",
    /*  6 */ "Trace Decoder: Could not use Isa dll.",
    /*  7 */ "Trace Decoder: Column number out of range.",
    /*  8 */ "Trace Decoder: No information found for CPU name.",
    /*  9 */ "Trace Decoder: Decoder has not been initialized.",
    /* 10 */ "Trace Decoder: No columns have been added.",
    /* 11 */ "Trace Decoder: No trace device configuration manager has been set.",
    /* 12 */ "Trace Decoder: Device configuration manager reported an out of range auxiliary tracing mode.",
    /* 13 */ "Trace Decoder: Device configuration manager reported an out of range XEG count.",
    /* 14 */ "Trace Decoder: Data seek to trace position sample offset is out of range.",
    /* 15 */ "Trace Decoder: Problem opening log file.",
    /* 16 */ "Trace Decoder: Maximum receiver data type supported is 64-bit.",
    /* 17 */ "Trace Decoder: Unable to load/initialize ETM decoder engine.",
    /* 18 */ "Trace Decoder: Decoder does not support ETM decode mode.",
    /* 19 */ "Trace Decoder: ETM decoder engine could not decode data.",
    /* 20 */ "Trace Decoder: Unable to load/initialize target adapter library.",
    /* 21 */ "Trace Decoder: Bad overlay tpos selection.",
    /* 22 */ "Trace Decoder: STM router could not write to output.",
    /* 23 */ "Trace Decoder: No STM router was configured. System not initialized.",
    /* 24 */ "Trace Decoder: No head packet is present within the device.",
    /* 25 */ "Corrupted data found",
    /* 26 */ "Not able to find any valid data.",
    /* 27 */ "Internal counter overflow",
    /* 28 */ "Bad trace data packet sequence",
    /* 29 */ "Bad PC trace data sequence; the causes of this may be possible corrupted trace data, wrong program file "
             "used during post-processing, unintended corruption of program image, use of non-traceable program "
             "image overlay, or self-modifying code.",
    /* 30 */ "Alignment tag out of range.",
    /* 31 */ "Mismatched alignment of tagged event.",
    /* 32 */ "Insufficient timing data in export frame.",
    /* 33 */ "Too many parallel instructions for CPU.",
    /* 34 */ "Invalid trace data packet",
    /* 35 */ "The causes of this may be a possible bad branch pointer, corrupted trace data, wrong program file used "
             "during post-processing, unintended corruption of program image, use of non-traceable program image "
             "overlay, or self-modifying code.",
    /* 36 */ "Possible corrupted target code.",
    /* 37 */ "The RLOOP dynamic length exceeded the loop buffer size.",
    /* 38 */ "The RLOOP iteration interval count exceeds the legal range.",
    /* 39 */ "The RLOOP can not be reloadable and have no epilog.",
    /* 40 */ "CPU instruction can not be repeated, result is undefined.",
    /* 41 */ "The data source dll supplied a trace position marker that did not align with the decoders marker.",
    /* 42 */ "The data source dll supplied a buffer that contained data that could not be identified.",
    /* 43 */ "Data from data source dll is not recognizable.",
    /* 44 */ "The data source dll used a data type that was not recognized by the decoder. The data was lost.",
    /* 45 */ "The data source dll reported an error in the trace data.",
    /* 46 */ "Missing start of frame marker, disable circular buffering or assure collection is started before "
             "running target.",
    /* 47 */ "Missing end of frame marker.",
    /* 48 */ "Trace data is missing or corrupted.",
    /* 49 */ "Data trace alignment corrupted due to PC trace priority.",
    /* 50 */ "There was a problem using the TPI library",
    /* 51 */ "There was a problem with the interrupt vector address data",
    /* 52 */ "The current export frame cannot be processed due to a preceding data problem.",
    /* 53 */ "The current export frame cannot be processed due to a preceding PC data gap.",
    /* 54 */ "The current export frame cannot be processed. Cannot start trace from halt location.",
    /* 55 */ "The trace profile data did not match the number of XEGs programmed.",
    /* 56 */ "Data trace samples can be missing a PC, a data address or a data value due to lack of frame context.",
    /* 57 */ "Unexpected clock edge detected",
    /* 58 */ "Data transition error",
    /* 59 */ "",
    /* 60 */ "",
    /* 61 */ "Missing instructions for MFENCE workaround. Timing data correlation compromised.",
    /* 62 */ "Missing trigger for MFENCE workaround. Timing data correlation compromised.",
};

static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == 63, "codes 0 to 62");

// What the filler sets by family id: address, instruction and data widths
// in bytes, and whether data trace is present.
struct CoreShape {
    std::uint32_t addressBytes;
    std::uint32_t instructionBytes;
    std::uint32_t dataBytes;
    bool dataTrace;
};

struct CoreRow {
    std::uint32_t familyId;
    CoreShape shape;
};

constexpr CoreShape kOtherFamilies{4, 4, 8, true};

constexpr CoreRow kCores[] = {
    {HostCpuId::kQ8xFamily, {7, 4, 8, true}},
    {HostCpuId::kQ5xFamily, {4, 4, 8, true}},
    {HostCpuId::kQ5xLowPowerFamily, {4, 4, 8, true}},
    {HostCpuId::kCortexA8, {4, 4, 8, true}},
    {HostCpuId::kCortexA9, {4, 4, 8, true}},
    {HostCpuId::kCortexA15, {4, 4, 8, true}},
    {HostCpuId::kCortexR5, {4, 4, 8, true}},
    {HostCpuId::kCortexA53, {8, 4, 8, true}},
    {HostCpuId::kCortexM4, {4, 4, 8, false}},
};

// The profiling columns of the vector DSP, by width in bits.
void FillVectorDspColumns(CpuInfo& info)
{
    info.stallCycleData = {true, 2};
    info.memoryCacheEvent = {true, 4};
    info.externalEvent = {true, 8};
    info.targetState = {true, 32};
    info.predicateInformation = {true, 1};
    info.streamingEngineEvent = {true, 512};
}

}  // namespace

DecoderErrorTable DecoderLibraryErrorTable()
{
    return {kErrorTexts, static_cast<std::uint32_t>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]))};
}

const StatusTextSet& DecoderLibraryStatusTexts()
{
    return StandardStatusTextSet();
}

// The record is new: whatever is not set stays absent (no load address,
// access types, reversed program data or ISA library).
void FillCpuInfo(const CpuDescriptor& cpu, CpuInfo& info)
{
    info.cpuId = CpuInfo::GetFamilyId(cpu.cpuId);
    info.siliconRevision = cpu.kind;
    CoreShape shape = kOtherFamilies;
    for (const CoreRow& row : kCores) {
        if (row.familyId == info.cpuId) {
            shape = row.shape;
            break;
        }
    }
    info.addressSize = shape.addressBytes;
    info.dataBusSize = shape.instructionBytes;
    info.memoryValueSize = shape.dataBytes;
    info.dataTracePresent = shape.dataTrace;
    if (info.cpuId == HostCpuId::kQ8xFamily) {
        FillVectorDspColumns(info);
    }
}

Decoder* CreateSampleManager(const CpuDescriptor*)
{
    try {
        return new Q8xSampleManager;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DestroySampleManager(Decoder* manager)
{
    delete dynamic_cast<Q8xSampleManager*>(manager);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
