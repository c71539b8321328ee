/*
 * Sets up serial-wire trace capture through a debug probe's serial port and gives the captured
 * file back as 8-byte samples. The constructor recognises the probe, finds its ports and fills
 * settings_; the property methods then show and edit those settings, and StartRecording passes
 * them to a collector on its own thread, so options belong before the start. The collector learns
 * the data file's path from settings_, and the reading methods open that same path, also while
 * recording_ is set. StopRecording, which the destructor calls too, waits for the collector before
 * releasing it. One receiver can exist per process.
 */
#include "swo_receiver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "device_base.h"
#include "platform/filesystem.h"
#include "platform/serial_port.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "swo_uart_collector.h"
#include "uEnvironment.h"
#include "uFile.h"
#include "uString.h"
#include "uThread.h"

namespace EvxTrace {
namespace Trace {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IAttachableProperty;
using TargetOperations::IProperty;
using TargetOperations::IStringProperty;

constexpr const char* kConstruct = "EvxTrace::Trace::SwoReceiver_t::Construct";
constexpr const char* kConstructor = "EvxTrace::Trace::SwoReceiver_t::SwoReceiver_t";
constexpr const char* kDestructor = "EvxTrace::Trace::SwoReceiver_t::~SwoReceiver_t";
constexpr const char* kGetComPorts = "EvxTrace::Trace::SwoReceiver_t::getCOMPorts";
constexpr const char* kStart = "EvxTrace::Trace::SwoReceiver_t::StartRecording";
constexpr const char* kStop = "EvxTrace::Trace::SwoReceiver_t::StopRecording";
constexpr const char* kSamples = "EvxTrace::Trace::SwoReceiver_t::getNumSamplesInFile";
constexpr const char* kAvailable = "EvxTrace::Trace::SwoReceiver_t::AvailableData";
constexpr const char* kReadData = "EvxTrace::Trace::SwoReceiver_t::ReadData";
constexpr const char* kGetAttribute = "EvxTrace::Trace::SwoReceiver_t::GetTraceAttribute";
constexpr const char* kSetAttribute = "EvxTrace::Trace::SwoReceiver_t::SetTraceAttribute";
constexpr const char* kAddProperties = "EvxTrace::Trace::SwoReceiver_t::AddTraceProperties";
constexpr const char* kSetPropertyFromOption = "EvxTrace::Trace::SwoReceiver_t::SetPropertyFromOption";
constexpr const char* kSetOptionFromProperty = "EvxTrace::Trace::SwoReceiver_t::SetOptionFromProperty";

// Both the choices offered to the user and the words compared when a choice comes back, so display
// and parsing have to go on sharing these constants.
constexpr const char* kAuto = "Auto";
constexpr const char* kManual = "Manual";
// One sample is one uint64_t of the caller's buffer; file sizes and offsets are converted with
// this number.
constexpr std::size_t kSampleBytes = 8;

constexpr int32_t kMidRangeProbe = 0;
constexpr int32_t kLowCostProbe = 1;

// The ids link a property's name to its row and select the case in both property switches. They
// are not row positions: kComPort is 6 but stands second in kOptionRows.
enum OptionId : int32_t {
    kEncodingType = 1,
    kPrescalerMode = 2,
    kPrescaler = 3,
    kSystemClockMode = 4,
    kSystemClockFrequency = 5,
    kComPort = 6,
};

// The properties are created in this order. A row's name is also the path by which
// ApplyPropertyTree finds the option again, so names must differ from one another.
constexpr SwoOptionRow_t kOptionRows[] = {
    {kEncodingType, "Encoding Type", "Encoding Type", 0, 0, {"UART", nullptr}},
    {kComPort, "COM Port", "COM Port Number", 0, 0, {"", nullptr}},
    {kSystemClockMode, "System Clock", "System Clock", 0, 0, {kAuto, kManual}},
    {kSystemClockFrequency, "(Frequency in Hz)", "(Frequency in Hz)", kSystemClockMode, 1, {nullptr, nullptr}},
    {kPrescalerMode, "Prescalar", "Prescalar", 0, 0, {kAuto, kManual}},
    {kPrescaler, "", "", kPrescalerMode, 1, {nullptr, nullptr}},
};

// The probe's port names, by probe kind.
struct PortName_t {
    int32_t probeKind;
    const char* name;
};
// Matched as substrings of a port's friendly name. The mid-range probe needs both rows, since
// neither of its names contains the other.
constexpr PortName_t kPortNames[] = {
    {kMidRangeProbe, "PYLNxx User CDC Serial Port"},
    {kMidRangeProbe, "PYLNxx Serial Port"},
    {kLowCostProbe, "PYLL Class Auxiliary Data Port"},
};

// The one receiver of the process; receivers are made and deleted on the
// device's thread.
SwoReceiver_t* instance = nullptr;

// The CPU's part of the data file name: a path separator would leave the
// data folder, so "/" and "\" become "-"; a name that is no file name is
// refused.
std::string DataFileName(const std::string& cpuName)
{
    // Tested before the separators are replaced. The exception leaves the receiver's constructor
    // and reaches Construct, so no receiver comes about for such a name.
    if (cpuName.empty() || cpuName == "." || cpuName == "..") {
        throw std::runtime_error("invalid CPU name");
    }
    std::string name = cpuName;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    // For example, "soc/cpu0" gives "swotrace_soc-cpu0.bin".
    return "swotrace_" + name + ".bin";
}

// The environment variable wins and gets a "data" subfolder; when it is unset or set to nothing,
// the folder comes from GetTraceDataDirectory.
std::string DataFolder()
{
    const char* loggingFolder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR");
    std::string folder;
    if (loggingFolder != nullptr && *loggingFolder != '\0') {
        folder = std::string(loggingFolder) + Platform::kPathSeparator + "data";
    } else {
        QX_KEL::uEnvironment::GetTraceDataDirectory(folder);
    }
    return folder;
}

void LogError(const char* function, const std::string& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in an exception's
    // message or a name is printed as it is.
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", text.c_str());
}

}  // namespace

// Reports a failure twice, in error and by throwing std::runtime_error, and never returns null.
// BriskDevice_t::CreateReceiver relies on the exception: it turns it into a null result and writes
// its own text over error.
SwoReceiver_t* SwoReceiver_t::Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error)
{
    PLATFORM_LOG_ENTRY(kConstruct);
    if (instance != nullptr) {
        error = "SWO Receiver already exists and another instance cannot be created.";
        LogError(kConstruct, error);
        throw std::runtime_error(error);
    }
    try {
        // If the constructor throws, the assignment does not happen: instance stays null and a
        // later call can try again.
        instance = new SwoReceiver_t(device, cpuName);
    } catch (const std::runtime_error& failure) {
        error = std::string("Failed to create SWO Receiver: ") + failure.what();
        LogError(kConstruct, error);
        // Throws the bare reason, without the prefix put into error, so a caller that adds its own
        // prefix does not stack two.
        throw std::runtime_error(failure.what());
    }
    return instance;
}

// The order of steps matters: getCOMPorts filters by probeKind_, and InitUartSettings reads the
// ports found, the probe kind and the file path. Any failure throws, so a finished receiver has at
// least one port.
SwoReceiver_t::SwoReceiver_t(DeviceBase_t* device, const std::string& cpuName)
    : device_(device), cpuName_(cpuName)
{
    // A null device gives an empty driver name, which matches neither probe and ends in the
    // exception below.
    const std::string probe = device != nullptr ? device->ProbeDriver() : std::string();
    if (probe.find("pylnxx") != std::string::npos) {
        probeKind_ = kMidRangeProbe;
    } else if (probe.find("pyll") != std::string::npos) {
        probeKind_ = kLowCostProbe;
    } else {
        const char* text = "SWO trace is not supported by the Debug Probe. Please use an PYLL or PYLNxx Debug Probe.";
        LogError(kConstructor, text);
        throw std::runtime_error(text);
    }
    if (!getCOMPorts()) {
        const char* text = "SWO Receiver not found. No valid COM ports were detected.";
        LogError(kConstructor, text);
        throw std::runtime_error(text);
    }
    dataFilePath_ = DataFolder() + Platform::kPathSeparator + DataFileName(cpuName);
    InitUartSettings();
}

SwoReceiver_t::~SwoReceiver_t()
{
    PLATFORM_LOG_ENTRY(kDestructor);
    std::string ignored;
    // The collector has to be finished before the members go. With nothing recording this returns
    // at once.
    StopRecording(ignored);
    if (instance == this) {
        // Frees the single place, so that Construct can make another receiver.
        instance = nullptr;
    }
}

// Rebuilds both port lists from the ports present now. They stay parallel: entry n of
// comPortNames_ is the text of entry n of comPortNumbers_. False means that no port of this probe
// gave a number.
bool SwoReceiver_t::getCOMPorts()
{
    comPortNames_.clear();
    comPortNumbers_.clear();
    for (const Platform::SerialPortEntry& port : Platform::ListSerialPorts()) {
        const bool matches = std::any_of(std::begin(kPortNames), std::end(kPortNames), [&](const PortName_t& name) {
            return name.probeKind == probeKind_ && port.friendlyName.find(name.name) != std::string::npos;
        });
        if (!matches) {
            continue;
        }
        PLATFORM_LOG(PLATFORM_LOG_COMMON, kGetComPorts, "Enumerated:  %s\n", port.friendlyName.c_str());
        const std::size_t com = port.friendlyName.find("COM");
        if (com != std::string::npos) {
            // Reads the digits right after the first "COM": "PYLNxx Serial Port (COM12)" gives 12.
            // A matching port without "COM" in its name is left out.
            comPortNumbers_.push_back(std::atoi(port.friendlyName.c_str() + com + 3));
        }
    }
    if (comPortNumbers_.empty()) {
        return false;
    }
    // Sorted as numbers before the texts are made, so 9 comes before 10; sorted as text, "10"
    // would come first.
    std::sort(comPortNumbers_.begin(), comPortNumbers_.end());
    for (const int32_t number : comPortNumbers_) {
        comPortNames_.push_back(std::to_string(number));
    }
    return true;
}

// Starts again from the default settings, dropping earlier option changes. The port list must not
// be empty, because front() on an empty vector is undefined.
void SwoReceiver_t::InitUartSettings()
{
    settings_ = SwoUartSettings_t();
    // The list is sorted, so this is the lowest port number; with ports 7 and 12 it is 7.
    settings_.comPort = comPortNumbers_.front();
    settings_.dataFilePath = dataFilePath_;
    settings_.midRangeProbe = probeKind_ == kMidRangeProbe;
}

void SwoReceiver_t::SetSWOSystemClockFrequency(uint32_t hz)
{
    // Kept in manual mode as well, without touching the user's frequency; SetPropertyFromOption
    // shows this value whenever the clock mode is automatic.
    measuredClockHz_ = hz;
    if (settings_.systemClockAuto) {
        settings_.systemClockHz = hz;
    }
}

// ---------------------------------------------------------------------------
// Recording

int SwoReceiver_t::StartRecording(std::string& error)
{
    PLATFORM_LOG_ENTRY(kStart);
    // Refuses only a zero the user chose; in automatic mode a zero frequency passes this test.
    if (!settings_.systemClockAuto && settings_.systemClockHz == 0) {
        error = "Failed to start SWO Trace. The System Clock was set to 0 Hz";
        return -1;
    }
    try {
        collector_ = std::make_unique<SwoUARTCollector_t>(settings_);
        thread_ = std::make_unique<QX_KEL::uThread>(collector_.get(), 0, 0);
        if (!thread_->Start()) {
            throw std::runtime_error("the collector thread did not start");
        }
        // Set only once the thread runs. StopRecording waits as long as this is set, and ReadData
        // holds back the last sample meanwhile.
        recording_ = true;
        return 0;
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kStart, "Failed to start SWO Trace Collection: %s", failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kStart, "Failed to start SWO Trace Collection.");
    }
    error = "Failed to start SWO Trace.";
    // Construction may have got as far as the collector or the thread; whatever exists is dropped,
    // so a failed start leaves neither behind.
    ReleaseCollector();
    return -1;
}

// Asks the collector to stop, waits until it reports that it has finished, then releases it.
// Returns 0 in every case and leaves the error text alone; a call with no recording does no harm.
int SwoReceiver_t::StopRecording(std::string&)
{
    PLATFORM_LOG_ENTRY(kStop);
    if (collector_ != nullptr) {
        collector_->Stop();
    }
    while (recording_) {
        // Without a collector nothing could ever report the end, so the missing pointer also ends
        // the wait.
        if (collector_ == nullptr || collector_->IsFinished()) {
            recording_ = false;
        } else {
            std::this_thread::yield();
        }
    }
    ReleaseCollector();
    return 0;
}

void SwoReceiver_t::ReleaseCollector()
{
    // The thread goes first: its destructor waits for the copy to end.
    thread_.reset();
    // The thread was given a plain pointer to the collector, so the collector must outlive it.
    collector_.reset();
}

// ---------------------------------------------------------------------------
// The data file

bool SwoReceiver_t::getNumSamplesInFile(uint64_t& samples, std::string& error)
{
    // Set first, so that the caller sees 0 samples on either failure.
    samples = 0;
    QX_KEL::uFile file;
    if (!file.Open(dataFilePath_.c_str(), "rb")) {
        error = "Could not open SWO binary file.";
        LogError(kSamples, error);
        return false;
    }
    const int64_t size = file.GetSize();
    file.Close();
    // Must come before the cast below, which would turn a negative size into a huge count.
    if (size < 0) {
        error = "Failed to open SWO binary file.";
        LogError(kSamples, error);
        return false;
    }
    // Rounds up, so a partial sample at the end counts as one: 17 bytes give (17 + 7) / 8 = 3
    // samples.
    samples = (static_cast<uint64_t>(size) + kSampleBytes - 1) / kSampleBytes;
    return true;
}

bool SwoReceiver_t::AvailableData(uint64_t& samples, std::string& error)
{
    PLATFORM_LOG_ENTRY(kAvailable);
    // Reports the whole file. During a recording ReadData accepts one sample fewer than this
    // count.
    return getNumSamplesInFile(samples, error);
}

// Copies up to count samples from firstSample on, shortening the request at the end of the data. A
// start at or past the end is an error, so reading an empty file fails even for zero samples.
bool SwoReceiver_t::ReadData(uint64_t firstSample, uint64_t count, uint64_t* buffer, uint64_t& samplesRead,
                             std::string& error)
{
    samplesRead = 0;
    if (buffer != nullptr) {
        // Clears the full requested length, before count is shortened, so the buffer must have
        // room for all the samples asked for. The zeros also fill the missing bytes of a partial
        // last sample.
        std::memset(buffer, 0, count * kSampleBytes);
    }
    uint64_t total = 0;
    if (!getNumSamplesInFile(total, error)) {
        return false;
    }
    // The last sample may still be incomplete during a recording, so it is withheld: 17 bytes
    // count as 3 samples, of which 2 can be read. The test for zero keeps the unsigned total from
    // wrapping round.
    if (recording_ && total > 0) {
        --total;
    }
    const auto fail = [&](const std::string& text) {
        error = text;
        LogError(kReadData, error);
        return false;
    };
    if (firstSample >= total) {
        return fail("Read data start sample out of range.");
    }
    // Compares with the remainder instead of adding firstSample and count, whose sum could
    // overflow. With 9 samples, a request for 8 from sample 6 becomes 3.
    if (count > total - firstSample) {
        count = total - firstSample;
    }
    std::FILE* file = Platform::OpenSharedFile(dataFilePath_, "rb");
    if (file == nullptr) {
        return fail("Read data failed as SWO binary file could not be opened");
    }
    if (std::fseek(file, static_cast<long>(firstSample * kSampleBytes), SEEK_SET) != 0) {
        std::fclose(file);
        return fail("Read data failed as SWO binary file seek to start of data failed");
    }
    const std::size_t bytes = buffer != nullptr ? std::fread(buffer, 1, count * kSampleBytes, file) : 0;
    std::fclose(file);
    // Rounds up as getNumSamplesInFile does, so that a partial last sample agrees with the
    // expected count: 19 bytes read are 2 full samples and 3 bytes, hence 3.
    samplesRead = bytes / kSampleBytes + (bytes % kSampleBytes != 0 ? 1 : 0);
    // A short read fails, yet samplesRead and the buffer keep what did arrive. A null buffer reads
    // nothing and so ends here unless count is 0.
    if (samplesRead != count) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Read data failed as SWO binary file read returned %u samples when %u samples were expected.",
                      static_cast<unsigned>(samplesRead), static_cast<unsigned>(count));
        return fail(text);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool SwoReceiver_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                      std::string& error)
{
    bool known = true;
    if (name == "Timing Clock Frequency") {
        valueType = 6;
        value = std::to_string(settings_.systemClockHz);
    } else if (name == "Trace Data Frequency") {
        valueType = 6;
        char text[64];
        // The prescaler counts from zero: 0 leaves the clock undivided, and 48000000 Hz with a
        // prescaler of 23 gives 48000000 / 24, printed as "2000000.000000".
        std::snprintf(text, sizeof text, "%f",
                      static_cast<double>(settings_.systemClockHz / (settings_.prescaler + 1)));
        value = text;
    } else {
        error = "Unknown attribute";
        known = false;
    }
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kGetAttribute, "Trace Attribute name = %s value = %s, type = %d, err = %s",
                 name.c_str(), value.c_str(), static_cast<int>(valueType), error.c_str());
    return known;
}

bool SwoReceiver_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kSetAttribute, "Trace Attribute name = %s value = %s, err = %s", name.c_str(),
                 value.c_str(), error.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Properties

void SwoReceiver_t::AddTraceProperties(IProperty* container)
{
    PLATFORM_LOG_ENTRY(kAddProperties);
    // Cleared before the container is tested, so after a container that cannot take children
    // RefreshTraceProperties matches no option.
    optionIds_.clear();
    if (dynamic_cast<IAttachableProperty*>(container) == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < std::size(kOptionRows); ++index) {
        optionIds_[kOptionRows[index].name] = kOptionRows[index].id;
        // Row position by id, completing the way from name to id to row: "COM Port" leads to 6 and
        // from there to row 1.
        optionRows_[kOptionRows[index].id] = index;
    }
    for (const SwoOptionRow_t& row : kOptionRows) {
        AddOptionProperty(row, container);
    }
}

// Builds one option's property and attaches it only if SetPropertyFromOption agrees. The caller
// has already checked that the container can take children, so the cast further down cannot give
// null.
bool SwoReceiver_t::AddOptionProperty(const SwoOptionRow_t& row, IProperty* container)
{
    IAttachableProperty* option = MakeStringProperty(row.name, "");
    if (option == nullptr) {
        return false;
    }
    if (auto* text = dynamic_cast<TargetOperations::StringProperty*>(option)) {
        for (const char* choice : row.choices) {
            if (choice != nullptr) {
                text->AddValueAttribute(TargetOperations::ValueAttribute(choice, 0, 0, false, ""));
            }
        }
        text->SetDescription(row.description);
    }
    const bool attach = SetPropertyFromOption(row, dynamic_cast<IProperty*>(option));
    if (attach) {
        dynamic_cast<IAttachableProperty*>(container)->AttachSubProperty(option);
    }
    // Gives up this function's own reference on both paths, so a property that was not attached is
    // not held on to.
    option->Release();
    return attach;
}

// Writes the current setting into the property as text. The result tells AddOptionProperty whether
// to attach it: false for a property that is not a string and for the prescaler in automatic mode.
bool SwoReceiver_t::SetPropertyFromOption(const SwoOptionRow_t& row, IProperty* property)
{
    const char* name = property != nullptr ? property->GetName() : nullptr;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kSetPropertyFromOption, "Setting property \"%s\" from receiver option",
                 name != nullptr ? name : "");
    const Held<IStringProperty> text{CastIString(property)};
    if (text == nullptr) {
        return false;
    }
    auto* described = dynamic_cast<TargetOperations::StringProperty*>(property);
    switch (row.id) {
    case kPrescalerMode:
        text->SetValue(settings_.prescalerAuto ? kAuto : kManual);
        break;
    case kPrescaler:
        if (settings_.prescalerAuto) {
            // Automatic mode also resets the divider, so a manual value from before does not
            // linger in the settings, and the property stays out of the tree.
            settings_.prescaler = 0;
            return false;
        }
        text->SetValue(std::to_string(settings_.prescaler).c_str());
        if (described != nullptr) {
            described->SetDescription(row.description);
        }
        break;
    case kSystemClockMode:
        text->SetValue(settings_.systemClockAuto ? kAuto : kManual);
        break;
    case kSystemClockFrequency:
        text->SetValue(
            std::to_string(settings_.systemClockAuto ? measuredClockHz_ : settings_.systemClockHz).c_str());
        if (described != nullptr) {
            described->SetDescription(row.description);
        }
        break;
    case kComPort:
        if (described != nullptr) {
            // The ports are known only at run time, so they join the choices here and not in
            // kOptionRows.
            for (const std::string& port : comPortNames_) {
                described->AddValueAttribute(TargetOperations::ValueAttribute(port.c_str(), 0, 0, false, ""));
            }
        }
        text->SetValue(std::to_string(settings_.comPort).c_str());
        break;
    default:
        break;
    }
    return true;
}

void SwoReceiver_t::RefreshTraceProperties(IProperty* container)
{
    if (container != nullptr) {
        ApplyPropertyTree(*container, "");
    }
}

// Walks the tree depth first and hands each property whose path names an option to
// SetOptionFromProperty. Other properties are passed over, but their children are still visited.
void SwoReceiver_t::ApplyPropertyTree(IProperty& node, const std::string& parentPath)
{
    for (const Held<IProperty>& child : SubPropertiesOf(node)) {
        const char* name = child->GetName();
        const std::string ownName = name != nullptr ? name : "";
        // A top-level property's path is its bare name, as in kOptionRows. Deeper down the parent
        // is included, so "Group/COM Port" does not match "COM Port".
        const std::string path = parentPath.empty() ? ownName : parentPath + "/" + ownName;
        const auto id = optionIds_.find(path);
        if (id != optionIds_.end()) {
            SetOptionFromProperty(kOptionRows[optionRows_.at(id->second)], child.get());
        }
        ApplyPropertyTree(*child, path);
    }
}

// The reverse of SetPropertyFromOption: reads the property's text into settings_. The encoding
// type has no case and changes nothing.
void SwoReceiver_t::SetOptionFromProperty(const SwoOptionRow_t& row, IProperty* property)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kSetOptionFromProperty, "Setting receiver option \"%s\"", row.name);
    const Held<IStringProperty> text{CastIString(property)};
    if (text == nullptr) {
        return;
    }
    const char* value = text->GetValue();
    const std::string chosen = value != nullptr ? value : "";
    // A number option whose text is no number keeps its value.
    const auto readNumber = [&](auto& target) {
        const std::optional<uint32_t> number = QX_KEL::uString::ToWholeNumber<uint32_t>(value, 10);
        if (number) {
            target = static_cast<std::remove_reference_t<decltype(target)>>(*number);
        } else if (value != nullptr) {
            // Only text that is present but unreadable is logged; a missing text keeps the old
            // number silently.
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kSetOptionFromProperty, "\"%s\" is not a number for \"%s\"",
                         chosen.c_str(), row.name);
        }
    };
    switch (row.id) {
    case kPrescalerMode:
        // Any text other than "Auto", a missing one included, selects manual mode; the clock mode
        // below works the same way.
        settings_.prescalerAuto = chosen == kAuto;
        break;
    case kPrescaler:
        readNumber(settings_.prescaler);
        break;
    case kSystemClockMode:
        settings_.systemClockAuto = chosen == kAuto;
        break;
    case kSystemClockFrequency:
        // Stored in either clock mode; in automatic mode the next SetSWOSystemClockFrequency
        // replaces it.
        readNumber(settings_.systemClockHz);
        break;
    case kComPort:
        // The number is not compared with the ports found, so a port outside comPortNumbers_ is
        // taken as well.
        readNumber(settings_.comPort);
        break;
    default:
        break;
    }
}

}  // namespace Trace
}  // namespace EvxTrace
