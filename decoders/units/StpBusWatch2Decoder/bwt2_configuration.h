// What the bus-traffic monitor version 2 unit reads of the device
// configuration, once per configuration (the first Decode after creation or
// Reset): zero suppression, the masters whose statistics are halved, and per
// master its name and filter set-up from "BWT2_<master>".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
class CChipIdLookup;
class CDeviceConfigManager;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace Bwt2 {

// The configuration key that lists the masters whose statistics counters
// are halved, as numbers separated by ";".
constexpr const char* kHalvingMastersKey = "BWT2_Halving_Masters";

struct Bwt2MasterInfo_t {
    std::uint32_t masterId = 0;
    std::string masterName;
    // Pieces 1 to 14 of "BWT2_<master>": the probe's set-up. Piece 2 is the
    // sampling period in clock cycles; the others are kept, not used.
    std::array<std::uint32_t, 14> settings{};
    bool valid = false;

    std::uint32_t SamplingPeriod() const { return settings[1]; }
};

class Bwt2Configuration {
public:
    // Reads everything again. The manager and the chip-identification
    // object may be null.
    void Read(Qx::Kel::Trace::CDeviceConfigManager* manager, Qx::Kel::Trace::CChipIdLookup* lookup,
              const std::string& cpuName, const std::vector<std::uint32_t>& masterIds);

    bool ZeroSuppression() const { return zeroSuppression_ != 0; }
    bool Halves(std::uint32_t master) const;
    // The master's record, or null when the master is not the unit's.
    const Bwt2MasterInfo_t* Find(std::uint32_t master) const;

private:
    std::uint8_t zeroSuppression_ = 0;
    std::vector<std::uint32_t> halvingMasters_;
    std::vector<Bwt2MasterInfo_t> masters_;
};

}  // namespace Bwt2
