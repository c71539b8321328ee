// A saved trace file presented as a trace channel, so that a decoder reads
// recorded raw trace the way it reads a receiver's live channel: a trace data
// file whose "BinTraceData" section (version 1) holds the samples, or any
// other file, read whole as samples. A sample is 8 bytes, opaque here.
//
// The driver can also append the raw data it has loaded to an existing trace
// data file as a new "BinTraceData" section. Configuration, recording,
// attributes, status and progress are refused.
//
// Calls on one driver must not overlap: its one stream and that stream's
// position are shared by the reads and the save. Failures are thrown as
// Qx::Kel::Lumen::lumenToolsError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "trace_route.h"

namespace EvxTrace {

class FileChannelDriver_t : public ChannelDriver_t {
public:
    FileChannelDriver_t();
    ~FileChannelDriver_t() override;

    FileChannelDriver_t(const FileChannelDriver_t&) = delete;
    FileChannelDriver_t& operator=(const FileChannelDriver_t&) = delete;

    // The unsupported error (title "Vedra file channel driver"), by which a
    // caller recognises a driver over a saved file.
    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override;
    // Refused: "File channel driver: This capability is not supported."
    bool GetUserConfiguration() override;
    void SetConfiguration(const char* settingsPath) override;
    void StartRecording(std::uint8_t flag) override;
    void StopRecording() override;
    void ResumeRecording() override;
    // Appends the loaded raw data to the trace data file as a new section.
    // A name that is no trace data file gets nothing, without error.
    void SaveFile(std::string fileName, std::int32_t fileType) override;
    // Opens the file; the 32-bit value is not used. Trace file types 1 and
    // 3 (uncompressed) are refused.
    void LoadFile(std::string fileName, std::uint32_t reserved, std::int32_t fileType) override;
    // Reads up to sampleCount whole samples from firstSample into the
    // buffer, which holds sampleCount samples; a first sample equal to the
    // count reads nothing.
    void SeekReadTraceData(std::uint32_t firstSample, std::uint32_t sampleCount, std::uint64_t* buffer,
                           std::uint32_t* samplesRead) override;
    // The loaded data's samples, a last partial one counted; at most
    // 0xFFFFFFFF.
    std::uint32_t GetNumSamples() override;
    // Always empty: nothing names the CPU of a saved file.
    const char* CpuName() override;
    void GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status) override;
    // Always empty.
    std::string GetTODStamp(std::int32_t value, std::uintptr_t reserved) override;
    void GetProgress(std::int32_t* kind, std::int32_t* percent, std::string& step) override;

    // The copy buffer of SaveFile, in bytes.
    static constexpr std::size_t kCopyBufferBytes = 0x20000;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // The byte count of the loaded data: the section's, or the raw file's.
    std::uint64_t DataBytes() const;

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string fileName_;
    // Byte position of sample 0: 0 in a raw file.
    std::uint64_t dataOffset_ = 0;
    std::string cpuName_;
    std::uint32_t sectionDataSize_ = 0;
    bool isTraceDataFile_ = false;
    // 0 until counted.
    std::uint32_t sampleCount_ = 0;
};

}  // namespace EvxTrace
