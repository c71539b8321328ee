// The SwmsgPreprocessUnit library as the decoder's host drives it
// (DecodeUnitTesting::UnitHost; the manager's live settings file in the
// test's own profile), and the software messages the target writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/unit_host.h"
#include "qx_testing/temporary_folder.h"

namespace PreprocessTests {

using Bytes = std::vector<std::uint8_t>;
using DecodeUnitTesting::MessageRecord;

constexpr std::uint8_t kMaster = 0x40;
constexpr std::uint8_t kNoChannel = 0xFF;
constexpr const char* kCpu = "SYS_STM";
constexpr std::uint32_t kPutMessage = 0x81;

// A software message: its header word as one 4-byte item (kind, length
// byte), then the text.
inline Bytes Message(const std::string& text, std::uint8_t channel = kNoChannel, std::uint32_t kind = kPutMessage)
{
    MessageRecord record(kMaster, channel);
    record.Item(4, kind << 8 | static_cast<std::uint32_t>(text.size() & 0x7F));
    return record.Text(text).Bytes();
}

// One line per use case of the lists, the fields the unit writes.
inline std::vector<std::string> BusWatchList(BWUsecaseRecord& list)
{
    std::vector<std::string> lines;
    for (std::uint32_t index = 0; index < list.GetCount(); ++index) {
        const BWUsecaseInfo& info = *list.Get(index);
        lines.push_back("sid=" + std::to_string(info.GetId()) + " name=" + info.GetName() +
                        " mode=" + std::to_string(info.GetMode()) + " sw=" + std::to_string(info.GetSw()) +
                        " cr=" + std::to_string(info.GetCr()) + " df=" + std::to_string(info.GetDf()) +
                        " do0=" + std::to_string(info.GetDoBit(0)) + " job=" + std::to_string(info.GetJobId()));
    }
    return lines;
}

inline std::vector<std::string> StatisticsList(UsecaseRecord& list)
{
    std::vector<std::string> lines;
    for (std::uint32_t index = 0; index < list.GetCount(); ++index) {
        const UsecaseInfo& info = *list.Get(index);
        std::string line = "id=" + std::to_string(info.GetId()) + " job=" + std::to_string(info.GetJobId());
        for (std::uint32_t item = 0; item < info.GetItemCount(); ++item) {
            line += " #" + std::to_string(info.GetItem(item)->number) + "=" + info.GetItem(item)->text;
        }
        for (std::uint32_t entry = 0; entry < info.GetEntryCount(); ++entry) {
            const UsecaseInfo::Entry& result = *info.GetEntry(entry);
            line += " [" + result.name + " " + result.formula + " " + result.unit + " " +
                    std::to_string(result.ofmask) + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

struct PreprocessHost : DecodeUnitTesting::UnitHost {
    // With a QX_TRACE_LOGGING value the unit opens the trace log.
    explicit PreprocessHost(const char* logging = nullptr) : UnitHost("SwmsgPreprocessUnit", kCpu, logging) {}

    void Connect(Qx::Kel::Trace::CDeviceConfigManager* configManager) { UnitHost::Connect(configManager, {kMaster}); }
    Bytes Decode(const Bytes& record) { return UnitHost::Decode(record, 64); }

    // The manager's live settings file, where its use cases are saved.
    std::filesystem::path LiveFile() const
    {
        return profile.Folder().Path() / ".QX-trace" / "settings" / (std::string(kCpu) + "-STMCfg.txt.dcm");
    }
};

}  // namespace PreprocessTests
