// The two ITM decode units, loaded by name as the ITM stream decoder's host
// loads them, over the source packets of a split stream (itm_stream.h):
// software packets go to SwStimulusDecodeUnit as ItmPacketRecord(port,
// header, payload, 2), hardware packets to WatchEventDecodeUnit as
// ItmPacketRecord(0, header, payload, 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "decode_unit_testing/itm_stream.h"
#include "decode_unit_testing/unit_library.h"
#include "device_config_manager.h"

namespace DecodeUnitTesting {

// The record the ITM units read for the packet.
std::vector<std::uint8_t> ItmUnitRecord(const ItmSourcePacket& packet);

class ItmUnits {
public:
    // Both units get the manager and, where given, the device identifier.
    // Throws std::runtime_error when a library or unit cannot be had.
    explicit ItmUnits(Qx::Kel::Trace::CDeviceConfigManager* manager, Qx::Kel::Trace::CChipIdLookup* lookup = nullptr);

    // The rows the units show for the packets, in order, each as its items
    // by tag (RowsByTag, ItmColumnsLayout).
    std::vector<std::string> Rows(const std::vector<ItmSourcePacket>& packets);

private:
    UnitLibrary stimulusLibrary_;
    UnitLibrary watchEventLibrary_;
    UnitLibrary::Unit stimulus_;
    UnitLibrary::Unit watchEvent_;
};

}  // namespace DecodeUnitTesting
