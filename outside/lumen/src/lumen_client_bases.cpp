/*
 * Gives the library's clients a base whose hooks do nothing and answer 0 or true, so a derived
 * client need only supply the ones it cares about. The state kept is a name and the last job
 * event: OnJobEvent stores its kind and job number, and GetNotifyType and GetJobNum read them
 * back.
 */
#include "lumen_job_manager.h"

namespace Qx {
namespace Kel {
namespace Lumen {

LMClientBaseIF::~LMClientBaseIF() = default;

LMClientBase::LMClientBase() = default;

LMClientBase::~LMClientBase() = default;

// Compares identity: two clients with the same name and event are still different.
bool LMClientBase::operator==(const LMClientBaseIF& other) const
{
    return this == &other;
}

bool LMClientBase::LMMClientInit(const char* name, lumenToolsJobIF::eJobType)
{
    name_ = name != nullptr ? name : "";
    return true;
}

void LMClientBase::RegisterForSystemEvents(const char*, bool) {}

void LMClientBase::RegisterForJobEvents() {}

bool LMClientBase::OnSystemEvent(lumenToolsMgrIF::eLumenEvent, int)
{
    return true;
}

bool LMClientBase::OnJobEvent(JobMgrIF::eNotifyType type, int job)
{
    notifyType_ = type;
    jobNumber_ = job;
    return true;
}

int LMClientBase::DoRunSetup()
{
    return 0;
}

void LMClientBase::EnableHalts() {}

void LMClientBase::DisableHalts() {}

int LMClientBase::HandleJobUpdate()
{
    return 0;
}

int LMClientBase::HandleHalt()
{
    return 0;
}

int LMClientBase::GetNotifyType()
{
    return notifyType_;
}

int LMClientBase::GetJobNum()
{
    return jobNumber_;
}

// The text belongs to name_, so the pointer holds only until LMMClientInit or Copy changes the
// name.
const char* LMClientBase::GetClientName() const
{
    return name_.c_str();
}

bool LMClientBase::OnSystemEvent(int event, int value)
{
    return OnSystemEvent(static_cast<lumenToolsMgrIF::eLumenEvent>(event), value);
}

bool LMClientBase::OnJobEvent(int type, int job)
{
    return OnJobEvent(static_cast<JobMgrIF::eNotifyType>(type), job);
}

void LMClientBase::Copy(const LMClientBase& other)
{
    name_ = other.name_;
    notifyType_ = other.notifyType_;
    jobNumber_ = other.jobNumber_;
}

LMClientBaseEx::LMClientBaseEx() = default;

LMClientBaseEx::~LMClientBaseEx() = default;

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
