/*
 * Makes, finds and deletes the channel drivers of the CPUs and turns target-state notifications
 * into recording starts and stops. AllocateChannel passes its gates in order: the probe kind, the
 * device family with its connection set-up, then the target adapter; only after them is the driver
 * made. The board file queries behind the gates read cpuName_, so it must be set first. Each
 * driver is stored beside its adapter in channelDrivers_, which the name lookups, the counts and
 * the releases all go through.
 */
#include "receiver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "channel_driver_internal.h"
#include "device_ids.h"
#include "probe_query.h"
#include "receiver_entry.h"
#include "receiver_internal.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using DriverInternal::Fail;
using DriverInternal::Log;
using QX_KEL::uLogger;
using ReceiverInternal::kComponent;

// One entry to look for in the board file. kSwdProtocol, for example, is met by an indented line
// "swd_debug=enabled" somewhere after a section line "$ swd".
struct BoardSetting {
    const char* section;
    const char* key;
    const char* value;
};
constexpr BoardSetting kSwdProtocol = {"swd", "swd_debug", "enabled"};
constexpr BoardSetting kSwoOnTdo = {"swd", "swo_data", "tdo_pin"};
constexpr BoardSetting kTwoPinCjtag = {"dot7", "ts_pin_width", "only_two"};

constexpr const char* kSwdSetupMessage =
    "Please check the target configuration(WKBXML). Debug probe protocol must be SWD with COM port connected to "
    "TDO.";
constexpr const char* kCjtagSetupMessage =
    "Please check the target configuration(WKBXML). Debug probe protocol must be set to either: \n 1. 2-pin CJTAG "
    "with Aux COM port connected to target TDO or UART pin.\n 1. 4-pin CJTAG with Aux COM port connected to target "
    "UART pin.";

}  // namespace

namespace ReceiverInternal {

void LoadDll(const char* baseName, std::unique_ptr<QX_KEL::uDll>& field)
{
    try {
        // The field is filled before the load is tried, so a failed load leaves it non-null.
        // GetCpuAdapter goes by its function pointer instead of this field and so tries again at
        // the next allocation.
        field = std::make_unique<QX_KEL::uDll>(nullptr, -1);
    } catch (const std::bad_alloc&) {
        Fail("Failed to allocate receiver dll.");
    }
    if (!field->FindAndLoad(baseName, -1)) {
        Fail(std::string("Failed to load ") + baseName);
    }
}

}  // namespace ReceiverInternal

Receiver::Receiver()
{
    // If this throws, the destructor does not run, but the unique_ptr member still releases the
    // library. The identifier is made as the last step, so no failure can leave one behind.
    LoadChipIdLookup();
}

void Receiver::LoadChipIdLookup()
{
    if (!chipIdLookupDll_) {
        ReceiverInternal::LoadDll("ChipIdLookup", chipIdLookupDll_);
    }
    createChipIdLookup_ = chipIdLookupDll_->GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
    destroyChipIdLookup_ = chipIdLookupDll_->GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
    if (createChipIdLookup_ == nullptr || destroyChipIdLookup_ == nullptr) {
        Fail("Missing exports in device identifier dll");
    }
    chipIdLookup_ = createChipIdLookup_();
    if (chipIdLookup_ == nullptr) {
        Fail("Internal error, failed to create device identifier");
    }
}

Receiver::~Receiver()
{
    // The drivers were handed the device identifier and their adapters, so they must go while both
    // still exist. The identifier in turn is destroyed through a function of its library, which
    // therefore has to be unloaded after it.
    for (const Channel& channel : channelDrivers_) {
        DeleteChannel(channel);
    }
    channelDrivers_.clear();
    destroyChipIdLookup_(chipIdLookup_, 0);
    chipIdLookupDll_.reset();
    emuTgtLinkDll_.reset();
    cpuName_.clear();
}

void Receiver::DeleteChannel(const Channel& channel)
{
    // The driver goes first: deleting it stops its recording, and it was given this adapter
    // through SetAdapter.
    delete channel.driver;
    FreeAdapter(channel.adapter);
}

void Receiver::FreeAdapter(Lumen::TargetAdapter* adapter)
{
    if (adapter != nullptr && freeAdapterFunction_ != nullptr) {
        freeAdapterFunction_(adapter);
    }
}

void Receiver::OnTargetStateChange(const char* cpuName, uint32_t state)
{
    if (cpuName == nullptr) {
        return;
    }
    ChannelDriver* driver = GetChannelDriverForCpuName(cpuName);
    if (driver == nullptr) {
        return;
    }
    driver->SetTargetState(state);
    ChannelStatus status;
    driver->GetChannelStatus(status);
    // Taken once before the switch, so repeated notifications do no harm: state 5 starts the
    // recording, and a 6 after it finds the recording on and does not start it again.
    const bool recording = status.code == ChannelStatus::kRecording;
    switch (state) {
        case kTargetNotConnected:
        case kTargetNotConnectedToo:
            driver->UnregisterCPU(cpuName);
            if (recording) {
                driver->StopRecording();
            }
            break;
        case kTargetPreRun:
        case kTargetRunning:
            // The CPU is registered as running before the recording starts, and also when a
            // recording is already on.
            driver->RegisterCpuHalt(cpuName, false);
            if (!recording) {
                driver->StartRecording(0);
            }
            break;
        case kTargetHalted:
        case kTargetHaltedToo:
            driver->RegisterCpuHalt(cpuName, true);
            if (recording) {
                driver->StopRecording();
            }
            break;
        default: break;
    }
}

void Receiver::OnTraceSystemStateChange(const char* cpuName, uint32_t state)
{
    if (state != kJobModifiedDisableResume) {
        return;
    }
    try {
        // A null name or a CPU without a driver gives null here and is passed over.
        if (ChannelDriver* driver = GetChannelDriverForCpuName(cpuName)) {
            driver->NotifySystemStateChange(kJobModifiedDisableResume);
        }
    } catch (...) {
        // A notification is no request: nothing to answer.
    }
}

uint32_t Receiver::GetNumAttachedCpus()
{
    const auto count = static_cast<uint32_t>(channelDrivers_.size());
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: number of attached cpus is %d", kComponent, static_cast<int>(count));
    }
    return count;
}

uint32_t Receiver::GetAttachedCpuNames(char** names)
{
    // A null array asks for the count alone. Otherwise the array must hold one writable buffer for
    // each driver, in allocation order.
    if (names != nullptr) {
        for (std::size_t index = 0; index < channelDrivers_.size(); ++index) {
            CopyReceiverCpuName(names[index], channelDrivers_[index].driver->CpuName());
            Log().PrintLine(uLogger::kMessage, "%s: cpuName[%d] is %s", kComponent, static_cast<int>(index),
                            names[index]);
        }
    }
    return static_cast<uint32_t>(channelDrivers_.size());
}

ChannelDriver* Receiver::AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                         uint32_t reserved)
{
    // SearchProbeKind reads lines only while the kind is kProbeNeither. Without this reset, an
    // allocation after a successful one would keep the earlier probe's kind and never look at its
    // own board file.
    probeKind_ = kProbeNeither;
    cpuName_ = cpuName != nullptr ? cpuName : "";
    DetectProbeKind();
    if (probeKind_ == kProbeNeither) {
        Fail("SWO trace is not supported by this emulator.");
    }
    if (!CheckDeviceSupport()) {
        Fail("SWO trace is not supported by this device.");
    }
    // Room is made before the adapter and the driver exist, so the push_back below cannot fail for
    // lack of memory and leave them without an owner.
    channelDrivers_.reserve(channelDrivers_.size() + 1);
    Lumen::TargetAdapter* adapter = GetCpuAdapter(cpuName_.c_str());
    ChannelDriver* driver = nullptr;
    try {
        // The driver gets the caller's pointer as it came, while the queries and the adapter use
        // cpuName_, in which a null name has become empty text.
        driver = new ChannelDriver(this, cpuName, transmitter, transmitterChannel, reserved);
    } catch (const std::bad_alloc&) {
        FreeAdapter(adapter);
        Log().PrintLine(uLogger::kError, "%s: Failed to allocate SWO Channel driver", kComponent);
        Fail("Failed to allocated SWO channel driver");
    } catch (...) {
        // The adapter is not in the list yet, so each failure path has to give it back itself.
        FreeAdapter(adapter);
        throw;
    }
    channelDrivers_.push_back({driver, adapter});
    driver->SetChipIdLookup(chipIdLookup_);
    driver->SetAdapter(adapter);
    driver->SetProbeKind(probeKind_);
    return driver;
}

Lumen::TargetAdapter* Receiver::GetCpuAdapter(const char* cpuName)
{
    // The function pointer marks EmuTgtLink as ready: it is set only after a successful load, and
    // later allocations skip this block.
    if (newAdapterFunction_ == nullptr) {
        ReceiverInternal::LoadDll("EmuTgtLink", emuTgtLinkDll_);
        newAdapterFunction_ = emuTgtLinkDll_->GetFunction<NewTgtAccess_t>("NewTgtAccess");
        if (newAdapterFunction_ == nullptr) {
            Fail("Cannot get target adapter factory. Bad installation.");
        }
        freeAdapterFunction_ = emuTgtLinkDll_->GetFunction<FreeTgtAccess_t>("FreeTgtAccess");
        // Only logged, because channels work without it; FreeAdapter then does nothing.
        if (freeAdapterFunction_ == nullptr) {
            Log().PrintLine(uLogger::kError, "%s: No FreeTgtAccess in EmuTgtLink: target adapters are kept",
                            kComponent);
        }
    }
    Lumen::TargetAdapter* adapter = nullptr;
    newAdapterFunction_(cpuName, &adapter);
    if (adapter == nullptr) {
        Fail("Cannot get target adapter for SWO receiver. Bad installation or setup.");
    }
    return adapter;
}

void Receiver::ReleaseChannel(CChannelDriver* driver)
{
    if (driver == nullptr) {
        return;
    }
    // Compares addresses only, so a pointer that is not in the list is never followed.
    const auto found = std::find_if(channelDrivers_.begin(), channelDrivers_.end(),
                                    [driver](const Channel& channel) { return channel.driver == driver; });
    if (found == channelDrivers_.end()) {
        Fail("Failed to release unknown SWO channel driver");
    }
    // Copied because erase invalidates the iterator. The entry leaves the list before the driver
    // is deleted, so no lookup can meet a deleted driver.
    const Channel channel = *found;
    channelDrivers_.erase(found);
    DeleteChannel(channel);
}

CDataSource* Receiver::GetDataSourceForCpuName(const char*)
{
    Fail("Cannot get data source");
}

ChannelDriver* Receiver::GetChannelDriverForCpuName(const char* cpuName)
{
    if (cpuName == nullptr) {
        return nullptr;
    }
    // The comparison is case-sensitive. When a CPU was allocated twice, its second driver is found
    // only once the first is released.
    for (const Channel& channel : channelDrivers_) {
        if (std::strcmp(channel.driver->CpuName(), cpuName) == 0) {
            Log().PrintLine(uLogger::kMessage, "%s: Get channel driver for CPU %s.", kComponent, cpuName);
            return channel.driver;
        }
    }
    return nullptr;
}

uint32_t Receiver::GetNextAvailableChannelNum()
{
    // Derived from the number of drivers: 1 for an empty receiver, 3 with two drivers attached.
    const auto next = static_cast<uint32_t>(channelDrivers_.size() + 1);
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: next available channel is %d", kComponent, static_cast<int>(next));
    }
    return next;
}

void Receiver::DetectProbeKind()
{
    // When the query ends before the search, the kind stays kProbeNeither and AllocateChannel
    // refuses the CPU.
    RunProbeQuery(cpuName_, [this](std::FILE* file) { probeKind_ = SearchProbeKind(file, probeKind_); });
}

bool Receiver::HasBoardSetting(const char* section, const char* key, const char* value)
{
    // Stays false when the board file could not be searched, so callers cannot tell that from a
    // missing setting.
    bool found = false;
    RunProbeQuery(cpuName_,
                  [&](std::FILE* file) { found = SearchBoardSetting(file, section, key, value); });
    return found;
}

bool Receiver::CheckSwdSetup()
{
    const bool swd = HasBoardSetting(kSwdProtocol.section, kSwdProtocol.key, kSwdProtocol.value);
    const bool swoOnTdo = HasBoardSetting(kSwoOnTdo.section, kSwoOnTdo.key, kSwoOnTdo.value);
    return swd && swoOnTdo;
}

bool Receiver::CheckCjtagSetup()
{
    const bool twoPin = HasBoardSetting(kTwoPinCjtag.section, kTwoPinCjtag.key, kTwoPinCjtag.value);
    const bool swoOnTdo = HasBoardSetting(kSwoOnTdo.section, kSwoOnTdo.key, kSwoOnTdo.value);
    // With neither setting present this is true; with output on TDO alone it is false; adding the
    // 2-pin setting makes it true again.
    return twoPin || !swoOnTdo;
}

bool Receiver::CheckDeviceSupport()
{
    // The first row that matches decides, and later rows are not tried. A set-up that does not fit
    // throws instead of returning false, so the user sees the configuration message and not the
    // one for an unsupported device.
    for (const DeviceIdRow& row : kSwoDeviceFamilies) {
        if (!chipIdLookup_->MatchDeviceId(row.id, row.mask)) {
            continue;
        }
        if (row.family == DeviceFamily::kSenseDot) {
            if (!CheckCjtagSetup()) {
                Fail(kCjtagSetupMessage);
            }
        } else if (!CheckSwdSetup()) {
            Fail(kSwdSetupMessage);
        }
        return true;
    }
    return false;
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
