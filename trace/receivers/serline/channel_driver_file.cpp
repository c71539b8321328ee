// The serial-wire channel's raw trace file, read back as samples and saved.
//
// The collector writes the probe's bytes into the file as they come; the file
// is read as 8-byte samples in file order, a last partial sample padded with
// zero bytes. The operations take no lock: they open the file anew each time
// and see what the collector has written so far.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "TdfFile.h"
#include "channel_driver.h"
#include "channel_driver_internal.h"
#include "uFile.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using DriverInternal::Fail;
using DriverInternal::kComponent;
using DriverInternal::Log;
using QX_KEL::uLogger;

constexpr uint32_t kSampleBytes = sizeof(uint64_t);
// Samples copied per read while saving (64 KiB).
constexpr uint32_t kSaveBlockSamples = 8192;
// The save type that writes the raw samples; every other one appends a
// section to a trace data file.
constexpr int32_t kRawSave = 2;
constexpr const char* kSampleSection = "BinTraceData";
constexpr uint32_t kSampleSectionVersion = 1;
constexpr const char* kSaveFailed = "Internal error saving file";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The samples in a file of that many bytes, a partial last one included.
uint32_t SamplesIn(int64_t bytes)
{
    return bytes > 0 ? static_cast<uint32_t>((static_cast<uint64_t>(bytes) + kSampleBytes - 1) / kSampleBytes) : 0;
}

// The samples of the file; 0 when it does not open.
uint32_t CountSamples(const std::string& path)
{
    QX_KEL::uFile file;
    if (!file.Open(path.c_str(), "rb")) {
        return 0;
    }
    const int64_t size = file.GetSize();
    file.Close();
    return SamplesIn(size);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// Whether a positioned read's failure is one of its position: a file that
// cannot seek, or an offset it cannot take.
bool IsPositionFailure(int error)
{
    return error == ESPIPE || error == EINVAL || error == EOVERFLOW || error == ENXIO;
}

// Reads up to count samples from the first one on into the buffer; the
// number read. Positions are 64-bit, so files past 2 GiB read too. The file
// is counted on the descriptor it is read through: one open per read. A
// missing file holds no samples; one that is there but cannot be opened (a
// loop of links, no descriptor left) or positioned reads none, each with its
// error record.
uint32_t ReadSamples(const std::string& path, uint32_t first, uint32_t count, uint64_t* buffer)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 && errno != ENOENT) {
        Log().PrintLine(uLogger::kError, "%s: seek read file failed to open internal data file", kComponent);
        return 0;
    }
    struct stat status {};
    const uint32_t total = file.Get() >= 0 && ::fstat(file.Get(), &status) == 0 ? SamplesIn(status.st_size) : 0;
    if (first >= total) {
        Log().PrintLine(uLogger::kMessage, "%s: seek read start sample out of range", kComponent);
        return 0;
    }
    const uint32_t wanted = count > total - first ? total - first : count;
    if (wanted == 0) {
        return 0;
    }
    char* const bytes = reinterpret_cast<char*>(buffer);
    const size_t length = static_cast<size_t>(wanted) * kSampleBytes;
    const off_t start = static_cast<off_t>(first) * kSampleBytes;
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(file.Get(), bytes + done, length - done, start + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && done == 0 && IsPositionFailure(errno)) {
            Log().PrintLine(uLogger::kError, "%s: seek read file failed to seek to start of data", kComponent);
            return 0;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    const uint32_t read = static_cast<uint32_t>((done + kSampleBytes - 1) / kSampleBytes);
    // A partial last sample gets zeros in its missing bytes.
    std::memset(bytes + done, 0, static_cast<size_t>(read) * kSampleBytes - done);
    if (read != wanted) {
        Log().PrintLine(uLogger::kError, "%s: seek read file failed with numSamplesActual=%u, numSamplesRead=%u",
                        kComponent, wanted, read);
    }
    return read;
}

// Opens the save file in the mode; fails with the system's reason.
File OpenSaveFile(const std::string& fileName, const char* mode)
{
    File file(std::fopen(fileName.c_str(), mode));
    if (!file) {
        const std::string text = std::string("Could not open file") + std::strerror(errno);
        Log().PrintLine(uLogger::kError, "%s : %s : %s", kComponent, text.c_str(), fileName.c_str());
        Fail(text);
    }
    return file;
}

}  // namespace

uint32_t ChannelDriver::GetNumSamples()
{
    const uint32_t count = CountSamples(traceFilePath_);
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: GetNumSamples retrieved %d samples", kComponent,
                        static_cast<int>(count));
    }
    return count;
}

void ChannelDriver::SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                      uint32_t* samplesRead)
{
    Log().PrintLine(uLogger::kMessage, "%s: SeekReadTraceData start sample = %d, num samples requested = %d ",
                    kComponent, static_cast<int>(firstSample), static_cast<int>(sampleCount));
    const uint32_t read = buffer != nullptr ? ReadSamples(traceFilePath_, firstSample, sampleCount, buffer) : 0;
    if (samplesRead != nullptr) {
        *samplesRead = read;
    }
}

void ChannelDriver::SaveFile(std::string fileName, int32_t fileType)
{
    if (fileName.empty()) {
        Fail("Data cannot be saved to empty file");
    }
    // Creates a missing file and shows that the name can be written.
    OpenSaveFile(fileName, "ab");
    File raw;
    uint32_t sectionOffset = 0;
    if (fileType == kRawSave) {
        raw = OpenSaveFile(fileName, "wb");
    } else {
        TdfFile::AddSection(fileName.c_str(), kSampleSection, kSampleSectionVersion, sectionOffset);
    }
    const uint32_t total = GetNumSamples();
    std::vector<uint64_t> block(kSaveBlockSamples);
    for (uint32_t copied = 0; copied < total;) {
        uint32_t read = 0;
        SeekReadTraceData(copied, kSaveBlockSamples, block.data(), &read);
        // The raw file was recreated or cut short under the copy.
        if (read == 0 || read > kSaveBlockSamples) {
            Fail(kSaveFailed);
        }
        if (raw) {
            if (std::fwrite(block.data(), kSampleBytes, read, raw.get()) != read) {
                Fail(kSaveFailed);
            }
        } else {
            uint32_t sectionSize = 0;
            TdfFile::WriteSectionData(fileName.c_str(), kSampleSection, sectionOffset, block.data(), kSampleBytes,
                                      read, sectionSize);
        }
        copied += read;
    }
    if (raw && std::fclose(raw.release()) != 0) {
        Fail(kSaveFailed);
    }
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
