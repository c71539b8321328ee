// The channel driver's data side: the attributes the decoders and the
// configuration managers read by name, the captured buffer read back as
// 64-bit samples (two buffer words a sample, the first the low half), and
// the samples saved raw or as a section of a trace data file.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "etb_channel_driver.h"
#include "etb_channel_internal.h"
#include "etb_module.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Lumen::lumenToolsErrorIF;
using QX_KEL::uLogger;

constexpr const char* kUninitialisedText = "Channel uninitialized. Cannot perform the operation.";
constexpr const char* kSampleSection = "BinTraceData";
constexpr uint32_t kSampleSectionVersion = 1;
// The raw file of samples; the trace data file is type 0.
constexpr int32_t kRawSamples = 2;

const char* Flag(bool value) { return value ? "1" : "0"; }

// The result of fclose is dropped here, so SaveFile closes its file by hand at the end, where a
// failure has to be reported. This closer serves the early exits and the reopening.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The samples as little-endian bytes, in order.
std::vector<unsigned char> SampleBytes(const std::vector<uint64_t>& samples)
{
    std::vector<unsigned char> bytes(samples.size() * sizeof(uint64_t));
    unsigned char* out = bytes.data();
    for (uint64_t sample : samples) {
        // Shifting makes the byte order independent of the host: 0x0000000200000001 becomes 01 00
        // 00 00 02 00 00 00, which is the buffer's two words in order.
        for (unsigned shift = 0; shift < 64; shift += 8) {
            *out++ = static_cast<unsigned char>(sample >> shift);
        }
    }
    return bytes;
}

}  // namespace

// The text lives in the driver's attributeText_, so the next numeric attribute overwrites what
// this pointer shows.
const char* ETBChannelDriver::AttributeNumber(uint32_t value)
{
    std::snprintf(attributeText_, sizeof attributeText_, "%" PRIu32, value);
    return attributeText_;
}

// Runs a query on the buffer module and turns a missing module or a tools error into 0, dropping a
// value set before the throw. An attribute read this way shows 0 where the target cannot answer;
// other exceptions pass through.
template <typename Query>
uint32_t ETBChannelDriver::ModuleValue(Query query)
{
    uint32_t value = 0;
    if (buffer_ == nullptr) {
        return 0;
    }
    try {
        query(*buffer_, value);
    } catch (const lumenToolsErrorIF&) {
        return 0;
    }
    return value;
}

void ETBChannelDriver::GetAttribute(const char* name, TraceAttribute& attribute)
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB Channel Driver: Get the attribute %s.",
                    name != nullptr ? name : "NULL");
    if (name == nullptr) {
        ThrowChannelError(kChannelDriverTitle, "No attributes available for NULL.", lumenToolsErrorIF::Error);
    }
    const std::string key = name;
    // The name and the type are filled in before the key is recognised, so an unknown name throws
    // with the attribute already changed.
    attribute.name = name;
    attribute.type = 2;
    const bool flipNeeded = systemTrace_ && !router_;
    if (key == "Buffer Wrapped") {
        attribute.type = 0;
        const uint32_t wrapped = ModuleValue([](ETBModule& module, uint32_t& value) {
            uint32_t status = 0;
            // Starts as true, so the buffer counts as running, and the answer is 0, unless the
            // module reports it disabled.
            bool enabled = true;
            module.ReadStatus(status);
            module.IsETBEnable(enabled);
            value = (status & kBufferFull) != 0 && !enabled ? 1 : 0;
        });
        attribute.value = Flag(wrapped != 0);
    } else if (key == "ETB Size") {
        attribute.value = AttributeNumber(ModuleValue([](ETBModule& module, uint32_t& value) { module.GetDepth(value); }));
    } else if (key == "ETB Samples") {
        attribute.value =
            AttributeNumber(ModuleValue([](ETBModule& module, uint32_t& value) { module.GetSamplesCount(value); }));
    } else if (key == "STM_data_flip" || key == "ETB Data Flip Needed") {
        attribute.type = 0;
        attribute.value = Flag(flipNeeded);
    } else if (key == "ETB Head Present 0" || key == "ETB Head Present 1") {
        // The last character picks the entry, '1' - '0' giving 1; the comparison above it limits
        // the index to 0 and 1.
        attribute.value = AttributeNumber(static_cast<uint32_t>(headPresent_[key.back() - '0']));
    } else if (key == "ETB Head Pointer 0" || key == "ETB Head Pointer 1") {
        attribute.value = AttributeNumber(static_cast<uint32_t>(headPointer_[key.back() - '0']));
    } else if (key == "ZEL Source") {
        attribute.type = 0;
        attribute.value = Flag(router_ && DeviceCharacteristic("DEV_CHAR_FMTDISABLE") != "1");
    } else if (key == "STM_LumenToolsLib_Import") {
        attribute.type = 0;
        attribute.value = Flag(remoteMemory_);
    } else if (key == "Timing Clock Frequency") {
        attribute.type = 6;
        attribute.value = "0.0";
    } else {
        ThrowChannelError(kReceiverTitle, "Unknown attribute", lumenToolsErrorIF::Error);
    }
}

uint32_t ETBChannelDriver::GetNumSamples()
{
    if (Unusable()) {
        ThrowChannelError(nullptr, kUninitialisedText, lumenToolsErrorIF::Error);
    }
    uint32_t words = 0;
    {
        // SaveFile calls this method and SeekReadTraceData with lock_ already held, so the mutex
        // has to admit the thread that owns it a second time.
        QX_KEL::uMutexLock hold(lock_);
        // A channel that is not stopped reports 0 samples, without asking the module.
        if (stopped_) {
            buffer_->GetSamplesCount(words);
        }
    }
    // An odd last word counts as a sample of its own: 5 words make 3 samples. Adding the remainder
    // avoids the overflow that adding 1 before the division has at the largest count.
    return words / 2 + words % 2;
}

// A read from sample 0 fills samples_ from the module again; a read from a later sample is served
// from that cache. Reading a capture in pieces therefore has to begin at 0.
void ETBChannelDriver::SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                         uint32_t* samplesRead)
{
    if (Unusable()) {
        ThrowChannelError(nullptr, kUninitialisedText, lumenToolsErrorIF::Error);
    }
    uint32_t read = 0;
    if (samplesRead != nullptr) {
        *samplesRead = 0;
    }
    QX_KEL::uMutexLock hold(lock_);
    ChannelStatus status;
    GetChannelStatus(status);
    // These cases are no error: the caller gets a count of 0 and an untouched buffer.
    if (status.code == ChannelStatus::kRecording || !status.flags[4] || sampleCount == 0 || buffer == nullptr) {
        return;
    }
    if (firstSample == 0) {
        samples_.clear();
        uint32_t words = 0;
        buffer_->GetSamplesCount(words);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: available ETB words %d", static_cast<int>(words));
        if (words > 0) {
            std::vector<uint32_t> data(words);
            uint32_t returned = 0;
            buffer_->ReadBuffer(data.data(), words, returned);
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: %d words return", static_cast<int>(returned));
            // The loop below indexes data by this count, so it must not exceed the words
            // allocated.
            returned = std::min(returned, words);
            samples_.reserve(returned / 2 + 1);
            for (uint32_t i = 0; i < returned; i += 2) {
                // An odd last word gets a zero high half: words 1, 2, 3 become 0x0000000200000001
                // and 0x3.
                const uint64_t high = i + 1 < returned ? data[i + 1] : 0;
                samples_.push_back(high << 32 | data[i]);
            }
        }
    }
    const auto cached = static_cast<uint32_t>(samples_.size());
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: rawTraceData size %d", static_cast<int>(cached));
    // Keeps the subtraction below from wrapping. A start equal to the cache size passes without a
    // warning and reads 0 samples.
    if (firstSample > cached) {
        LogOnchipRecord(1, uLogger::kWarning,
                        "ETB Buffer: start sample exceeds total samples.  Startsample: 0x%x ;   TraceData size: 0x%x.",
                        firstSample, cached);
        return;
    }
    // With 10 samples cached, a request for 5 from sample 8 gives 2.
    const uint32_t count = std::min(sampleCount, cached - firstSample);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t sample = samples_[firstSample + i];
        // A zero sample ends the read, so the count can be smaller than asked although more
        // samples follow. The cache still holds the zero and what comes after it.
        if (sample == 0) {
            break;
        }
        LogOnchipRecord(3, uLogger::kMessage, "ETB Receiver: SEEKREAD API sample%d l-word = 0x%x  h-word=0x%x.",
                        static_cast<int>(firstSample + i), static_cast<unsigned>(sample),
                        static_cast<unsigned>(sample >> 32));
        buffer[i] = sample;
        ++read;
        if (samplesRead != nullptr) {
            *samplesRead = read;
        }
    }
}

// Checks the arguments, opens the file, then under the lock reads from sample 0 to refill samples_
// and writes that cache out, either as plain bytes or as the data of a new section. Errors go out
// as channel errors; those from opening, writing and closing the file carry the file name and the
// system's text.
void ETBChannelDriver::SaveFile(std::string fileName, int32_t fileType)
{
    if (!initialised_) {
        ThrowChannelError(nullptr, kUnusableText, lumenToolsErrorIF::Error);
    }
    if (fileName.empty()) {
        ThrowChannelError(nullptr, "Empty file name passed to ETBChannelDriver::SaveFile.", lumenToolsErrorIF::Error);
    }
    // Types 1 and 3 are refused and 2 is raw; every other value, not just 0, is handled as a trace
    // data file.
    if (fileType == 1 || fileType == 3) {
        ThrowChannelError(nullptr, "Uncompressed trace data files should be handled by FmtrIn.",
                          lumenToolsErrorIF::Error);
    }
    // A section appended to anything but a trace data file would corrupt
    // it, and a missing file would be created without the identifier.
    if (fileType != kRawSamples && !TdfFile::IsTdfFile(fileName.c_str())) {
        ThrowChannelError(nullptr, "File name passed to save file is not valid.", lumenToolsErrorIF::Error);
    }
    const std::string failure = "\nFailure saving trace file '" + fileName + "'.\n";
    const auto open = [&](const char* mode) {
        File file(std::fopen(fileName.c_str(), mode));
        if (!file) {
            const std::string text = failure + "Could not open file.\n" + std::strerror(errno);
            ThrowChannelError(nullptr, text.c_str(), lumenToolsErrorIF::Error);
        }
        return file;
    };
    // Append mode shows that the file can be opened for writing without cutting off what it holds.
    File file = open("ab");
    QX_KEL::uMutexLock hold(lock_);
    uint32_t sectionOffset = 0;
    if (fileType == kRawSamples) {
        // The append handle is closed before the reopening, which empties the file. For a trace
        // data file the handle stays open to the end, but no samples are written through it.
        file.reset();
        file = open("wb");
    } else {
        // The offset set here is what WriteSectionData needs below. The section is added before
        // the samples are read, so with an empty cache it gets no data.
        TdfFile::AddSection(fileName.c_str(), kSampleSection, kSampleSectionVersion, sectionOffset);
    }
    uint32_t count = GetNumSamples();
    std::vector<uint64_t> fresh;
    try {
        fresh.resize(count);
    } catch (const std::bad_alloc&) {
        ThrowChannelError(nullptr, "Unable to allocate memory for trace buffer.", lumenToolsErrorIF::Error);
    }
    // count is passed by value as the limit and by address for the result, so the callee's reset
    // of the result to 0 does not shrink the request. fresh is just the destination the call
    // requires.
    SeekReadTraceData(0, count, fresh.data(), &count);
    // The whole cache is written, as the buffer held it.
    const std::vector<unsigned char> bytes = SampleBytes(samples_);
    if (fileType == kRawSamples) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
            const std::string text = failure + "Could not write file.\n" + std::strerror(errno);
            ThrowChannelError(nullptr, text.c_str(), lumenToolsErrorIF::Error);
        }
    } else if (!samples_.empty()) {
        uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(fileName.c_str(), kSampleSection, sectionOffset, bytes.data(), sizeof(uint64_t),
                                  samples_.size(), sectionSize);
    }
    // release() gives up ownership so that the closer does not close the file again. The raw bytes
    // may still be in the stream's buffer, and a full disk can show up as late as this call.
    if (std::fclose(file.release()) != 0) {
        const std::string text = failure + "Could not write file.\n" + std::strerror(errno);
        ThrowChannelError(nullptr, text.c_str(), lumenToolsErrorIF::Error);
    }
}

// Throws in both states, with the text telling an initialised channel from one that is not.
void ETBChannelDriver::LoadFile(std::string, uint32_t, int32_t)
{
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: LoadFile");
    if (initialised_) {
        ThrowChannelError(nullptr,
                          "This function should never be called because you can't load data from a live target, "
                          "only from a previously saved file. Calls to load from a previously saved file should be "
                          "made through the File Channel Driver DLL.",
                          lumenToolsErrorIF::Error);
    }
    ThrowChannelError(nullptr, kUninitialisedText, lumenToolsErrorIF::Error);
}

std::string ETBChannelDriver::GetTODStamp(int32_t, uintptr_t) { return "Not Implemented"; }

// There is no progress to report: both numbers become 0, null pointers are skipped and the text is
// left as it was.
void ETBChannelDriver::GetProgress(int32_t* kind, int32_t* percent, std::string&)
{
    if (kind != nullptr) {
        *kind = 0;
    }
    if (percent != nullptr) {
        *percent = 0;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
