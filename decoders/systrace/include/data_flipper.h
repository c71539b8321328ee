// Reads a capture whose STP version 1 packets were stored nibble-reversed
// (payload first, last nibble first, opcode last): loads the whole capture
// from a packet manager once, walks it backwards from its end to put every
// packet back in sent order, and serves the result one nibble at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "device_config_manager.h"
#include "packet_manager_if.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDataFlipper : public PacketManagerDataAccessIF {
public:
    void Seek(std::uint32_t seekType, std::uint32_t seekValue) override;
    void GetPosition(std::uint32_t* position, std::uint32_t* second) override;
    void Next() override;
    void Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
             const std::uint8_t** payload) override;
    void NextAndGet(std::uint32_t*, std::uint32_t*, std::uint64_t*, const std::uint8_t**) override { }
    void Reset() override;

    // Takes the start from the capture buffer's head pointer
    // ("HEAD_Present_0/1", "HEAD_Pointer_0/1"); 0 when the buffer has none.
    void ReadCaptureHead(CDeviceConfigManager* configManager);
    // Keeps the packet manager (not owned) and loads the capture; answers 0,
    // or the decoder error code that stopped the load.
    int Bind(PacketManagerIF* packetManager);

    std::uint32_t Start() const { return start_; }
    std::uint32_t Count() const { return count_; }

private:
    int Load();
    void Grow();

    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> flipped_;
    std::uint32_t readIndex_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t headStart_ = 0;  // where a load stores its first nibble
    std::uint32_t start_ = 0;      // the first nibble served
    bool endReached_ = false;
    PacketManagerIF* packetManager_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
