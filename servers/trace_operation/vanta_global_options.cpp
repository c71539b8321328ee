/*
 * Keeps the receiver's global settings in an XML file and, separately, checks the name of the
 * probe's board. Load fills the fields from the file; if any read throws, it resets them with
 * SetDefaults and calls Store to replace the file's values. Load and Store return nothing and
 * catch what the file access throws, so a failure shows only in the log.
 */
#include "vanta_global_options.h"

#include <exception>
#include <utility>

#include "capture_log.h"
#include "probe_setup_adapter.h"
#include "uConfig.h"
#include "uConfigReader.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace VantaRcvr {

using QX_KEL::uLogger;
using TargetOperations::CaptureLog;

namespace {

constexpr const char* kSource = "VantaRcvr";
constexpr const char* kFileHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- This file defines the PYL Vanta Trace receiver global settings. -->";
// A board of this name has the receiver built in.
constexpr const char* kBuiltInBoard = "PYLVANTA";

const char* BooleanText(bool value)
{
    return value ? "true" : "false";
}

std::string Joined(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        // The comma goes in only once the text holds something: "a" and "b" give "a", then "a,b".
        // An empty list gives an empty text.
        text += (text.empty() ? "" : ",") + entry;
    }
    return text;
}

}  // namespace

// Leaves noEmu0 and noEmu1 alone, so these two need a value from elsewhere before Store writes
// them.
void GlobalOptions::SetDefaults()
{
    isUsb = true;
    drmProg.clear();
    addrCurrentUsb = "0";
    addrCurrentEth = "0.0.0.0";
    addrHistoryUsb.clear();
    addrHistoryEth.clear();
    useCustom = false;
    customPath.clear();
}

// Compares only the address of the connection in use: two USB settings that differ just in
// addrCurrentEth count as equal. If the connection kinds differ, the result is true whatever the
// addresses. The histories and the EMU flags play no part.
bool GlobalOptions::IsDifferent(const GlobalOptions& other) const
{
    const std::string& address = isUsb ? addrCurrentUsb : addrCurrentEth;
    const std::string& otherAddress = isUsb ? other.addrCurrentUsb : other.addrCurrentEth;
    return isUsb != other.isUsb || drmProg != other.drmProg || address != otherAddress ||
           useCustom != other.useCustom || customPath != other.customPath;
}

void GlobalOptions::Load(const std::string& path)
{
    CaptureLog(uLogger::kMessage, "%s : loading global settings to %s", kSource, path.c_str());
    try {
        QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
        config.SetPath(path.c_str());
        config.Read();
        const QX_KEL::uConfigReader file(config);
        // Each value is taken as it is read: what a failure leaves of the
        // EMU flags survives the defaults.
        noEmu0 = file.Bool("NO_EMU0");
        noEmu1 = file.Bool("NO_EMU1");
        drmProg = file.Text("DRM_PROG");
        // Emptied first so that entries from an earlier load cannot remain beside the file's.
        addrHistoryUsb.clear();
        addrHistoryEth.clear();
        isUsb = file.Bool("IS_USB");
        addrCurrentUsb = file.Text("ADDR_CURRENT_USB");
        addrCurrentEth = file.Text("ADDR_CURRENT_ETH");
        file.List("ADDR_HISTORY_USB", addrHistoryUsb);
        file.List("ADDR_HISTORY_ETH", addrHistoryEth);
        useCustom = file.Bool("USE_CUSTOM");
        customPath = file.Text("CUSTOM_PATH");
        // Success leaves here; the code after the handlers runs only when something was thrown.
        return;
    } catch (const std::exception& error) {
        CaptureLog(uLogger::kWarning, "%s : failed to load global settings, overwriting file with defaults : %s",
                   kSource, error.what());
    } catch (...) {
        CaptureLog(uLogger::kWarning, "%s : failed to load global settings, overwriting file with defaults", kSource);
    }
    // Undoes a partial read: if IS_USB throws, the drmProg just read is cleared again, while both
    // EMU flags keep the file's values and are stored with the defaults.
    SetDefaults();
    Store(path);
}

void GlobalOptions::Store(const std::string& path) const
{
    CaptureLog(uLogger::kMessage, "%s : storing global settings to %s", kSource, path.c_str());
    try {
        QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
        config.SetPath(path.c_str());
        // A standard exception from Read ends here and the write goes on; anything else reaches
        // the outer handlers, and nothing is written.
        try {
            config.Read();
        } catch (const std::exception&) {
            // No file yet, or one that cannot be read: written afresh.
        }
        // Holds the texts as strings, so the joined histories are still alive when c_str() is
        // taken in the loop.
        const std::pair<const char*, std::string> values[] = {
            {"NO_EMU0", BooleanText(noEmu0)},
            {"NO_EMU1", BooleanText(noEmu1)},
            {"DRM_PROG", drmProg},
            {"IS_USB", BooleanText(isUsb)},
            {"ADDR_CURRENT_USB", addrCurrentUsb},
            {"ADDR_CURRENT_ETH", addrCurrentEth},
            {"ADDR_HISTORY_USB", Joined(addrHistoryUsb)},
            {"ADDR_HISTORY_ETH", Joined(addrHistoryEth)},
            {"USE_CUSTOM", BooleanText(useCustom)},
            {"CUSTOM_PATH", customPath},
        };
        // No section named: a value the file holds keeps its own.
        for (const auto& [key, value] : values) {
            config.SetVariable(key, value.c_str());
        }
        config.Write(kFileHeader);
    } catch (const std::exception& error) {
        CaptureLog(uLogger::kWarning, "%s : error storing global settings : %s", kSource, error.what());
    } catch (...) {
        CaptureLog(uLogger::kWarning, "%s : error storing global settings", kSource);
    }
}

// True when the board name does not contain kBuiltInBoard, which includes an empty name. The match
// is case-sensitive and may fall anywhere in the name.
bool CheckProbeConnection()
{
    // Stays false if the callback never runs or throws before the assignment. The callback writes
    // to this local by reference, so it must not run after this function has returned.
    bool separate = false;
    TargetOperations::UseSetupAdapter(kSource, [&separate](SetupAdapter& adapter) {
        const std::string board = adapter.GetBoardName();
        CaptureLog(uLogger::kMessage, "%s: %s GetBoardName returned %s", kSource, kProbeCaps4Library, board.c_str());
        separate = board.find(kBuiltInBoard) == std::string::npos;
    });
    return separate;
}

}  // namespace VantaRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
