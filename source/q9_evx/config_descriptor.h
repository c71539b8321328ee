// The descriptors of the vector-DSP core's event-triggering driver, over its
// resource base, and the pool its system keeps them in.
#pragma once

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"

namespace q9_evx {

class evx_resource_base;

using internal_config_descriptor = evx_common::internal_config_descriptor<evx_resource_base>;
using descriptor_pool = evx_common::descriptor_pool<internal_config_descriptor>;

}  // namespace q9_evx
