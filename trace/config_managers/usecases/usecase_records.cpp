// The record operations of every use-case kind, and the power/clock record's
// look-up by monitor kind.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "usecase_kinds.h"

namespace {

// The template info of each kind: one per module that links the records,
// made when the module is loaded and never destroyed, since a manager may
// hand it out until the process ends.
template <class Info>
Info& templateInfo = *new Info;

template <class Info, class Predicate>
void RemoveIf(std::vector<Info>& infos, Predicate predicate)
{
    infos.erase(std::remove_if(infos.begin(), infos.end(), predicate), infos.end());
}

}  // namespace

template <class Info, class RecordIF>
UsecaseRecordOf<Info, RecordIF>::~UsecaseRecordOf() = default;

template <class Info, class RecordIF>
std::uint32_t UsecaseRecordOf<Info, RecordIF>::GetCount() const
{
    return static_cast<std::uint32_t>(infos_.size());
}

template <class Info, class RecordIF>
void UsecaseRecordOf<Info, RecordIF>::Remove(std::uint32_t jobId)
{
    RemoveIf(infos_, [jobId](const Info& info) { return static_cast<std::uint32_t>(info.GetJobId()) == jobId; });
}

template <class Info, class RecordIF>
void UsecaseRecordOf<Info, RecordIF>::Clear(bool keepJobs)
{
    if (keepJobs) {
        RemoveIf(infos_, [](const Info& info) { return info.GetJobId() < 0; });
    } else {
        infos_.clear();
    }
}

template <class Info, class RecordIF>
void UsecaseRecordOf<Info, RecordIF>::Add(const Info* info)
{
    if (info) {
        infos_.push_back(*info);
    }
}

template <class Info, class RecordIF>
Info* UsecaseRecordOf<Info, RecordIF>::Get(std::uint32_t index)
{
    return index < infos_.size() ? &infos_[index] : nullptr;
}

template <class Info, class RecordIF>
Info* UsecaseRecordOf<Info, RecordIF>::GetTemplate()
{
    templateInfo<Info> = Info();
    return &templateInfo<Info>;
}

template <class Info, class RecordIF>
std::int32_t UsecaseRecordOf<Info, RecordIF>::Print(std::string& text) const
{
    std::int32_t status = 0;
    for (const Info& info : infos_) {
        status = UsecaseText::PrintBlock(info, text);
    }
    return status;
}

template <class Info, class RecordIF>
std::int32_t UsecaseRecordOf<Info, RecordIF>::Read(std::istream& in)
{
    UsecaseText::ReadBlocks(in, infos_);
    return 0;
}

template class UsecaseRecordOf<UsecaseInfo, UsecaseRecordIF>;
template class UsecaseRecordOf<BWUsecaseInfo, BWUsecaseRecordIF>;
template class UsecaseRecordOf<PMIUsecaseInfo, PMIUsecaseRecordIF>;

namespace {

// The name of the power/clock monitor kind, null for an unknown kind.
const char* MonitorName(std::uint32_t kind)
{
    static const char* const names[] = {"PMI", "CMI0", "CMI1"};
    return kind < std::size(names) ? names[kind] : nullptr;
}

bool IsMonitor(const PMIUsecaseInfo& info, const char* name)
{
    return std::strcmp(info.GetName(), name) == 0;
}

}  // namespace

void PMIUsecaseRecord::Remove(std::uint32_t kind)
{
    const char* name = MonitorName(kind);
    if (!name) {
        infos_.clear();
        return;
    }
    RemoveIf(infos_, [name](const PMIUsecaseInfo& info) { return IsMonitor(info, name); });
}

PMIUsecaseInfo* PMIUsecaseRecord::Get(std::uint32_t kind)
{
    const char* name = MonitorName(kind);
    if (!name) {
        return nullptr;
    }
    const auto found =
        std::find_if(infos_.begin(), infos_.end(), [name](const PMIUsecaseInfo& info) { return IsMonitor(info, name); });
    return found == infos_.end() ? nullptr : &*found;
}
