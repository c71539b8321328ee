// Builds STP version 2 nibble streams: one nibble per byte, every field most
// significant nibble first, as the system-trace data source delivers them.
// The simulation's STM model emits its trace with it, and tests write the
// streams they decode with the same writer.
#pragma once

#include <cstdint>
#include <vector>

namespace EmuTgtLinkSimulation {

class StpNibbleWriter {
public:
    enum class DataForm { kPlain, kMarker, kTimestamp };

    StpNibbleWriter& Nibble(uint8_t nibble);
    // count nibbles of the value, most significant first.
    StpNibbleWriter& Nibbles(uint32_t count, uint64_t value);

    StpNibbleWriter& Sync();  // 21 F nibbles and a 0
    StpNibbleWriter& Version(uint8_t format);  // F 0 0 and the format nibble
    StpNibbleWriter& Master8(uint8_t master);
    StpNibbleWriter& Master16(uint16_t master);
    StpNibbleWriter& Channel8(uint8_t channel);
    StpNibbleWriter& Channel16(uint16_t channel);
    StpNibbleWriter& MasterError(uint8_t code);
    StpNibbleWriter& GlobalError(uint8_t code);
    StpNibbleWriter& DeltaScale(uint8_t scale);  // F 0 2 with one payload nibble
    // A data packet of 4 (bytes 0), 8, 16, 32 or 64 bits. kPlain: class 1
    // without timestamp; kMarker: class 2 without timestamp; kTimestamp:
    // class 1 with marker and timestamp, or class 2 with timestamp when
    // classTwo is set. A timestamped packet is followed by a timestamp field.
    StpNibbleWriter& Data(uint32_t bytes, uint64_t value, DataForm form, bool classTwo = false);
    // A timestamp field of formats 2 to 4: the length code, then the nibbles.
    StpNibbleWriter& Timestamp(uint32_t nibbleCount, uint64_t value);

    const std::vector<uint8_t>& nibbles() const { return nibbles_; }
    // Two nibbles a byte, the first in the low half; an odd count ends with a
    // 0 nibble.
    std::vector<uint8_t> Packed() const;

private:
    std::vector<uint8_t> nibbles_;
};

}  // namespace EmuTgtLinkSimulation
