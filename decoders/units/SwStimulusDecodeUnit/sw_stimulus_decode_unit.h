// The decode unit of an ITM's software-source packets: the values target
// software writes to the stimulus ports. A port in character mode collects
// its bytes into text messages (one row per message); a port in binary mode
// shows each write as a value (one row per write).
#pragma once

#include <cstdint>
#include <string>

#include "itm_decode_unit.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CSwStimulusDecodeUnit final : public ItmDecodeUnit {
public:
    CSwStimulusDecodeUnit();

private:
    // The text collected and not yet shown, and the port of its first byte.
    struct PendingText {
        std::string text;
        std::uint8_t port = 0;
    };

    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    bool CharacterMode(std::uint8_t port) const;
    static void Collect(const ItmPacket& packet, PendingText& pending, UnitOutput& output);
    static void ShowMessage(PendingText& pending, UnitOutput& output);

    // One text for all ports, kept across records (Reset keeps it too).
    PendingText pending_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
