// The "TraceQX" header section of a recorded trace file, written for tests
// in any format version 1 to 20 (and beyond, to test refusals), with the four
// lists the reader skips and the system-trace word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cpu_descriptor.h"

namespace SessionTesting {

struct TraceHeaderContent {
    std::uint32_t version = 4;
    // Written from version 4.
    std::string receiverName = "Vanta Receiver";
    // The CPU block, written from version 2, in record order.
    std::string cpuName = "Q9x/CPU_1";
    std::uint32_t cpuId = 200;
    std::uint32_t cpuWord2 = 21;
    std::uint32_t cpuFamily = 5;
    std::uint32_t cpuSubfamily = 2;
    std::uint32_t cpuRevision = 3;
    std::uint32_t cpuWord6 = 26;
    std::uint32_t cpuWord7 = 27;
    std::string programFile = "/images/app.out";
    std::uint32_t programFileSize = 4096;
    std::string headerText = "captured on board 7";
    // Entries in each of the four skipped lists; each entry has two
    // sub-entries where its list has them.
    std::uint32_t listEntries = 2;
    // Written after the lists when set.
    std::optional<std::uint64_t> systemTraceWord;
};

namespace TraceHeaderBytes {

inline std::string U32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

inline std::string String(const std::string& text)
{
    return U32(static_cast<std::uint32_t>(text.size())) + text;
}

}  // namespace TraceHeaderBytes

// What follows the component name: receiver, CPU block, program, header text,
// the lists and the system-trace word.
inline std::string TraceHeaderData(const TraceHeaderContent& content)
{
    using TraceHeaderBytes::String;
    using TraceHeaderBytes::U32;
    std::string data;
    if (content.version >= 4) {
        data += String(content.receiverName);
    }
    if (content.version >= 2) {
        data += String(content.cpuName) + U32(content.cpuId) + U32(content.cpuWord2) + U32(content.cpuFamily) +
                U32(content.cpuSubfamily) + U32(content.cpuRevision) + U32(content.cpuWord6) + U32(content.cpuWord7);
    }
    data += String(content.programFile) + U32(content.programFileSize) + String(content.headerText);
    const std::uint32_t n = content.listEntries;
    data += U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        data += String("symbol") + U32(1) + U32(2) + U32(2);
        data += U32(10) + String("sub a") + U32(11) + String("sub b");
    }
    data += U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        data += U32(1) + U32(2) + U32(3);
    }
    data += U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        data += U32(7) + U32(2);
        for (int sub = 0; sub < 2; ++sub) {
            data += U32(1) + U32(2) + U32(3) + U32(4) + U32(5) + String("x") + String("yy") + String("");
        }
    }
    data += U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        data += std::string(16, '\x5a') + String("sixteen");
    }
    if (content.systemTraceWord) {
        data += U32(static_cast<std::uint32_t>(*content.systemTraceWord)) +
                U32(static_cast<std::uint32_t>(*content.systemTraceWord >> 32));
    }
    return data;
}

// The whole "TraceQX" section: size, version, name and data, as it follows
// the "TDF2" identifier.
inline std::string TraceHeaderSection(const TraceHeaderContent& content)
{
    const std::string tail = TraceHeaderBytes::U32(content.version) + TraceHeaderBytes::String("TraceQX") +
                             TraceHeaderData(content);
    return TraceHeaderBytes::U32(static_cast<std::uint32_t>(4 + tail.size())) + tail;
}

// The header a host writes before a decoder saves its capture into the file:
// version 20, the receiver, the CPU's name and the words of its record, the
// program file.
inline TraceHeaderContent CaptureHeader(const Qx::Kel::Trace::CpuDescriptor& cpu, const std::string& cpuName,
                                        const std::string& receiverName, const std::string& programFile)
{
    TraceHeaderContent header;
    header.version = 20;
    header.receiverName = receiverName;
    header.cpuName = cpuName;
    header.cpuId = cpu.cpuId;
    header.cpuWord2 = cpu.reserved;
    header.cpuFamily = cpu.family;
    header.cpuSubfamily = cpu.subfamily;
    header.cpuRevision = cpu.revision;
    header.cpuWord6 = cpu.extra;
    header.cpuWord7 = cpu.kind;
    header.programFile = programFile;
    return header;
}

// A trace data file's content that holds only the header section.
inline std::string TraceDataFileWithHeader(const TraceHeaderContent& content)
{
    return "TDF2" + TraceHeaderSection(content);
}

}  // namespace SessionTesting
