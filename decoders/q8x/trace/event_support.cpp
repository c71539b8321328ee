/*
 * Formats the pieces that trace events print and works out how many bits of an 8-bit field count.
 * Texts come from constant tables through one bounds-checked lookup with a fallback. The writers
 * leave the base and fill they set on the caller's stream, so the order of calls affects how later
 * numbers print.
 */
#include "event_support.h"

#include <iomanip>
#include <iterator>

namespace q8x {

namespace {

constexpr const char* kGapReasonTexts[] = {
    "",
    "(Error in trace data)",
    "(Loss of trace data)",
    "(Loss of trace sync)",
    "(None)",
};

constexpr const char* kMemoryLevelTexts[] = {
    "Cpu Register",
    "L1P and L1D Cache",
    "L1P Cache",
    "L1D Cache",
    "L2 Cache",
    "Coherent Snoop By L2 Controller",
    "L1D Memory",
    "L2 Memory",
    "L3 Cache",
    "Coherent Snoop By L3 Controller",
    "Shared L2 Ram",
    "Long Distance Port",
    "External To PSMX",
};

constexpr const char* kProcessorModeTexts[] = {
    "Non-root user mode",
    "Non-root supervisor mode",
    "Root user mode",
    "Root supervisor mode",
    "Secure user mode",
    "Secure supervisor mode",
};

// N is deduced from the table, so adding a text widens the accepted range by itself.
template <std::size_t N>
const char* TextAt(const char* const (&texts)[N], uint64_t value, const char* otherwise)
{
    return value < N ? texts[value] : otherwise;
}

}  // namespace

uint32_t TrimmedCount(uint8_t bits, uint32_t count, uint32_t value)
{
    // With bits 0x14, value 1 and count 8, bits 7 to 5 differ and bit 4 stops the loop: padding 3,
    // result 5. Without a match padding reaches 8.
    uint32_t padding = 0;
    for (int bit = 7; bit >= 0 && BitAt(bits, static_cast<uint32_t>(bit)) != value; --bit) {
        ++padding;
    }
    // Padding can exceed a count below 8; the result is then 0 instead of wrapping round.
    return count > padding ? count - padding : 0;
}

void WriteAddress(std::ostream& out, uint8_t kind, uint64_t value)
{
    if (kind == kAddressAbsolute) {
        out << "0x" << std::hex << value;
    } else if (kind == kAddressEventOffset) {
        // If an earlier write left the stream in hexadecimal, 26 prints as "E+1a".
        out << "E+" << value;
    } else {
        out << "NONE";
    }
}

void WriteHexByte(std::ostream& out, uint8_t byte)
{
    // The conversion to unsigned prints a number, not a character; setw covers this one output and
    // must be set each time.
    out << std::hex << std::setfill('0') << std::setw(2) << unsigned{byte};
}

void WriteTimeStamp(std::ostream& out, uint8_t hasGts, uint64_t gts)
{
    if (hasGts != 0) {
        out << "|GTS=0x" << std::hex << gts;
    }
}

void WriteContextParts(std::ostream& out, const CpuAsicFields& fields)
{
    if (fields.hasContext != 0) {
        out << "|CNTX=0x" << std::hex << std::setfill('0') << std::setw(8) << fields.contextId;
    }
    if (fields.hasVmid != 0) {
        out << "|VM=0x";
        WriteHexByte(out, fields.vmid);
    }
    if (fields.hasMode != 0) {
        out << "|Mode=" << ProcessorModeText(fields.processorMode);
    }
}

const char* GapReasonText(uint32_t reason)
{
    return TextAt(kGapReasonTexts, reason, "");
}

const char* MemoryLevelText(uint8_t level)
{
    return TextAt(kMemoryLevelTexts, level, "???");
}

const char* ProcessorModeText(uint32_t mode)
{
    return TextAt(kProcessorModeTexts, mode, "Reserved");
}

const char* PortText(uint8_t port)
{
    return port == kPortD1 ? "|ACC=D1" : "|ACC=D2";
}

}  // namespace q8x
