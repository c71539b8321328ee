#include "ip_testing/ownership_model.h"

#include <utility>

namespace IpTesting {

namespace {

constexpr uint32_t kRequest = 0x1;

}  // namespace

OwnershipModel::OwnershipModel(std::string processor, uint16_t page, uint64_t address)
    : CellModel(std::move(processor), page, address, 4)
{
    SetOwner(kFree);
}

void OwnershipModel::OnWrite(uint32_t, uint32_t& value)
{
    uint32_t owner = Owner();
    if ((value & kRequest) == 0) {
        owner = kFree;
    } else if (owner == kFree) {
        owner = kThisDebugger;
    }
    value = (owner << 1) | (value & kRequest);
}

}  // namespace IpTesting
