#include "xtm_resource.h"

#include <cstddef>

namespace {

constexpr std::int32_t kModuleCount = 10;

XTMResource resources[kModuleCount];

}  // namespace

XTMResource* XTMResource::Get(std::int32_t index)
{
    return &resources[index >= 0 && index < kModuleCount ? static_cast<std::size_t>(index) : 0];
}
