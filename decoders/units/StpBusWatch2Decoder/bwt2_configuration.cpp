#include "bwt2_configuration.h"

#include <algorithm>

#include "device_config_manager.h"
#include "master_name_lookup.h"
#include "uString.h"

namespace Bwt2 {

namespace {

using Qx::Kel::Trace::CDeviceConfigManager;

constexpr const char* kZeroSuppressionKey = "ZeroSupress";
constexpr const char* kMasterKeyPrefix = "BWT2_";
constexpr const char* kLookedUpName = "MASTERNAME";
constexpr std::size_t kMasterPieces = 15;
constexpr Qx::Kel::Trace::MasterNameSource kNameSource{"MOD_BUSWATCH0", "StpBusWatch2Decoder"};

bool Property(CDeviceConfigManager* manager, const std::string& key, TracePropertyValue& value)
{
    return manager != nullptr && manager->GetProperty(key, value);
}

std::vector<std::string> Pieces(const std::string& text)
{
    std::vector<std::string> pieces;
    QX_KEL::uString::Split(pieces, text.c_str(), ";");
    return pieces;
}

}  // namespace

void Bwt2Configuration::Read(CDeviceConfigManager* manager, Qx::Kel::Trace::CChipIdLookup* lookup,
                             const std::string& cpuName, const std::vector<std::uint32_t>& masterIds)
{
    TracePropertyValue value;
    zeroSuppression_ = Property(manager, kZeroSuppressionKey, value) ? static_cast<std::uint8_t>(value.number) : 0;

    halvingMasters_.clear();
    if (Property(manager, kHalvingMastersKey, value)) {
        for (const std::string& piece : Pieces(value.text)) {
            // A piece that is not a number halves no master.
            if (const auto master = QX_KEL::uString::ToWholeNumber<std::uint32_t>(piece.c_str())) {
                halvingMasters_.push_back(*master);
            }
        }
    }

    masters_.clear();
    for (const std::uint32_t master : masterIds) {
        Bwt2MasterInfo_t info;
        info.masterId = master;
        std::vector<std::string> pieces;
        if (Property(manager, kMasterKeyPrefix + std::to_string(master), value)) {
            pieces = Pieces(value.text);
        }
        if (pieces.size() == kMasterPieces) {
            info.masterName = pieces[0];
            if (info.masterName == kLookedUpName) {
                Qx::Kel::Trace::LookUpMasterName(lookup, manager, cpuName, master, kNameSource, info.masterName);
            }
            info.valid = true;
            for (std::size_t i = 1; i < kMasterPieces && info.valid; ++i) {
                const auto number = QX_KEL::uString::ToWholeNumber<std::uint32_t>(pieces[i].c_str());
                info.valid = number.has_value();
                info.settings[i - 1] = number.value_or(0);
            }
        }
        masters_.push_back(std::move(info));
    }
}

bool Bwt2Configuration::Halves(std::uint32_t master) const
{
    return std::find(halvingMasters_.begin(), halvingMasters_.end(), master) != halvingMasters_.end();
}

const Bwt2MasterInfo_t* Bwt2Configuration::Find(std::uint32_t master) const
{
    for (const Bwt2MasterInfo_t& info : masters_) {
        if (info.masterId == master) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace Bwt2
