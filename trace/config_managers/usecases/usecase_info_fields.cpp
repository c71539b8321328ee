// Slots 0 to 9 of the statistics and bus-watch use cases, and the keys of
// their fields in use-case text.
#include "usecase_kinds.h"
#include "usecase_text_reader.h"

template <class InfoIF>
void UsecaseInfoFields<InfoIF>::SetId(std::int32_t id)
{
    id_ = id;
}

template <class InfoIF>
std::int32_t UsecaseInfoFields<InfoIF>::GetId() const
{
    return id_;
}

template <class InfoIF>
void UsecaseInfoFields<InfoIF>::SetName(const char* name)
{
    name_ = UsecaseText::TextOrEmpty(name);
}

template <class InfoIF>
const char* UsecaseInfoFields<InfoIF>::GetName() const
{
    return name_.c_str();
}

template <class InfoIF>
void UsecaseInfoFields<InfoIF>::SetProbe(const char* probe)
{
    probe_ = UsecaseText::TextOrEmpty(probe);
}

template <class InfoIF>
const char* UsecaseInfoFields<InfoIF>::GetProbe() const
{
    return probe_.c_str();
}

template <class InfoIF>
void UsecaseInfoFields<InfoIF>::SetSw(std::int32_t sampleWindow)
{
    sw_ = sampleWindow;
}

template <class InfoIF>
std::int32_t UsecaseInfoFields<InfoIF>::GetSw() const
{
    return sw_;
}

template <class InfoIF>
void UsecaseInfoFields<InfoIF>::SetJobId(std::int32_t jobId)
{
    jobId_ = jobId;
}

template <class InfoIF>
std::int32_t UsecaseInfoFields<InfoIF>::GetJobId() const
{
    return jobId_;
}

template class UsecaseInfoFields<UsecaseInfoIF>;
template class UsecaseInfoFields<BWUsecaseInfoIF>;

namespace UsecaseText {

bool ApplySharedKey(UsecaseInfoIFBase& info, const char* idKey, const std::string& key, const std::string& value)
{
    if (key == idKey) {
        info.SetId(ReadNumber(value));
    } else if (key == "name") {
        info.SetName(value.c_str());
    } else if (key == "probe") {
        info.SetProbe(value.c_str());
    } else if (key == "sw") {
        info.SetSw(ReadNumber(value));
    } else if (key == "jobid") {
        info.SetJobId(ReadNumber(value));
    } else {
        return false;
    }
    return true;
}

}  // namespace UsecaseText
