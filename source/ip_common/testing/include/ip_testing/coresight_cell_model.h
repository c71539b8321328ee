// CoreSight cells: the management registers every CoreSight cell has (the
// software lock, the claim tags, the identification registers), and the
// ATB replicator, trace funnel and cross-trigger interface on top of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

// What the identification registers read.
struct CoreSightIdentity {
    uint32_t devType;
    uint32_t devId;
    uint32_t pidr0 = 0;
    uint32_t pidr1 = 0;
};

class CoreSightCellModel : public CellModel {
public:
    static constexpr uint32_t kClaimSet = 0xFA0;
    static constexpr uint32_t kClaimClr = 0xFA4;
    static constexpr uint32_t kLockAccess = 0xFB0;
    static constexpr uint32_t kLockStatus = 0xFB4;
    static constexpr uint32_t kDevId = 0xFC8;
    static constexpr uint32_t kDevType = 0xFCC;
    static constexpr uint32_t kPidr0 = 0xFE0;
    static constexpr uint32_t kPidr1 = 0xFE4;
    static constexpr uint32_t kLockKey = 0xC5ACCE55;

    // The software lock, by what LOCKSTATUS reads (bit 0 implemented, bit 1
    // set). NotImplemented reads 0b00, Open 0b01; LockedUntilKey reads 0b11
    // until the key is written to the lock access register, then 0b01 (any
    // other value locks it again); StaysLocked reads 0b11 whatever is
    // written.
    enum class Lock { NotImplemented, Open, LockedUntilKey, StaysLocked };

    // A 4 KiB block at the base ("coresight-cell"), locked until the key,
    // with no claim tag set.
    CoreSightCellModel(std::string processor, uint16_t page, uint64_t base, const CoreSightIdentity& identity)
        : CellModel(std::move(processor), page, base, "coresight-cell",
                    EmuTgtLinkTesting::ModelParameterText({{"devType", identity.devType},
                                                           {"devId", identity.devId},
                                                           {"pidr0", identity.pidr0},
                                                           {"pidr1", identity.pidr1}}))
    {
    }

    void SetLock(Lock lock) { SetValue("lock", static_cast<uint64_t>(lock)); }
    uint32_t LockStatus() const { return Word(kLockStatus); }

    // The claim tags: CLAIMSET reads the implemented ones, CLAIMCLR those
    // set; writes set or clear implemented tags.
    void SetClaimTags(uint32_t set, uint32_t implemented = 0xF)
    {
        SetValue("claimTags", set);
        SetValue("implementedClaimTags", implemented);
    }
    uint32_t ClaimTags() const { return static_cast<uint32_t>(Value("claimTags")); }

protected:
    // A cell of another CoreSight kind.
    CoreSightCellModel(std::string processor, uint16_t page, uint64_t base, const char* kind,
                       const std::string& parameters)
        : CellModel(std::move(processor), page, base, kind, parameters)
    {
    }
};

// DEVTYPE 0x22; DEVID the number of master ports.
class AtbReplicatorModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kIdFilter0 = 0x000;
    static constexpr uint32_t kIdFilter1 = 0x004;
    static constexpr uint32_t kDevTypeValue = 0x22;

    AtbReplicatorModel(std::string processor, uint16_t page, uint64_t base, uint32_t ports = 2)
        : CoreSightCellModel(std::move(processor), page, base, "atb-replicator",
                             EmuTgtLinkTesting::ModelParameterText({{"ports", ports}}))
    {
    }

    uint32_t IdFilter(int port) const { return Word(port == 0 ? kIdFilter0 : kIdFilter1); }
};

// DEVTYPE 0x12; DEVID the number of input ports.
class TraceFunnelModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kCtrl = 0x000;
    static constexpr uint32_t kDevTypeValue = 0x12;

    TraceFunnelModel(std::string processor, uint16_t page, uint64_t base, uint32_t ports)
        : CoreSightCellModel(std::move(processor), page, base, "trace-funnel",
                             EmuTgtLinkTesting::ModelParameterText({{"ports", ports}}))
    {
    }

    uint32_t Ctrl() const { return Word(kCtrl); }
    void SetCtrl(uint32_t value) { SetWord(kCtrl, value); }
};

// DEVTYPE 0x14; DEVID bits 19:16 the channels, 15:8 the triggers. The
// status registers read what the test sets.
class CrossTriggerModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kCtiControl = 0x000;
    static constexpr uint32_t kCtiIntAck = 0x010;
    static constexpr uint32_t kCtiInEn0 = 0x020;
    static constexpr uint32_t kCtiOutEn0 = 0x0A0;
    static constexpr uint32_t kCtiTrigInStatus = 0x130;
    static constexpr uint32_t kCtiTrigOutStatus = 0x134;
    static constexpr uint32_t kCtiChInStatus = 0x138;
    static constexpr uint32_t kCtiChOutStatus = 0x13C;
    static constexpr uint32_t kDevTypeValue = 0x14;

    CrossTriggerModel(std::string processor, uint16_t page, uint64_t base, uint32_t channels = 4,
                      uint32_t triggers = 8)
        : CoreSightCellModel(std::move(processor), page, base, "cti",
                             EmuTgtLinkTesting::ModelParameterText({{"channels", channels}, {"triggers", triggers}}))
    {
    }

    static constexpr uint32_t InEn(uint32_t trigger) { return kCtiInEn0 + 4 * trigger; }
    static constexpr uint32_t OutEn(uint32_t trigger) { return kCtiOutEn0 + 4 * trigger; }
    uint32_t Control() const { return Word(kCtiControl); }

    // The channels an event on the trigger input raises: those its CTIINEN
    // enables, while CTICONTROL enables the CTI.
    uint32_t ChannelsRaisedBy(uint32_t triggerIn) const
    {
        SetValue("trigger", triggerIn);
        return static_cast<uint32_t>(Value("channelsRaised"));
    }
    // Whether an event on one of the channels reaches the trigger output
    // (its CTIOUTEN, while the CTI is enabled).
    bool Reaches(uint32_t channels, uint32_t triggerOut) const
    {
        SetValue("trigger", triggerOut);
        return (Value("channelsReaching") & channels) != 0;
    }
};

}  // namespace IpTesting
