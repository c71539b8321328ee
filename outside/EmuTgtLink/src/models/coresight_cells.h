// CoreSight cells: the management registers every CoreSight cell has (the
// software lock, the claim tags, the identification registers), and the ATB
// replicator, trace funnel and cross-trigger interface on top of them. The
// router (trace_buffer_router.h) and the TPIU (tpiu.h) build on the same
// cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// What the identification registers read.
struct CoreSightIdentity {
    uint32_t devType;
    uint32_t devId;
    uint32_t pidr0;
    uint32_t pidr1;
};

class CoreSightCell : public Model {
public:
    static constexpr uint32_t kBlockSize = 0x1000;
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
    // set), in the order of the value "lock": not implemented reads 0b00,
    // open 0b01; locked until the key reads 0b11 until the key is written to
    // the lock access register, then 0b01 (any other value locks it again);
    // stays locked reads 0b11 whatever is written.
    enum class Lock : uint32_t { kNotImplemented, kOpen, kLockedUntilKey, kStaysLocked };

    // A 4 KiB block at the base with no claim tag set and all four
    // implemented, whose own registers are the first ownWords words.
    CoreSightCell(const ModelPlacement& placement, const CoreSightIdentity& identity, Lock lock,
                  uint32_t ownWords = 0);

    // lock, claimTags, implementedClaimTags.
    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;
    // The management registers and the cell's own (HasOwnWord).
    bool HasWord(uint32_t offset) const override;
    // The registers of the cell below the management block.
    virtual bool HasOwnWord(uint32_t offset) const;

private:
    void SetLock(Lock lock);

    const uint32_t ownWords_;
    Lock lock_;
    uint32_t claimTags_ = 0;
    uint32_t implementedClaimTags_ = 0xF;
};

// DEVTYPE 0x14; DEVID bits 19:16 the channels, 15:8 the triggers. The status
// registers read what is set in them.
class CrossTrigger : public CoreSightCell {
public:
    static constexpr uint32_t kCtiControl = 0x000;
    static constexpr uint32_t kCtiInEn0 = 0x020;
    static constexpr uint32_t kCtiOutEn0 = 0x0A0;
    static constexpr uint32_t kTriggers = 32;

    CrossTrigger(const ModelPlacement& placement, uint32_t channels, uint32_t triggers);

    // The channels an event on the trigger input raises: those its CTIINEN
    // enables, while CTICONTROL enables the CTI.
    uint32_t ChannelsRaisedBy(uint32_t triggerIn) const;
    // The channels whose events reach the trigger output: those its
    // CTIOUTEN enables, while the CTI is enabled.
    uint32_t ChannelsReaching(uint32_t triggerOut) const;

    // trigger (the input and output that channelsRaised and channelsReaching
    // read of), channelsRaised, channelsReaching.
    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;

protected:
    bool HasOwnWord(uint32_t offset) const override;

private:
    uint32_t trigger_ = 0;
};

std::unique_ptr<Model> MakeCoreSightCell(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeAtbReplicator(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeTraceFunnel(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeCrossTrigger(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
