#include "xtm_operation.h"

#include "EvxPropertyKit.h"
#include "evx_job_manager_interface.h"
#include "operation_server.h"
#include "uLogLine.h"
#include "uLogger.h"
#include "xtm_registers.h"
#include "xtm_resource.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;
using namespace XtmRegisters;

constexpr const char* kBaseAddressName = "XTM Base Address";
constexpr const char* kCounterLog = "TXM Counter";
constexpr const char* kTimerLog = "TXM Timer";
constexpr const char* kRouterLog = "TXM Router";
constexpr const char* kReadFailed = "Memory read failed";
constexpr const char* kWriteFailed = "Memory write failed";

// The job tree's settings, by their identifier words.
constexpr std::uint32_t kWideCounter = 0x80070003;
constexpr std::uint32_t kControlBit5 = 0x80070005;
constexpr std::uint32_t kControlBit4 = 0x80070006;
constexpr std::uint32_t kControlBit3 = 0x80070008;
constexpr std::uint32_t kTimerBit8 = 0x8007000A;
constexpr std::uint32_t kTimerBit9 = 0x8007000B;
constexpr std::uint32_t kTimerInterval = 0x8007000C;
constexpr std::uint32_t kTimerBit10 = 0x8007000D;
constexpr std::uint32_t kCounterValue = 0x80070010;
constexpr std::uint32_t kOverflow = 0x80070011;
constexpr std::uint32_t kCounterFunction = 0x80071000;
constexpr std::uint32_t kTimerFunction = 0x80072000;
constexpr std::uint32_t kRouterFunction = 0x80073000;
constexpr std::uint32_t kFunctionKind = 0x80080000;
constexpr std::int32_t kFunctionKinds = 4;
// "Event Type"'s identifier word less this is the event number.
constexpr std::uint32_t kEventBase = 0x80071000;

// Control words: 2 stops a counter before it is programmed and after.
constexpr std::uint32_t kStopped = 2;
constexpr std::uint32_t kEnable = 1;
constexpr std::uint32_t kChained = 4;
constexpr std::uint32_t kOverflowBit = 1u << 6;
constexpr std::int32_t kLastIndex = 31;

void LogFailure(int step, const char* function, const char* detail)
{
    QX_KEL::LogLineAt(1, uLogger::kError, "XTMOperation: Error %d in %s() - %s", step, function, detail);
}

std::uint32_t Bit(std::int32_t index)
{
    return 1u << static_cast<std::uint32_t>(index);
}

bool InRange(std::int32_t index)
{
    return index >= 0 && index <= kLastIndex;
}

}  // namespace

IXtmOperation* MakeXtmOperation(OperationServer* server, JobManagerInterface* jobManager, bool)
{
    return MakeOrNull<XTMOperation>(server, jobManager);
}

XTMOperation::XTMOperation(OperationServer* server, JobManagerInterface* jobManager) : SubOperation(server)
{
    if (server != nullptr) {
        propertyDb_ = server->PropertyDatabase();
        GetLocationFromDatabase(kBaseAddressName, &baseAddress_, &page_);
        XTMResource::Get(server->XtmModules())->ReadConfiguration(server->HostTarget(), baseAddress_, page_);
    }
    if (jobManager != jobManager_) {
        if (jobManager != nullptr) {
            jobManager->AddRef();
        }
        if (jobManager_ != nullptr) {
            jobManager_->Release();
        }
        jobManager_ = jobManager;
    }
}

XTMOperation::XTMOperation(const XTMOperation& other)
    : SubOperation(other), IXtmOperation(), counterIndex_(other.counterIndex_)
{
}

IOperation* XTMOperation::Clone()
{
    return MakeOrNull<XTMOperation>(*this);
}

bool XTMOperation::IsEnabled(std::uint32_t)
{
    return active_;
}

std::string XTMOperation::GetRegisterName(std::uint32_t address)
{
    return RegisterName(address - baseAddress_);
}

XTMResource* XTMOperation::Resource() const
{
    return server_ != nullptr ? XTMResource::Get(server_->XtmModules()) : nullptr;
}

bool XTMOperation::Holds(IProperty* root, std::uint32_t id)
{
    return FindById(root, id) != nullptr;
}

std::uint32_t XTMOperation::Width(IProperty* root)
{
    return Holds(root, kWideCounter) ? 64 : 32;
}

bool XTMOperation::EventNumber(IProperty* root, std::uint32_t& event)
{
    IProperty* found =
        root != nullptr && jobManager_ != nullptr ? jobManager_->FindProperty(root, "Event Type") : nullptr;
    if (found == nullptr) {
        return false;
    }
    auto* property = dynamic_cast<Property*>(found);
    const auto id = property != nullptr ? static_cast<std::uint32_t>(property->GetId()) : 0;
    event = id >= kEventBase ? id - kEventBase : 0;
    return true;
}

bool XTMOperation::Read(std::uint32_t offset, std::uint32_t& value)
{
    return ReadRegister(&value, baseAddress_ + offset, 1) == 0;
}

bool XTMOperation::Write(std::uint32_t offset, std::uint32_t value)
{
    return WriteRegister(&value, baseAddress_ + offset, 1) == 0;
}

std::int32_t XTMOperation::GetFunctionKind(IProperty* root)
{
    if (jobManager_ == nullptr) {
        return -1;
    }
    for (std::int32_t kind = 0; kind < kFunctionKinds; ++kind) {
        if (Holds(root, kFunctionKind + static_cast<std::uint32_t>(kind))) {
            return kind;
        }
    }
    return -1;
}

std::int32_t XTMOperation::XTMEnable(IProperty* root, std::string&)
{
    counterIndex_ = -1;
    if (jobManager_ == nullptr || server_ == nullptr) {
        return -1;
    }
    adapter_ = server_->HostTarget();
    if (adapter_ == nullptr) {
        return -1;
    }
    GetLocationFromDatabase(kBaseAddressName, &baseAddress_, &page_);
    std::uint32_t control = 0;
    if (!Read(kControl, control)) {
        LogFailure(0, "XTMEnable", kReadFailed);
        return -1;
    }
    const std::int32_t kind = GetFunctionKind(root);
    if (kind >= 0) {
        control |= static_cast<std::uint32_t>(kind) << 1;
    }
    if (!Write(kControl, control | kEnable)) {
        LogFailure(1, "XTMEnable", kWriteFailed);
        return -1;
    }
    if (Holds(root, kCounterFunction)) {
        return EnableCounter(root);
    }
    if (Holds(root, kTimerFunction)) {
        return EnableTimer(root);
    }
    if (Holds(root, kRouterFunction)) {
        return EnableRouter(root);
    }
    return -1;
}

std::int32_t XTMOperation::EnableCounter(IProperty* root)
{
    XTMResource* resource = Resource();
    if (resource == nullptr) {
        return -1;
    }
    const std::uint32_t width = Width(root);
    const std::int32_t index = counterIndex_ = resource->Allocate(XTMResource::kCounter, width);
    if (index < 0) {
        return -1;
    }
    const bool wide = width == 64;
    const auto fail = [&](int step, const char* detail) {
        LogFailure(step, "EnableCounter", detail);
        CloseEnableLog(kCounterLog);
        // The counter goes back: no job holds it.
        resource->Release(index, width);
        counterIndex_ = -1;
        return -1;
    };
    const auto counter = static_cast<std::uint32_t>(index);
    OpenRegisterLog(kCounterLog, false);
    if (!Write(CounterControl(counter), kStopped)) {
        return fail(0, kWriteFailed);
    }
    if (wide && !Write(CounterControl(counter + 1), kStopped)) {
        return fail(1, kWriteFailed);
    }
    std::uint32_t event = 0;
    if (!EventNumber(root, event)) {
        CloseEnableLog(kCounterLog);
        return index;
    }
    std::uint32_t value = event << 16;
    value |= Holds(root, kControlBit3) ? 0x08 : 0;
    value |= GetBooleanById(root, kControlBit5) ? 0x20 : 0;
    value |= GetBooleanById(root, kControlBit4) ? 0x10 : 0;
    value |= wide ? kChained : 0;
    if (wide && !Write(CounterControl(counter + 1), kChained | kEnable)) {
        return fail(3, kWriteFailed);
    }
    if (!Write(CounterControl(counter), value | kEnable)) {
        return fail(4, kWriteFailed);
    }
    std::uint32_t global = 0;
    if (!Read(kGlobalEnable, global)) {
        return fail(5, kReadFailed);
    }
    global |= Bit(index) | (wide ? Bit(index + 1) : 0);
    if (!Write(kGlobalEnable, global)) {
        return fail(6, kWriteFailed);
    }
    CloseEnableLog(kCounterLog);
    return index;
}

std::int32_t XTMOperation::EnableTimer(IProperty* root)
{
    XTMResource* resource = Resource();
    if (resource == nullptr) {
        return -1;
    }
    const std::int32_t index = counterIndex_ = resource->Allocate(XTMResource::kTimer, 32);
    if (index < 0) {
        return -1;
    }
    const auto fail = [&](int step, const char* detail) {
        LogFailure(step, "EnableTimer", detail);
        CloseEnableLog(kTimerLog);
        resource->Release(index, 32);
        counterIndex_ = -1;
        return -1;
    };
    const auto timer = static_cast<std::uint32_t>(index);
    OpenRegisterLog(kTimerLog, false);
    if (!Write(CounterControl(timer), kStopped)) {
        return fail(0, kWriteFailed);
    }
    std::uint32_t event = 0;
    std::uint32_t value = EventNumber(root, event) ? event << 16 : 0;
    const bool bit8 = Holds(root, kTimerBit8);
    const bool bit9 = Holds(root, kTimerBit9);
    value |= bit8 ? 0x100 : 0;
    value |= bit9 ? 0x200 : 0;
    value |= GetBooleanById(root, kControlBit5) ? 0x20 : 0;
    value |= GetBooleanById(root, kControlBit4) ? 0x10 : 0;
    if (bit8 || bit9) {
        value |= GetBooleanById(root, kTimerBit10) ? 0x400 : 0;
        const Held<IIntegerProperty> interval{CastIInteger(FindById(root, kTimerInterval))};
        if (interval != nullptr && !Write(TimerInterval(timer), static_cast<std::uint32_t>(interval->GetValue()))) {
            return fail(1, kWriteFailed);
        }
    }
    if (!Write(CounterControl(timer), value | kEnable)) {
        return fail(2, kWriteFailed);
    }
    std::uint32_t global = 0;
    if (!Read(kGlobalEnable, global)) {
        return fail(3, kReadFailed);
    }
    if (!Write(kGlobalEnable, global | Bit(index))) {
        return fail(4, kWriteFailed);
    }
    CloseEnableLog(kTimerLog);
    return index;
}

std::int32_t XTMOperation::EnableRouter(IProperty* root)
{
    XTMResource* resource = Resource();
    if (resource == nullptr) {
        return -1;
    }
    OpenRegisterLog(kRouterLog, false);
    const std::int32_t index = counterIndex_ = resource->AllocateRouter();
    if (index < 0) {
        CloseEnableLog(kRouterLog);
        return -1;
    }
    std::uint32_t event = 0;
    if (EventNumber(root, event) && !Write(RouterEvent(static_cast<std::uint32_t>(index)), event)) {
        LogFailure(0, "EnableRouter", kWriteFailed);
        CloseEnableLog(kRouterLog);
        resource->ReleaseRouter(index);
        counterIndex_ = -1;
        return -1;
    }
    CloseEnableLog(kRouterLog);
    return index;
}

bool XTMOperation::XTMDisable(IProperty* root, std::string&, std::int32_t& kept)
{
    if (jobManager_ == nullptr || server_ == nullptr) {
        return false;
    }
    adapter_ = server_->HostTarget();
    if (adapter_ == nullptr) {
        return false;
    }
    GetLocationFromDatabase(kBaseAddressName, &baseAddress_, nullptr);
    counterIndex_ = kept;
    if (Holds(root, kCounterFunction)) {
        return DisableCounter(root);
    }
    if (Holds(root, kTimerFunction)) {
        return DisableTimer(root);
    }
    if (Holds(root, kRouterFunction)) {
        return DisableRouter(root);
    }
    counterIndex_ = -1;
    return false;
}

bool XTMOperation::DisableCounter(IProperty* root)
{
    XTMResource* resource = Resource();
    const std::int32_t index = counterIndex_;
    if (resource == nullptr || !InRange(index)) {
        return false;
    }
    const auto fail = [&](int step, const char* detail) {
        LogFailure(step, "DisableCounter", detail);
        CloseDisableLog(kCounterLog);
        return false;
    };
    BeginDisableLog(kCounterLog);
    const std::uint32_t width = Width(root);
    const bool wide = width == 64;
    resource->Release(index, width);
    const auto counter = static_cast<std::uint32_t>(index);
    if (!Write(CounterControl(counter), kStopped)) {
        return fail(0, kWriteFailed);
    }
    if (wide && !Write(CounterControl(counter + 1), kStopped)) {
        return fail(1, kWriteFailed);
    }
    std::uint32_t global = 0;
    if (!Read(kGlobalEnable, global)) {
        return fail(2, kReadFailed);
    }
    global &= ~(Bit(index) | (wide && index < kLastIndex ? Bit(index + 1) : 0));
    if (!Write(kGlobalEnable, global)) {
        return fail(3, kWriteFailed);
    }
    CloseDisableLog(kCounterLog);
    return true;
}

bool XTMOperation::DisableTimer(IProperty*)
{
    XTMResource* resource = Resource();
    const std::int32_t index = counterIndex_;
    if (resource == nullptr || !InRange(index)) {
        return false;
    }
    const auto fail = [&](int step, const char* detail) {
        LogFailure(step, "DisableTimer", detail);
        CloseDisableLog(kTimerLog);
        return false;
    };
    const auto timer = static_cast<std::uint32_t>(index);
    BeginDisableLog(kTimerLog);
    if (!Write(CounterControl(timer), kStopped)) {
        return fail(0, kWriteFailed);
    }
    resource->Release(index, 32);
    if (!Write(CounterControl(timer), 0)) {
        return fail(1, kWriteFailed);
    }
    std::uint32_t global = 0;
    if (!Read(kGlobalEnable, global)) {
        return fail(2, kReadFailed);
    }
    if (!Write(kGlobalEnable, global & ~Bit(index))) {
        return fail(3, kWriteFailed);
    }
    CloseDisableLog(kTimerLog);
    return true;
}

bool XTMOperation::DisableRouter(IProperty*)
{
    XTMResource* resource = Resource();
    const std::int32_t index = counterIndex_;
    if (resource == nullptr || !InRange(index)) {
        return false;
    }
    BeginDisableLog(kRouterLog);
    if (!Write(RouterEvent(static_cast<std::uint32_t>(index)), 0)) {
        LogFailure(0, "DisableRouter", kWriteFailed);
        CloseDisableLog(kRouterLog);
        return false;
    }
    // The router is free again for the next job.
    resource->ReleaseRouter(index);
    CloseDisableLog(kRouterLog);
    return true;
}

void XTMOperation::UpdateCounterValue(IProperty* root, std::int32_t index)
{
    if (!InRange(index) || server_ == nullptr) {
        return;
    }
    adapter_ = server_->HostTarget();
    if (adapter_ == nullptr) {
        return;
    }
    GetLocationFromDatabase(kBaseAddressName, &baseAddress_, nullptr);
    const bool wide = Width(root) == 64;
    const auto counter = static_cast<std::uint32_t>(index);
    std::uint32_t first = 0;
    if (!Read(CounterValue(counter), first)) {
        LogFailure(1, "UpdateCounterValue", kReadFailed);
        return;
    }
    std::uint64_t value = first;
    if (wide) {
        std::uint32_t second = 0;
        if (!Read(CounterValue(counter + 1), second)) {
            LogFailure(2, "UpdateCounterValue", kReadFailed);
            return;
        }
        value = std::uint64_t{first} << 32 | second;
    }
    if (const Held<IIntegerProperty> integer{CastIInteger(FindById(root, kCounterValue))}) {
        integer->SetValue(value);
    }
    std::uint32_t control = 0;
    if (!Read(CounterControl(wide ? counter + 1 : counter), control)) {
        LogFailure(wide ? 3 : 4, "UpdateCounterValue", kReadFailed);
        return;
    }
    if (const Held<IBooleanProperty> overflow{CastIBoolean(FindById(root, kOverflow))}) {
        overflow->SetValue((control & kOverflowBit) != 0);
    }
}

void XTMOperation::UpdateAvailability(IProperty* root)
{
    if (jobManager_ == nullptr || root == nullptr) {
        return;
    }
    const XTMResource* resource = XTMResource::Get(server_ != nullptr ? server_->XtmModules() : -1);
    const std::uint32_t width = Width(root);
    std::uint32_t chosen = 0;
    std::int32_t free = -1;
    if (Holds(root, kCounterFunction)) {
        chosen = kCounterFunction;
        free = resource->FindFree(XTMResource::kCounter, width);
    } else if (Holds(root, kTimerFunction)) {
        chosen = kTimerFunction;
        free = resource->FindFree(XTMResource::kTimer, width);
    } else if (Holds(root, kRouterFunction)) {
        chosen = kRouterFunction;
        free = resource->FindFreeRouter();
    } else {
        return;
    }
    if (auto* property = dynamic_cast<Property*>(FindById(root, chosen))) {
        property->SetFlag(free != -1);
    }
}

}  // namespace TargetOperations
