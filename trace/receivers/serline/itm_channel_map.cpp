// The ITM channel map: which of the 32 ITM stimulus channels carry what
// kind of data, a per-user setting kept in "TraceCntrl-itm.ini" in the
// trace settings folder. Line k reads "ITMChannelType_<k>=<type>"; decoders
// ask for it through the ITMChannelType_<n> attributes, which tell type 1
// from every other.
#include <charconv>
#include <fstream>
#include <string_view>

#include "channel_driver.h"
#include "platform/filesystem.h"
#include "uEnvironment.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using QX_KEL::uLogger;

constexpr const char* kComponent = "SerlineRcvr_ChannelDriver";
constexpr int32_t kUnsetType = -1;
// Channel 0 carries the one typed stream when the user has no map.
constexpr int32_t kLegacyChannel0Type = 1;

// The integer at the start of the text after its first "_" (the whole text
// without one); 0 without a number. A number too large for the channels
// reads as -1, which no channel has.
int64_t NumberAfterUnderscore(std::string_view text)
{
    const std::string_view::size_type underscore = text.find('_');
    if (underscore != std::string_view::npos) {
        text.remove_prefix(underscore + 1);
    }
    int64_t number = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec == std::errc::result_out_of_range) {
        return -1;
    }
    return result.ec == std::errc() ? number : 0;
}

// The integer at the start of the text; 0 without one.
int32_t LeadingInteger(std::string_view text)
{
    int32_t number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) {
        return 0;
    }
    return number;
}

}  // namespace

void ChannelDriver::ResetChannelMap()
{
    const QX_KEL::uMutexLock hold(lock_);
    for (int32_t& type : itmChannelTypes_) {
        type = kUnsetType;
    }
    itmChannelMapLoaded_ = false;
}

void ChannelDriver::LoadItmChannelMap()
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    const std::string path = std::string(QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR")) +
                             Platform::kPathSeparator + "TraceCntrl-itm.ini";
    std::ifstream file(path);
    if (file.is_open()) {
        log.PrintLine(uLogger::kMessage, "%s: Opened file (%s) to get ITM channel setup.", kComponent, path.c_str());
        int64_t expected = 0;
        std::string line;
        for (; std::getline(file, line); ++expected) {
            const std::string_view text(line);
            const std::string_view::size_type equals = text.find('=');
            const std::string_view key = text.substr(0, equals);
            const std::string_view value = equals == std::string_view::npos ? text : text.substr(equals + 1);
            const int64_t channel = NumberAfterUnderscore(key);
            if (channel != expected) {
                log.PrintLine(uLogger::kError, "%s: Read channel number %d instead of expected channel number %d",
                              kComponent, static_cast<int>(channel), static_cast<int>(expected));
                continue;
            }
            if (channel < kItmChannelCount) {
                itmChannelTypes_[channel] = LeadingInteger(value);
            }
        }
    } else {
        log.PrintLine(uLogger::kMessage,
                      "%s: Could not find/open file (%s) to get ITM channel setup. Setting up legacy mapping.",
                      kComponent, path.c_str());
        itmChannelTypes_[0] = kLegacyChannel0Type;
        for (int channel = 1; channel < kItmChannelCount; ++channel) {
            itmChannelTypes_[channel] = 0;
        }
    }
    itmChannelMapLoaded_ = true;
}

int32_t ChannelDriver::ItmChannelTypeAttribute(const char* name, std::string& value)
{
    if (!itmChannelMapLoaded_) {
        LoadItmChannelMap();
    }
    const int64_t channel = NumberAfterUnderscore(name);
    if (channel < 0 || channel >= kItmChannelCount) {
        QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "%s: Unhandled Attribute = %s", kComponent,
                                                  name);
        value = "0";
    } else {
        value = itmChannelTypes_[channel] == 1 ? "1" : "0";
    }
    return 1;
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
