#include "target_tpiu.h"

#include "brisk_device.h"
#include "device_numbers.h"

namespace EvxTrace {
namespace Brisk {

namespace {

// class name, source attribute, processor family, the attributes' value
constexpr SocCommon::TpiuRow_t kTpiuRow = {"EvxTrace::Brisk::TargetTpiu_t", "ZEL Source", CPU_FAMILY_ARM, "0"};

}  // namespace

TargetTpiu_t::TargetTpiu_t(BriskDevice_t* device, const std::string& name)
    : SocCommon::TargetTpiu_t(device, name, kTpiuRow)
{
}

}  // namespace Brisk
}  // namespace EvxTrace
