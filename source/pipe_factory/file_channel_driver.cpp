/*
 * Serves a saved file through the channel interface by arithmetic on byte positions. LoadFile
 * settles where sample 0 lies and whether the size comes from a section or from the whole file.
 * DataBytes turns that into a byte count, which GetNumSamples rounds up to samples and
 * SeekReadTraceData uses to clip requests. SaveFile copies the same byte range into another file.
 * Reading and saving move one stream, so each seeks before it reads. Operations with no meaning
 * for a saved file end in one of two refusals.
 */
#include "file_channel_driver.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "TdfFile.h"
#include "lumenToolsError.h"
#include "platform_log.h"
#include "uFile.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;

// The last sample a 32-bit index can name lies about 32 GiB into the data, which a 32-bit off_t
// could not hold.
static_assert(sizeof(off_t) == 8, "saved trace files are read with 64-bit positions");

constexpr const char* kSectionName = "BinTraceData";
constexpr std::uint32_t kSectionVersion = 1;
// Must stay the size of the std::uint64_t elements that SeekReadTraceData fills.
constexpr std::uint32_t kSampleBytes = 8;
constexpr const char* kReadError = "File channel driver: File I/O error reading trace file.";
constexpr const char* kEmptyFileName = "File channel driver: Empty file name.";

bool IsUncompressed(std::int32_t fileType)
{
    return fileType == 1 || fileType == 3;
}

// Logs the text as an error record of the operation and throws it.
[[noreturn]] void Fail(const char* function, const std::string& text)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", text.c_str());
    throw lumenToolsError(text, lumenToolsError::Error);
}

// Unlike Fail, this writes no error record: the refusal is an expected answer, thrown as
// Information.
[[noreturn]] void ThrowUnsupported()
{
    throw lumenToolsError("Vedra file channel driver", "Vedra file channel driver doesn't support",
                          lumenToolsError::Information);
}

// Operations of a live channel that a saved file cannot do.
[[noreturn]] void RefuseCapability(const char* function)
{
    PLATFORM_LOG_ENTRY(function);
    throw lumenToolsError("File channel driver: This capability is not supported.", lumenToolsError::Information);
}

}  // namespace

FileChannelDriver_t::FileChannelDriver_t() = default;

FileChannelDriver_t::~FileChannelDriver_t() = default;

void FileChannelDriver_t::GetAttribute(const char* /*name*/, Qx::Kel::Trace::TraceAttribute& /*attribute*/)
{
    ThrowUnsupported();
}

bool FileChannelDriver_t::GetUserConfiguration()
{
    // No return value is needed after this, because RefuseCapability never returns.
    RefuseCapability("EvxTrace::FileChannelDriver_t::GetUserConfiguration");
}

void FileChannelDriver_t::SetConfiguration(const char* /*settingsPath*/)
{
    RefuseCapability("EvxTrace::FileChannelDriver_t::SetConfiguration");
}

void FileChannelDriver_t::StartRecording(std::uint8_t /*flag*/)
{
    RefuseCapability("EvxTrace::FileChannelDriver_t::StartRecording");
}

void FileChannelDriver_t::StopRecording()
{
    RefuseCapability("EvxTrace::FileChannelDriver_t::StopRecording");
}

void FileChannelDriver_t::ResumeRecording()
{
    RefuseCapability("EvxTrace::FileChannelDriver_t::ResumeRecording");
}

void FileChannelDriver_t::LoadFile(std::string fileName, std::uint32_t /*reserved*/, std::int32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::FileChannelDriver_t::LoadFile";
    PLATFORM_LOG_ENTRY(kFunction);
    // This check and the one for an empty name come before the reset, so a refused call leaves the
    // earlier file loaded.
    if (IsUncompressed(fileType)) {
        Fail(kFunction, "File channel driver cannot be used to open Uncompressed trace files.");
    }
    if (fileName.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", "Empty file name passed to File channel driver.");
        throw lumenToolsError(kEmptyFileName, lumenToolsError::Error);
    }
    // Nothing of the earlier file may outlive it: its count and section size
    // would describe the wrong data.
    file_.reset();
    dataOffset_ = 0;
    sectionDataSize_ = 0;
    isTraceDataFile_ = false;
    sampleCount_ = 0;
    // Kept because DataBytes opens the file a second time by name.
    fileName_ = fileName;
    try {
        file_.reset(std::fopen(fileName_.c_str(), "rb"));
        if (file_ != nullptr) {
            isTraceDataFile_ = TdfFile::IsTdfFile(fileName_.c_str());
            if (isTraceDataFile_) {
                // Skipped for a raw file, whose offset and section size keep the zeros set above.
                TdfFile::LocateSection(fileName_.c_str(), kSectionName, kSectionVersion, dataOffset_,
                                       sectionDataSize_);
            }
        }
    } catch (lumenToolsError& error) {
        // An exception thrown inside a handler is not caught by the next handler of the same try,
        // so this text reaches the caller unchanged.
        Fail(kFunction,
             std::string("File channel driver caught following exception when loading file: ") + error.GetErrorText());
    } catch (...) {
        Fail(kFunction, "File channel driver caught unknown exception reading trace file.");
    }
    if (file_ != nullptr && std::ferror(file_.get()) != 0) {
        Fail(kFunction, std::string(kReadError) + std::strerror(errno));
    }
    if (file_ == nullptr) {
        Fail(kFunction, std::string(kReadError) + ": " + fileName_);
    }
    // A folder opens for reading here, but has no bytes to read: it would
    // pass for a raw capture of its size whose every read fails.
    struct stat status {};
    // Asks about the open descriptor, not the name, so the answer is for the very file that will
    // be read.
    if (fstat(fileno(file_.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        file_.reset();
        Fail(kFunction, std::string(kReadError) + ": " + fileName_ + " is not a regular file");
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "Successfully loaded file");
}

std::uint64_t FileChannelDriver_t::DataBytes() const
{
    if (isTraceDataFile_) {
        return sectionDataSize_;
    }
    // Nothing loaded, or a load that failed: no data.
    if (file_ == nullptr) {
        return 0;
    }
    // A second handle measures the file, so the position of the shared stream does not move.
    QX_KEL::uFile file;
    if (!file.Open(fileName_.c_str(), "rb")) {
        return 0;
    }
    const std::int64_t length = file.GetSize();
    file.Close();
    // A negative length must not reach the cast, which would turn it into a huge count.
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

std::uint32_t FileChannelDriver_t::GetNumSamples()
{
    // Zero doubles as "not counted yet", so empty data is measured again on each call, while any
    // other count stays until the next LoadFile.
    if (sampleCount_ == 0) {
        const std::uint64_t bytes = DataBytes();
        // Rounds up without adding to the byte count first, which could overflow: 20 bytes give 2
        // + 1 = 3 samples.
        const std::uint64_t samples = bytes / kSampleBytes + (bytes % kSampleBytes != 0 ? 1 : 0);
        // Clamped before the narrowing, since exactly 2^32 samples would otherwise become 0.
        sampleCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(samples, 0xFFFFFFFF));
    }
    return sampleCount_;
}

void FileChannelDriver_t::SeekReadTraceData(std::uint32_t firstSample, std::uint32_t sampleCount,
                                            std::uint64_t* buffer, std::uint32_t* samplesRead)
{
    static constexpr const char* kFunction = "EvxTrace::FileChannelDriver_t::SeekReadTraceData";
    const std::uint32_t total = GetNumSamples();
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction,
                 "FileChannelDriver::SeekReadTraceData: StartSample #%u, requsted #%u, sample count #%u", firstSample,
                 sampleCount, total);
    std::uint32_t count = sampleCount;
    // The sum is taken in 64 bits because 0xFFFFFFFF + 2 would wrap to 1 and pass. With 10
    // samples, a request for 5 from sample 8 is cut to 2; the min keeps a start of 12 from
    // wrapping the subtraction.
    if (static_cast<std::uint64_t>(firstSample) + count > total) {
        count = total - std::min(firstSample, total);
    }
    if (firstSample > total) {
        Fail(kFunction, std::string(kReadError) + ": StartSample exceeds CurrentSampleCount");
    }
    std::uint32_t read = 0;
    if (count > 0) {
        // Widened before multiplying: sample 0x20000000 starts at byte 2^32, which is 0 in 32
        // bits.
        const std::uint64_t position = dataOffset_ + static_cast<std::uint64_t>(kSampleBytes) * firstSample;
        if (file_ == nullptr || position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
            ::fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) != 0) {
            Fail(kFunction, std::string(kReadError) + ": failed fseek");
        }
        // Tested only when there is something to read, so a null buffer is accepted for an empty
        // request.
        if (buffer == nullptr) {
            Fail(kFunction, std::string(kReadError) + ": failed fread");
        }
        // Counts whole samples only. For 20 bytes, 3 samples are requested and 2 reported; a short
        // read at the end of the file is no error.
        read = static_cast<std::uint32_t>(std::fread(buffer, kSampleBytes, count, file_.get()));
        if (std::ferror(file_.get()) != 0) {
            // The error flag outlives a seek, so left set it would fail the next read as well.
            std::clearerr(file_.get());
            Fail(kFunction, std::string(kReadError) + ": failed fread");
        }
    }
    if (samplesRead != nullptr) {
        *samplesRead = read;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction,
                 "File Channel Driver::SeekReadTraceData \tReturn: Samples read #%u\n", read);
}

void FileChannelDriver_t::SaveFile(std::string fileName, std::int32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::FileChannelDriver_t::SaveFile";
    PLATFORM_LOG_ENTRY(kFunction);
    if (IsUncompressed(fileType)) {
        Fail(kFunction, "File channel driver: Can't open trace data file.\nThe Vedra File Channel Driver should not "
                        "be used to save Uncompressed trace files.");
    }
    if (fileName.empty()) {
        Fail(kFunction, kEmptyFileName);
    }
    // The driver never makes the target: it must be a trace data file already.
    if (!TdfFile::IsTdfFile(fileName.c_str())) {
        return;
    }
    if (file_ == nullptr) {
        Fail(kFunction, "File channel driver: No trace file loaded.");
    }
    std::uint32_t sectionOffset = 0;
    TdfFile::AddSection(fileName.c_str(), kSectionName, kSectionVersion, sectionOffset);
    // A raw file is copied whole: it has no section, all of it is trace.
    std::uint64_t bytesLeft = DataBytes();
    // Earlier reads leave the stream anywhere, so the copy starts by going back to sample 0.
    if (::fseeko(file_.get(), static_cast<off_t>(dataOffset_), SEEK_SET) != 0) {
        Fail(kFunction, std::string(kReadError) + "\n" + std::strerror(errno));
    }
    // The nothrow form lets a failed allocation be reported as a lumenToolsError like the other
    // failures.
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferBytes]);
    if (buffer == nullptr) {
        Fail(kFunction, "File channel driver: Memory allocation failure.");
    }
    while (bytesLeft > 0) {
        // Limited by what is left so that the copy stops at the section's end: 300000 bytes go as
        // 131072, 131072 and 37856.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytesLeft, kCopyBufferBytes));
        const std::size_t read = std::fread(buffer.get(), 1, wanted, file_.get());
        if (std::ferror(file_.get()) != 0) {
            // Saved first, because the calls that follow may change errno before its text is
            // fetched.
            const int error = errno;
            std::clearerr(file_.get());
            Fail(kFunction, std::string(kReadError) + "\n" + std::strerror(error));
        }
        // The data ended before the expected size; without this exit bytesLeft would never reach
        // 0.
        if (read == 0) {
            break;
        }
        std::uint32_t sectionSize = 0;
        // Passes the bytes actually read, not those wanted, so a short read adds no stale buffer
        // content.
        TdfFile::WriteSectionData(fileName.c_str(), kSectionName, sectionOffset, buffer.get(), 1, read, sectionSize);
        bytesLeft -= read;
    }
}

const char* FileChannelDriver_t::CpuName()
{
    // The pointer belongs to the driver and must not be used after it is destroyed.
    return cpuName_.c_str();
}

void FileChannelDriver_t::GetChannelStatus(Qx::Kel::Trace::ChannelStatus& /*status*/)
{
    ThrowUnsupported();
}

std::string FileChannelDriver_t::GetTODStamp(std::int32_t /*value*/, std::uintptr_t /*reserved*/)
{
    // Answers instead of refusing, so a caller that asks for a time stamp can carry on without
    // one.
    PLATFORM_LOG_ENTRY("EvxTrace::FileChannelDriver_t::GetTODStamp");
    return std::string();
}

void FileChannelDriver_t::GetProgress(std::int32_t* /*kind*/, std::int32_t* /*percent*/, std::string& /*step*/)
{
    // Throws before any output argument is written, so the caller's values stay as they were.
    ThrowUnsupported();
}

}  // namespace EvxTrace
