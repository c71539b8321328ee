#include "ip_testing/tallyset_model.h"

#include <utility>

namespace IpTesting {

namespace {

constexpr uint32_t kCounters = 8;

}  // namespace

TallySetModel::TallySetModel(std::string processor, uint16_t page, uint64_t base)
    : CellModel(std::move(processor), page, base, Ctcntr(kCounters))
{
    for (uint32_t counter = 0; counter < kCounters; ++counter) {
        SetOwnership(counter, kFree);
        SetControl(counter, 0);
        SetCount(counter, 0);
    }
}

void TallySetModel::OnWrite(uint32_t offset, uint32_t& value)
{
    for (const uint32_t counter : claimedFirst_) {
        if (offset == Ctown(counter) && value != kFree) {
            value = kAnotherOwnerGaveUp;
            claimedFirst_.erase(counter);
            return;
        }
    }
}

}  // namespace IpTesting
