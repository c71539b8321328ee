// The trace application's trace data files: an instance's trace saved as the
// engine's header section, the decoder's sections and the service's
// use-case section; a saved file's header read back, and the decoder of a
// saved file made over a file channel driver.
#include <json/value.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "device_config_manager.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "trace_app.h"
#include "trace_log.h"
#include "web_java_interface.h"
#include "web_scope_event_handler.h"

namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using QX_KEL::uLogger;
using TraceAppLog::ErrorToStderr;

constexpr const char* kHeaderSection = "TraceQX";
constexpr std::uint32_t kHeaderVersion = 20;
constexpr const char* kUseCaseSection = "QXWebScope";
constexpr std::uint32_t kUseCaseVersion = 1;
// The file identifier "TDF2" read as a little-endian word.
constexpr std::uint32_t kTdf2 = 0x32464454;
// A text of the header this long or longer ends the read.
constexpr std::uint32_t kLongestText = 10240;
// The header's data besides its four texts: their lengths, the seven CPU
// words, the program file's time, the four list counts and the clock.
constexpr std::uint32_t kHeaderFixedBytes = 72;

// The characters of a text up to its first NUL, as the sections store it.
std::string StoredText(const std::string& text)
{
    return std::string(text.c_str());
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The low 32 bits of the file's modification time; 0 for an empty path or a
// file whose status cannot be read.
std::uint32_t ModificationTime(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(status.st_mtime);
}

// A header file read front to back; every read fails on a short read.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~HeaderReader()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    bool Bytes(void* into, std::size_t count) { return std::fread(into, 1, count, file_) == count; }
    bool U32(std::uint32_t& value)
    {
        std::uint8_t bytes[4];
        if (!Bytes(bytes, sizeof(bytes))) {
            return false;
        }
        value = GetU32(bytes);
        return true;
    }
    // A stored text: its length, below kLongestText, and its bytes.
    bool Text(std::string& text)
    {
        std::uint32_t length = 0;
        if (!U32(length) || length >= kLongestText) {
            return false;
        }
        text.assign(length, '\0');
        return length == 0 || Bytes(&text[0], length);
    }
    bool Skip(std::size_t count)
    {
        std::uint8_t bytes[16];
        for (; count > 0;) {
            const std::size_t part = count < sizeof(bytes) ? count : sizeof(bytes);
            if (!Bytes(bytes, part)) {
                return false;
            }
            count -= part;
        }
        return true;
    }
    bool SkipText()
    {
        std::string text;
        return Text(text);
    }
    bool SkipWords(int count)
    {
        std::uint32_t word = 0;
        for (int i = 0; i < count; ++i) {
            if (!U32(word)) {
                return false;
            }
        }
        return true;
    }

    // The four lists of the header, entry by entry, their contents unused.
    bool SkipLists()
    {
        std::uint32_t count = 0;
        if (!U32(count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t subentries = 0;
            if (!SkipText() || !SkipWords(2) || !U32(subentries)) {
                return false;
            }
            for (std::uint32_t j = 0; j < subentries; ++j) {
                if (!SkipWords(1) || !SkipText()) {
                    return false;
                }
            }
        }
        if (!U32(count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!SkipWords(3)) {
                return false;
            }
        }
        if (!U32(count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t subentries = 0;
            if (!SkipWords(1) || !U32(subentries)) {
                return false;
            }
            for (std::uint32_t j = 0; j < subentries; ++j) {
                if (!SkipWords(5) || !SkipText() || !SkipText() || !SkipText()) {
                    return false;
                }
            }
        }
        if (!U32(count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!Skip(16) || !SkipText()) {
                return false;
            }
        }
        return true;
    }

private:
    std::FILE* file_;
};

// The "QXWebScope" record read within its data: every length and count is
// checked against what is left.
class UseCaseReader {
public:
    UseCaseReader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

    bool U32(std::uint32_t& value)
    {
        if (size_ - offset_ < 4) {
            return false;
        }
        value = GetU32(data_ + offset_);
        offset_ += 4;
        return true;
    }
    bool Text(std::string& text)
    {
        std::uint32_t length = 0;
        if (!U32(length) || length > size_ - offset_) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(data_) + offset_, length);
        offset_ += length;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t offset_ = 0;
};

// The save information's values, each checked before anything is written.
struct UseCaseRecord {
    std::uint32_t deviceId = 0;
    std::string coreType;
    std::string coreName;
    std::vector<std::string> useCases;

    // False when a member is missing or of a kind that is no such value.
    bool From(const Json::Value& info)
    {
        if (!info.isObject() || !info.isMember("deviceId") || !info.isMember("useCases") ||
            !info["useCases"].isArray() || !info["deviceId"].isConvertibleTo(Json::uintValue)) {
            return false;
        }
        deviceId = info["deviceId"].asUInt();
        for (const auto& [member, text] : {std::pair<const char*, std::string*>{"coreType", &coreType},
                                           std::pair<const char*, std::string*>{"coreName", &coreName}}) {
            if (info.isMember(member)) {
                if (!info[member].isString()) {
                    return false;
                }
                *text = StoredText(info[member].asString());
            }
        }
        for (const Json::Value& useCase : info["useCases"]) {
            if (!useCase.isString()) {
                return false;
            }
            useCases.push_back(StoredText(useCase.asString()));
        }
        return true;
    }

    std::uint32_t DataSize() const
    {
        std::uint32_t size = 16 + static_cast<std::uint32_t>(coreType.size() + coreName.size());
        for (const std::string& useCase : useCases) {
            size += 4 + static_cast<std::uint32_t>(useCase.size());
        }
        return size;
    }
};

}  // namespace

void CTraceApp::AppendLengthPrefixedText(std::uint8_t* record, std::uint32_t& offset, const std::string& text)
{
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    PutU32(record + offset, length);
    std::memcpy(record + offset + 4, text.data(), length);
    offset += 4 + length;
}

bool CTraceApp::IsTdfFileName(const std::string& path)
{
    return TdfFile::HasExtension(path.c_str(), "tdf");
}

bool CTraceApp::SaveBinaryTraceFile(const std::string& path, const Json::Value& info)
{
    UseCaseRecord record;
    if (!record.From(info)) {
        return false;
    }
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!SaveTraceFile(path)) {
        return false;
    }
    try {
        std::uint32_t section = 0;
        TdfFile::AddSection(path.c_str(), kUseCaseSection, kUseCaseVersion, section);
        const std::uint32_t size = record.DataSize();
        std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
        if (!data) {
            TRACE_LOG(uLogger::kError, "Error saving Binary Trace file: %s", "Memory allocation failure");
            return false;
        }
        std::uint32_t offset = 0;
        PutU32(data.get(), record.deviceId);
        offset += 4;
        AppendLengthPrefixedText(data.get(), offset, record.coreType);
        AppendLengthPrefixedText(data.get(), offset, record.coreName);
        PutU32(data.get() + offset, static_cast<std::uint32_t>(record.useCases.size()));
        offset += 4;
        for (const std::string& useCase : record.useCases) {
            AppendLengthPrefixedText(data.get(), offset, useCase);
        }
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), kUseCaseSection, section, data.get(), 1, size, sectionSize);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file: %s", error.GetErrorText());
        return false;
    }
    return true;
}

bool CTraceApp::SaveTraceFile(const std::string& path)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!WriteBinaryTraceHeader(path)) {
        return false;
    }
    if (m_pFmtrIn == nullptr) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file");
        return false;
    }
    try {
        m_pFmtrIn->SaveFile(path, 0);
    } catch (const lumenToolsErrorIF&) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file");
        return false;
    } catch (const char*) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file");
        return false;
    }
    return true;
}

bool CTraceApp::WriteBinaryTraceHeader(const std::string& path)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    std::uint32_t section = 0;
    try {
        TdfFile::Create(path.c_str());
        TdfFile::AddSection(path.c_str(), kHeaderSection, kHeaderVersion, section);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file: %s", error.GetErrorText());
        return false;
    }
    const Qx::Kel::Trace::CpuDescriptor cpu = m_cpuInfo ? *m_cpuInfo : Qx::Kel::Trace::CpuDescriptor{};
    const std::string receiver = StoredText(m_receiverName);
    const std::string cpuName = cpu.name != nullptr ? std::string(cpu.name) : std::string();
    const std::string programFile = StoredText(m_programFile);
    const std::string sourcePath = StoredText(m_sourcePath);
    const std::uint32_t size = kHeaderFixedBytes + static_cast<std::uint32_t>(receiver.size() + cpuName.size() +
                                                                              programFile.size() + sourcePath.size());
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]());
    if (!data) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file %s", "Memory allocation failure");
        return false;
    }
    std::uint32_t offset = 0;
    const auto word = [&](std::uint32_t value) {
        PutU32(data.get() + offset, value);
        offset += 4;
    };
    AppendLengthPrefixedText(data.get(), offset, receiver);
    AppendLengthPrefixedText(data.get(), offset, cpuName);
    for (const std::uint32_t value : {cpu.cpuId, cpu.reserved, cpu.family, cpu.subfamily, cpu.revision, cpu.extra,
                                      cpu.kind}) {
        word(value);
    }
    AppendLengthPrefixedText(data.get(), offset, programFile);
    word(ModificationTime(programFile));
    AppendLengthPrefixedText(data.get(), offset, sourcePath);
    for (int list = 0; list < 4; ++list) {
        word(0);
    }
    std::memcpy(data.get() + offset, &m_clockFrequency, sizeof(double));
    try {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), kHeaderSection, section, data.get(), 1, size, sectionSize);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "Error saving Binary Trace file: %s", error.GetErrorText());
        return false;
    }
    return true;
}

bool CTraceApp::ReadBinaryTraceFile(const std::string& path)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    m_traceDataFile = path;
    m_cpuInfo.reset();
    if (!IsTdfFileName(path)) {
        TRACE_LOG(uLogger::kError, "Binary trace file must have .tdf extension: %s", path.c_str());
        return false;
    }
    HeaderReader file(path);
    if (!file.IsOpen()) {
        TRACE_LOG(uLogger::kError, "Failure opening binary trace file: %s", path.c_str());
        return false;
    }
    std::uint32_t headerSize = 0;
    if (!file.U32(headerSize)) {
        return false;
    }
    const bool tdf2 = headerSize == kTdf2;
    if (tdf2 && !file.U32(headerSize)) {
        return false;
    }
    if (headerSize == 0) {
        TRACE_LOG(uLogger::kError, "Display header size in binary trace file is invalid (zero).");
        return false;
    }
    std::uint32_t version = 0;
    if (!file.U32(version)) {
        return false;
    }
    if (version != kHeaderVersion) {
        TRACE_LOG(uLogger::kError, "File type is correct, but this format version is not supported.");
        return false;
    }
    std::string text;
    if (!tdf2) {
        if (!file.Text(text)) {
            return false;
        }
        if (text != "TraceDataFile") {
            TRACE_LOG(uLogger::kError, "File signature is incorrect.");
            return false;
        }
    }
    if (!file.Text(text)) {
        return false;
    }
    if (text != kHeaderSection) {
        TRACE_LOG(uLogger::kError, "Wrong component name.");
        return false;
    }
    if (!file.Text(m_receiverName)) {
        return false;
    }
    m_cpuInfo = std::make_unique<Qx::Kel::Trace::CpuDescriptor>();
    if (!file.Text(cpuName_)) {
        return false;
    }
    m_cpuInfo->name = cpuName_.c_str();
    Qx::Kel::Trace::CpuDescriptor& cpu = *m_cpuInfo;
    for (std::uint32_t* field : {&cpu.cpuId, &cpu.reserved, &cpu.family, &cpu.subfamily, &cpu.revision, &cpu.extra,
                                 &cpu.kind}) {
        if (!file.U32(*field)) {
            return false;
        }
    }
    if (!file.Text(m_programFile) || !file.U32(m_programFileTime) || !file.Text(m_sourcePath) || !file.SkipLists()) {
        return false;
    }
    if (!isSTM()) {
        double clock = 0;
        if (!file.Bytes(&clock, sizeof(clock))) {
            return false;
        }
        m_clockFrequency = clock;
    }
    return true;
}

bool CTraceApp::GetTdfUseCaseInfo(const std::string& path, Json::Value& info)
{
    std::uint32_t size = 0;
    try {
        TdfFile::GetSectionSize(path.c_str(), kUseCaseSection, kUseCaseVersion, size);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "Error loading use case information from file: %s", error.GetErrorText());
        return false;
    }
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size + 1]);
    if (!data) {
        return false;
    }
    std::uint32_t read = 0;
    try {
        TdfFile::ReadSectionData(path.c_str(), kUseCaseSection, kUseCaseVersion, data.get(), size, read);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "Error loading use case data from file: %s", error.GetErrorText());
        return false;
    }
    UseCaseReader record(data.get(), read);
    std::uint32_t deviceId = 0;
    std::string coreType;
    std::string coreName;
    std::uint32_t count = 0;
    if (!record.U32(deviceId) || !record.Text(coreType) || !record.Text(coreName) || !record.U32(count)) {
        return false;
    }
    Json::Value useCases(Json::arrayValue);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string useCase;
        if (!record.Text(useCase)) {
            return false;
        }
        useCases.append(useCase);
    }
    info = Json::Value(Json::objectValue);
    info["deviceId"] = deviceId;
    info["coreType"] = coreType;
    info["coreName"] = coreName;
    info["useCases"] = useCases;
    return true;
}

namespace {

// Steps 6 to 16 of the file form fail with the neighbour's text, logged
// under the step's name, after the decoder is shut down again.
class DecoderStepFailed {
public:
    DecoderStepFailed(const char* format, std::string text) : format_(format), text_(std::move(text)) {}
    const char* Format() const { return format_; }
    const std::string& Text() const { return text_; }

private:
    const char* format_;
    std::string text_;
};

template <typename Step>
void RunStep(const char* format, const Step& step)
{
    try {
        step();
    } catch (const lumenToolsErrorIF& error) {
        throw DecoderStepFailed(format, error.GetErrorText());
    }
}

// Whether the first four bytes of the file are "TDF2"; nothing when the
// file does not open.
enum class Identifier { Missing, Other, Tdf2 };

Identifier ReadIdentifier(const std::string& path)
{
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return Identifier::Missing;
    }
    char bytes[4] = {};
    const std::size_t read = std::fread(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
    return read == sizeof(bytes) && std::memcmp(bytes, "TDF2", 4) == 0 ? Identifier::Tdf2 : Identifier::Other;
}


}  // namespace

std::string CTraceApp::CreateDecoder(const TraceDataFilePath& file)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    void* const self = this;
    const std::string& path = file.path;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdf): Entering (tdfFile=%s)", self, path.c_str());
    Qx::Kel::Trace::CPipeFactory* const factory = getPipeFactory();
    if (factory == nullptr) {
        return "Could not create Pipe Factory";
    }
    try {
        if (!ReadBinaryTraceFile(path)) {
            return "Could not read TDF header";
        }
        if (!m_programFile.empty() && !TdfFile::FileExists(m_programFile.c_str())) {
            Json::Value dialog(Json::objectValue);
            dialog["title"] = "Select .out file";
            dialog["style"] = "open";
            std::string chosen;
            int extension = -1;
            if (WebJavaInterface::getInstance()->FileDialog(dialog, chosen, extension) != 0 || chosen.empty()) {
                return "Could not open coff file '" + m_programFile + "'";
            }
            m_programFile = chosen;
        }
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdfFile): Calling PipeFactory's "
                                            "CreateFileChannelDriver", self);
        try {
            factory->CreateFileChannelDriver(&fileDriver_);
        } catch (const lumenToolsErrorIF& error) {
            TRACE_LOG(uLogger::kError, "CTRACE %p: Exception in PipeFactory's CreateFileChannelDriver(): %s",
                             self, error.GetErrorText());
            return error.GetErrorText();
        }
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdfFile): Calling PipeFactory's CreateDecoder",
                         self);
        try {
            factory->CreateDecoder2(fileDriver_, m_receiverName.c_str(), m_cpuInfo.get(), m_programFile.c_str(),
                                    &m_pFmtrIn, path.c_str());
        } catch (const lumenToolsErrorIF& error) {
            const std::string text = error.GetErrorText();
            TRACE_LOG(uLogger::kError, "CTRACE %p: Exception in PipeFactory's CreateDecoder(): %s", self,
                             text.c_str());
            m_pFmtrIn = nullptr;
            ShutdownDecoder();
            return text;
        }
        TRACE_LOG(uLogger::kMessage,
                         "CTRACE %p: CreateDecoder(tdfFile): Calling PipeFactory's LookupProgramDataSource", self);
        RunStep("CTRACE %p: Exception in PipeFactory's LookupProgramDataSource(): %s",
                [&] { factory->LookupProgramDataSource(m_pFmtrIn, &programData_); });
        TRACE_LOG(uLogger::kMessage,
                         "CTRACE %p: CreateDecoder(tdfFile): Calling PipeFactory's LookupDeviceConfigManager", self);
        RunStep("CTRACE %p: Exception in PipeFactory's LookupDeviceConfigManager(): %s",
                [&] { factory->LookupDeviceConfigManager(m_pFmtrIn, &configManager_); });
        if (isSTM()) {
            ReadClock("STM_RIVO_target_clock_hz");
        } else if (isITM()) {
            ReadClock("Timing Clock Frequency");
        }
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdfFile): Calling RegisterEventHandler", self);
        RunStep("CTRACE %p: Exception in RegisterEventHandler(): %s", [&] {
            if (configManager_ != nullptr) {
                configManager_->SetDeviceConfigEvents(EventHandler());
            }
        });
        if (AreOverlaysSupported()) {
            SetIsTDFFile(true);
        }
        if (!IsTdfFileName(path)) {
            ErrorToStderr("CTraceApp: File extension not .tdf!\n");
            TRACE_LOG(uLogger::kError, "CTRACE %p: File extension not .tdf!", self);
            ShutdownDecoder();
            return "File extension not .tdf!";
        }
        const Identifier identifier = ReadIdentifier(path);
        if (identifier == Identifier::Missing) {
            ErrorToStderr("CTraceApp: Opening of the TDF failed!\n");
            TRACE_LOG(uLogger::kError, "CTRACE %p: Opening of the TDF failed!", self);
            ShutdownDecoder();
            return "Opening of the TDF failed!";
        }
        if (identifier != Identifier::Tdf2) {
            ShutdownDecoder();
            TRACE_LOG(uLogger::kError, "CTRACE %p: Unsupported TDF file format v1", self);
            return "Unsupported TDF file format v1";
        }
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdfFile): Calling Trace Decoder's LoadFile (TDF2)",
                         self);
        RunStep("CTRACE %p: Exception in LoadFile(): %s", [&] { m_pFmtrIn->LoadFile(path, 0, 0); });
        TRACE_LOG(uLogger::kMessage,
                         "CTRACE %p: CreateDecoder(tdfFile): Calling Device Config Manager's LoadConfiguration (TDF2)",
                         self);
        RunStep("CTRACE %p: Exception in LoadConfiguration(): %s", [&] {
            if (configManager_ != nullptr) {
                configManager_->LoadConfiguration(path, 0);
            }
        });
        if (isSTM()) {
            ReadClock("STM_RIVO_target_clock_hz");
        }
    } catch (const DecoderStepFailed& failure) {
        TRACE_LOG(uLogger::kError, failure.Format(), self, failure.Text().c_str());
        ShutdownDecoder();
        return failure.Text();
    } catch (const lumenToolsErrorIF& error) {
        const std::string text = error.GetErrorText();
        TRACE_LOG(uLogger::kError, "CTRACE %p: Exception during CreateDecoder(): %s", self, text.c_str());
        ShutdownDecoder();
        return text;
    }
    m_decoderReady = true;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(tdfFile): Successfully completed.", self);
    return "";
}
