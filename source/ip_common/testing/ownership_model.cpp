#include "ip_testing/ownership_model.h"

#include <utility>

namespace IpTesting {

namespace {

constexpr uint32_t kRequest = 0x1;

}  // namespace

uint32_t OwnershipAfterWrite(uint32_t held, uint32_t written)
{
    uint32_t owner = (held >> 1) & 0x3;
    if ((written & kRequest) == 0) {
        owner = OwnershipModel::kFree;
    } else if (owner == OwnershipModel::kFree) {
        owner = OwnershipModel::kThisDebugger;
    }
    return (owner << 1) | (written & kRequest);
}

OwnershipModel::OwnershipModel(std::string processor, uint16_t page, uint64_t address)
    : CellModel(std::move(processor), page, address, 4)
{
    SetOwner(kFree);
}

void OwnershipModel::OnWrite(uint32_t, uint32_t& value)
{
    value = OwnershipAfterWrite(Word(0), value);
}

}  // namespace IpTesting
