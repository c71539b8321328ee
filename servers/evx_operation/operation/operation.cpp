/*
 * Holds the life cycle of an operation and its plain answers to the host. A new operation takes
 * the job manager from its server, then receives its job tree through one of the two construct
 * calls, which both run the kit under an exception guard and pass the result to one adopting step.
 * That step keeps the tree and the job type text in agreement, and the type queries rely on the
 * text. Errors collect in one string that is handed out once.
 */
#include "operation.h"

#include "evx_job_manager_interface.h"
#include "lumenToolsError.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "sub_operation.h"

namespace TargetOperations {

IProperty* CloneTree(IProperty* tree)
{
    // A tree that is not the kit's own Property class yields null here, so callers must expect a
    // missing copy even for a tree that exists.
    auto* property = dynamic_cast<Property*>(tree);
    return property != nullptr ? property->Clone() : nullptr;
}

// Taking the pointer by reference lets it be nulled, so a second call on the same field does
// nothing.
void ReleaseTree(IProperty*& tree)
{
    if (tree != nullptr) {
        tree->Release();
        tree = nullptr;
    }
}

Operation::Operation() = default;

Operation::Operation(OperationServer* server) : server_(server)
{
    if (server_ != nullptr) {
        jobManager_ = server_->GetJobManager();
    }
}

// The reference count base is default-constructed, so the copy starts its own count instead of
// inheriting the source's. The registered flag, last error and claimed categories are left at
// their defaults too, because they describe what the source did with the server.
Operation::Operation(const Operation& other)
    : ReferenceCount(),
      IOperation6(),
      IOperationCallBack(),
      server_(other.server_),
      jobManager_(other.jobManager_)
{
    if (jobManager_ != nullptr) {
        // Balances the Release in the destructor; without it, source and copy would give back the
        // same reference.
        jobManager_->AddRef();
    }
    if (auto* root = dynamic_cast<Property*>(other.rootProperty_)) {
        rootProperty_ = root->Clone();
        // Job type text and counter flag are taken only along with a cloned tree, so they never
        // describe a tree the copy lacks.
        if (rootProperty_ != nullptr) {
            jobTypeText_ = other.jobTypeText_;
            isCounter_ = other.isCounter_;
        }
    }
    if (other.enabledSnapshot_ != nullptr) {
        enabledJobTypeText_ = other.enabledJobTypeText_;
        enabledSnapshot_ = CloneTree(other.enabledSnapshot_);
        if (jobManager_ != nullptr) {
            jobManager_->AddCallback(this);
        }
    }
    jobNumber_ = other.jobNumber_;
    precisePcAddress_ = other.precisePcAddress_;
    preciseAnswer_ = other.preciseAnswer_;
    jobNameEdited_ = other.jobNameEdited_;
    systemTraceTypeRefreshed_ = other.systemTraceTypeRefreshed_;
    if (jobNameEdited_) {
        jobNameText_ = other.jobNameText_;
    }
    // Each sub-operation copies itself as its own class.
    for (SubOperation* entry : other.subOperations_) {
        IOperation* copy = entry->Clone();
        if (auto* subOperation = dynamic_cast<SubOperation*>(copy)) {
            subOperations_.push_back(subOperation);
        } else if (copy != nullptr) {
            // A clone of another class cannot join the list, so its reference is given back at
            // once.
            copy->Release();
        }
    }
}

Operation::~Operation()
{
    if (jobManager_ != nullptr) {
        // Leaves the notification list before anything is released, so that no halt notification
        // reaches an operation whose trees are gone. This runs whether or not the operation was
        // ever registered for callbacks.
        jobManager_->RemoveCallback(this);
        jobManager_->Release();
        jobManager_ = nullptr;
    }
    ReleaseTree(rootProperty_);
    ReleaseTree(enabledSnapshot_);
    if (server_ != nullptr && registered_) {
        server_->RemoveEnabledOperation(this);
    }
    for (SubOperation* subOperation : subOperations_) {
        subOperation->Release();
    }
    subOperations_.clear();
}

IOperation* Operation::Create(OperationServer* server)
{
    return MakeOrNull<Operation>(server);
}

void* Operation::QueryInterface(ReferenceCounting::_ClassID id)
{
    // Each cast must happen before the conversion to void*, since the bases can lie at different
    // addresses within the object. The attachable-property cast is checked at run time and gives
    // null here.
    void* face = nullptr;
    switch (id) {
    case ReferenceCounting::ClassID_IAttachableProperty:
        face = dynamic_cast<IAttachableProperty*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation:
        face = static_cast<IOperation*>(this);
        break;
    case ReferenceCounting::ClassID_IReferenceCount:
        face = static_cast<ReferenceCounting::IReferenceCount*>(this);
        break;
    case ReferenceCounting::ClassID_IPropertyDescribed:
        face = static_cast<IPropertyDescribed*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation2:
        face = static_cast<IOperation2*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation3:
        face = static_cast<IOperation3*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation4:
        face = static_cast<IOperation4*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation5:
        face = static_cast<IOperation5*>(this);
        break;
    case ReferenceCounting::ClassID_IOperation6:
        face = static_cast<IOperation6*>(this);
        break;
    default:
        break;
    }
    if (face != nullptr) {
        AddRef();
    }
    return face;
}

unsigned Operation::GetNumProperties()
{
    return 1;
}

bool Operation::HaltsTarget()
{
    if (rootProperty_ == nullptr) {
        return false;
    }
    // These two job types halt whatever the tree says, so they are settled before "Halt CPU" is
    // read. A breakpoint whose "Halt CPU" is false therefore answers false, a chained breakpoint
    // true.
    const std::int32_t type = JobType();
    if (type == kChainedBreakpointJobType || type == kWatchdogTimerJobType) {
        return true;
    }
    if (IProperty* halt = EvxTrace::FindProperty(rootProperty_, "Halt CPU")) {
        const ReferenceCounting::Held<IBooleanProperty> value(CastIBoolean(halt));
        return value != nullptr && value->GetValue();
    }
    return type == kBreakpointJobType || type == kWatchpointJobType;
}

IOperation* Operation::Clone()
{
    // Makes exactly an Operation, so a derived class has to override this or its copies lose their
    // own behaviour.
    return MakeOrNull<Operation>(*this);
}

bool Operation::IsStillPresent()
{
    return true;
}

const char* Operation::GetLastError()
{
    return GetLastError(nullptr);
}

bool Operation::IsCounter()
{
    return isCounter_;
}

bool Operation::GetCounter(std::uint64_t* value)
{
    if (jobManager_ == nullptr) {
        return false;
    }
    // A null output is allowed: the call then only tells whether the tree has an integer count.
    const ReferenceCounting::Held<IIntegerProperty> count(
        CastIInteger(EvxTrace::FindProperty(rootProperty_, "Current Count")));
    if (count == nullptr) {
        return false;
    }
    if (value != nullptr) {
        *value = count->GetValue();
    }
    return true;
}

bool Operation::HasSkipCount()
{
    return jobManager_ != nullptr && EvxTrace::FindProperty(rootProperty_, "Skip Count") != nullptr;
}

const char* Operation::GetLastError(bool* flag)
{
    // The returned pointer refers to this second string, so clearing the pending error leaves it
    // valid. The next call overwrites it: after "A" is fetched, a second fetch gives "" and the
    // earlier pointer must no longer be used.
    handedOutError_ = lastError_;
    lastError_.clear();
    if (flag != nullptr) {
        *flag = errorFlag_;
    }
    errorFlag_ = false;
    return handedOutError_.c_str();
}

bool Operation::ConstructRootPropertyFromFile(const char* fileName)
{
    // Assigned inside the guarded call; a throw returns early with the error text set, whereas a
    // null result fails in the adopting step with no text.
    IProperty* made = nullptr;
    if (!KitCall([&] { made = GetRootPropertyByFile(fileName); })) {
        return false;
    }
    return AdoptRoot(made);
}

bool Operation::ConstructRootProperty()
{
    if (server_ == nullptr) {
        return false;
    }
    IProperty* made = nullptr;
    if (!KitCall([&] { made = GetRootProperty(server_->PropertyDatabase()); })) {
        return false;
    }
    return AdoptRoot(made);
}

const char* Operation::GetJobTypeText()
{
    return jobTypeText_.c_str();
}

void Operation::CheckResources(bool, bool) {}

// The error text is written only on failure, so a successful call leaves an earlier unread error
// in place.
bool Operation::KitCall(const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        lastError_ = error.GetErrorText();
    } catch (...) {
        lastError_ = kKitFailureText;
    }
    return false;
}

std::int32_t Operation::JobType() const
{
    // Looked up anew on each call from the text, so a changed job type text takes effect at once.
    return jobManager_ != nullptr ? jobManager_->GetJobType(jobTypeText_.c_str()) : kOtherJobType;
}

bool Operation::AdoptRoot(IProperty* made)
{
    if (made == nullptr) {
        return false;
    }
    // The kit hands the tree over without a reference, so one is taken first; the Release on the
    // failure path then ends the tree.
    made->AddRef();
    const ReferenceCounting::Held<IStringProperty> type(CastIString(made));
    if (type == nullptr) {
        made->Release();
        return false;
    }
    // The old tree goes only after the new root has proved to be a string, so a failed
    // construction leaves the previous tree and job type text as they were.
    ReleaseTree(rootProperty_);
    rootProperty_ = made;
    jobTypeText_ = type->GetValue();
    return true;
}

}  // namespace TargetOperations
