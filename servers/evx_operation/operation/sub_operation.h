// The base of every system-trace sub-operation: an operation the host never
// sees, which programs one on-chip module for the operations that use it.
// The operation's enable and property paths find or make it, give it their
// server, a target and their tree, then let it program its module
// (Program, or ProgramJob for the modules of one operation alone) and take
// the host's changes (ApplyProperties).
//
// The base programs nothing: Program and ProgramJob succeed, IsEnabled
// answers false and a module has no master id (0xFFFFFFFF). Each derived
// class overrides Clone for its own class, so that a copy of an operation
// keeps its sub-operations' classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operation.h"

namespace TargetOperations {

class IHostTarget;

class SubOperation : public Operation {
public:
    // No server and no job manager; AttachAdapter makes the interface.
    SubOperation();
    // The operation part built for the server, with its job manager.
    explicit SubOperation(OperationServer* server);
    // The operation's copy and the module's fields.
    SubOperation(const SubOperation& other);

    // A copy of the same class, with its maker's reference; null when it
    // cannot be allocated.
    IOperation* Clone() override;

    // Programs (enable) or releases the module from the tree; true here. The
    // error receives the reason of a failure.
    virtual bool Program(bool enable, IProperty* root, std::string& error);
    // The same for a module of one operation alone, which may give the job
    // its number; here as Program, the number unchanged.
    virtual bool ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t& job);
    // With a tree of its own: the host's values into the given tree and its
    // sub-properties rebuilt (each kit call guarded as the tree loaders
    // guard theirs), then a clone of it becomes the job tree.
    virtual void ApplyProperties(IProperty* hostTree, IProperty* root);
    // Without a job manager: keeps the target and makes the DSP form of the
    // interface for it (what the factory throws passes); otherwise nothing.
    virtual void AttachAdapter(IHostTarget* target);
    // Whether the module of that code is programmed by this sub-operation;
    // false here.
    virtual bool IsEnabled(std::uint32_t moduleCode);
    // A clone of the tree of the kit becomes the job tree; null, or a tree
    // that cannot be cloned, changes nothing.
    virtual void SetRootProperty(IProperty* root);
    virtual void SetOperationServer(OperationServer* server);
    virtual void SetModuleId(std::uint32_t moduleId);
    virtual std::uint32_t GetModuleId();
    // The module's first system-trace master id while it is programmed;
    // 0xFFFFFFFF here.
    virtual std::uint32_t GetFirstMasterId();
    // The masters the trace export passes; nothing here.
    virtual void SetMasterList(const std::vector<std::uint32_t>& masters);
    // A clone of the job tree while the module is programmed (active) and
    // has one, with one reference; else null.
    virtual IProperty* CloneTreeIfEnabled();

    // Takes the callback off the job manager and gives its reference back.
    void ReleaseJobManager();

    // The module is programmed.
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    IHostTarget* Adapter() const { return adapter_; }
    // The function number the process-wide cache made it for.
    void SetRegisteredId(std::uint32_t registeredId) { registeredId_ = registeredId; }
    std::uint32_t GetRegisteredId() const { return registeredId_; }
    std::int32_t PropertyDatabase() const { return propertyDb_; }

protected:
    ~SubOperation() override;

    // The module's property database; -1 for none.
    std::int32_t propertyDb_ = -1;
    std::uint32_t moduleId_ = 0;
    // The target the registers are reached through; not owned.
    IHostTarget* adapter_ = nullptr;
    bool active_ = false;
    std::uint32_t registeredId_ = 0;
};

}  // namespace TargetOperations
