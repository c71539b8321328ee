// The manager's sections of a trace data file: "DEVID", which the
// chip-identification object writes and whose key lines the manager takes,
// and "SYSSTREAMDECODERINFO", the configuration text without a terminating
// zero byte. Sections are found by their first match, so a second save into
// the same file is not seen by later loads.
#include <sstream>

#include "TdfFile.h"
#include "configuration_text.h"
#include "lumenToolsError.h"
#include "section_text.h"
#include "systrace_device_config_manager_impl.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kDeviceIdSection = "DEVID";
constexpr const char* kDecoderInfoSection = "SYSSTREAMDECODERINFO";
constexpr std::uint32_t kSectionVersion = 1;

}  // namespace

bool SystraceDeviceConfigManagerImpl::LoadDecoderInfoSections(const std::string& file)
{
    if (file.empty() || !TdfFile::IsTdfFile(file.c_str())) {
        return false;
    }
    try {
        // Only the lines with keys of the settings mean anything here.
        std::istringstream deviceId(SectionText(file, kDeviceIdSection, kSectionVersion));
        for (std::string line; std::getline(deviceId, line);) {
            ParseLine(line, settings_);
        }
        std::istringstream decoderInfo(SectionText(file, kDecoderInfoSection, kSectionVersion));
        std::string usecaseText;
        ReadConfigurationText(decoderInfo, settings_, usecaseText);
        ReplaceUsecases(usecaseText, true);
    } catch (const Lumen::lumenToolsErrorIF& error) {
        lastError_ = error.GetErrorText();
        return false;
    }
    return true;
}

bool SystraceDeviceConfigManagerImpl::SaveDecoderInfoSection(const std::string& file)
{
    if (!TdfFile::IsTdfFile(file.c_str())) {
        return true;
    }
    try {
        AppendSectionText(file, kDecoderInfoSection, kSectionVersion,
                          FormatConfigurationText(settings_, statistics_, busWatch_, powerClock_));
    } catch (const Lumen::lumenToolsErrorIF& error) {
        lastError_ = error.GetErrorText();
        return false;
    }
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
