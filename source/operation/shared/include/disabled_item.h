// A claim of a shared hardware resource chosen through a property value (for
// example "Global Category" = "Memory"): the property, the value and the jobs
// that hold it. The host keeps the item and greys the value out for other
// operations while it exists.
//
// The job manager makes it with new and hands it to the host, which owns it
// from then on. It ends through its destructor or when RemoveJob takes its
// last job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TargetOperations {

class DisabledItem {
public:
    // The job id is kept as given, also -1 (no job yet); a marked item lists it
    // as marked too.
    DisabledItem(const char* propertyName, const char* propertyValue, std::int32_t jobId, bool marked);
    virtual ~DisabledItem();

    DisabledItem(const DisabledItem&) = delete;
    DisabledItem& operator=(const DisabledItem&) = delete;

    virtual void SetPropertyName(const char* name);
    virtual void SetPropertyValue(const char* value);
    virtual const char* GetPropertyName();
    virtual const char* GetPropertyValue();
    virtual int GetNumJobs();
    // -1 when the index is out of range.
    virtual std::int32_t GetJob(int index);
    // Removes the job (a negative id changes nothing) and answers how many
    // remain. Removing the last job deletes the item and answers 0. Removing
    // the last marked job clears the mark.
    virtual int RemoveJob(std::int32_t jobId);
    // Adds a job id of 0 or more that is not listed yet.
    virtual void AddJob(std::int32_t jobId);
    virtual bool HasJob(std::int32_t jobId);
    // Whether the item is marked and every other job is a marked one.
    virtual bool AllOthersMarked(std::int32_t jobId);
    // Sets the mark; setting it also lists the job as marked.
    virtual void SetMarked(std::int32_t jobId, bool marked);
    virtual bool IsMarked();
    // Takes the other's name, value and mark, and appends its jobs and marked
    // jobs to this item's, repeats kept. Answers this item.
    virtual DisabledItem* CopyFrom(DisabledItem* other);

private:
    std::string propertyName_;
    std::string propertyValue_;
    std::vector<std::int32_t> jobs_;
    std::vector<std::int32_t> markedJobs_;
    bool marked_;
};

}  // namespace TargetOperations
