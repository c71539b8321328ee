// The server's lists: the enabled operations the host reads, and what the
// operations keep up to date through the internal operations (the category
// items, the trace jobs, the shared texts, the suspended watch points).
#include <algorithm>
#include <cstring>

#include "disabled_item.h"
#include "evx_job_manager_interface.h"
#include "operation.h"
#include "operation_server.h"

namespace TargetOperations {

namespace {

// Writes the listed operations the test accepts, each with a reference, but
// no more than the host's array holds.
template <typename Accepts>
void HandOut(const std::vector<Operation*>& listed, IOperation** operations, std::uint32_t room, Accepts accepts)
{
    if (operations == nullptr) {
        return;
    }
    std::uint32_t written = 0;
    for (Operation* operation : listed) {
        if (written == room) {
            break;
        }
        if (accepts(*operation)) {
            operation->AddRef();
            operations[written++] = operation;
        }
    }
}

bool IsTriggered(const Operation& operation)
{
    return operation.IsTriggered();
}

// The first entry of the operation's job number.
std::vector<Operation*>::iterator FindJob(std::vector<Operation*>& listed, const Operation& operation)
{
    return std::find_if(listed.begin(), listed.end(),
                        [&](Operation* entry) { return entry->JobNumber() == operation.JobNumber(); });
}

}  // namespace

unsigned OperationServer::GetNumOperations()
{
    reportedOperations_ = static_cast<std::uint32_t>(enabledOperations_.size());
    return reportedOperations_;
}

void OperationServer::GetOperations(IOperation** operations)
{
    HandOut(enabledOperations_, operations, reportedOperations_, [](const Operation&) { return true; });
}

unsigned OperationServer::GetNumHaltingOperations()
{
    reportedHaltingOperations_ =
        static_cast<std::uint32_t>(std::count_if(enabledOperations_.begin(), enabledOperations_.end(),
                                                 [](Operation* operation) { return IsTriggered(*operation); }));
    return reportedHaltingOperations_;
}

void OperationServer::GetHaltingOperations(IOperation** operations)
{
    HandOut(enabledOperations_, operations, reportedHaltingOperations_, IsTriggered);
}

JobManagerInterface* OperationServer::GetJobManager()
{
    if (jobManager_ != nullptr) {
        jobManager_->AddRef();
    }
    return jobManager_;
}

bool OperationServer::AddEnabledOperation(Operation* operation)
{
    if (operation == nullptr) {
        return false;
    }
    const auto same = FindJob(enabledOperations_, *operation);
    const bool replaced = same != enabledOperations_.end();
    if (replaced) {
        enabledOperations_.erase(same);
    }
    enabledOperations_.push_back(operation);
    return !replaced && enabledOperations_.size() == 1;
}

bool OperationServer::RemoveEnabledOperation(Operation* operation)
{
    if (operation == nullptr) {
        return false;
    }
    const auto same = FindJob(enabledOperations_, *operation);
    if (same != enabledOperations_.end()) {
        enabledOperations_.erase(same);
    }
    return false;
}

std::uint32_t OperationServer::AddDisabledItem(DisabledItem* item)
{
    if (item != nullptr) {
        const auto same = std::find_if(disabledItems_.begin(), disabledItems_.end(), [&](DisabledItem* entry) {
            return std::strcmp(entry->GetPropertyName(), item->GetPropertyName()) == 0 &&
                   std::strcmp(entry->GetPropertyValue(), item->GetPropertyValue()) == 0;
        });
        if (same == disabledItems_.end()) {
            disabledItems_.push_back(item);
        } else {
            DisabledItem* kept = *same;
            const std::int32_t job = item->GetJob(0);
            if (!kept->HasJob(job)) {
                kept->AddJob(job);
            }
            if (item->IsMarked()) {
                kept->SetMarked(job, true);
            }
            // The item is the server's: one that keeps a job it cannot give
            // up (a negative one) goes all the same.
            if (item->RemoveJob(job) != 0) {
                delete item;
            }
        }
    }
    return static_cast<std::uint32_t>(disabledItems_.size());
}

void OperationServer::RemoveJobFromDisabledItems(std::int32_t job)
{
    // An item that gave up its last job has deleted itself: it leaves the
    // list, and the scan starts again.
    for (bool removed = true; removed;) {
        removed = false;
        for (auto entry = disabledItems_.begin(); entry != disabledItems_.end(); ++entry) {
            if ((*entry)->RemoveJob(job) == 0) {
                disabledItems_.erase(entry);
                removed = true;
                break;
            }
        }
    }
}

namespace {

// Whether the item names a job other than this one; a "Global Category"
// "System" item of one job never does.
bool NamesOtherJob(DisabledItem& item, std::int32_t job)
{
    const int jobs = item.GetNumJobs();
    if (jobs == 1 && std::strcmp(item.GetPropertyName(), "Global Category") == 0 &&
        std::strcmp(item.GetPropertyValue(), "System") == 0) {
        return false;
    }
    for (int index = 0; index < jobs; ++index) {
        if (item.GetJob(index) != job) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t OperationServer::GetNumDisabledItems(std::int32_t job)
{
    return static_cast<std::uint32_t>(std::count_if(disabledItems_.begin(), disabledItems_.end(),
                                                    [&](DisabledItem* item) { return NamesOtherJob(*item, job); }));
}

std::uint32_t OperationServer::GetDisabledItems(DisabledItem** items, std::int32_t job)
{
    std::uint32_t written = 0;
    if (items == nullptr) {
        return written;
    }
    for (DisabledItem* item : disabledItems_) {
        if (NamesOtherJob(*item, job)) {
            items[written++] = item;
        }
    }
    return written;
}

void OperationServer::AddTraceJob(std::int32_t job)
{
    traceJobs_.push_back(job);
}

void OperationServer::RemoveTraceJob(std::int32_t job)
{
    const auto found = std::find(traceJobs_.begin(), traceJobs_.end(), job);
    if (found != traceJobs_.end()) {
        traceJobs_.erase(found);
    }
}

std::uint32_t OperationServer::GetNumTraceJobs() const
{
    return static_cast<std::uint32_t>(traceJobs_.size());
}

bool OperationServer::IsTraceJob(std::int32_t job) const
{
    return std::find(traceJobs_.begin(), traceJobs_.end(), job) != traceJobs_.end();
}

namespace {

void ReleaseUser(std::string& text, std::uint32_t& users)
{
    if (users > 0) {
        --users;
    }
    if (users == 0) {
        text.clear();
    }
}

}  // namespace

void OperationServer::SetTraceTypeText(const char* text)
{
    traceTypeText_ = text != nullptr ? text : "";
    ++traceTypeUsers_;
}

void OperationServer::ReleaseTraceTypeText()
{
    ReleaseUser(traceTypeText_, traceTypeUsers_);
}

void OperationServer::SetEventCategoryText(const char* text)
{
    globalEventCategoryText_ = text != nullptr ? text : "";
    ++eventCategoryUsers_;
}

void OperationServer::ReleaseEventCategoryText()
{
    ReleaseUser(globalEventCategoryText_, eventCategoryUsers_);
}

bool OperationServer::IsWithDataInUse(std::int32_t job)
{
    return std::any_of(enabledOperations_.begin(), enabledOperations_.end(), [&](Operation* operation) {
        return operation->JobNumber() != job && operation->IsWithData();
    });
}

void OperationServer::SuspendOtherWatchpoints(std::int32_t job, bool resume)
{
    static std::vector<std::int32_t> saved;
    constexpr std::int32_t kNoJob = -1;
    // The position among the operations that count, so that the job's own
    // entry, skipped, moves no saved number to another operation.
    std::size_t counted = 0;
    // By index: an operation's job may change the list.
    for (std::size_t index = 0; index < enabledOperations_.size(); ++index) {
        Operation* operation = enabledOperations_[index];
        if (operation->JobNumber() == job) {
            continue;
        }
        if (coreKind_ == 1) {
            if (!operation->IsWatchpointWithoutData()) {
                continue;
            }
            if (!resume) {
                saved.push_back(operation->JobNumber());
                operation->SubmitJob(false, false, kNoJob);
            } else if (!saved.empty()) {
                operation->SubmitJob(true, false, saved.front());
                saved.clear();
            }
            break;
        }
        if (!resume) {
            saved.push_back(operation->JobNumber());
            operation->SubmitJob(false, false, kNoJob);
        } else if (counted < saved.size()) {
            operation->SubmitJob(true, false, saved[counted]);
        }
        ++counted;
    }
    if (resume) {
        saved.clear();
    }
}

}  // namespace TargetOperations
