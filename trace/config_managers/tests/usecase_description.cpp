/*
 * Turns use cases into single-line texts, so that a test can compare a whole use case with one
 * string. The Describe overloads read the fields through getters; one starts with "id=" and
 * another with "sid=", which keeps them apart in a mixed list. DescribeAll takes another way here:
 * it lets the record print itself and picks the lines it needs out of that text.
 */
#include "usecase_description.h"

#include <sstream>

namespace UsecaseTesting {

std::string Describe(const UsecaseInfo& info)
{
    std::ostringstream text;
    text << "id=" << info.GetId() << " name=" << info.GetName() << " probe=" << info.GetProbe()
         << " sw=" << info.GetSw() << " jobid=" << info.GetJobId() << " suppress=" << info.GetSuppress();
    // Items and entries are added only where there are some, so a plain use case ends at its
    // suppress field.
    for (std::uint32_t index = 0; index < info.GetItemCount(); ++index) {
        const UsecaseInfo::Item* item = info.GetItem(index);
        text << " #" << item->number << "=" << item->text;
    }
    for (std::uint32_t index = 0; index < info.GetEntryCount(); ++index) {
        const UsecaseInfo::Entry* entry = info.GetEntry(index);
        text << " [" << entry->name << "|" << entry->formula << "|" << entry->unit << "|" << entry->formulaCode
             << "|" << entry->ofmask << "]";
    }
    return text.str();
}

std::string Describe(const BWUsecaseInfo& info)
{
    std::ostringstream text;
    text << "sid=" << info.GetId() << " name=" << info.GetName() << " probe=" << info.GetProbe()
         << " sw=" << info.GetSw() << " jobid=" << info.GetJobId() << " cr=" << info.GetCr()
         << " df=" << info.GetDf() << " mode=" << info.GetMode() << " do=" << info.GetDoMask();
    return text.str();
}

std::string Describe(const PMIUsecaseInfo& info)
{
    return "name=" + std::string(info.GetName()) + " sw=" + std::to_string(info.GetSw());
}

std::vector<std::string> DescribeAll(PMIUsecaseRecord& record)
{
    std::string text;
    record.Print(text);
    std::istringstream in(text);
    std::vector<std::string> descriptions;
    std::string description;
    for (std::string line; std::getline(in, line);) {
        // A closing brace ends one use case. Printed lines other than those for name and sw are
        // skipped, so "name=CMI0" and "sw=65535" join to "name=CMI0 sw=65535".
        if (line == "}") {
            descriptions.push_back(description);
            description.clear();
        } else if (line.rfind("name=", 0) == 0 || line.rfind("sw=", 0) == 0) {
            description += (description.empty() ? "" : " ") + line;
        }
    }
    return descriptions;
}

}  // namespace UsecaseTesting
