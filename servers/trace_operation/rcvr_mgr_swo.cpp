/*
 * Manages the SWO receiver's options as one flat list that is loaded from a settings file, shown
 * as rows and saved again. Construction reads the board file first, because the probe kind found
 * there goes into each request for options. A loaded list is used only if it is complete and in id
 * order; its first entry then receives the firmware version, which comes from a library loaded
 * just for that question. The list is handed to the base class through TakeOptions, while
 * ShownOptions works out which rows are visible and WriteOptions passes the list on to be saved.
 */
#include "rcvr_mgr_swo.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "board_file.h"
#include "capture_log.h"
#include "probe_setup_adapter.h"
#include "swo_data_client.h"
#include "trace_operation.h"
#include "uDll.h"

namespace TargetOperations {

using Qx::Kel::Trace::SerlineRcvr::ChannelOptions;
using Qx::Kel::Trace::SerlineRcvr::ChannelOptionsList;
using QX_KEL::uLogger;
namespace Serline = Qx::Kel::Trace::SerlineRcvr;

namespace {

constexpr const char* kPrefix = "Trace Operation SWO";
constexpr const char* kToken = "SWO";
constexpr const char* kAuto = "Auto";
constexpr const char* kUnknownFirmware = "unknown";
// Values for probeKind_. A driver that matches neither name leaves the member as it was, and that
// value is then used for the requests.
constexpr std::uint32_t kProbePylnxx = 0;
constexpr std::uint32_t kProbePyll = 1;

struct PropertyLabel {
    std::uint32_t id;
    const char* label;
};

// The properties' labels by option id; the two values of a manual setting
// have none.
constexpr PropertyLabel kPropertyLabels[] = {
    {Serline::eSWO_ENCODING, "Encoding Type"},  {Serline::eSWO_PRESCALAR, "Prescalar"},
    {Serline::eSWO_PRESCALARVAL, ""},           {Serline::eSWO_CLKFREQ, "Clock frequency"},
    {Serline::eSWO_CLKFREQVAL, ""},             {Serline::eSWO_COMPORT, "COM Port"},
    {Serline::eSWO_TS_PRESCALAR, "Resolution"},
};

std::string PropertyLabelOf(const ChannelOptions& option)
{
    // An empty label in the table is returned as it stands. Only an id without a row falls back to
    // the option's own label.
    for (const PropertyLabel& row : kPropertyLabels) {
        if (option.id == row.id) {
            return row.label;
        }
    }
    return option.label;
}

// The value of the line's setting, at most limit characters of it.
std::string SettingValue(const char* line, std::size_t limit)
{
    return Serline::BoardSettingValue(line).substr(0, limit);
}

std::int32_t PortNumber(const std::string& text)
{
    // Base 0 lets the prefix decide: "16" and "0x10" both give 16, while "010" gives 8. Text that
    // does not start with a number gives 0.
    const long number = std::strtol(text.c_str(), nullptr, 0);
    // A number beyond the port's range is held at its end.
    if (number > INT32_MAX) {
        return INT32_MAX;
    }
    if (number < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(number);
}

}  // namespace

// Fields for which the board file has no setting keep the values they came with. If a setting
// occurs more than once, the last one counts.
void ReadEcomConnection(std::FILE* boardFile, EcomConnection& connection)
{
    Serline::BoardLineReader lines(boardFile);
    // The first line names the file, never a setting.
    if (lines.Next() == nullptr) {
        return;
    }
    for (const char* line = lines.Next(); line != nullptr; line = lines.Next()) {
        // Settings are the indented lines; one that begins in the first column is passed over.
        if (!Serline::IsBoardBlank(line[0])) {
            continue;
        }
        const char* text = Serline::SkipBoardBlanks(line);
        // Either name sets the driver, so the later of the two lines wins. Only the start of the
        // text is compared, which means a longer name with the same beginning matches too.
        if (Serline::StartsWith(text, "ecom_drvr") || Serline::StartsWith(text, "pod_drvr")) {
            connection.driver = SettingValue(text, EcomConnection::kDriverLimit);
        } else if (Serline::StartsWith(text, "ecom_port")) {
            connection.port = PortNumber(SettingValue(text, EcomConnection::kPortTextLimit));
        }
    }
}

RcvrMgrSWO::RcvrMgrSWO(TraceOperation& owner) : OptionListManager(owner, kPrefix, kToken)
{
    LogCore();
    const bool exists = LocateSettingsFile();
    // This has to come before the options are requested, since it sets probeKind_ for them and
    // ecom_ for FirmwareVersion.
    DetectProbe(operation_.GetCoreName());
    ChannelOptionsList options;
    if (exists) {
        try {
            options = Complete(optionsHandler_.GetOptions(settingsPath_, probeKind_));
            // front() is the option with id 0, because Complete returns either a list checked for
            // that order or the handler's defaults.
            options.front().value = FirmwareVersion();
        } catch (...) {
            LogUnreadableSettings();
            options = optionsHandler_.GetOptions("", probeKind_);
        }
    } else {
        options = optionsHandler_.GetOptions("", probeKind_);
        options.front().value = FirmwareVersion();
    }
    TakeOptions(std::move(options));
    // Only a missing file is written here. One that exists but could not be read stays untouched
    // at this point.
    if (!exists) {
        SaveSettings();
    }
}

RcvrMgrSWO::RcvrMgrSWO(TraceOperation& owner, const RcvrMgrSWO& source)
    : OptionListManager(owner, kPrefix, kToken), prescalerAuto_(source.prescalerAuto_), clockAuto_(source.clockAuto_)
{
    // The board file is not read again and the library is not asked again: the firmware version
    // comes along inside the copied options.
    settingsPath_ = source.settingsPath_;
    TakeOptions(source.options_);
}

TraceReceiverManager* RcvrMgrSWO::Clone(TraceOperation* newOwner)
{
    return newOwner != nullptr ? new RcvrMgrSWO(*newOwner, *this) : nullptr;
}

ChannelOptionsList RcvrMgrSWO::Complete(ChannelOptionsList loaded)
{
    // The list is in id order: the eight options each once are ids 0 to 7
    // in turn. Anything else would put the firmware version, and the host's
    // values, into other options.
    bool complete = loaded.size() == Serline::eSWO_NONE;
    // The loop stops at the first id out of place. With eight entries and id 3 in third position
    // it fails at index 2, and the whole list is replaced by defaults instead of being repaired.
    for (std::size_t index = 0; complete && index < loaded.size(); ++index) {
        complete = loaded[index].id == index;
    }
    return complete ? std::move(loaded) : optionsHandler_.GetOptions("", probeKind_);
}

void RcvrMgrSWO::DetectProbe(const std::string& core)
{
    // The results arrive through ecom_. If the callback is not run or the board file cannot be
    // opened, ecom_ keeps its earlier values and the driver tests below work on those.
    UseSetupAdapter(kPrefix, [this, &core](SetupAdapter& adapter) {
        std::string path;
        adapter.GetBoardFile(core, path);
        CaptureLog(uLogger::kError, "Trace Operation SWO: %s GetBoardFile returned %s", kProbeCaps4Library,
                   path.c_str());
        // The handle closes itself on each way out of the callback; a null handle is not passed to
        // fclose.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
        if (file) {
            ReadEcomConnection(file.get(), ecom_);
        }
    });
    // The driver only has to contain the name, in lower case, so a path or suffix around it does
    // no harm. "pylnxx" is tested first and wins if both occur.
    if (ecom_.driver.find("pylnxx") != std::string::npos) {
        probeKind_ = kProbePylnxx;
        CaptureLog(uLogger::kMessage, "Trace Operation SWO: Debug Probe PYLNxx %d", static_cast<int>(probeKind_));
    } else if (ecom_.driver.find("pyll") != std::string::npos) {
        probeKind_ = kProbePyll;
        CaptureLog(uLogger::kMessage, "Trace Operation SWO: Debug Probe PYLL %d", static_cast<int>(probeKind_));
    } else {
        CaptureLog(uLogger::kMessage, "Trace Operation SWO: Debug Probe None %d", static_cast<int>(probeKind_));
    }
}

// Asks a client from a separately loaded library for the version. A missing driver, library,
// function or client, like an exception in the exchange, gives "unknown", so the constructor can
// go on without a probe.
std::string RcvrMgrSWO::FirmwareVersion() const
{
    CaptureLog(uLogger::kError, "Trace Operation SWO: ECOM port config params ecom_driver = %s, ecom_port = %d",
               ecom_.driver.c_str(), static_cast<int>(ecom_.port));
    if (ecom_.driver.empty()) {
        return kUnknownFirmware;
    }
    try {
        // The library has to stay loaded for as long as the client and both function pointers are
        // in use, since their code lives in it. It is therefore declared before them.
        QX_KEL::uDll library;
        if (!library.FindAndLoad(kSwoDataClientLibrary)) {
            return kUnknownFirmware;
        }
        const auto create = library.GetFunction<CreateSwoDataClientFunction>(kCreateSwoDataClient);
        const auto destroy = library.GetFunction<DestroySwoDataClientFunction>(kDestroySwoDataClient);
        if (create == nullptr || destroy == nullptr) {
            return kUnknownFirmware;
        }
        SwoDataClient* client = create();
        if (client == nullptr) {
            return kUnknownFirmware;
        }
        // The call has no size argument: the client writes within the
        // buffer's size, and the buffer ends in a terminator whatever it
        // writes.
        char version[kSwoFirmwareVersionSize] = "unknown";
        // The inner try makes sure that destroy is reached even if the query throws.
        try {
            client->GetFirmwareVersion(ecom_.driver.c_str(), ecom_.port, version);
        } catch (...) {
            // The client may have written part of a text before it threw, so the buffer is set
            // anew.
            std::snprintf(version, sizeof version, "%s", kUnknownFirmware);
        }
        version[sizeof version - 1] = '\0';
        destroy(client);
        CaptureLog(uLogger::kError, "Trace Operation SWO: Firmware version = %s", version);
        return version;
    } catch (...) {
        return kUnknownFirmware;
    }
}

std::vector<OptionsFileManager::ShownOption> RcvrMgrSWO::ShownOptions()
{
    prescalerAuto_ = false;
    clockAuto_ = false;
    // The flags are worked out in a pass of their own, so that hiding a manual value does not
    // depend on whether it comes before or after its setting in the list.
    for (const ChannelOptions& option : options_) {
        prescalerAuto_ = prescalerAuto_ || (option.id == Serline::eSWO_PRESCALAR && option.value == kAuto);
        clockAuto_ = clockAuto_ || (option.id == Serline::eSWO_CLKFREQ && option.value == kAuto);
    }
    std::vector<ShownOption> shown;
    for (const ChannelOptions& option : options_) {
        ShownOption entry;
        entry.id = static_cast<int>(option.id);
        entry.kind = static_cast<int>(option.displayKind);
        entry.advanced = option.advanced != 0;
        // The firmware version has no row. A manual value is hidden while its setting is "Auto":
        // with the prescalar on "Auto", eSWO_PRESCALARVAL is not shown. Hidden options still get
        // an entry, so the result matches options_ one for one.
        entry.shown = option.id != Serline::eSWO_RCVRFWVER &&
                      !(option.id == Serline::eSWO_PRESCALARVAL && prescalerAuto_) &&
                      !(option.id == Serline::eSWO_CLKFREQVAL && clockAuto_);
        entry.groupLabel = option.group;
        entry.propertyLabel = PropertyLabelOf(option);
        entry.description = option.label;
        entry.choices = option.values;
        entry.value = option.value;
        shown.push_back(std::move(entry));
    }
    return shown;
}

void RcvrMgrSWO::AfterRead()
{
    // The host's values are saved as soon as they have been read, without waiting for the receiver
    // to be configured.
    SaveSettings();
}

void RcvrMgrSWO::WriteOptions()
{
    // The whole list is handed over, including rows hidden by "Auto", so a manual value is not
    // dropped just because it is out of sight.
    optionsHandler_.SaveOptions(options_, settingsPath_);
}

}  // namespace TargetOperations
