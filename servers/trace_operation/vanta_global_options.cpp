#include "vanta_global_options.h"

#include <exception>
#include <utility>

#include "capture_log.h"
#include "probe_caps4.h"
#include "uConfig.h"
#include "uDll.h"
#include "uString.h"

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
        text += (text.empty() ? "" : ",") + entry;
    }
    return text;
}

class Reader {
public:
    explicit Reader(const QX_KEL::uConfig& config) : config_(config) {}

    const std::string& Text(const char* key) const { return config_.GetVariable(key).value; }
    bool Bool(const char* key) const { return QX_KEL::uString::ToBool(Text(key).c_str()); }
    void List(const char* key, std::vector<std::string>& entries) const
    {
        QX_KEL::uString::Split(entries, Text(key).c_str(), ",");
    }

private:
    const QX_KEL::uConfig& config_;
};

}  // namespace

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
        const Reader file(config);
        // Each value is taken as it is read: what a failure leaves of the
        // EMU flags survives the defaults.
        noEmu0 = file.Bool("NO_EMU0");
        noEmu1 = file.Bool("NO_EMU1");
        drmProg = file.Text("DRM_PROG");
        addrHistoryUsb.clear();
        addrHistoryEth.clear();
        isUsb = file.Bool("IS_USB");
        addrCurrentUsb = file.Text("ADDR_CURRENT_USB");
        addrCurrentEth = file.Text("ADDR_CURRENT_ETH");
        file.List("ADDR_HISTORY_USB", addrHistoryUsb);
        file.List("ADDR_HISTORY_ETH", addrHistoryEth);
        useCustom = file.Bool("USE_CUSTOM");
        customPath = file.Text("CUSTOM_PATH");
        return;
    } catch (const std::exception& error) {
        CaptureLog(uLogger::kWarning, "%s : failed to load global settings, overwriting file with defaults : %s",
                   kSource, error.what());
    } catch (...) {
        CaptureLog(uLogger::kWarning, "%s : failed to load global settings, overwriting file with defaults", kSource);
    }
    SetDefaults();
    Store(path);
}

void GlobalOptions::Store(const std::string& path) const
{
    CaptureLog(uLogger::kMessage, "%s : storing global settings to %s", kSource, path.c_str());
    try {
        QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
        config.SetPath(path.c_str());
        try {
            config.Read();
        } catch (const std::exception&) {
            // No file yet, or one that cannot be read: written afresh.
        }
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

bool CheckProbeConnection()
{
    constexpr const char* library = kProbeCaps4Library;
    try {
        QX_KEL::uDll probeCaps;
        if (!probeCaps.FindAndLoad(library)) {
            CaptureLog(uLogger::kError, "VantaRcvr: Unable to find and load %s", library);
            return false;
        }
        const auto create = probeCaps.GetFunction<CreateSetupAdapterFunction>(kCreateSetupAdapter);
        if (create == nullptr) {
            CaptureLog(uLogger::kError, "VantaRcvr: Unable to find CreateSetupAdapter in %s", library);
            return false;
        }
        SetupAdapter* adapter = nullptr;
        bool separate = false;
        try {
            adapter = create();
            if (adapter == nullptr) {
                CaptureLog(uLogger::kError, "VantaRcvr: CreateSetupAdapter returned null in %s", library);
                return false;
            }
            std::string error;
            if (!adapter->Initialize(error)) {
                CaptureLog(uLogger::kError, "VantaRcvr: Unable to initialize %s : %s", library, error.c_str());
            } else {
                const std::string board = adapter->GetBoardName();
                CaptureLog(uLogger::kMessage, "VantaRcvr: %s GetBoardName returned %s", library, board.c_str());
                separate = board.find(kBuiltInBoard) == std::string::npos;
            }
        } catch (...) {
            CaptureLog(uLogger::kError, "VantaRcvr: exception using %s", library);
            separate = false;
        }
        // The adapter is the library's to end, also after a failure.
        if (adapter != nullptr) {
            if (const auto destroy = probeCaps.GetFunction<DestroySetupAdapterFunction>(kDestroySetupAdapter)) {
                try {
                    destroy(adapter);
                } catch (...) {
                    // What the library does at the adapter's end is its own.
                }
            }
        }
        return separate;
    } catch (...) {
        CaptureLog(uLogger::kError, "VantaRcvr: exception using %s", library);
        return false;
    }
}

}  // namespace VantaRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
