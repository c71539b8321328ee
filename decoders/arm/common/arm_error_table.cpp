// The Arm decoder libraries' numbered errors: what the framework, the sample
// managers and the column table raise, and what the error code field of a
// trace status word quotes. The empty texts are unused codes.
#include "arm_decoder_tables.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// The position of a text is its code, and the numbers in front are only labels the compiler
// ignores. Inserting or removing an entry in the middle therefore shifts every later code, while
// callers raise errors by number, such as 17 when the decode worker cannot be started. The empty
// entries at 59 and 60 hold their places so that 61 and 62 keep their numbers. Codes 29, 35 and 46
// are written as several adjacent literals, which the language joins into one text; only a comma
// ends an entry.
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
    /* 13 */ "Trace Decoder: Device configuration manager reported an out of range Extra Event Generator count.",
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
             "used during post-processing, unintended corruption of program image, use of non-traceable program image "
             "overlay, or self-modifying code.",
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
    /* 55 */ "The trace profile data did not match the number of Extra Event Generators programmed.",
    /* 56 */ "Data trace samples can be missing a PC, a data address or a data value due to lack of frame context.",
    /* 57 */ "Unexpected clock edge detected",
    /* 58 */ "Data transition error",
    /* 59 */ "",
    /* 60 */ "",
    /* 61 */ "Missing instructions for MFENCE workaround. Timing data correlation compromised.",
    /* 62 */ "Missing trigger for MFENCE workaround. Timing data correlation compromised.",
    /* 63 */ "",
};

// The array's length is deduced from its entries, so this is what ties it to the documented code
// range. With 8-byte pointers, 512 bytes divided by 8 gives 64. If the comma after entry 57 were
// lost, its text would join that of 58, the count would drop to 63 and the build would stop here.
// Two swapped texts, or one removed and another added, keep the count at 64 and pass unnoticed.
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == 64, "codes 0 to 63");

}  // namespace

// The array has internal linkage, so other source files reach the texts through this function;
// CoresightDecoder's error table hook returns its result unchanged. The texts are constants that
// last as long as the module is loaded, so a caller has nothing to free, and the call needs no
// earlier setup.
DecoderErrorTable ArmErrorTable()
{
    // The count is one more than the highest code: 64 entries, with 63 the last valid index. It is
    // worked out from the array again, so a table that grows needs only the assertion above and
    // the range in the header changed. The cast narrows the size_t quotient to 32 bits, which
    // loses nothing at this size.
    return {kErrorTexts, static_cast<std::uint32_t>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]))};
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
