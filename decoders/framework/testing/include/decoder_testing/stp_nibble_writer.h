// The decoder tests write STP version 2 nibble streams with the simulation's
// own writer, the one the STM model emits its trace with.
#pragma once

#include "ip_testing/stp_nibble_writer.h"

namespace DecoderTesting {

using IpTesting::StpNibbleWriter;

}  // namespace DecoderTesting
