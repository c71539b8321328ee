// The "DCM_COMMON" section of a trace data file: per CPU with a program file
// its name, the file's path (each ending in a zero byte) and the file's
// modification time as 8 bytes little-endian, one entry after the other.
#include <cstring>
#include <optional>

#include "TdfFile.h"
#include "chip_id_lookup.h"
#include "device_config_manager_common.h"
#include "platform/filesystem.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kCommonSection = "DCM_COMMON";
constexpr std::uint32_t kCommonSectionVersion = 1;
constexpr std::size_t kTimeBytes = 8;

struct CommonEntry {
    std::string cpuName;
    OutFileRecord outFile;
};

// The zero-ended text at the position, moving past it; nothing when no zero
// byte follows within the data.
std::optional<std::string> TakeText(const std::vector<unsigned char>& data, std::size_t& position)
{
    const auto* start = data.data() + position;
    const void* end = std::memchr(start, 0, data.size() - position);
    if (end == nullptr) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - start);
    position += length + 1;
    return std::string(reinterpret_cast<const char*>(start), length);
}

// The entries of the section's data. An entry that runs past the data (a
// damaged file) is dropped and ends the parse.
std::vector<CommonEntry> ParseCommonSection(const std::vector<unsigned char>& data)
{
    std::vector<CommonEntry> entries;
    std::size_t position = 0;
    while (position < data.size()) {
        std::optional<std::string> name = TakeText(data, position);
        std::optional<std::string> path = name ? TakeText(data, position) : std::nullopt;
        if (!path || data.size() - position < kTimeBytes) {
            break;
        }
        std::uint64_t time = 0;
        for (std::size_t index = 0; index < kTimeBytes; ++index) {
            time |= static_cast<std::uint64_t>(data[position + index]) << (8 * index);
        }
        position += kTimeBytes;
        entries.push_back(CommonEntry{std::move(*name), OutFileRecord{std::move(*path), static_cast<std::int64_t>(time)}});
    }
    return entries;
}

void AppendText(std::vector<unsigned char>& data, const std::string& text)
{
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
}

}  // namespace

bool CDeviceConfigManagerCommon::LoadCommonSection(const std::string& file, std::int32_t kind)
{
    if (kind != kFormattedCompressed || !TdfFile::IsTdfFile(file.c_str())) {
        return false;
    }
    std::uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), kCommonSection, kCommonSectionVersion, size);
    if (size == 0) {
        return true;
    }
    std::vector<unsigned char> data(size);
    std::uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(file.c_str(), kCommonSection, kCommonSectionVersion, data.data(), size, bytesRead);
    data.resize(bytesRead);
    cpuNames_.clear();
    outFiles_.clear();
    for (CommonEntry& entry : ParseCommonSection(data)) {
        cpuNames_.push_back(std::move(entry.cpuName));
        outFiles_.push_back(std::make_unique<OutFileRecord>(std::move(entry.outFile)));
    }
    CheckOutFiles();
    if (identifier_ != nullptr) {
        identifier_->LoadConfiguration(file, kind);
    }
    return true;
}

bool CDeviceConfigManagerCommon::SaveCommonSection(const std::string& file, std::int32_t kind)
{
    if (kind != kFormattedCompressed) {
        return false;
    }
    if (live_) {
        RefreshFromLiveSystem();
    }
    // The identification writes its sections into the file first.
    if (identifier_ != nullptr) {
        identifier_->SaveConfiguration(file, kind);
    }
    return WriteCommonSection(file, kCommonSection, kCommonSectionVersion);
}

bool CDeviceConfigManagerCommon::WriteCommonSection(const std::string& file, const char* name,
                                                    std::uint32_t version) const
{
    if (!TdfFile::IsTdfFile(file.c_str())) {
        return false;
    }
    std::uint32_t offset = 0;
    TdfFile::AddSection(file.c_str(), name, version, offset);
    std::vector<unsigned char> data;
    for (std::size_t index = 0; index < cpuNames_.size(); ++index) {
        const OutFileRecord& outFile = *outFiles_[index];
        if (outFile.path.empty()) {
            continue;
        }
        AppendText(data, cpuNames_[index]);
        AppendText(data, outFile.path);
        const auto time = static_cast<std::uint64_t>(outFile.modificationTime);
        for (std::size_t byte = 0; byte < kTimeBytes; ++byte) {
            data.push_back(static_cast<unsigned char>(time >> (8 * byte)));
        }
    }
    // Without entries the section keeps its header alone.
    if (!data.empty()) {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(file.c_str(), name, offset, data.data(), 1, data.size(), sectionSize);
    }
    return true;
}

void CDeviceConfigManagerCommon::CheckOutFiles()
{
    for (const std::unique_ptr<OutFileRecord>& record : outFiles_) {
        if (record == nullptr || record->path.empty()) {
            return;
        }
        bool handlerAsked = false;
        if (!TdfFile::FileExists(record->path.c_str())) {
            std::string answer;
            if (events_ != nullptr) {
                events_->RequestFile(record->path, 0, answer);
                handlerAsked = true;
            }
            record->path = answer;
        }
        const std::optional<std::int64_t> time = Platform::FileModificationTime(record->path);
        if (!time) {
            return;
        }
        if (*time != record->modificationTime) {
            std::string answer;
            if (events_ != nullptr && !handlerAsked) {
                events_->RequestFile(record->path, 1, answer);
            }
            if (answer != record->path) {
                if (!Platform::FileModificationTime(answer)) {
                    return;
                }
                record->path = answer;
            }
            record->modificationTime = *time;
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
