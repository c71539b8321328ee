#include "sw_stimulus_decode_unit.h"

#include "decoder_records.h"
#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kMasterId = 2;
constexpr const char* kSource = "SW";
constexpr const char* kPortModeKeyPrefix = "ITMChannelType_";
// The kind and value of a port-mode property that selects character mode.
constexpr std::uint32_t kPortModeKind = 1;
constexpr std::uint32_t kCharacterMode = 1;
// A text this long is shown without waiting for its end.
constexpr std::size_t kLongestPendingText = 1024;

}  // namespace

CSwStimulusDecodeUnit::CSwStimulusDecodeUnit() : ItmDecodeUnit(kMasterId) {}

bool CSwStimulusDecodeUnit::CharacterMode(std::uint8_t port) const
{
    TracePropertyValue mode;
    if (Manager() != nullptr && Manager()->GetProperty(kPortModeKeyPrefix + std::to_string(port), mode) &&
        mode.kind == kPortModeKind) {
        return mode.number == kCharacterMode;
    }
    return port == 0;
}

void CSwStimulusDecodeUnit::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    const ItmPacket packet = ItmPacket::Read(record);
    if (packet.kind != kRecordMessage) {
        output.Text(ItmColumn::kError, "Errror! Unit Decoder header value is not 1");
    }
    if (packet.master != kMasterId) {
        output.Text(ItmColumn::kError, "Errror! Invalid master Id for ITM SW decoder. ");
    }
    // The pending text changes only once every row fits, so that a record
    // given again after a full output buffer is collected once.
    PendingText pending = pending_;
    if (CharacterMode(packet.port)) {
        Collect(packet, pending, output);
    } else {
        if (!pending.text.empty()) {
            ShowMessage(pending, output);
        }
        ItmRow(output, kSource)
            .Port(packet.port)
            .Value(packet.payload)
            .Size(ItmAccessSize(packet.header))
            .Text(ItmColumn::kEventName, "Binary")
            .Text(ItmColumn::kValueKind, "Value")
            .End();
    }
    pending_ = std::move(pending);
}

void CSwStimulusDecodeUnit::Collect(const ItmPacket& packet, PendingText& pending, UnitOutput& output)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const char byte = static_cast<char>(packet.payload >> shift);
        if (byte == 0) {
            if (!pending.text.empty()) {
                ShowMessage(pending, output);
            }
            continue;
        }
        if (pending.text.empty()) {
            pending.port = packet.port;
        }
        pending.text += byte;
        if (byte == '\n') {
            ShowMessage(pending, output);
        }
    }
    if (pending.text.size() >= kLongestPendingText) {
        ShowMessage(pending, output);
    }
}

void CSwStimulusDecodeUnit::ShowMessage(PendingText& pending, UnitOutput& output)
{
    // The message shows the port its text came from.
    ItmRow(output, kSource)
        .Text(ItmColumn::kDescription, pending.text)
        .Text(ItmColumn::kEventName, "Character")
        .Port(pending.port)
        .Text(ItmColumn::kValueKind, "Message")
        .End();
    pending.text.clear();
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
