#include "models/pll_controller.h"

namespace EmuTgtLinkSimulation {

namespace {

// PLLDIV1 to PLLDIV3, then PLLDIV4 to PLLDIV16 apart from them.
constexpr uint32_t kPllDiv1 = 0x118;
constexpr uint32_t kPllDiv3 = 0x120;
constexpr uint32_t kPllDiv4 = 0x160;
constexpr uint32_t kPllDiv16 = 0x190;
constexpr uint32_t kPllCmd = 0x138;
constexpr uint32_t kPllStat = 0x13C;
constexpr uint32_t kAlnCntl = 0x140;
constexpr uint32_t kPllSpan = kPllDiv16 + 4;
constexpr WordRange kPllWords[] = {{kPllDiv1, kPllDiv3}, {kPllCmd, kAlnCntl}, {kPllDiv4, kPllDiv16}};

constexpr uint32_t kGoSet = 0x1;
constexpr uint32_t kGoStat = 0x1;
constexpr uint32_t kForever = ~0u;

// The dividers, PLLCMD, PLLSTAT and ALNCNTL. A PLLCMD write with GOSET (bit
// 0) starts a GO operation: GOSTAT (PLLSTAT bit 0) reads set for a number of
// PLLSTAT reads, or for ever, and GOSET reads clear again at once. The
// dividers and ALNCNTL are plain words.
class PllController final : public Model {
public:
    // Idle: GOSTAT clear, every GO done at the next read.
    explicit PllController(const ModelPlacement& placement) : Model(placement, kPllSpan)
    {
        SetWord(kPllCmd, 0);
        SetWord(kPllStat, 0);
    }

    // goReads (after every GOSET, GOSTAT reads set for this many PLLSTAT
    // reads; 0xFFFFFFFF: it never clears); busyReads (GOSTAT reads set for
    // the next this many reads from now, as a GO in progress that no write
    // started); statReads and goCount (read: PLLSTAT reads and GOSET writes
    // so far).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "goReads" && AsWord(value, goReads_)) {
            return true;
        }
        if (name == "busyReads" && AsWord(value, busyLeft_)) {
            return true;
        }
        return Model::SetValue(name, value);
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "goReads") {
            value = goReads_;
        } else if (name == "statReads") {
            value = statReads_;
        } else if (name == "goCount") {
            value = goCount_;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset != kPllStat) {
            return;
        }
        ++statReads_;
        value &= ~kGoStat;
        if (busyLeft_ > 0) {
            value |= kGoStat;
            if (busyLeft_ != kForever) {
                --busyLeft_;
            }
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kPllStat) {
            value = Word(kPllStat);
        } else if (offset == kPllCmd && (value & kGoSet) != 0) {
            ++goCount_;
            busyLeft_ = goReads_;
            value &= ~kGoSet;
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kPllWords); }

private:
    uint32_t goReads_ = 0;
    uint32_t busyLeft_ = 0;
    uint32_t statReads_ = 0;
    uint32_t goCount_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakePllController(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<PllController>(placement);
}

}  // namespace EmuTgtLinkSimulation
