// The channel driver's capture-client properties file, and the captured
// samples read back from the channel's capture file and saved.
//
// The properties file holds a "[Global]" section, the address of the probe's
// data server, and a "[Channel <n>]" section per capture channel, n the
// channel's place on the front end. A conversion rewrites the file whole:
// its channel's section, for channel 0 the global section too, and every
// other section as it stood.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "TdfFile.h"
#include "channel_driver.h"
#include "channel_driver_internal.h"
#include "chip_id_lookup.h"
#include "front_end.h"
#include "platform/filesystem.h"
#include "receiver_access.h"
#include "trace_pin_mapper.h"
#include "uString.h"
#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace {

using namespace DriverInternal;
using QX_KEL::uLogger;
using QX_KEL::RIVO::CLIENT::CaptureStatus;

constexpr uint64_t kSampleBytes = sizeof(uint64_t);
// Samples copied per read while saving (64 KiB).
constexpr uint32_t kSaveBlockSamples = 8192;
// Save types: 2 the raw samples; 1 and 3 uncompressed formats, refused.
constexpr int32_t kRawSave = 2;
constexpr const char* kSampleSection = "BinTraceData";
constexpr uint32_t kSampleSectionVersion = 1;
// The wait of a read while the upload goes on.
constexpr auto kReadWaitStep = std::chrono::milliseconds(100);
// Ten waits of 100 ms give a stalled read about one second before SeekReadTraceData gives up.
constexpr int kReadWaitTries = 10;
constexpr uint32_t kSmallestBuffer = 262144;
constexpr uint32_t kLargestBufferIndex = 9;
constexpr const char* kGlobalHeader = "[Global]";

// Closes the stream when a File goes out of scope, also when an exception unwinds past it.
// unique_ptr skips its deleter for a null pointer, so a failed open does not reach fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Throws without logging. The error carries the line of this throw, not the caller's, so the text
// has to tell the failures apart.
[[noreturn]] void Fail(const std::string& text)
{
    throw Error(kChannelDriverSource, __LINE__, Error::kFailed, text.c_str());
}

// Logs the text as an error record and fails with it.
[[noreturn]] void FailLogged(const std::string& text)
{
    Log(1, uLogger::kError, "%s : %s", kComponent, text.c_str());
    Fail(text);
}

const char* TraceTypeText(_eTraceType type)
{
    switch (type) {
    case TRACE_TYPE_DSP:
        return "dsp";
    case TRACE_TYPE_PTI:
        return "pti";
    default:
        return "tpiu";
    }
}

// One section of the properties file: its header line ("" for the lines
// before the first header) and its lines, the header's included.
struct Section {
    std::string header;
    std::string text;
};

// Splits the file at the lines that start with '['. The lines "a=1", "[Global]" and "rivo=x" give
// a section with header "" holding the first line, then one with header "[Global]" holding the
// other two. A file that cannot be opened gives no sections, so the conversion starts a new one.
std::vector<Section> ReadSections(const std::string& path)
{
    std::vector<Section> sections;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] == '[') {
            sections.push_back({line, ""});
        } else if (sections.empty()) {
            sections.push_back({"", ""});
        }
        sections.back().text += line + "\n";
    }
    return sections;
}

// Replaces the section of that header where it stands, or adds it at the
// front or the end.
void PutSection(std::vector<Section>& sections, Section section, bool atFront)
{
    // Headers are compared as whole lines, so a trailing blank makes a different section. The
    // first match is replaced and keeps its position; a later duplicate stays as it is.
    for (Section& existing : sections) {
        if (existing.header == section.header) {
            existing = std::move(section);
            return;
        }
    }
    sections.insert(atFront ? sections.begin() : sections.end(), std::move(section));
}

// A pin map as the settings may give it: pin numbers, commas and blanks.
bool PlainPinMap(const std::string& pinMap)
{
    return pinMap.find_first_not_of("0123456789, ") == std::string::npos;
}

}  // namespace

// Finds the driver's channel by comparing its pointer with the front end's channels in turn. The
// position names the "[Channel n]" section, and position 0 also makes the conversion write the
// global section.
unsigned ChannelDriver::ChannelIndex()
{
    const unsigned count = frontEnd_->numChannels();
    for (unsigned index = 0; index < count; ++index) {
        if (frontEnd_->getChannel(index) == channel_) {
            return index;
        }
    }
    throw Error(kChannelDriverSource, __LINE__, Error::kSequence, "the channel is not on the front end");
}

// Builds the section from two lookups for the CPU name: text 1 is the name, text 2 the port, whose
// quotes are removed. The name probe with port 7 gives the line "rivo=probe7,probe.out". Without a
// lookup object both texts stay empty and the first check fails.
std::string ChannelDriver::GlobalSection()
{
    CChipIdLookup* lookup = receiver_->GetChipIdLookup();
    std::string name;
    if (lookup != nullptr) {
        lookup->GetLookupText(name, cpuName_, 1);
    }
    if (name.empty()) {
        Fail("failed to lookup rivo name for" + cpuName_);
    }
    std::string portText;
    if (lookup != nullptr) {
        lookup->GetLookupText(portText, cpuName_, 2);
    }
    portText.erase(std::remove(portText.begin(), portText.end(), '"'), portText.end());
    if (portText.empty()) {
        Fail("failed to lookup rivo port for" + cpuName_);
    }
    const auto port = static_cast<int>(QX_KEL::uString::ToNumber<uint32_t>(portText.c_str()));
    return std::string(kGlobalHeader) + "\nrivo=" + name + std::to_string(port) + "," + name + ".out\n\n";
}

// Fills in an empty pin map from a database search for numPins data pins. A given map is kept as
// written and checked by asking the mapper for an assignment with the other pins excluded. Throws
// when either request finds nothing.
void ChannelDriver::ResolvePinMap(ChannelSettings& settings, const std::string& traceType)
{
    const PinList available = {0, 1, 2, 3, 4, 5};
    TracePinMapper mapper;
    Log(1, uLogger::kMessage,
        "%s : starting a search of the device database for a pin map with at least %d data pins for %s", kComponent,
        static_cast<int>(settings.numPins), cpuName_.c_str());
    mapper.LoadDeviceDatabase(cpuName_);
    Log(1, uLogger::kMessage, "%s : device database read successful", kComponent);

    PinAssignments assignments;
    std::string program;
    PinRequests requests;
    if (settings.drmXmtr.empty()) {
        settings.drmXmtr = traceType;
    }
    if (settings.pinMap.empty()) {
        Log(1, uLogger::kMessage, "%s : no pin map specified", kComponent);
        if (settings.numPins == 0) {
            FailLogged("no pin map or pin count was specified in the channel settings file for " + shortCpuName_ +
                       ".");
        }
        requests[cpuName_] = {settings.drmXmtr, settings.numPins, true};
        if (!mapper.FindPinAssignment(assignments, program, requests, {}, available)) {
            FailLogged("failed to find a pin map with at least " + std::to_string(settings.numPins) +
                       " data pins for " + shortCpuName_ + ".");
        }
        QX_KEL::uString::JoinInts(settings.pinMap, assignments[cpuName_].pins);
        Log(1, uLogger::kMessage, "%s : from program %s granted emu pins %s for %s trace on %s", kComponent,
            program.c_str(), settings.pinMap.c_str(), settings.drmXmtr.c_str(), shortCpuName_.c_str());
        return;
    }
    Log(1, uLogger::kMessage, "%s :  pin map specified as %s", kComponent, settings.pinMap.c_str());
    const std::string notValid =
        "the pin map specified in the receiver settings is not valid for this device : " + settings.pinMap + ".";
    // The map is copied into the properties file as it stands: a line break
    // or a bracket would add keys of its own.
    PinList pins;
    if (PlainPinMap(settings.pinMap)) {
        try {
            QX_KEL::uString::SplitToUInts(settings.pinMap, pins);
        } catch (const std::exception&) {
            pins.clear();
        }
    }
    if (pins.empty()) {
        FailLogged(notValid);
    }
    // The mapper is held to the given pins by excluding the rest of the six. For "0,2,3" the
    // exclusions are 1, 4 and 5, and the request is for two data pins. A pin outside 0 to 5 is not
    // in the list and removes nothing from it.
    PinList excluded = available;
    for (const uint32_t pin : pins) {
        const auto found = std::find(excluded.begin(), excluded.end(), pin);
        if (found != excluded.end()) {
            excluded.erase(found);
        }
    }
    // The first pin is the clock's.
    requests[cpuName_] = {settings.drmXmtr, static_cast<uint32_t>(pins.size() - 1), true};
    // Just the yes or no counts here: the assignment found is not copied back, and pinMap keeps
    // the text of the settings file.
    if (!mapper.FindPinAssignment(assignments, program, requests, excluded, available)) {
        FailLogged(notValid);
    }
}

// Loads the channel settings, completes the pin map and replaces this channel's section of the
// properties file. Load does not report a failure: settings it cannot use become the defaults, and
// the conversion goes on with those. settings_ is assigned last, so a failed conversion leaves it
// as it was.
void ChannelDriver::ConvertXmlToFrontEndPropsFile(const char* settingsPath, const char* propsPath)
{
    QX_RIVO_DRIVER_ENTRY("ConvertXmlToFrontEndPropsFile");
    if (settingsPath == nullptr || propsPath == nullptr) {
        throw Error(kChannelDriverSource, __LINE__, Error::kNullParameter, nullptr);
    }
    _eTraceType type = TRACE_TYPE_UNKNOWN;
    // Results up to and including XMTR_NOT_PROVIDED are accepted. If the call leaves type at
    // TRACE_TYPE_UNKNOWN, TraceTypeText gives "tpiu" for it.
    if (transmitter_ == nullptr || transmitter_->GetTraceType(allocationValue_, &type) > XMTR_NOT_PROVIDED) {
        throw Error(kChannelDriverSource, __LINE__, Error::kFailed, "failed getting trace type");
    }
    const unsigned index = ChannelIndex();
    ChannelSettings read;
    read.Load(settingsPath);
    ResolvePinMap(read, TraceTypeText(type));

    // The buffer size is 262144 bytes shifted left by the settings' index: 3 gives 2097152. Load
    // does not check the index, so one above 9 is cut to 9 here, which gives 134217728 and keeps
    // the shift within 32 bits.
    std::ostringstream section;
    section << "[Channel " << index << "]\n"
            << "xmtrType=\n"
            << "targetSync=" << (read.isSync ? "true" : "false") << "\n"
            << "rivoBufMode=" << (read.isStopOnFull ? "stop" : "wrap") << "\n"
            << "numPins=" << read.numPins << "\n"
            << "pinMap=" << read.pinMap << "\n"
            << "rivoBufSize=" << (kSmallestBuffer << std::min(read.bufSizeCurrent, kLargestBufferIndex)) << "\n"
            << "startPort=" << read.startPort << "\n"
            << "drmXmtr=" << read.drmXmtr << "\n";
    std::vector<Section> sections = ReadSections(propsPath);
    if (index == 0) {
        PutSection(sections, {kGlobalHeader, GlobalSection()}, true);
    }
    // This header must equal the first line of the section's text. The next conversion takes its
    // headers from the file, and on a mismatch it would add a second section instead of replacing
    // this one.
    PutSection(sections, {"[Channel " + std::to_string(index) + "]", section.str()}, false);
    std::string content;
    for (const Section& each : sections) {
        content += each.text;
    }
    if (const auto failure = Platform::ReplaceFileContent(propsPath, content)) {
        const std::string text = std::string(propsPath) + " : " + failure->reason;
        throw Error(kChannelDriverSource, __LINE__, Error::kFile, text.c_str());
    }
    settings_ = read;
    LogStep("ConvertXmlToFrontEndPropsFile", "success");
}

// Makes one attempt at the samples from first on and sets available to the number the file holds
// now. A request for more than that is cut to what is there; a start at or beyond the end gives 0.
// The buffer needs room for count samples.
uint32_t ChannelDriver::ReadSamples(uint64_t first, uint32_t count, uint64_t* buffer, uint64_t& available)
{
    // A read that met the end of the file leaves failbit set, and tellg would then return -1.
    // Clearing it lets a repeated call see a file that has grown.
    captureReader_.clear();
    captureReader_.seekg(0, std::ios::end);
    const std::streamoff size = captureReader_.is_open() ? static_cast<std::streamoff>(captureReader_.tellg()) : -1;
    // Rounds up, so a partial sample at the end counts: 20 bytes give (20 + 7) / 8 = 3. A file
    // that is empty or not open gives 0.
    available = size > 0 ? (static_cast<uint64_t>(size) + kSampleBytes - 1) / kSampleBytes : 0;
    if (first >= available) {
        Log(1, uLogger::kMessage, "%s : seek read start sample out of range", kComponent);
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    // The subtraction cannot wrap, since first is below available here. With 3 samples in the file
    // and first at 2, a count of 5 becomes 1.
    if (available - first < count) {
        count = static_cast<uint32_t>(available - first);
    }
    captureReader_.seekg(static_cast<std::streamoff>(first * kSampleBytes));
    // A partial last sample keeps zeros in its missing bytes.
    buffer[count - 1] = 0;
    captureReader_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count * kSampleBytes));
    const auto result = static_cast<uint32_t>(static_cast<uint64_t>(captureReader_.gcount()) / kSampleBytes);
    if (result != count) {
        Log(1, uLogger::kError, "%s : seek read file failed with numSamplesActual=%u, numSamplesRead=%u", kComponent,
            count, result);
    }
    return result;
}

// Repeats ReadSamples until the whole request is there, the channel reports collectionDone or the
// tries run out. The last two can leave fewer samples than asked for, told by samplesRead and not
// by an error. A null buffer returns at once, and samplesRead may be null.
void ChannelDriver::SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                      uint32_t* samplesRead)
{
    QX_RIVO_DRIVER_ENTRY("SeekReadTraceData");
    uint32_t read = 0;
    if (samplesRead != nullptr) {
        *samplesRead = 0;
    }
    if (buffer == nullptr) {
        return;
    }
    std::string text;
    try {
        if (!captureReader_.is_open()) {
            // The collection thread is still writing the file.
            captureReader_.open(captureFilePath_, std::ios::binary);
        }
        uint64_t available = 0;
        read = ReadSamples(firstSample, sampleCount, buffer, available);
        const uint32_t total = GetNumSamples();
        int tries = kReadWaitTries;
        CaptureStatus status;
        ReadStatus(channel_, status);
        while (read != sampleCount && !status.collectionDone && tries > 0) {
            std::this_thread::sleep_for(kReadWaitStep);
            read = ReadSamples(firstSample, sampleCount, buffer, available);
            // Tries count down while the file holds exactly total samples. While it holds another
            // number they go back to ten, so the timeout measures a standstill and not the length
            // of the upload.
            if (available == total) {
                if (--tries == 0) {
                    Log(1, uLogger::kMessage,
                        "%s : seek read timeout, numSamplesRequested=%u, numSamplesRead=%u, numSamplesTotal=%u, "
                        "numSamplesAvailable=%u",
                        kComponent, sampleCount, read, total, static_cast<uint32_t>(available));
                }
            } else {
                tries = kReadWaitTries;
            }
            ReadStatus(channel_, status);
        }
        Log(1, uLogger::kMessage,
            "%s : seek read complete startSample=%u, numSamplesRequested=%u, numSamplesTotal=%u, "
            "numSamplesAvailable=%u, numSamplesRead=%u",
            kComponent, firstSample, sampleCount, total, static_cast<uint32_t>(available), read);
    } catch (const Error& error) {
        text = std::string("Internal software error while reading trace data  : ") + error.GetErrorText();
    } catch (const std::exception& exception) {
        text = std::string("Internal software error while reading trace data  : ") + exception.what();
    } catch (...) {
        text = "Internal software error while reading trace data ";
    }
    if (!text.empty()) {
        Log(1, uLogger::kError, "RivoRcvr : %s", text.c_str());
        Error error;
        error.SetErrorText(text);
        throw error;
    }
    if (samplesRead != nullptr) {
        *samplesRead = read;
    }
}

// Writes the samples as raw 64-bit words for type 2, or as a "BinTraceData" section through
// TdfFile for types other than 1, 2 and 3. Both ways read block by block through
// SeekReadTraceData, and a failure on the way leaves the file with what was written so far.
void ChannelDriver::SaveFile(std::string fileName, int32_t fileType)
{
    QX_RIVO_DRIVER_ENTRY("SaveFile");
    if (fileName.empty()) {
        Fail("Cannot save to empty file name");
    }
    if (fileType == 1 || fileType == 3) {
        Fail("Internal error.  Cannot save uncompressed trace data format");
    }
    // Creates a missing file and shows that the name can be written.
    const auto openOrFail = [&fileName](const char* mode) {
        File file(std::fopen(fileName.c_str(), mode));
        if (!file) {
            const std::string text = std::string("Could not open file") + std::strerror(errno);
            Log(1, uLogger::kError, "%s : %s : %s", kComponent, text.c_str(), fileName.c_str());
            Fail(text);
        }
        return file;
    };
    // Append mode leaves existing contents alone, and the returned File closes at once because
    // nothing holds it. The raw branch opens the name again with "wb", which empties the file.
    openOrFail("ab");
    Handled("SaveFile", [&] {
        File raw;
        uint32_t sectionOffset = 0;
        if (fileType == kRawSave) {
            raw = openOrFail("wb");
        } else {
            TdfFile::AddSection(fileName.c_str(), kSampleSection, kSampleSectionVersion, sectionOffset);
        }
        const uint32_t total = GetNumSamples();
        std::vector<uint64_t> block(kSaveBlockSamples);
        // With 20000 samples the rounds start at 0, 8192 and 16384. The last one asks for a full
        // block too, and got is then 3616 when the rest is read. A start below total should yield
        // something, so an empty block is an error and not the end of the data.
        for (uint32_t first = 0; first < total; first += kSaveBlockSamples) {
            uint32_t got = 0;
            SeekReadTraceData(first, kSaveBlockSamples, block.data(), &got);
            if (got == 0 || got > kSaveBlockSamples) {
                Fail("Internal error saving file");
            }
            if (raw) {
                if (std::fwrite(block.data(), kSampleBytes, got, raw.get()) != got) {
                    Fail("Internal error saving file");
                }
            } else {
                uint32_t sectionSize = 0;
                TdfFile::WriteSectionData(fileName.c_str(), kSampleSection, sectionOffset, block.data(), kSampleBytes,
                                          got, sectionSize);
            }
        }
        // The stream may still hold buffered samples, so a full disk can first show at the close,
        // and its result is checked. release() gives up ownership, or the File would close the
        // stream a second time.
        if (raw && std::fclose(raw.release()) != 0) {
            Fail("Internal error saving file");
        }
    });
    LogStep("SaveFile", "success");
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
