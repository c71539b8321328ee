/*
 * Sends ITM source packets through the two units that decode them and returns the rows as text.
 * Each packet becomes a record, goes to the watch-event unit if it is a hardware packet and to the
 * stimulus unit otherwise, and the output is read back with the ITM column layout. Both units live
 * as long as the object, so packets are decoded in the order given on the same pair.
 */
#include "decode_unit_testing/itm_units.h"

#include <stdexcept>

#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"

namespace DecodeUnitTesting {

namespace {

constexpr std::uint8_t kHardwareMaster = 1;
constexpr std::uint8_t kSoftwareMaster = 2;
// Room for the rows of one packet: a stimulus text of up to 1024 characters.
constexpr std::uint32_t kRowRoom = 4096;

}  // namespace

std::vector<std::uint8_t> ItmUnitRecord(const ItmSourcePacket& packet)
{
    // A hardware record carries port 0; its discriminator remains readable in the header. A
    // software record carries its port, and the master number tells the two kinds apart.
    return packet.hardware ? ItmPacketRecord(0, packet.header, packet.payload, kHardwareMaster)
                           : ItmPacketRecord(packet.address, packet.header, packet.payload, kSoftwareMaster);
}

ItmUnits::ItmUnits(Qx::Kel::Trace::CDeviceConfigManager* manager, Qx::Kel::Trace::CChipIdLookup* lookup)
    : stimulusLibrary_("SwStimulusDecodeUnit"),
      watchEventLibrary_("WatchEventDecodeUnit"),
      stimulus_(stimulusLibrary_.Create()),
      watchEvent_(watchEventLibrary_.Create())
{
    if (!stimulus_ || !watchEvent_) {
        throw std::runtime_error("an ITM unit library made no unit");
    }
    for (Qx::Kel::Trace::CDecoderUnitIF* unit : {stimulus_.get(), watchEvent_.get()}) {
        unit->SetDeviceConfigManager(manager);
        // A null lookup is not passed on; the manager is handed over as it comes.
        if (lookup != nullptr) {
            unit->SetChipIdLookup(lookup);
        }
    }
}

std::vector<std::string> ItmUnits::Rows(const std::vector<ItmSourcePacket>& packets)
{
    std::vector<std::string> rows;
    for (const ItmSourcePacket& packet : packets) {
        Qx::Kel::Trace::CDecoderUnitIF& unit = packet.hardware ? *watchEvent_ : *stimulus_;
        for (std::string& row : RowsByTag(DecodeInto(unit, ItmUnitRecord(packet), kRowRoom), ItmColumnsLayout())) {
            // This is the text ItemsByTag gives a row that is not shown, so such rows drop out and
            // a packet may add nothing.
            if (row != "no row") {
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}

}  // namespace DecodeUnitTesting
