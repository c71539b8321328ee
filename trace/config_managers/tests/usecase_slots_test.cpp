// Other modules call the infos and records by the position of their virtual
// operations: these tests pin the positions the header promises.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "usecase_records.h"

namespace {

// The vtable entry that a pointer to a virtual member function names. In
// the tool chain's C++ ABI such a pointer holds 1 + the entry's byte offset.
template <class Member>
std::size_t Entry(Member member)
{
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof(member) == sizeof(representation));
    std::memcpy(&representation, &member, sizeof(representation));
    return (representation.pointer - 1) / sizeof(void*);
}

template <class... Members>
std::vector<std::size_t> Entries(Members... members)
{
    return {Entry(members)...};
}

std::vector<std::size_t> Range(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> range;
    for (std::size_t entry = first; entry <= last; ++entry) {
        range.push_back(entry);
    }
    return range;
}

TEST(UsecaseSlots, Infos)
{
    using Base = UsecaseInfoIFBase;
    EXPECT_EQ(Entries(&Base::SetId, &Base::GetId, &Base::SetName, &Base::GetName, &Base::SetProbe, &Base::GetProbe,
                      &Base::SetSw, &Base::GetSw, &Base::SetJobId, &Base::GetJobId),
              Range(0, 9));
    EXPECT_EQ(Entries(&UsecaseInfoIF::SetSuppress, &UsecaseInfoIF::GetSuppress, &UsecaseInfoIF::AddItem,
                      &UsecaseInfoIF::AddEntry, &UsecaseInfoIF::GetItemCount, &UsecaseInfoIF::GetEntryCount,
                      &UsecaseInfoIF::GetItem, &UsecaseInfoIF::GetEntry),
              Range(10, 17));
    EXPECT_EQ(Entries(&BWUsecaseInfoIF::SetDoBit, &BWUsecaseInfoIF::GetDoBit, &BWUsecaseInfoIF::SetCr,
                      &BWUsecaseInfoIF::GetCr, &BWUsecaseInfoIF::SetDf, &BWUsecaseInfoIF::GetDf,
                      &BWUsecaseInfoIF::SetMode, &BWUsecaseInfoIF::GetMode),
              Range(10, 17));
    // The classes add nothing before their destructors (slot 18, and 10 for
    // the power/clock info).
    EXPECT_EQ(Entry(&UsecaseInfo::GetEntry), 17u);
    EXPECT_EQ(Entry(&BWUsecaseInfo::GetMode), 17u);
    EXPECT_EQ(Entry(&PMIUsecaseInfo::GetJobId), 9u);
}

// The destructor in slot 0 takes two entries in this ABI, so slot n is
// entry n + 1.
template <class Record>
std::vector<std::size_t> RecordEntries()
{
    return Entries(&Record::GetCount, &Record::Remove, &Record::Clear, &Record::Add, &Record::Get,
                   &Record::GetTemplate, &Record::Print, &Record::Read);
}

TEST(UsecaseSlots, Records)
{
    EXPECT_EQ(RecordEntries<UsecaseRecord>(), Range(2, 9));
    EXPECT_EQ(RecordEntries<BWUsecaseRecord>(), Range(2, 9));
    EXPECT_EQ(RecordEntries<PMIUsecaseRecord>(), Range(2, 9));
}

}  // namespace
