/*
 * Reads and checks the header of a formatted, compressed trace file and hands its fields to the
 * caller. A small reader takes the values strictly in file order and remembers the first failure,
 * so a run of reads can be checked once at its end. The format version decides which fields are
 * present. Fields collect in a local header that is moved to the caller only when the whole header
 * was read.
 */
#include "trace_header.h"

#include <cstdio>
#include <algorithm>
#include <memory>

#include "device_numbers.h"
#include "platform_log.h"

namespace EvxTrace {
namespace ConfigFile {

namespace {

constexpr const char* kLoadFunction = "EvxTrace::ConfigFile::QxTrace_t::Load";
constexpr std::uint32_t kTdfIdentifier = 0x32464454;  // "TDF2"
// Versions 1 to 20 are accepted, and 0 is refused as well.
constexpr std::uint32_t kNewestVersion = 20;
// Header strings are shorter than this.
constexpr std::uint32_t kStringLimit = 10240;

struct FileCloser {
    // std::unique_ptr calls its deleter only for a pointer that is not null, so a failed open
    // never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Little-endian reads off the header; any read cut short or a string at the
// limit makes the reader fail, after which every read fails.
class HeaderReader {
public:
    // The reader borrows the file, and Load's smart pointer closes it.
    explicit HeaderReader(std::FILE* file) : file_(file) {}

    bool Ok() const { return ok_; }

    // The bytes 14 00 00 00 give 20. The top byte is widened to unsigned before its shift, because
    // shifting it as an int could reach the sign bit. After an earlier failure the zeroed bytes
    // give 0.
    std::uint32_t U32()
    {
        unsigned char bytes[4] = {};
        Bytes(bytes, sizeof(bytes));
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    std::uint64_t U64()
    {
        // The low word is read in a statement of its own, since the order in which the two sides
        // of "|" are evaluated is not fixed.
        const std::uint64_t low = U32();
        return low | static_cast<std::uint64_t>(U32()) << 32;
    }

    std::string String()
    {
        const std::uint32_t length = U32();
        // The length is checked before the string is allocated, so a damaged length cannot ask for
        // gigabytes. The longest string accepted has 10239 bytes, and a length of 0 gives an empty
        // string without failing.
        if (!ok_ || length >= kStringLimit) {
            ok_ = false;
            return {};
        }
        std::string text(length, '\0');
        Bytes(text.data(), length);
        return ok_ ? text : std::string();
    }

    // Skipping reads the bytes instead of seeking, because a seek past the end can succeed and
    // hide a file cut short. A skip of 20 takes 16 bytes and then 4.
    void Skip(std::size_t count)
    {
        unsigned char bytes[16];
        while (ok_ && count > 0) {
            const std::size_t part = std::min(count, sizeof(bytes));
            Bytes(bytes, part);
            count -= part;
        }
    }

private:
    void Bytes(void* out, std::size_t count)
    {
        if (ok_ && count > 0 && std::fread(out, 1, count, file_) != count) {
            ok_ = false;
        }
    }

    std::FILE* file_;
    bool ok_ = true;
};

// The four lists of the header that nothing of the session uses.
void SkipUnusedLists(HeaderReader& reader)
{
    // The lists are walked entry by entry because their strings vary in length. The Ok test ends a
    // loop at the first failed read, so a huge damaged count does not keep it spinning.
    for (std::uint32_t count = reader.U32(); reader.Ok() && count > 0; --count) {
        reader.String();
        reader.Skip(8);
        for (std::uint32_t sub = reader.U32(); reader.Ok() && sub > 0; --sub) {
            reader.Skip(4);
            reader.String();
        }
    }
    for (std::uint32_t count = reader.U32(); reader.Ok() && count > 0; --count) {
        reader.Skip(12);
    }
    for (std::uint32_t count = reader.U32(); reader.Ok() && count > 0; --count) {
        reader.Skip(4);
        for (std::uint32_t sub = reader.U32(); reader.Ok() && sub > 0; --sub) {
            reader.Skip(20);
            reader.String();
            reader.String();
            reader.String();
        }
    }
    for (std::uint32_t count = reader.U32(); reader.Ok() && count > 0; --count) {
        reader.Skip(16);
        reader.String();
    }
}

// The result is always false, so Load can log, set the text and return in one statement.
bool Fail(std::string& errorText, const char* text)
{
    errorText = text;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kLoadFunction, "%s", text);
    return false;
}

}  // namespace

const char* TraceFileTypeWord(std::uint32_t type)
{
    switch (type) {
    case kFormattedCompressed:
        return "FormattedCompressed";
    case kFormattedUncompressed:
        return "FormattedUncompressed";
    case kUnformattedCompressed:
        return "Unformatted Compressed";
    case kUnformattedUncompressed:
        return "Unformatted Uncompressed";
    case kConfigSettings:
        return "Config Settings";
    default:
        return "DeviceDB";
    }
}

// The header argument is left unchanged on every path that returns false.
bool QxTrace_t::Load(TraceHeader_t& header, std::string& errorText) const
{
    if (fileType_ != kFormattedCompressed) {
        return Fail(errorText, "File type not supported");
    }
    // Only the text after the last dot counts, and case matters: "run.tdf" passes and "run.TDF"
    // does not.
    const std::size_t dot = path_.rfind('.');
    if (dot == std::string::npos || path_.compare(dot + 1, std::string::npos, "tdf") != 0) {
        return Fail(errorText, "File extension is wrong");
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_.c_str(), "rb"));
    if (!file) {
        return Fail(errorText, "Failure opening binary trace file: ");
    }
    HeaderReader reader(file.get());
    const std::uint32_t first = reader.U32();
    const bool hasIdentifier = first == kTdfIdentifier;
    // With the identifier, the next word is the header section's size.
    const std::uint32_t displayHeaderSize = hasIdentifier ? reader.U32() : first;
    if (!reader.Ok()) {
        return false;
    }
    if (displayHeaderSize == 0) {
        return Fail(errorText, "Display header size in binary trace file is invalid (zero).");
    }
    const std::uint32_t version = reader.U32();
    if (!reader.Ok()) {
        return false;
    }
    if (version == 0 || version > kNewestVersion) {
        return Fail(errorText, "File type is correct, but this format version is not supported.");
    }
    if (!hasIdentifier) {
        const std::string signature = reader.String();
        if (!reader.Ok()) {
            return false;
        }
        if (signature != "TraceDataFile") {
            return Fail(errorText, "File signature is incorrect.");
        }
    }
    const std::string component = reader.String();
    if (!reader.Ok()) {
        return false;
    }
    if (component != "TraceQX") {
        return Fail(errorText, "Wrong component name.");
    }

    TraceHeader_t read;
    if (version >= 4) {
        read.receiverName = reader.String();
    }
    // Version 1 stores no CPU fields, so fixed values stand in and the other CPU fields keep the
    // defaults of TraceHeader_t. Reading them here would shift every later field.
    if (version == 1) {
        read.cpuName = "Q3xx PYLH Emulator/CPU_1";
        read.cpuId = kDefaultFirstGenerationDspCpuId;
        read.cpuWord7 = 2;
    } else {
        read.cpuName = reader.String();
        read.cpuId = reader.U32();
        read.cpuWord2 = reader.U32();
        read.cpuFamily = reader.U32();
        read.cpuSubfamily = reader.U32();
        read.cpuRevision = reader.U32();
        read.cpuWord6 = reader.U32();
        read.cpuWord7 = reader.U32();
    }
    read.programFile = reader.String();
    reader.U32();  // the program file's size when it was recorded
    read.headerText = reader.String();
    // The lists must be consumed even though their content is dropped, because the system trace
    // word follows them.
    SkipUnusedLists(reader);
    if (read.cpuFamily == CPU_FAMILY_ARM && read.cpuSubfamily == CPU_SUBFAMILY_SYSTRACE &&
        version >= 3) {
        read.systemTraceWord = reader.U64();
    }
    // One check covers all reads since the component name, because a failed reader stays failed.
    if (!reader.Ok()) {
        return false;
    }
    header = std::move(read);
    return true;
}

}  // namespace ConfigFile
}  // namespace EvxTrace
