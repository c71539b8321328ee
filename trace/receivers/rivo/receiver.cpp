/*
 * Takes the outside libraries, the front end and the identifier in the constructor, lends them to
 * channel drivers made on request, and gives them back through one release path that the
 * constructor's failure branch and the destructor share. The list of drivers is the state most
 * operations work on, and names are reported in its order, which is the order of allocation. Host
 * notifications look up one driver by CPU name and act on that one. Errors raised here carry the
 * line of the raising statement, while exceptions from the guarded teardown steps are logged and
 * not thrown.
 */
#include "receiver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "channel_driver_internal.h"
#include "front_end_1.h"
#include "receiver_entry.h"
#include "receiver_error.h"
#include "uString.h"
#include "vedra_file_channel_driver.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace {

using DriverInternal::kComponent;
using DriverInternal::Log;
using QX_KEL::uLogger;

// A macro and no function, since __LINE__ has to expand where the entry is written. The argument
// must be a string literal, because it is joined to the class prefix by literal concatenation.
#define QX_RIVO_RECEIVER_ENTRY(function) \
    DriverInternal::LogEntry(kReceiverSource, __LINE__, "Qx::Kel::Trace::RivoRcvr::Receiver::" function)

// Being noreturn lets a function with a return type, such as GetDataSourceForCpuName, end in this
// call. Callers pass their own __LINE__, so the detail line names their statement and not this
// one.
[[noreturn]] void Raise(int line, int32_t code, const char* message)
{
    throw Error(kReceiverSource, line, code, message);
}

// Runs one step of the destruction: what it throws is logged, and the next
// step still runs.
template <typename Step>
void ReleaseStep(const char* what, Step&& step) noexcept
{
    try {
        step();
    } catch (const Lumen::lumenToolsErrorIF& error) {
        Log(2, uLogger::kError, "%s : %s : %s", kComponent, what, error.GetErrorText());
    } catch (const std::exception& exception) {
        Log(2, uLogger::kError, "%s : %s : %s", kComponent, what, exception.what());
    } catch (...) {
        // The function is noexcept, so this last handler has to take whatever the two above do
        // not: an exception getting past it would end the process.
        Log(2, uLogger::kError, "%s : %s : unknown exception", kComponent, what);
    }
}

}  // namespace

Receiver::Receiver()
{
    // Outside the try: a failure here leaves nothing but a library handle, which the member's own
    // destructor gives back. Once this returns, both function pointers are set, so the calls here
    // and in Release need no check.
    LoadChipIdLookup();
    try {
        try {
            // Only the receiver's own Error is dropped. Another exception goes to the outer
            // handler and fails the construction. Whatever was loaded before a dropped failure
            // stays in the members until Release.
            LoadFileDataSource();
        } catch (const Error&) {
            // Without it saved files are not read back; the receiver works.
        }
        frontEnd_ = QX_KEL::RIVO::CLIENT::acquireFrontEnd();
        if (frontEnd_ == nullptr) {
            Raise(__LINE__, Error::kNullParameter, nullptr);
        }
        chipIdLookup_ = createChipIdLookup_();
        if (chipIdLookup_ == nullptr) {
            Raise(__LINE__, Error::kNullParameter, nullptr);
        }
    } catch (...) {
        // The front end's gateway process and the libraries are not kept
        // for a receiver that is not there.
        Release();
        // C++ runs no destructor for an object whose constructor threw, so ~Receiver would not
        // have done this release.
        throw;
    }
}

Receiver::~Receiver()
{
    Release();
}

void Receiver::Release()
{
    // The drivers were built with the front end and a pointer to this receiver, so they have to be
    // gone before either resource is given back.
    for (ChannelDriver* driver : channelDrivers_) {
        delete driver;
    }
    channelDrivers_.clear();
    if (frontEnd_ != nullptr) {
        ReleaseStep("releasing the front end", [this] { QX_KEL::RIVO::CLIENT::releaseFrontEnd(frontEnd_); });
        // Cleared even after a logged failure, so that a further Release does not give the same
        // front end back twice. The pointers below follow the same rule.
        frontEnd_ = nullptr;
    }
    if (chipIdLookup_ != nullptr) {
        // The destroy function lives in the ChipIdLookup library, hence this call has to come
        // before that library's handle is reset at the end.
        ReleaseStep("destroying the device identifier", [this] { destroyChipIdLookup_(chipIdLookup_, 0); });
        chipIdLookup_ = nullptr;
    }
    // The file channel driver goes also when no data source was made for it.
    if (fileChannelDriver_ != nullptr) {
        // The function comes from the library that made the driver. The handle needs no check,
        // since fileChannelDriver_ is set only after that library was loaded.
        const auto destroy =
            fileChannelDriverDll_->GetFunction<DestroyChannelDriverFunction>(kDestroyChannelDriver);
        if (destroy != nullptr) {
            ReleaseStep("destroying the file channel driver", [this, destroy] { destroy(fileChannelDriver_); });
        }
        fileChannelDriver_ = nullptr;
    }
    if (fileDataSource_ != nullptr) {
        const auto destroy = dataSourceDll_->GetFunction<DestroyDataSourceFunction>(kDestroyDataSource);
        if (destroy != nullptr) {
            ReleaseStep("destroying the file data source", [this, destroy] { destroy(fileDataSource_); });
        }
        fileDataSource_ = nullptr;
    }
    // The handles go last, because the code that destroys the objects above lives in these
    // libraries.
    fileChannelDriverDll_.reset();
    dataSourceDll_.reset();
    chipIdLookupDll_.reset();
}

void Receiver::LoadDll(const char* baseName, std::unique_ptr<QX_KEL::uDll>& field)
{
    QX_RIVO_RECEIVER_ENTRY("LoadDll");
    try {
        field = std::make_unique<QX_KEL::uDll>(nullptr, -1);
    } catch (const std::bad_alloc&) {
        Raise(__LINE__, Error::kAllocation, nullptr);
    }
    if (!field->FindAndLoad(baseName, -1)) {
        // The base name becomes the message, as in "dll load failure : ChipIdLookup".
        Raise(__LINE__, Error::kDllLoad, baseName);
    }
}

void Receiver::LoadChipIdLookup()
{
    QX_RIVO_RECEIVER_ENTRY("LoadChipIdLookup");
    if (chipIdLookupDll_) {
        return;
    }
    LoadDll("ChipIdLookup", chipIdLookupDll_);
    createChipIdLookup_ = chipIdLookupDll_->GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
    destroyChipIdLookup_ = chipIdLookupDll_->GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
    // Both functions are checked before an identifier is made; a missing destroy function would
    // otherwise show up only in Release, with an object already in hand.
    if (createChipIdLookup_ == nullptr || destroyChipIdLookup_ == nullptr) {
        Raise(__LINE__, Error::kDllLoad, "missing exports in device identifier dll");
    }
}

void Receiver::LoadFileDataSource()
{
    QX_RIVO_RECEIVER_ENTRY("LoadFileDataSource");
    LoadDll("RivoDataSource", dataSourceDll_);
    LoadDll(kFileChannelDriverLibrary, fileChannelDriverDll_);
    const auto createDriver = fileChannelDriverDll_->GetFunction<CreateChannelDriverFunction>(kCreateChannelDriver);
    if (createDriver == nullptr) {
        Raise(__LINE__, Error::kDllLoad, "missing exports in file channel driver dll");
    }
    // Stored in the member at once: if a later step throws, GetFileDataSource answers null, yet
    // Release still finds this driver.
    fileChannelDriver_ = createDriver("");
    if (fileChannelDriver_ == nullptr) {
        Raise(__LINE__, Error::kAllocation, "failed to allocate file channel driver");
    }
    const auto createSource = dataSourceDll_->GetFunction<CreateDataSourceFunction>(kCreateDataSource);
    if (createSource == nullptr) {
        Raise(__LINE__, Error::kDllLoad, "missing exports in file data source dll");
    }
    fileDataSource_ = createSource("");
    if (fileDataSource_ == nullptr) {
        Raise(__LINE__, Error::kAllocation, "failed to allocate file data source");
    }
    fileDataSource_->SetChannelDriver(fileChannelDriver_);
}

ChannelDriver* Receiver::FindChannelDriver(const char* cpuName)
{
    return GetChannelDriverForCpuName(cpuName);
}

void Receiver::OnTargetStateChange(const char* cpuName, uint32_t state)
{
    QX_RIVO_RECEIVER_ENTRY("OnTargetStateChange");
    if (cpuName == nullptr) {
        return;
    }
    // A name that matches no driver gets the first one, so null here means that the list is empty.
    ChannelDriver* driver = FindChannelDriver(cpuName);
    if (driver == nullptr) {
        return;
    }
    TraceAttribute attribute;
    driver->GetAttribute("targetSync", attribute);
    const bool targetSync = QX_KEL::uString::ToBool(attribute.value);
    // The driver learns the state before a recording is started: at state 3 or 4 it refuses
    // StartRecording, so a change from 3 to 5 would fail in the other order.
    driver->SetTargetState(state);
    ChannelStatus status;
    status.code = 0;
    driver->GetChannelStatus(status);
    // Sampled once, before the switch: a second CPU that starts running on a channel already
    // recording does not start it again.
    const bool recording = status.code == ChannelStatus::kRecording;
    switch (state) {
    case kTargetNotConnected:
    case kTargetNotConnectedToo:
        // A running entry left behind would keep AreAllCpusHalted false from then on. An empty
        // list counts as all halted.
        driver->UnregisterCPU(cpuName);
        if (targetSync && recording && driver->AreAllCpusHalted()) {
            driver->StopRecording();
        }
        break;
    case kTargetPreRun:
    case kTargetRunning:
        driver->RegisterCpuHalt(cpuName, false);
        if (targetSync && !recording) {
            driver->StartRecording(0);
        }
        break;
    case kTargetHalted:
    case kTargetHaltedToo:
        // The entry is updated before the list is asked. With CPUs A and B running on one driver,
        // the halt of A leaves B's entry false and the recording goes on; the halt of B then stops
        // it.
        driver->RegisterCpuHalt(cpuName, true);
        if (targetSync && recording && driver->AreAllCpusHalted()) {
            driver->StopRecording();
        }
        break;
    default:
        break;
    }
}

void Receiver::OnTraceSystemStateChange(const char* cpuName, uint32_t state)
{
    QX_RIVO_RECEIVER_ENTRY("OnTraceSystemStateChange");
    if (state != kJobModifiedDisableResume) {
        return;
    }
    try {
        // A null name is not filtered as in OnTargetStateChange; the lookup answers it with the
        // first driver.
        if (ChannelDriver* driver = FindChannelDriver(cpuName)) {
            driver->NotifySystemStateChange(kJobModifiedDisableResume);
        }
    } catch (...) {
        // A notification is no request: nothing to answer.
    }
}

uint32_t Receiver::GetNumAttachedCpus()
{
    QX_RIVO_RECEIVER_ENTRY("GetNumAttachedCpus");
    const auto count = static_cast<uint32_t>(channelDrivers_.size());
    Log(1, uLogger::kMessage, "%s : number of attached cpus is %d", kComponent, static_cast<int>(count));
    return count;
}

uint32_t Receiver::GetAttachedCpuNames(char** names)
{
    QX_RIVO_RECEIVER_ENTRY("GetAttachedCpuNames");
    // A null array asks for the count alone, so a caller can size the array first. Otherwise it
    // needs one writable buffer for each attached driver.
    if (names != nullptr) {
        for (std::size_t index = 0; index < channelDrivers_.size(); ++index) {
            CopyReceiverCpuName(names[index], channelDrivers_[index]->CpuName());
            Log(1, uLogger::kMessage, "%s : cpuName[%d] is %s", kComponent, static_cast<int>(index), names[index]);
        }
    }
    return static_cast<uint32_t>(channelDrivers_.size());
}

ChannelDriver* Receiver::AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                         uint32_t value)
{
    QX_RIVO_RECEIVER_ENTRY("AllocateChannel");
    try {
        // Room is made before the driver exists, so the push_back below cannot throw and leave a
        // driver that nobody owns. If the reservation itself fails, the handler at the end answers
        // null.
        channelDrivers_.reserve(channelDrivers_.size() + 1);
        ChannelDriver* driver = nullptr;
        try {
            driver = new ChannelDriver(this, frontEnd_, cpuName, transmitter, static_cast<int32_t>(transmitterChannel),
                                       static_cast<int32_t>(value));
        } catch (const std::bad_alloc&) {
            Raise(__LINE__, Error::kAllocation, nullptr);
        }
        channelDrivers_.push_back(driver);
        return driver;
    } catch (const std::exception& exception) {
        Log(2, uLogger::kError, "%s : AllocateChannel : %s", kComponent, exception.what());
        return nullptr;
    }
}

void Receiver::ReleaseChannel(CChannelDriver* driver)
{
    QX_RIVO_RECEIVER_ENTRY("ReleaseChannel");
    if (driver == nullptr) {
        return;
    }
    const auto found = std::find(channelDrivers_.begin(), channelDrivers_.end(), driver);
    // Only a driver of the list is looked at: another pointer may be anything.
    Log(1, uLogger::kMessage, "%s : cpu name is %s", kComponent,
        found != channelDrivers_.end() ? (*found)->CpuName() : "unknown");
    if (found == channelDrivers_.end()) {
        Raise(__LINE__, Error::kFailed, "failed to release unknown channel driver");
    }
    // Copied out because erase invalidates the iterator. The list is cut before the delete, so it
    // does not hold a dying driver while its destructor runs.
    ChannelDriver* kept = *found;
    channelDrivers_.erase(found);
    delete kept;
}

uint32_t Receiver::GetNumChannels()
{
    QX_RIVO_RECEIVER_ENTRY("GetNumChannels");
    try {
        const char* value = nullptr;
        // The answer is text and is converted below, so "2" gives 2. A standard exception from
        // either step leaves as an Error with code 1.
        frontEnd_->getProperty("maxChnls", &value);
        return static_cast<uint32_t>(QX_KEL::uString::ToNumber<int>(value));
    } catch (const std::exception& exception) {
        throw Error(exception);
    }
}

CDataSource* Receiver::GetDataSourceForCpuName(const char*)
{
    QX_RIVO_RECEIVER_ENTRY("GetDataSourceForCpuName");
    Raise(__LINE__, Error::kFailed, "cannot get data source");
}

ChannelDriver* Receiver::GetChannelDriverForCpuName(const char* cpuName)
{
    QX_RIVO_RECEIVER_ENTRY("GetChannelDriverForCpuName");
    if (channelDrivers_.empty()) {
        return nullptr;
    }
    // Index 0 is the fallback. With drivers for "A" and "B", the name "B" gives 1, while "C" and
    // null both give 0.
    std::size_t index = 0;
    if (cpuName != nullptr) {
        const auto named = std::find_if(channelDrivers_.begin(), channelDrivers_.end(),
                                        [cpuName](ChannelDriver* driver) {
                                            return std::strcmp(driver->CpuName(), cpuName) == 0;
                                        });
        if (named != channelDrivers_.end()) {
            index = static_cast<std::size_t>(named - channelDrivers_.begin());
        }
    }
    Log(1, uLogger::kMessage, "%s : channel driver %d goes with %s", kComponent, static_cast<int>(index),
        cpuName != nullptr ? cpuName : "(null)");
    return channelDrivers_[index];
}

uint32_t Receiver::GetNextAvailableChannelNum()
{
    QX_RIVO_RECEIVER_ENTRY("GetNextAvailableChannelNum");
    // Counted from 1 and derived from the list's length: 1 without drivers, 3 with two.
    const auto next = static_cast<uint32_t>(channelDrivers_.size() + 1);
    Log(1, uLogger::kMessage, "%s : next available channel is %d", kComponent, static_cast<int>(next));
    return next;
}

uint32_t Receiver::GetTotalNumPins(uint32_t)
{
    return 0;
}

// Leaves the caller's array untouched, in keeping with the total of 0 pins above.
void Receiver::GetPinsForFunction(uint32_t, uint32_t*, uint32_t) {}

CDataSource* Receiver::GetFileDataSource()
{
    return fileDataSource_;
}

CChipIdLookup* Receiver::GetChipIdLookup()
{
    return chipIdLookup_;
}

QX_KEL::RIVO::CLIENT::FrontEnd* Receiver::GetFrontEnd()
{
    // Converting to the base class needs the full FrontEnd_1 type, which the header only declares,
    // so this body has to stay where front_end_1.h is included.
    return frontEnd_;
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
