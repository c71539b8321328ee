// The trace operation's life, its host interfaces and the services of its
// receiver managers; its tree is built, refreshed and imported in
// trace_operation_tree.cpp.
#include "trace_operation.h"

#include <memory>

#include "capture_log.h"
#include "capture_operation_server.h"
#include "lumenToolsError.h"
#include "platform/filesystem.h"
#include "receiver_names.h"
#include "trace_operation_internal.h"
#include "trace_receiver_manager.h"
#include "uEnvironment.h"

namespace TargetOperations {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

namespace {

constexpr const char* kSettingsDirVariable = "QX_TRACE_SETTINGS_DIR";
constexpr const char* kShutDown = "trace system has shut down";

// The folder QX_TRACE_SETTINGS_DIR names with a separator after it; nothing
// when the variable is empty, so that the file lands in the working
// directory rather than at the root.
std::string SettingsFolder()
{
    std::string folder = QX_KEL::uEnvironment::GetVariable(kSettingsDirVariable);
    if (!folder.empty()) {
        folder += Platform::kPathSeparator;
    }
    return folder;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation, copy and destruction

IOperation* TraceOperation::Construct(CaptureOperationServer* server)
{
    QX_TRACE_OPERATION_ENTRY("Construct");
    auto* operation = new TraceOperation(server);
    if (operation->GetNumProperties() == 1) {
        return operation;
    }
    operation->Release();
    return nullptr;
}

TraceOperation::TraceOperation(CaptureOperationServer* server) : server_(server)
{
    CaptureLog(uLogger::kMessage, "Trace Operation: Creating TraceOperation (0x%08lx) for server (0x%08lx)",
               LogAddress(this), LogAddress(server_));
    settingsPath_ = SettingsFolder() + settingsFileName_;
    BuildPropTree();
}

TraceOperation::TraceOperation(const TraceOperation& source)
    : IReferenceCount(),
      IPropertyDescribed(),
      IOperation(),
      IOperation2(),
      IOperation3(),
      IOperation4(),
      IOperation5(),
      ReferenceCount(),
      IOperation6(),
      server_(source.server_),
      receiverIds_(source.receiverIds_),
      settingsPath_(source.settingsPath_)
{
    CaptureLog(uLogger::kMessage, "Trace Operation: Creating TraceOperation Copy (0x%08lx) for server (0x%08lx)",
               LogAddress(this), LogAddress(server_));
    if (source.manager_ != nullptr) {
        manager_ = source.manager_->Clone(this);
        currentReceiverId_ = source.currentReceiverId_;
    }
    if (auto* tree = dynamic_cast<Property*>(source.root_.get())) {
        root_.reset(tree->Clone());
        if (root_) {
            CaptureLog(uLogger::kMessage, "Trace Operation: Property tree cloned by copy constructor:");
            DumpPropTree(root_.get());
        }
    }
    if (!root_) {
        BuildPropTree();
    }
}

TraceOperation::~TraceOperation()
{
    CaptureLog(uLogger::kMessage, "Trace Operation: Deleting TraceOperation (0x%08lx)", LogAddress(this));
    // The server must never hand out an operation that is gone.
    if (server_ != nullptr) {
        server_->RegisterOperation(this, false);
    }
    ReleaseManager();
}

void TraceOperation::ReleaseManager()
{
    if (manager_ != nullptr) {
        manager_->Release();
        manager_ = nullptr;
    }
}

// ---------------------------------------------------------------------------
// IPropertyDescribed

unsigned TraceOperation::GetNumProperties()
{
    QX_TRACE_OPERATION_ENTRY("GetNumProperties");
    return root_ ? 1 : 0;
}

void TraceOperation::GetProperties(IProperty** properties)
{
    QX_TRACE_OPERATION_ENTRY("GetProperties");
    auto* tree = dynamic_cast<Property*>(root_.get());
    if (properties == nullptr || tree == nullptr) {
        return;
    }
    CaptureLog(uLogger::kMessage, "Trace Operation: Property tree at GetProperties:");
    DumpPropTree(tree);
    properties[0] = tree->Clone();
}

void TraceOperation::SetProperties(IProperty** properties, int count)
{
    QX_TRACE_OPERATION_ENTRY("SetProperties");
    CaptureLog(uLogger::kMessage, "Trace Operation: Calling SetProperties on TraceOperation (0x%08lx)",
               LogAddress(this));
    CaptureLog(uLogger::kMessage, "Trace Operation: Property tree received by SetProperties:");
    if (properties == nullptr) {
        return;
    }
    for (int index = 0; index < count; ++index) {
        DumpPropTree(properties[index]);
    }
    if (count != 1) {
        return;
    }
    // A refresh may change what the next import finds (a new receiver's
    // options); a refresh that keeps changing values would never end.
    constexpr int kMostPasses = 26;
    bool changed = false;
    int passes = 0;
    do {
        changed = ImportProperties(properties, 1);
        RefreshPropTree();
        ++passes;
    } while (changed && passes < kMostPasses);
    if (changed) {
        CaptureLog(uLogger::kError, "Trace Operation: Bug detected in \"ImportProperties()\" and/or "
                                    "\"RefreshPropTree()\".  Updated values are not converging.");
    }
}

bool TraceOperation::IsEqual(IPropertyDescribed* /*other*/)
{
    QX_TRACE_OPERATION_ENTRY("IsEqual");
    return false;
}

// ---------------------------------------------------------------------------
// Enabling

bool TraceOperation::Enable(bool enable)
{
    QX_TRACE_OPERATION_ENTRY("Enable");
    if (server_->IsTargetLowPower()) {
        SetError("Error configuring trace since target is running at low power state");
        return false;
    }
    std::string name;
    int id = -1;
    if (enable) {
        const SelectedReceiver selected = GetSelectedReceiver();
        name = selected.name;
        id = selected.id;
    } else {
        name = EvxTrace::Trace::kNoReceiverName;
        const auto none = receiverIds_.find(name);
        if (none == receiverIds_.end()) {
            return false;
        }
        id = none->second;
    }
    if (manager_ == nullptr && name != EvxTrace::Trace::kNoReceiverName) {
        SetError(managerError_);
        return false;
    }
    const std::string core = GetCoreName();
    CaptureLog(uLogger::kMessage, "Trace Operation: associating core \"%s\" with receiver ID %d (%s)", core.c_str(),
               id, name.c_str());
    Qx::Kel::Trace::CChannelServer* channelServer = LiveChannelServer();
    if (channelServer == nullptr) {
        return false;
    }
    try {
        channelServer->SelectRcvr(core.c_str(), static_cast<std::uint32_t>(id));
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        SetError(std::string("unable to select receiver:  ") + error.GetErrorText());
        selectionFailed_ = true;
        return false;
    } catch (...) {
        SetError("unable to select receiver");
        selectionFailed_ = true;
        return false;
    }
    CaptureLog(uLogger::kMessage, "Trace Operation: channel server accepted receiver setting");
    bool result = true;
    if (enable) {
        SaveReceiverChoice();
        result = manager_ == nullptr || manager_->ConfigureReceiver();
        if (result) {
            server_->RegisterOperation(this, true);
        }
    } else {
        result = manager_ == nullptr || manager_->UnconfigureReceiver();
        server_->RegisterOperation(this, false);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Errors

const char* TraceOperation::TakeLastError(bool keepFlagWithoutText, bool* selectionFailed)
{
    const int current = errorIndex_;
    errorIndex_ = (current + 1) % 2;
    // The text handed out stays valid until the next call: SetError writes
    // only the other buffer.
    errorTexts_[errorIndex_].clear();
    const bool hasText = !errorTexts_[current].empty();
    if (hasText || !keepFlagWithoutText) {
        if (hasText && selectionFailed != nullptr) {
            *selectionFailed = selectionFailed_;
        }
        selectionFailed_ = false;
    }
    return hasText ? errorTexts_[current].c_str() : nullptr;
}

const char* TraceOperation::GetLastError()
{
    QX_TRACE_OPERATION_ENTRY("GetLastError");
    return TakeLastError(false, nullptr);
}

const char* TraceOperation::GetLastError(bool* selectionFailed)
{
    QX_TRACE_OPERATION_ENTRY("GetLastError");
    return TakeLastError(true, selectionFailed);
}

void TraceOperation::SetError(const std::string& text)
{
    errorTexts_[errorIndex_] = text;
    CaptureLog(uLogger::kError, "Trace Operation: Error Set:  %s", text.c_str());
}

// ---------------------------------------------------------------------------
// The fixed answers: a trace operation never breaks, counts or watches.

bool TraceOperation::HaltsTarget()
{
    QX_TRACE_OPERATION_ENTRY("HaltsTarget");
    return false;
}

IOperation* TraceOperation::Clone()
{
    QX_TRACE_OPERATION_ENTRY("Clone");
    return new TraceOperation(*this);
}

bool TraceOperation::IsPrecisePCBreak(std::uint32_t* /*address*/)
{
    QX_TRACE_OPERATION_ENTRY("IsPrecisePCBreak");
    return false;
}

bool TraceOperation::SetPrecisePCBreak(std::uint32_t /*address*/)
{
    QX_TRACE_OPERATION_ENTRY("SetPrecisePCBreak");
    return false;
}

bool TraceOperation::IsStillPresent()
{
    QX_TRACE_OPERATION_ENTRY("IsStillPresent");
    return false;
}

bool TraceOperation::IsCounter()
{
    QX_TRACE_OPERATION_ENTRY("IsCounter");
    return false;
}

bool TraceOperation::GetCounter(std::uint64_t* /*value*/)
{
    QX_TRACE_OPERATION_ENTRY("GetCounter");
    return false;
}

bool TraceOperation::SetCounter(std::uint64_t /*value*/)
{
    QX_TRACE_OPERATION_ENTRY("SetCounter");
    return false;
}

bool TraceOperation::HasSkipCount()
{
    QX_TRACE_OPERATION_ENTRY("HasSkipCount");
    return false;
}

bool TraceOperation::CanDetectHalt()
{
    QX_TRACE_OPERATION_ENTRY("CanDetectHalt");
    return false;
}

bool TraceOperation::IsModifiableWhileRunning()
{
    QX_TRACE_OPERATION_ENTRY("IsModifiableWhileRunning");
    return true;
}

bool TraceOperation::IsWatchpoint(bool* /*read*/, bool* /*write*/)
{
    QX_TRACE_OPERATION_ENTRY("IsWatchpoint");
    return false;
}

bool TraceOperation::IsModifiableRegardlessOfExecution()
{
    QX_TRACE_OPERATION_ENTRY("IsModifiableRegardlessOfExecution");
    return true;
}

bool TraceOperation::IsPrecisePCBreak(std::uint64_t* /*address*/)
{
    QX_TRACE_OPERATION_ENTRY("IsPrecisePCBreak");
    return false;
}

bool TraceOperation::SetPrecisePCBreak(std::uint64_t /*address*/)
{
    QX_TRACE_OPERATION_ENTRY("SetPrecisePCBreak");
    return false;
}

bool TraceOperation::ChangeToCounter()
{
    QX_TRACE_OPERATION_ENTRY("ChangeToCounter");
    return false;
}

unsigned TraceOperation::NumAvailableCounterTypes()
{
    QX_TRACE_OPERATION_ENTRY("NumAvailableCounterTypes");
    return 0;
}

void TraceOperation::GetAvailableCounterTypes(const char** /*types*/)
{
    QX_TRACE_OPERATION_ENTRY("GetAvailableCounterTypes");
}

void TraceOperation::SetCounterType(const char* /*type*/)
{
    QX_TRACE_OPERATION_ENTRY("SetCounterType");
}

const char* TraceOperation::GetCounterType()
{
    QX_TRACE_OPERATION_ENTRY("GetCounterType");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Services of the receiver managers

std::string TraceOperation::GetCoreName() const
{
    return server_->GetCoreName();
}

Qx::Kel::Trace::CpuDescriptor* TraceOperation::GetCoreInfo()
{
    return server_->GetCpuInfo();
}

Qx::Kel::Trace::CChannelServer* TraceOperation::LiveChannelServer()
{
    Qx::Kel::Trace::CChannelServer* channelServer = server_->GetChannelServer();
    if (channelServer == nullptr) {
        SetError(kShutDown);
    }
    return channelServer;
}

Qx::Kel::Trace::CChannelServer* TraceOperation::GetChannelServer()
{
    return LiveChannelServer();
}

Qx::Kel::Trace::CChannelDriver* TraceOperation::GetChannelDriver()
{
    Qx::Kel::Trace::CChannelServer* channelServer = LiveChannelServer();
    if (channelServer == nullptr) {
        return nullptr;
    }
    if (channelDriver_ == nullptr) {
        channelServer->GetChannelDriver(GetCoreName().c_str(), &channelDriver_);
    }
    return channelDriver_;
}

int TraceOperation::GetCoreState()
{
    return server_->GetCoreState(GetCoreName());
}

std::string TraceOperation::GetReceiverSettingsPath(const std::string& core, const std::string& token) const
{
    std::string fileCore = core;
    for (char& character : fileCore) {
        if (character == '/') {
            character = '-';
        }
    }
    return SettingsFolder() + "TraceCntrl-" + fileCore + "-" + token + ".xml";
}

void TraceOperation::SetReceiverStatus(const std::string& text)
{
    if (auto* receiver = dynamic_cast<Property*>(GetSelectedReceiver().node)) {
        receiver->SetDescription(text.c_str());
    }
    managerError_ = text;
}

void TraceOperation::RebuildPropertyTree()
{
    BuildPropTree();
}

}  // namespace TargetOperations
