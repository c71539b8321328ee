// The service's lumen client: its registrations per CPU id and the job events
// it passes on.
#include "web_lm_client.h"

#include <cstring>

#include "web_lm_error.h"

namespace {

using Qx::Kel::Lumen::JobMgrIF;
using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Lumen::lumenToolsJobIF;
using Qx::Kel::Lumen::lumenToolsMgrIF;

// The job events the client passes on.
constexpr int kPreRunEvent = 0;
constexpr int kJobUpdateEvent = 3;

const char* NameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}

}  // namespace

WebLMClientBase::WebLMClientBase(WebLMClientEventIf* events) : events_(events) {}

WebLMClientBase::~WebLMClientBase()
{
    if (manager_ == nullptr) {
        return;
    }
    for (const std::int32_t id : attachedIds_) {
        try {
            manager_->RemoveClient(this, id);
        } catch (...) {
            // lumen answers for itself; the client goes all the same.
        }
    }
}

bool WebLMClientBase::operator==(const LMClientBaseIF& other) const
{
    return std::strcmp(NameOrEmpty(GetClientName()), NameOrEmpty(other.GetClientName())) == 0;
}

bool WebLMClientBase::LMMClientInit(const char* name, lumenToolsJobIF::eJobType value)
{
    name_ = NameOrEmpty(name);
    value_ = static_cast<std::int32_t>(value);
    return true;
}

void WebLMClientBase::RegisterForSystemEvents(const char*, bool) {}

void WebLMClientBase::RegisterForJobEvents() {}

bool WebLMClientBase::OnSystemEvent(lumenToolsMgrIF::eLumenEvent event, int value)
{
    lastSystemEvent_ = static_cast<std::uint32_t>(event);
    lastSystemEventValue_ = static_cast<std::uint32_t>(value);
    return true;
}

bool WebLMClientBase::OnSystemEvent(int event, int value)
{
    return OnSystemEvent(static_cast<lumenToolsMgrIF::eLumenEvent>(event), value);
}

bool WebLMClientBase::OnJobEvent(JobMgrIF::eNotifyType kind, int id)
{
    if (events_ == nullptr) {
        return true;
    }
    if (kind == kPreRunEvent) {
        events_->OnPreRun(NameOf(id));
    } else if (kind == kJobUpdateEvent) {
        events_->OnJobUpdate(NameOf(id));
    }
    return true;
}

bool WebLMClientBase::OnJobEvent(int kind, int id)
{
    return OnJobEvent(static_cast<JobMgrIF::eNotifyType>(kind), id);
}

int WebLMClientBase::DoRunSetup()
{
    return 0;
}

void WebLMClientBase::EnableHalts() {}

void WebLMClientBase::DisableHalts() {}

int WebLMClientBase::HandleJobUpdate()
{
    return 0;
}

int WebLMClientBase::HandleHalt()
{
    return 0;
}

int WebLMClientBase::GetNotifyType()
{
    return 0;
}

int WebLMClientBase::GetJobNum()
{
    return -1;
}

const char* WebLMClientBase::GetClientName() const
{
    return name_.empty() ? nullptr : name_.c_str();
}

bool WebLMClientBase::Init(const char* name, std::int32_t value, lumenToolsMgrIF* manager, JobMgrIF* jobManager)
{
    manager_ = manager;
    jobManager_ = jobManager;
    return LMMClientInit(name, static_cast<lumenToolsJobIF::eJobType>(value));
}

void WebLMClientBase::RequireLumen() const
{
    if (manager_ == nullptr || jobManager_ == nullptr) {
        throw WebLMError("", "EVX not available", "", lumenToolsErrorIF::Error);
    }
}

void WebLMClientBase::Attach(const std::string& cpu, bool makeCurrent)
{
    RequireLumen();
    const std::int32_t id = static_cast<std::int32_t>(jobManager_->GetCpuID(cpu.c_str()));
    {
        const std::lock_guard<std::mutex> hold(namesLock_);
        namesById_.emplace(id, cpu);
    }
    if (attachedIds_.count(id) != 0) {
        return;
    }
    if (makeCurrent) {
        currentName_ = cpu;
        currentId_ = id;
    }
    manager_->AddClient(this, id);
    attachedIds_.insert(id);
    attached_ = true;
}

bool WebLMClientBase::Detach(const std::string& cpu)
{
    RequireLumen();
    const std::int32_t id = static_cast<std::int32_t>(jobManager_->GetCpuID(cpu.c_str()));
    {
        const std::lock_guard<std::mutex> hold(namesLock_);
        namesById_.erase(id);
    }
    attachedIds_.erase(id);
    if (id == currentId_) {
        currentId_ = -1;
        currentName_.clear();
    }
    manager_->RemoveClient(this, id);
    attached_ = !attachedIds_.empty();
    return attached_;
}

int WebLMClientBase::Reattach()
{
    RequireLumen();
    reattached_ = true;
    // Without a current id there is nothing to register again; a client
    // held for an id it never attached would outlive its removal.
    if (currentId_ < 0) {
        return -1;
    }
    return manager_->AddClient(this, currentId_);
}

std::string WebLMClientBase::NameOf(std::int32_t id)
{
    const std::lock_guard<std::mutex> hold(namesLock_);
    return namesById_[id];
}
