#include "trace_operation.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "capture_operation_server_base.h"
#include "platform/filesystem.h"
#include "platform_log.h"
#include "property_tree_dump.h"
#include "property_tree_helpers.h"
#include "receiver_names.h"
#include "trace_route_platform.h"
#include "uEnvironment.h"

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

constexpr const char* kRootName = "Receiver Settings";
constexpr const char* kReceiverName = "Receiver";
constexpr const char* kNoReceiverSelected = "No receiver selected.";
// An import whose refresh keeps changing values would run for ever.
constexpr unsigned kMaxImportPasses = 26;

const PropertyDumpStyle kDumpStyle{
    "Trace Operation: ",
    "operation/trace_operation.cpp",
    "EvxTrace::OperationTrace_t::DumpPropTree",
    "EvxTrace::OperationTrace_t::DumpPropValue",
    "EvxTrace::OperationTrace_t::DumpPropAllowedValues",
};

const std::vector<std::string>& ReceiverPath()
{
    static const std::vector<std::string>& path = *new std::vector<std::string>{kRootName, kReceiverName};
    return path;
}

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// The property face of a property a server built, holding the server's
// reference; null, with that reference dropped, when it has none.
Held<IProperty> PropertyFace(IAttachableProperty* made)
{
    auto* property = dynamic_cast<IProperty*>(made);
    if (property == nullptr && made != nullptr) {
        made->Release();
    }
    return Held<IProperty>(property);
}

// Copies a location value (page and address) when either differs.
template <typename Location>
bool CopyLocation(Location* own, Location* incoming)
{
    if (own == nullptr || incoming == nullptr) {
        return false;
    }
    unsigned ownPage = 0;
    unsigned incomingPage = 0;
    const auto ownAddress = own->GetValue(&ownPage);
    const auto incomingAddress = incoming->GetValue(&incomingPage);
    return (ownAddress != incomingAddress || ownPage != incomingPage) &&
           own->SetValue(incomingAddress, incomingPage);
}

// Takes the incoming value of the kind into the own property when it
// differs; whether the own value changed (a read-only property refuses).
bool CopyValue(IProperty* own, IProperty* incoming, int kind)
{
    if (kind == kBooleanKind) {
        const Held<IBooleanProperty> target{CastIBoolean(own)};
        const Held<IBooleanProperty> source{CastIBoolean(incoming)};
        return target && source && target->GetValue() != source->GetValue() && target->SetValue(source->GetValue());
    }
    if (kind == kIntegerKind) {
        const Held<IIntegerProperty> target{CastIInteger(own)};
        const Held<IIntegerProperty> source{CastIInteger(incoming)};
        return target && source && target->GetValue() != source->GetValue() && target->SetValue(source->GetValue());
    }
    if (kind == kStringKind) {
        const Held<IStringProperty> target{CastIString(own)};
        const Held<IStringProperty> source{CastIString(incoming)};
        const char* text = source ? source->GetValue() : nullptr;
        return target && source && !SameText(target->GetValue(), text) && target->SetValue(text != nullptr ? text : "");
    }
    if (kind == kLocationKind) {
        return CopyLocation(Held<ILocationProperty>(CastILocation(own)).get(),
                            Held<ILocationProperty>(CastILocation(incoming)).get());
    }
    if (kind == kLocation2Kind) {
        return CopyLocation(Held<ILocationProperty2>(CastILocation2(own)).get(),
                            Held<ILocationProperty2>(CastILocation2(incoming)).get());
    }
    // A plain property has no value.
    return false;
}

std::string SettingsFilePath()
{
    std::string path = QX_KEL::uEnvironment::GetVariable(TraceSettingsDirVariable);
    if (!path.empty()) {
        path += Platform::kPathSeparator;
    }
    return path + TraceCntrlFileName;
}

// The entry and exit records of the operations that a trace operation
// answers with a fixed reply.
void LogNotImplemented(const char* function)
{
    PLATFORM_LOG_ENTRY(function);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s", "Not implemented");
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

OperationTrace_t* OperationTrace_t::Construct(CaptureOperationServerBase_t* server, std::string& error)
{
    if (server == nullptr) {
        return nullptr;
    }
    try {
        std::unique_ptr<OperationTrace_t> operation(new OperationTrace_t(server));
        // Without a tree the reason is in the log only.
        return operation->GetNumProperties() == 1 ? operation.release() : nullptr;
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    } catch (...) {
        error = "Exception occured creating the trace operation";
    }
    return nullptr;
}

OperationTrace_t::OperationTrace_t(CaptureOperationServerBase_t* server)
    : server_(server), settingsFilePath_(SettingsFilePath())
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::OperationTrace_t";
    PLATFORM_LOG_ENTRY(kFunction);
    ResetPropertyTree();
    DumpRoot(kFunction, "at end of constructor");
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

OperationTrace_t::OperationTrace_t(const OperationTrace_t& other)
    : OperationDevice_t(), IOperationCallBack(), server_(other.server_), route_(other.route_),
      settingsFilePath_(other.settingsFilePath_)
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::OperationTrace_t";
    PLATFORM_LOG_ENTRY(kFunction);
    auto* source = dynamic_cast<Property*>(other.root_.get());
    root_.reset(source != nullptr ? source->Clone() : nullptr);
    if (!root_) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", "Clone of property tree failed.  Resetting property tree");
        ResetPropertyTree();
    }
    DumpRoot(kFunction, "at end of copy constructor");
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

OperationTrace_t::~OperationTrace_t()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::~OperationTrace_t";
    PLATFORM_LOG_ENTRY(kFunction);
    root_.reset();
    StopRoute();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

OperationDevice_t* OperationTrace_t::Clone()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::Clone";
    PLATFORM_LOG_ENTRY(kFunction);
    OperationTrace_t* copy = nullptr;
    try {
        copy = new OperationTrace_t(*this);
    } catch (...) {
        copy = nullptr;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %p", static_cast<void*>(copy));
    return copy;
}

// ---------------------------------------------------------------------------
// The tree

void OperationTrace_t::ResetPropertyTree()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationTrace_t::ResetPropertyTree");
    root_.reset();
    root_ = ConstructRootProperty();
    RefreshPropertyTree();
}

Held<TargetOperations::IProperty> OperationTrace_t::ConstructRootProperty()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::ConstructRootProperty";
    PLATFORM_LOG_ENTRY(kFunction);
    if (server_ == nullptr) {
        SetError("No operation server available.");
        return nullptr;
    }
    Held<IProperty> root = PropertyFace(server_->CreateProperty(kRootName));
    if (!root) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to create property %s", kRootName);
        return nullptr;
    }
    Held<IProperty> receiver = PropertyFace(server_->CreateStringProperty(kReceiverName, ""));
    if (!receiver) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to create property %s", kReceiverName);
    }
    const Held<StringProperty> choices{CastString(receiver.get())};
    if (!choices) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Could not cast property %s to string property", kReceiverName);
        return nullptr;
    }
    for (const std::string& name : server_->AvailableReceivers()) {
        if (name == Trace::kNoReceiverName || name == Trace::kTracePodReceiverName) {
            continue;
        }
        choices->AddValueAttribute(ValueAttribute(name.c_str(), 0, 0, false, ""));
    }
    choices->SetValue("");
    auto* parent = dynamic_cast<IAttachableProperty*>(root.get());
    if (parent == nullptr || !parent->AttachSubProperty(dynamic_cast<IAttachableProperty*>(receiver.get()))) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to create property %s", kReceiverName);
        return nullptr;
    }
    IProperty* list[] = {root.get()};
    DumpPropTree(list, 1, 0);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %p", static_cast<void*>(root.get()));
    return root;
}

void OperationTrace_t::RefreshPropertyTree()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::RefreshPropertyTree";
    PLATFORM_LOG_ENTRY(kFunction);
    if (!root_) {
        return;
    }
    if (!SameText(root_->GetName(), kRootName)) {
        ResetPropertyTree();
        return;
    }
    DumpRoot(kFunction, "at start of RefreshPropertyTree");
    RefreshReceiverProperties();
    DumpRoot(kFunction, "at end of RefreshPropertyTree");
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

void OperationTrace_t::RefreshReceiverProperties()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::RefreshReceiverProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string selected = SelectedReceiverName();
    bool restart = false;
    if (route_ != nullptr) {
        const std::string current = route_->GetReceiverType();
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Current Receiver: %s, Selected Receiver: %s",
                     current.c_str(), selected.c_str());
        if (current != selected) {
            ClearReceiverOptions();
            // The old route connected and records for this operation: it is
            // taken back before the operation moves to the new receiver, and
            // the new one is started in its place below.
            if (enabled_) {
                enabled_ = false;
                route_->Disconnect();
                restart = true;
            }
            route_ = nullptr;
        }
    }
    if (route_ == nullptr && !selected.empty() && server_ != nullptr) {
        std::string error;
        route_ = server_->CreateRoute(selected, error);
    }
    if (route_ != nullptr) {
        if (IProperty* receiver = FindReceiverProperty()) {
            route_->UpdateReceiverProperties(receiver);
        }
    }
    if (restart) {
        std::string error;
        enabled_ = StartRoute(error);
        if (!enabled_) {
            SetError(error.c_str());
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

unsigned OperationTrace_t::GetNumProperties()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::GetNumProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    const unsigned count = root_ ? 1 : 0;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %u", count);
    return count;
}

void OperationTrace_t::GetProperties(IProperty** properties)
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::GetProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    if (properties == nullptr) {
        return;
    }
    auto* own = dynamic_cast<Property*>(root_.get());
    *properties = own != nullptr ? own->Clone() : nullptr;
    if (*properties != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Dumping Property Tree %p returned from GetProperties",
                     static_cast<void*>(*properties));
        DumpPropTree(properties, 1, 0);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %p", static_cast<void*>(*properties));
}

void OperationTrace_t::SetProperties(IProperty** properties, unsigned count)
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::SetProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    if (properties == nullptr) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s", "Dumping Property Tree passed to SetProperties");
    DumpPropTree(properties, count, 0);
    if (count != 1) {
        return;
    }
    // The first pass may select a receiver whose refresh builds its options;
    // the next one then finds the host's options by name.
    bool changed = false;
    unsigned passes = 0;
    do {
        changed = ImportProperties(properties[0]);
        RefreshPropertyTree();
        ++passes;
    } while (changed && passes < kMaxImportPasses);
    if (changed) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s",
                     "Bug detected in \"ImportProperties()\" and/or \"RefreshPropTree()\".  Updated values are not "
                     "converging.");
    }
    DumpRoot(kFunction, "at end of SetProperties");
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

bool OperationTrace_t::ImportProperties(IProperty* incoming)
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::ImportProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    const bool changed = root_ && ImportSubproperties({root_.get()}, {incoming});
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", changed ? "Values Changed" : "Values Unchanged");
    return changed;
}

bool OperationTrace_t::ImportSubproperties(const std::vector<IProperty*>& own, const std::vector<IProperty*>& incoming)
{
    bool changed = false;
    for (IProperty* source : incoming) {
        if (source == nullptr) {
            continue;
        }
        IProperty* target = nullptr;
        for (IProperty* candidate : own) {
            if (candidate != nullptr && SameText(candidate->GetName(), source->GetName())) {
                target = candidate;
                break;
            }
        }
        int ownKind = 0;
        int incomingKind = 0;
        // A property of another kind is skipped with everything below it.
        if (!PropertyKind(target, ownKind) || !PropertyKind(source, incomingKind) || ownKind != incomingKind) {
            continue;
        }
        changed = CopyValue(target, source, ownKind) || changed;
        if (target->GetNumSubProperties() != 0 && source->GetNumSubProperties() != 0) {
            const std::vector<Held<IProperty>> ownSubProperties = SubPropertiesOf(*target);
            const std::vector<Held<IProperty>> incomingSubProperties = SubPropertiesOf(*source);
            changed = ImportSubproperties(PointersOf(ownSubProperties), PointersOf(incomingSubProperties)) || changed;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Lookups

IProperty* OperationTrace_t::FindPropertyByPath(const std::vector<std::string>& path, std::size_t level,
                                                const std::vector<IProperty*>& properties)
{
    if (level >= path.size()) {
        return nullptr;
    }
    for (IProperty* property : properties) {
        if (property == nullptr || !SameText(property->GetName(), path[level].c_str())) {
            continue;
        }
        if (level + 1 == path.size()) {
            return property;
        }
        // The answer is borrowed: the tree keeps it after the list goes.
        const std::vector<Held<IProperty>> subProperties = SubPropertiesOf(*property);
        return FindPropertyByPath(path, level + 1, PointersOf(subProperties));
    }
    return nullptr;
}

IProperty* OperationTrace_t::FindProperty(const std::vector<std::string>& path)
{
    return root_ ? FindPropertyByPath(path, 0, {root_.get()}) : nullptr;
}

IProperty* OperationTrace_t::FindReceiverProperty()
{
    return FindProperty(ReceiverPath());
}

std::string OperationTrace_t::SelectedReceiverName()
{
    const Held<IStringProperty> receiver{CastIString(FindReceiverProperty())};
    const char* name = receiver ? receiver->GetValue() : nullptr;
    return name != nullptr ? name : "";
}

void OperationTrace_t::ClearReceiverOptions()
{
    if (auto* receiver = dynamic_cast<Property*>(FindReceiverProperty())) {
        receiver->RemoveAllSubProperties();
    }
}

// ---------------------------------------------------------------------------
// Enabling

bool OperationTrace_t::Enable(bool enable)
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::Enable";
    PLATFORM_LOG_ENTRY(kFunction);
    if (root_) {
        DumpRoot(kFunction, enable ? "before Enable (true)" : "before Enable (false)");
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s",
                     enable ? "Enable (true) called on NULL Property Tree - nothing to dump"
                            : "Enable (false) called on NULL Property Tree - nothing to dump");
    }
    bool result = false;
    std::string error;
    if (route_ == nullptr) {
        error = kNoReceiverSelected;
    } else if (!enable) {
        StopRoute();
        result = true;
    } else if (enabled_) {
        result = true;
    } else {
        enabled_ = StartRoute(error);
        result = enabled_;
    }
    if (!result) {
        SetError(error.c_str());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returns %s", result ? "Success" : "Error");
    return result;
}

bool OperationTrace_t::StartRoute(std::string& error)
{
    if (route_ == nullptr) {
        error = kNoReceiverSelected;
        return false;
    }
    if (!route_->Connect(error)) {
        return false;
    }
    if (!route_->Enable(true, error)) {
        route_->Disconnect();
        return false;
    }
    return true;
}

void OperationTrace_t::StopRoute()
{
    if (enabled_ && route_ != nullptr) {
        enabled_ = false;
        route_->Disconnect();
    }
}

bool OperationTrace_t::IsEnabled()
{
    static constexpr const char* kFunction = "EvxTrace::OperationTrace_t::IsEnabled";
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", enabled_ ? "Enabled" : "Disabled");
    return enabled_;
}

// ---------------------------------------------------------------------------
// Errors for the host

void OperationTrace_t::SetError(const char* text)
{
    if (text == nullptr) {
        lastErrors_[errorIndex_].clear();
        return;
    }
    lastErrors_[errorIndex_] = text;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::OperationTrace_t::SetError", "Trace Operation Error: %s", text);
}

const char* OperationTrace_t::GetLastError(bool* flag)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationTrace_t::GetLastError");
    if (flag != nullptr) {
        *flag = false;
    }
    // Errors from now on go to the other text; the one handed out stays
    // intact until the next call.
    const unsigned current = errorIndex_;
    errorIndex_ = 1 - current;
    lastErrors_[errorIndex_].clear();
    return lastErrors_[current].empty() ? nullptr : lastErrors_[current].c_str();
}

// ---------------------------------------------------------------------------
// Fixed replies of the breakpoint and counter operations

bool OperationTrace_t::IsEqual(TargetOperations::IPropertyDescribed*)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsEqual");
    return false;
}

bool OperationTrace_t::HaltsTarget()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationTrace_t::HaltsTarget");
    return false;
}

bool OperationTrace_t::IsStillPresent()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsStillPresent");
    return false;
}

bool OperationTrace_t::IsCounter()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsCounter");
    return false;
}

bool OperationTrace_t::GetCounter(std::uint64_t*)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::GetCounter");
    return false;
}

bool OperationTrace_t::SetCounter(std::uint64_t)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::SetCounter");
    return false;
}

bool OperationTrace_t::HasSkipCount()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::HasSkipCount");
    return false;
}

bool OperationTrace_t::CanDetectHalt()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::CanDetectHalt");
    return false;
}

bool OperationTrace_t::IsModifiableWhileRunning()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsModifiableWhileRunning");
    return true;
}

bool OperationTrace_t::IsWatchpoint(bool*, bool*)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsWatchpoint");
    return false;
}

bool OperationTrace_t::IsModifiableRegardlessOfExecution()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsModifiableRegardlessOfExecution");
    return true;
}

bool OperationTrace_t::IsPrecisePCBreak(std::uint64_t*)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::IsPrecisePCBreak");
    return false;
}

bool OperationTrace_t::SetPrecisePCBreak(std::uint64_t)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::SetPrecisePCBreak");
    return false;
}

bool OperationTrace_t::ChangeToCounter()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::ChangeToCounter");
    return false;
}

unsigned OperationTrace_t::NumAvailableCounterTypes()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::NumAvailableCounterTypes");
    return 0;
}

void OperationTrace_t::GetAvailableCounterTypes(const char**)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::GetAvailableCounterTypes");
}

void OperationTrace_t::SetCounterType(const char*)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::SetCounterType");
}

const char* OperationTrace_t::GetCounterType()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::GetCounterType");
    return nullptr;
}

bool OperationTrace_t::CausedHalt()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::CausedHalt");
    return false;
}

bool OperationTrace_t::SupportsFunction(int)
{
    LogNotImplemented("EvxTrace::OperationTrace_t::SupportsFunction");
    return false;
}

int OperationTrace_t::FunctionType()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::FunctionType");
    return 0;
}

int OperationTrace_t::HaltUpdate()
{
    LogNotImplemented("EvxTrace::OperationTrace_t::HaltUpdate");
    return 0;
}

// ---------------------------------------------------------------------------
// Dump

void OperationTrace_t::DumpPropTree(IProperty* const* properties, unsigned count, unsigned depth)
{
    EvxTrace::DumpPropTree(kDumpStyle, properties, count, depth);
}

void OperationTrace_t::DumpPropValue(IProperty* property, unsigned depth)
{
    EvxTrace::DumpPropValue(kDumpStyle, property, depth);
}

void OperationTrace_t::DumpPropAllowedValues(IProperty* property, unsigned depth)
{
    EvxTrace::DumpPropAllowedValues(kDumpStyle, property, depth);
}

void OperationTrace_t::DumpRoot(const char* function, const char* when)
{
    IProperty* root = root_.get();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function, "Dumping Property Tree %p %s", static_cast<void*>(root), when);
    DumpPropTree(&root, 1, 0);
}

}  // namespace EvxTrace
