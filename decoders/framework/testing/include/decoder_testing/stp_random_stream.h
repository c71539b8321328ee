// Random STP version 2 streams for differential tests and benchmarks.
#pragma once

#include <cstdint>
#include <random>

#include "decoder_testing/stp_nibble_writer.h"

namespace DecoderTesting {

// A sync, a version packet of the format (3 natural binary, 4 Gray), then
// packetCount random picks of: 8-bit master, 8- and 16-bit channel, MERR,
// GERR, data of every size in the plain, marker and timestamp forms, NULL,
// NULL with timestamp, flag with timestamp, trigger with and without
// timestamp, frequency, and now and then a sync with a version packet again.
// Gray timestamps have at most 8 nibbles, binary ones any length. Only
// packets that every STP version 2 reader reads alike: no 16-bit master, no
// user or time packets, no reserved opcodes.
StpNibbleWriter RandomStpStream(std::mt19937_64& random, uint8_t format, int packetCount);

}  // namespace DecoderTesting
