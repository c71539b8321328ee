// The header of a recorded trace file: the "TraceQX" section every trace data
// file begins with, naming the receiver, the traced CPU and its program. The
// section helpers of a trace file share the file-kind codes below.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace EvxTrace {
namespace ConfigFile {

// How a section helper's path is used.
enum TraceFileType : std::uint32_t {
    // A trace data file; the data is one of its sections.
    kFormattedCompressed = 0,
    // A settings file.
    kFormattedUncompressed = 1,
    // A plain text file at exactly the path passed.
    kUnformattedCompressed = 2,
    kUnformattedUncompressed = 3,
    // A file in a per-user folder.
    kConfigSettings = 4,
};

// The word the log shows for a file kind; "DeviceDB" for any unknown code.
const char* TraceFileTypeWord(std::uint32_t type);

// What a trace file's header says about its capture. A new record has empty
// texts and zero numbers.
struct TraceHeader_t {
    std::string receiverName;
    std::string cpuName;
    // The CPU information record's numbers: id, family (chip id bits
    // 31..22), subfamily (21..10), revision (9..3) and three carried words.
    std::uint32_t cpuId = 0;
    std::uint32_t cpuFamily = 0;
    std::uint32_t cpuSubfamily = 0;
    std::uint32_t cpuRevision = 0;
    std::uint32_t cpuWord6 = 0;
    std::uint32_t cpuWord7 = 0;
    std::uint32_t cpuWord2 = 0;
    std::string programFile;
    std::string headerText;
    // Read only for system trace, from format version 3.
    std::uint64_t systemTraceWord = 0;
};

// Reads the header of a trace data file (kind kFormattedCompressed only).
class QxTrace_t {
public:
    QxTrace_t(std::string path, std::uint32_t fileType) : path_(std::move(path)), fileType_(fileType) {}

    // Fills the header and returns true. On failure returns false with the
    // header untouched; the error text is set (and logged) where the failure
    // has one, while a string too long or a read cut short gives none.
    bool Load(TraceHeader_t& header, std::string& errorText) const;

private:
    std::string path_;
    std::uint32_t fileType_;
};

}  // namespace ConfigFile
}  // namespace EvxTrace
