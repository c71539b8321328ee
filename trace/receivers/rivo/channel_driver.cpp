// The channel driver's object: construction on the capture channel, the
// CPU's kind, the attributes, the status and the progress.
#include "channel_driver.h"

#include <cstdarg>
#include <cstring>

#include "EmuTgtLink.h"
#include "channel_driver_internal.h"
#include "chip_id_lookup.h"
#include "device_numbers.h"
#include "front_end.h"
#include "id_layouts.h"
#include "lumenToolsError.h"
#include "receiver_access.h"
#include "rivo_rcvr_utilities.h"
#include "uDll.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace DriverInternal {

// Builds a driver around one capture channel and answers the receiver's questions about it. The
// constructor finds the CPU's kind through the target adapter library, then has the front end make
// the channel, which the destructor gives back. Sample count, status and progress are worked out
// from a CaptureStatus record read afresh at each call, while attributes also draw on the
// channel's property texts. These queries run inside Handled. GetAttribute and GetChannelStatus
// hold lock_ as well, but GetNumSamples and GetProgress do not, so their figures may come from a
// different moment.
void Log(int level, int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::VLogLineAt(level, flags, format, arguments);
    va_end(arguments);
}

void LogStep(const char* op, const char* what)
{
    Log(1, QX_KEL::uLogger::kMessage, "%s : %s %s", kComponent, op, what);
}

// The level is tested before the current logger is asked for, so below level 3 an entry costs
// little. With no current logger the record is dropped silently.
void LogEntry(const char* source, int line, const char* function)
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    if (manager.Level() < 3) {
        return;
    }
    if (QX_KEL::uLogger* logger = manager.CurrentLogger()) {
        logger->Print(QX_KEL::uLogger::kFunction, QX_KEL::uLogger::kNoTime, "%s #%d  %s(...)\n", source,
                      line, function);
    }
}

}  // namespace DriverInternal

namespace {

using namespace DriverInternal;
using QX_KEL::uLogger;
using QX_KEL::RIVO::CLIENT::CaptureStatus;

constexpr const char* kAdapterLibrary = "EmuTgtLink";
constexpr const char* kDisplayName = "PYLH V2 Trace";
// The blank at the end belongs to each prefix. What follows it is taken as the item index, so
// "Trace Pin-out Select List 2" leaves "2".
constexpr const char* kPinMapsPrefix = "Trace Pin-out Select List ";
constexpr const char* kBufferSizesPrefix = "Trace EBM Size Select List ";
constexpr const char* kClocksPrefix = "Trace Clock Select List ";

// The kinds of traced core the capture channel is given.
constexpr int32_t kOtherCore = 0;
constexpr int32_t kDspCore = 1;
constexpr int32_t kArmCore = 2;
constexpr int32_t kCortexMCore = 3;

// Logs the text as an error record and throws it as a lumenToolsError.
[[noreturn]] void AdapterFailure(const char* text)
{
    Log(1, uLogger::kError, "%s: %s", kComponent, text);
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsError::Error);
}

// Frees the adapter through the library's export.
void FreeAdapter(QX_KEL::uDll& library, Lumen::TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        throw Lumen::lumenToolsError("Internal error. Invalid storage for TgtAccess", Lumen::lumenToolsError::Error);
    }
    const auto freeTgtAccess = library.GetFunction<FreeTgtAccess_t>("FreeTgtAccess");
    if (freeTgtAccess == nullptr) {
        throw Lumen::lumenToolsError("Internal error. Failed to look up FreeTgtAccess symbol.",
                                     Lumen::lumenToolsError::Error);
    }
    freeTgtAccess(adapter);
}

}  // namespace

// The order matters: parameters are checked, the names stored, the kind detected, and only then is
// the channel made, since createChannel takes both name and kind. If any step throws, the
// destructor does not run, so releaseChannel is not called for a channel that was never stored.
ChannelDriver::ChannelDriver(ReceiverAccess* receiver, QX_KEL::RIVO::CLIENT::FrontEnd* frontEnd, const char* cpuName,
                             CXmtrBase* transmitter, int32_t transmitterChannel, int32_t allocationValue)
    : transmitter_(transmitter), allocationValue_(allocationValue)
{
    QX_RIVO_DRIVER_ENTRY("ChannelDriver");
    // This comes before the names are stored because building a std::string from a null pointer is
    // undefined.
    if (receiver == nullptr || frontEnd == nullptr || cpuName == nullptr) {
        throw Error(kChannelDriverSource, __LINE__, Error::kNullParameter, nullptr);
    }
    receiver_ = receiver;
    frontEnd_ = frontEnd;
    cpuName_ = cpuName;
    std::vector<std::string> parts;
    // Only a name of exactly two parts is shortened: "board/cpu0" gives "cpu0", while "cpu0" and
    // "a/b/cpu0" are kept whole.
    shortCpuName_ = QX_KEL::uString::Split(parts, cpuName, "/") == 2 ? parts[1] : cpuName_;
    // This call stands outside Handled, so a lumenToolsError thrown during detection leaves the
    // constructor unchanged.
    cpuKind_ = DetectCpuKind(cpuName_);
    Handled("ChannelDriver", [&] {
        channel_ = frontEnd_->createChannel(cpuName_.c_str(), transmitter_, transmitterChannel, allocationValue_,
                                            cpuKind_, &settings_);
    });
    LogStep("ChannelDriver", "success");
}

// Makes an adapter for the CPU, reads its identification word once and frees it again, so only the
// number leaves the call. Failing to load the library, find its factory or get the processor
// information throws; no default kind stands in for a failure.
int32_t ChannelDriver::DetectCpuKind(const std::string& cpuName)
{
    Log(2, uLogger::kMessage, "%s: Initializing Channel Driver...", kComponent);
    QX_KEL::uDll library;
    Log(2, uLogger::kMessage, "%s: loading DLL %s.", kComponent, kAdapterLibrary);
    if (!library.FindAndLoad(kAdapterLibrary, -1)) {
        AdapterFailure("Cannot load target adapter library. Bad installation.");
    }
    Log(2, uLogger::kMessage, "%s: Target adapter DLL loaded.", kComponent);
    const auto newTgtAccess = library.GetFunction<NewTgtAccess_t>("NewTgtAccess");
    if (newTgtAccess == nullptr) {
        AdapterFailure("Cannot get target adapter factory. Bad installation.");
    }
    Log(2, uLogger::kMessage, "%s: Creating target adapter for %s.", kComponent, cpuName.c_str());
    Lumen::TargetAdapter* adapter = nullptr;
    // Success is judged by the pointers alone. Both start as null, so a factory or a query that
    // fills in nothing ends in the branch for missing information.
    newTgtAccess(cpuName.c_str(), &adapter);
    Lumen::ProcessorInfo* info = nullptr;
    if (adapter != nullptr) {
        adapter->GetProcessorInfo(&info);
    }
    if (info == nullptr) {
        constexpr const char* kNoInfo = "Internal error.  Failed to return CPU info from target adapter.";
        Log(1, uLogger::kError, "%s: %s", kComponent, kNoInfo);
        // When there was no adapter at all, FreeAdapter throws its own error here. The caller then
        // sees that text, while the log already holds kNoInfo.
        FreeAdapter(library, adapter);
        throw Lumen::lumenToolsError(kNoInfo, Lumen::lumenToolsError::Error);
    }
    // The word is copied out now because info came from the adapter, which is freed before the
    // return.
    const uint32_t id = info->GetIdWord();
    int32_t kind = kOtherCore;
    // The subfamily is consulted only inside the Arm family. A family that is neither Arm nor DSP
    // is no error and keeps kOtherCore.
    if (QX_KEL::ProcessorId::kFamily.Get(id) == EvxTrace::CPU_FAMILY_ARM) {
        kind = QX_KEL::ProcessorId::kSubfamily.Get(id) == EvxTrace::CPU_SUBFAMILY_CORTEX_M ? kCortexMCore : kArmCore;
    } else if (QX_KEL::ProcessorId::kFamily.Get(id) == EvxTrace::CPU_FAMILY_DSP) {
        kind = kDspCore;
    }
    // The adapter served this query only; the library goes with it.
    FreeAdapter(library, adapter);
    return kind;
}

ChannelDriver::~ChannelDriver()
{
    // Destructors are noexcept by default, so an exception escaping from here would end the
    // process.
    try {
        captureReader_.close();
        frontEnd_->releaseChannel(channel_);
    } catch (...) {
        // The driver goes whatever the capture client answers.
    }
}

// The pointer starts as null, so a property that is not filled in reads as an empty string instead
// of being handed to std::string as null. Callers therefore can't tell a missing property from an
// empty one.
std::string ChannelDriver::ChannelProperty(const char* name)
{
    const char* value = nullptr;
    channel_->getProperty(name, &value);
    return value != nullptr ? value : "";
}

// Matches the name against the fixed attributes first, then the three list prefixes, and passes
// anything else to the channel as a property name. The record is filled only at the end, so a
// failure on the way leaves it untouched.
void ChannelDriver::GetAttribute(const char* name, TraceAttribute& attribute)
{
    QX_KEL::uMutexLock hold(lock_);
    Handled(
        "GetAttribute",
        [&] {
            if (name == nullptr) {
                throw Error(kChannelDriverSource, __LINE__, Error::kNullParameter, "invalid attribute name");
            }
            CaptureStatus status;
            ReadStatus(channel_, status);
            const std::string wanted = name;
            // This type stays in force for the frequencies and for names passed straight to the
            // channel; the other branches replace it.
            int32_t type = 6;
            // The list attributes: the name alone counts the items, an index
            // after it picks one.
            const struct {
                const char* prefix;
                const char* property;
                int32_t itemType;
            } lists[] = {{kPinMapsPrefix, "pinMaps", 5}, {kBufferSizesPrefix, "rivoBufSizes", 5},
                         {kClocksPrefix, "frequencies", 6}};
            // Names are compared whole, including the blank at the end here. Without that blank
            // the name would fall through to the channel's own properties.
            if (wanted == "Trace Data Pin Size ") {
                type = 2;
                attributeValue_ = ChannelProperty("numPins");
            } else if (wanted == "Device Clock Frequency") {
                QX_KEL::uString::FromDouble(status.exportFrequency, attributeValue_, false);
            } else if (wanted == "Timing Clock Frequency" || wanted == "Trace Clock Frequency") {
                QX_KEL::uString::FromDouble(status.timerClock, attributeValue_, false);
            } else if (wanted == "Trace Data Frequency") {
                QX_KEL::uString::FromDouble(status.dataFrequency, attributeValue_, false);
            } else if (wanted == "Buffer Wrapped") {
                type = 0;
                // Only the exact text "true" gives "1"; a missing property gives "0".
                attributeValue_ = ChannelProperty("rivoBufHasWrapped") == "true" ? "1" : "0";
            } else if (wanted == "ZEL Source") {
                type = 0;
                const std::string transmitter = ChannelProperty("drmXmtr");
                Log(1, uLogger::kMessage, "%s : %s drmXmtr=%s", kComponent, "GetAttribute", transmitter.c_str());
                attributeValue_ = transmitter == "tpiu" || transmitter == "tpiulite" ? "1" : "0";
            } else if (wanted == "ETB Samples") {
                type = 2;
                attributeValue_ = std::to_string(GetNumSamples());
            } else if (wanted == "ETB Data Flip Needed") {
                type = 0;
                attributeValue_ = DataFlipNeeded();
            } else {
                bool listed = false;
                // None of the prefixes begins another, so at most one list can match and the loop
                // may stop there.
                for (const auto& list : lists) {
                    if (wanted.compare(0, std::strlen(list.prefix), list.prefix) != 0) {
                        continue;
                    }
                    listed = true;
                    const std::string items = ChannelProperty(list.property);
                    const std::string index = wanted.substr(std::strlen(list.prefix));
                    // "Trace Clock Select List " alone returns the number of items with type 2,
                    // while "Trace Clock Select List 1" returns the item for index 1 with type 6.
                    if (index.empty()) {
                        type = 2;
                        attributeValue_ = std::to_string(CountListItems(items));
                    } else {
                        type = list.itemType;
                        GetListItem(items, QX_KEL::uString::ToNumber<int32_t>(index.c_str()), attributeValue_);
                    }
                    break;
                }
                if (!listed) {
                    attributeValue_ = ChannelProperty(name);
                }
            }
            attribute.name = name;
            attribute.type = type;
            // The text is kept in a member, not a local, so a pointer to it outlives this call,
            // but only until the next GetAttribute rewrites it.
            attribute.value = attributeValue_.c_str();
        },
        uLogger::kWarning);
}

std::string ChannelDriver::DataFlipNeeded()
{
    // The match is narrower than for "ZEL Source": "tpiulite" counts there but gives "0" here.
    if (ChannelProperty("drmXmtr") != "tpiu") {
        return "0";
    }
    CChipIdLookup* lookup = receiver_->GetChipIdLookup();
    if (lookup == nullptr) {
        return "0";
    }
    std::vector<ChipIdEntry*> entries;
    lookup->GetDeviceEntries(entries, cpuName_);
    // One matching entry is enough. Null entries and entries without a component are passed over,
    // and an empty list gives "0".
    for (ChipIdEntry* entry : entries) {
        ChipIdEntry* component = entry != nullptr ? entry->GetComponent() : nullptr;
        if (component == nullptr) {
            continue;
        }
        // The component is the entry's characteristics object.
        if (component->GetCharacteristic("DEV_CHAR_ATB_STP_VERSION") == "1") {
            return "1";
        }
    }
    return "0";
}

bool ChannelDriver::GetUserConfiguration()
{
    QX_RIVO_DRIVER_ENTRY("GetUserConfiguration");
    return false;
}

// Refuses every call with an exception, whatever the channel's state.
void ChannelDriver::ResumeRecording()
{
    QX_RIVO_DRIVER_ENTRY("ResumeRecording");
    throw Error(kChannelDriverSource, __LINE__, Error::kFailed, "ResumeRecording not supported");
}

void ChannelDriver::LoadFile(std::string /*fileName*/, uint32_t /*reserved*/, int32_t /*fileType*/)
{
    QX_RIVO_DRIVER_ENTRY("LoadFile");
    throw Error(kChannelDriverSource, __LINE__, Error::kFailed, "load file not supported");
}

uint32_t ChannelDriver::GetNumSamples()
{
    return Handled("GetNumSamples", [&] {
        CaptureStatus status;
        ReadStatus(channel_, status);
        const uint32_t bytes = status.bytesReady + status.bytesWritten;
        // Samples are 8 bytes, and a partly filled one counts as whole: 17 bytes give (17 + 7) / 8
        // = 3. Widening to 64 bits keeps the added 7 from wrapping around.
        return static_cast<uint32_t>((static_cast<uint64_t>(bytes) + 7) / 8);
    });
}

// The pointer refers to the driver's own string, so it must not be used after the driver is gone.
const char* ChannelDriver::CpuName()
{
    QX_RIVO_DRIVER_ENTRY("CpuName");
    return cpuName_.c_str();
}

// The capture state picks the code, base text and flags; upload progress and any error text are
// then added to the end. NotifySystemStateChange relies on the code, so a change to the mapping
// also changes when it ends a transmission.
void ChannelDriver::GetChannelStatus(ChannelStatus& record)
{
    if (IsTargetNotConnected(targetState_)) {
        return;
    }
    record.code = ChannelStatus::kNothing;
    for (bool& flag : record.flags) {
        flag = false;
    }
    QX_KEL::uMutexLock hold(lock_);
    Handled("GetChannelStatus", [&] {
        CaptureStatus status;
        ReadStatus(channel_, status);
        // Flags by number, counted from 1.
        const auto setFlags = [&record](std::initializer_list<int> numbers) {
            for (const int number : numbers) {
                record.flags[number - 1] = true;
            }
        };
        switch (status.state) {
        case 0:
            record.code = ChannelStatus::kNotConfigured;
            record.text = "Ready to calibrate";
            break;
        case 1:
            record.code = ChannelStatus::kNotConfigured;
            record.text = "Calibrating ...";
            break;
        case 2:
            record.code = ChannelStatus::kReadyToRecord;
            record.text = "Ready to record";
            setFlags({1, 2});
            break;
        case 3: {
            record.code = ChannelStatus::kRecording;
            record.text = "Recording";
            setFlags({1, 4});
            std::string prefix;
            // The cap protects the conversion to uint32_t, which is undefined for larger values.
            // It affects only the choice of unit; the figure shown divides the uncapped rate.
            const double rate = status.dataRate > 0xFFFFFFFF ? 0xFFFFFFFF : status.dataRate;
            const double scale = QX_KEL::uString::GetUnitPrefix(prefix, static_cast<uint32_t>(rate), true, false);
            QX_KEL::uString::FromDouble(status.dataRate / scale, record.text, true, " : %3.1f ");
            record.text += prefix + "bits/second";
            // Before any configuration there is no buffer size to fill.
            const double fill = bufferSize_ != 0 ? status.bytesReady * 100.0 / bufferSize_ : 0.0;
            // With a buffer size of 1000 and 250 bytes ready, the fill is 25%.
            QX_KEL::uString::FromDouble(fill, record.text, true, " : %3.0f%% full");
            break;
        }
        case 4:
            record.code = ChannelStatus::kStoppedByError;
            record.text = "Stopped by error";
            setFlags({1, 2, 5});
            break;
        case 5:
            record.code = ChannelStatus::kStoppedBufferFull;
            record.text = "Stopped by buffer full";
            setFlags({1, 2, 5});
            break;
        case 6:
            record.code = ChannelStatus::kStoppedByUser;
            record.text = "Stopped by user";
            setFlags({1, 2, 5});
            break;
        // An unknown state leaves the code at kNothing and the text as the caller passed it.
        default:
            break;
        }
        // Capture has stopped in these states, but data may still be on its way up from the probe.
        if (status.state >= 4 && status.state <= 6) {
            if (status.collectionDone) {
                record.text += " : upload complete";
            } else {
                const uint32_t total = status.bytesWritten + status.bytesReady;
                double percent = 0;
                if (total != 0) {
                    // A stopped channel that is still uploading reports kRecording, though its
                    // stopped flags stay set. With 300 bytes written and 100 ready, the upload is
                    // at 300 / 400 = 75%. With no bytes at all, the stopped code stays and the
                    // division is avoided.
                    record.code = ChannelStatus::kRecording;
                    percent = 100.0 * status.bytesWritten / total;
                }
                QX_KEL::uString::FromDouble(percent, record.text, true, " : uploading data : %3.0f%% complete");
            }
        }
        // Checked for every state, so even "Ready to record" can end in an error message. A null
        // or empty errorText is replaced by fixed words.
        if (status.hasError) {
            record.text += " : ";
            record.text +=
                status.errorText != nullptr && *status.errorText != '\0' ? status.errorText : "channel error detected";
        }
    });
}

std::string ChannelDriver::GetTODStamp(int32_t /*value*/, uintptr_t /*reserved*/)
{
    return "Not Implemented";
}

// The driver keeps ownership and releases the channel in its destructor, so callers must neither
// release the pointer nor keep it longer than the driver.
QX_KEL::RIVO::CLIENT::FrontEndChannel* ChannelDriver::GetFrontEndChannel()
{
    return channel_;
}

// Reports on calibration only. The percentage is -1 before it starts, follows the channel's
// progress during state 1, so 0.5 gives 50, and is 100 in all other states, including recording
// and stopped ones. Both pointers must be valid, as they are written without a check.
void ChannelDriver::GetProgress(int32_t* kind, int32_t* percent, std::string& step)
{
    QX_RIVO_DRIVER_ENTRY("GetProgress");
    Handled("GetProgress", [&] {
        *kind = 1;
        *percent = -1;
        step = std::string(kDisplayName) + " - ";
        CaptureStatus status;
        ReadStatus(channel_, status);
        if (status.state == 0) {
            step += "Ready for calibration";
        } else if (status.state == 1) {
            step += "Calibration in progress";
            *percent = static_cast<int32_t>(100 * status.progress);
        } else {
            step += "Calibration complete";
            *percent = 100;
        }
        Log(1, uLogger::kMessage, "%s : %s - %s at state=%d", kComponent, "GetProgress", step.c_str(), status.state);
    });
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
