// One-line descriptions of use-case infos, so that tests compare every
// field of what a record holds with a line of expected text.
#pragma once

#include <string>
#include <vector>

#include "usecase_records.h"

namespace UsecaseTesting {

// "id=3 name=core probe= sw=0 jobid=-1 suppress=0", then " #3=DDR0" per
// item and " [name|formula|unit|code|ofmask]" per entry.
std::string Describe(const UsecaseInfo& info);
// "sid=0 name= probe= sw=65535 jobid=-1 cr=0 df=1 mode=1 do=254"
std::string Describe(const BWUsecaseInfo& info);
// "name=CMI0 sw=65535"
std::string Describe(const PMIUsecaseInfo& info);

// The descriptions of a record's infos, in list order.
// The power/clock record's Get goes by monitor kind, so its list is seen
// through its printed text.
std::vector<std::string> DescribeAll(PMIUsecaseRecord& record);
template <class Record>
std::vector<std::string> DescribeAll(Record& record)
{
    std::vector<std::string> descriptions;
    for (std::uint32_t index = 0; index < record.GetCount(); ++index) {
        descriptions.push_back(Describe(*record.Get(index)));
    }
    return descriptions;
}

}  // namespace UsecaseTesting
