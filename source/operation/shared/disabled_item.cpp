#include "disabled_item.h"

#include <algorithm>

namespace TargetOperations {

namespace {

bool Contains(const std::vector<std::int32_t>& jobs, std::int32_t jobId)
{
    return std::find(jobs.begin(), jobs.end(), jobId) != jobs.end();
}

// Removes the first occurrence; false when there is none.
bool RemoveFirst(std::vector<std::int32_t>& jobs, std::int32_t jobId)
{
    const auto found = std::find(jobs.begin(), jobs.end(), jobId);
    if (found == jobs.end()) {
        return false;
    }
    jobs.erase(found);
    return true;
}

}  // namespace

DisabledItem::DisabledItem(const char* propertyName, const char* propertyValue, std::int32_t jobId, bool marked)
    : propertyName_(propertyName != nullptr ? propertyName : ""),
      propertyValue_(propertyValue != nullptr ? propertyValue : ""),
      jobs_{jobId},
      marked_(marked)
{
    if (marked) {
        markedJobs_.push_back(jobId);
    }
}

DisabledItem::~DisabledItem() = default;

void DisabledItem::SetPropertyName(const char* name)
{
    propertyName_ = name != nullptr ? name : "";
}

void DisabledItem::SetPropertyValue(const char* value)
{
    propertyValue_ = value != nullptr ? value : "";
}

const char* DisabledItem::GetPropertyName()
{
    return propertyName_.c_str();
}

const char* DisabledItem::GetPropertyValue()
{
    return propertyValue_.c_str();
}

int DisabledItem::GetNumJobs()
{
    return static_cast<int>(jobs_.size());
}

std::int32_t DisabledItem::GetJob(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < jobs_.size() ? jobs_[static_cast<std::size_t>(index)] : -1;
}

int DisabledItem::RemoveJob(std::int32_t jobId)
{
    if (jobId < 0 || !RemoveFirst(jobs_, jobId)) {
        return GetNumJobs();
    }
    if (jobs_.empty()) {
        delete this;
        return 0;
    }
    if (RemoveFirst(markedJobs_, jobId) && markedJobs_.empty()) {
        marked_ = false;
    }
    return GetNumJobs();
}

void DisabledItem::AddJob(std::int32_t jobId)
{
    if (jobId >= 0 && !Contains(jobs_, jobId)) {
        jobs_.push_back(jobId);
    }
}

bool DisabledItem::HasJob(std::int32_t jobId)
{
    return Contains(jobs_, jobId);
}

bool DisabledItem::AllOthersMarked(std::int32_t jobId)
{
    if (!marked_) {
        return false;
    }
    if (markedJobs_.size() == jobs_.size()) {
        return true;
    }
    return std::all_of(jobs_.begin(), jobs_.end(),
                       [&](std::int32_t job) { return job == jobId || Contains(markedJobs_, job); });
}

void DisabledItem::SetMarked(std::int32_t jobId, bool marked)
{
    marked_ = marked;
    if (marked) {
        markedJobs_.push_back(jobId);
    }
}

bool DisabledItem::IsMarked()
{
    return marked_;
}

DisabledItem* DisabledItem::CopyFrom(DisabledItem* other)
{
    if (other == nullptr) {
        return this;
    }
    // Read the other's lists before growing ours: the other may be this item.
    const std::vector<std::int32_t> otherMarkedJobs = other->markedJobs_;
    const int otherJobCount = other->GetNumJobs();
    SetPropertyName(other->GetPropertyName());
    SetPropertyValue(other->GetPropertyValue());
    marked_ = other->IsMarked();
    for (int index = 0; index < otherJobCount; ++index) {
        jobs_.push_back(other->GetJob(index));
    }
    markedJobs_.insert(markedJobs_.end(), otherMarkedJobs.begin(), otherMarkedJobs.end());
    return this;
}

}  // namespace TargetOperations
