// The module of a system trace source: only the register access of the base
// module, through which the channel driver reads the source's ATB_POINTER.
// Enable and Disable do nothing.
#pragma once

#include <cstdint>

#include "base_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class STMModule : public BaseModule {
public:
    static constexpr uint32_t kAccessSize = 4;

    STMModule() : BaseModule(kAccessSize) {}
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
