#include "models/trace_formatters.h"

#include <stdexcept>

#include "models/coresight_cells.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kDtfcr = 0x000;
constexpr uint32_t kOwned = 0x1;
constexpr uint32_t kNever = ~0u;

constexpr uint32_t kIpSysCntl = 0x000;
constexpr uint32_t kHalfMask = 0xFFFF;

constexpr uint32_t kAdtfDtfcr = 0x000;
constexpr uint32_t kAtbId = 0x004;
constexpr uint32_t kId = 0x008;
// DTFCR, ATBID, ID.
constexpr uint32_t kAdtfWords = 3;

// DTFCR: a write with bit 0 requests ownership, which bit 0 shows after
// grantReads reads that show it clear (at once for 0, never for
// 0xFFFFFFFF); any other write is stored as it is, bit 0 clear.
class DataTraceFormatter final : public Model {
public:
    DataTraceFormatter(const ModelPlacement& placement, uint32_t grantReads)
        : Model(placement, 4), grantReads_(grantReads)
    {
        SetWord(kDtfcr, 0);
    }

    // grantReads.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "grantReads" && AsWord(value, grantReads_)) {
            return true;
        }
        return Model::SetValue(name, value);
    }

    // grantReads, dtfcrReads (DTFCR reads so far).
    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "grantReads") {
            value = grantReads_;
        } else if (name == "dtfcrReads") {
            value = dtfcrReads_;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnRead(uint32_t, uint32_t& value) override
    {
        ++dtfcrReads_;
        if (!requested_ || readsUntilGrant_ == kNever) {
            return;
        }
        if (readsUntilGrant_ > 0) {
            --readsUntilGrant_;
            return;
        }
        requested_ = false;
        value |= kOwned;
        SetWord(kDtfcr, value);
    }

    void OnWrite(uint32_t, uint32_t& value) override
    {
        requested_ = (value & kOwned) != 0 && grantReads_ != 0;
        readsUntilGrant_ = grantReads_;
        if (requested_) {
            value &= ~kOwned;
        }
    }

private:
    uint32_t grantReads_;
    bool requested_ = false;
    uint32_t readsUntilGrant_ = 0;
    uint32_t dtfcrReads_ = 0;
};

// IP_SYS_CNTL is the low half of its word; the high half is the next
// halfword register, which only a write of the whole word reaches.
class Vell5Formatter final : public Model {
public:
    Vell5Formatter(const ModelPlacement& placement, uint32_t control, uint32_t next) : Model(placement, 4)
    {
        SetWord(kIpSysCntl, (next << 16) | control);
    }

    // ipSysCntl (16 bits).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        uint32_t control = 0;
        if (name == "ipSysCntl" && AsWord(value, control, kHalfMask)) {
            SetWord(kIpSysCntl, (Word(kIpSysCntl) & ~kHalfMask) | control);
            return true;
        }
        return Model::SetValue(name, value);
    }

    // ipSysCntl, next (the next halfword register).
    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "ipSysCntl") {
            value = Word(kIpSysCntl) & kHalfMask;
        } else if (name == "next") {
            value = Word(kIpSysCntl) >> 16;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }
};

// DTFCR and ATBID are plain words; ID reads the cell's id and takes no
// write.
class Adtf final : public CoreSightCell {
public:
    Adtf(const ModelPlacement& placement, uint32_t id, Lock lock)
        : CoreSightCell(placement, {0, 0, 0, 0}, lock, kAdtfWords)
    {
        SetWord(kAdtfDtfcr, 0);
        SetWord(kAtbId, 0);
        SetWord(kId, id);
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kId) {
            value = Word(kId);
        } else {
            CoreSightCell::OnWrite(offset, value);
        }
    }
};

}  // namespace

std::unique_ptr<Model> MakeDataTraceFormatter(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<DataTraceFormatter>(placement, parameters.GetWord("grantReads", 0));
}

std::unique_ptr<Model> MakeVell5Formatter(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t control = parameters.GetWord("ipSysCntl", 0);
    const uint32_t next = parameters.GetWord("next", 0);
    if (control > kHalfMask || next > kHalfMask) {
        throw std::invalid_argument("the VELL5 formatter's registers are 16 bits");
    }
    return std::make_unique<Vell5Formatter>(placement, control, next);
}

std::unique_ptr<Model> MakeAdtf(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t lock = parameters.GetWord("lock", static_cast<uint32_t>(CoreSightCell::Lock::kLockedUntilKey));
    if (lock > static_cast<uint32_t>(CoreSightCell::Lock::kStaysLocked)) {
        throw std::invalid_argument("an ADTF's lock is 0 to 3");
    }
    return std::make_unique<Adtf>(placement, parameters.GetWord("id", 0x21), static_cast<CoreSightCell::Lock>(lock));
}

}  // namespace EmuTgtLinkSimulation
