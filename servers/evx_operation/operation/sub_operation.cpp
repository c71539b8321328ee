#include "sub_operation.h"

#include "evx_job_manager_factory.h"

namespace TargetOperations {

SubOperation::SubOperation() = default;

SubOperation::SubOperation(OperationServer* server) : Operation(server) {}

SubOperation::SubOperation(const SubOperation& other)
    : Operation(other),
      propertyDb_(other.propertyDb_),
      moduleId_(other.moduleId_),
      adapter_(other.adapter_),
      active_(other.active_),
      registeredId_(other.registeredId_)
{
}

SubOperation::~SubOperation() = default;

IOperation* SubOperation::Clone()
{
    return MakeOrNull<SubOperation>(*this);
}

bool SubOperation::Program(bool, IProperty*, std::string&)
{
    return true;
}

bool SubOperation::ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t&)
{
    return Program(enable, root, error);
}

void SubOperation::ApplyProperties(IProperty* hostTree, IProperty* root)
{
    if (rootProperty_ == nullptr || root == nullptr) {
        return;
    }
    KitCall([&] { ConvertBack(propertyDb_, hostTree, root, nullptr, nullptr); });
    KitCall([&] { UpdateSubProperties(propertyDb_, root); });
    SetRootProperty(root);
}

void SubOperation::AttachAdapter(IHostTarget* target)
{
    if (jobManager_ != nullptr) {
        return;
    }
    adapter_ = target;
    jobManager_ = CreateJobManagerInterface(target, false);
}

bool SubOperation::IsEnabled(std::uint32_t)
{
    return false;
}

void SubOperation::SetRootProperty(IProperty* root)
{
    auto* property = dynamic_cast<Property*>(root);
    // The clone comes first: the root given may be the job tree itself.
    Property* copy = property != nullptr ? property->Clone() : nullptr;
    if (copy == nullptr) {
        return;
    }
    if (rootProperty_ != nullptr) {
        rootProperty_->Release();
    }
    rootProperty_ = copy;
}

void SubOperation::SetOperationServer(OperationServer* server)
{
    server_ = server;
}

void SubOperation::SetModuleId(std::uint32_t moduleId)
{
    moduleId_ = moduleId;
}

std::uint32_t SubOperation::GetModuleId()
{
    return moduleId_;
}

std::uint32_t SubOperation::GetFirstMasterId()
{
    return 0xFFFFFFFF;
}

void SubOperation::SetMasterList(const std::vector<std::uint32_t>&) {}

IProperty* SubOperation::CloneTreeIfEnabled()
{
    auto* property = dynamic_cast<Property*>(rootProperty_);
    return active_ && property != nullptr ? property->Clone() : nullptr;
}

void SubOperation::ReleaseJobManager()
{
    if (jobManager_ == nullptr) {
        return;
    }
    jobManager_->RemoveCallback(this);
    jobManager_->Release();
    jobManager_ = nullptr;
}

}  // namespace TargetOperations
