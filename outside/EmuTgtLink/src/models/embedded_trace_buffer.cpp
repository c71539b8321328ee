#include "models/embedded_trace_buffer.h"

#include <stdexcept>
#include <vector>

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kRdp = 0x004;
constexpr uint32_t kSts = 0x00C;
constexpr uint32_t kRrd = 0x010;
constexpr uint32_t kRrp = 0x014;
constexpr uint32_t kRwp = 0x018;
constexpr uint32_t kCtl = 0x020;
constexpr uint32_t kFfsr = 0x300;
constexpr uint32_t kFfcr = 0x304;
constexpr uint32_t kTctl = 0xE20;
constexpr uint32_t kDevType = 0xFCC;
constexpr uint32_t kPid0 = 0xFE0;
constexpr uint32_t kPid1 = 0xFE4;
constexpr uint32_t kBlockSize = 0x1000;
constexpr uint32_t kTraceSinkBuffer = 0x21;

// RDP; STS to CTL; FFSR and FFCR; TCTL; the identification words.
constexpr WordRange kXetbWords[] = {
    {kRdp, kRdp}, {kSts, kCtl}, {kFfsr, kFfcr}, {kTctl, kTctl}, {kDevType, kDevType}, {kPid0, kPid1}};

constexpr uint32_t kCaptureEnable = 0x1;
constexpr uint32_t kRamFull = 0x1;
constexpr uint32_t kNever = ~0u;
// 1M words at the most: a depth is the test's number, not memory to spend.
constexpr uint32_t kLargestDepth = 1u << 20;

class EmbeddedTraceBuffer final : public Model {
public:
    // Capture off, pointers 0, the RAM zeroed.
    EmbeddedTraceBuffer(const ModelPlacement& placement, uint32_t depth, uint32_t pid0, uint32_t pid1)
        : Model(placement, kBlockSize), ram_(depth)
    {
        SetWord(kRdp, depth);
        SetWord(kDevType, kTraceSinkBuffer);
        SetWord(kPid0, pid0);
        SetWord(kPid1, pid1);
        for (const uint32_t offset : {kSts, kRrp, kRwp, kCtl, kFfsr, kFfcr, kTctl}) {
            SetWord(offset, 0);
        }
    }

    // enableReads (after a CTL write, bit 0 shows the written value only
    // after that many CTL reads; 0xFFFFFFFF: never).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "enableReads" && AsWord(value, enableReads_)) {
            return true;
        }
        return Model::SetValue(name, value);
    }

    // depth; ctlReads (CTL reads so far).
    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "depth") {
            value = ram_.size();
        } else if (name == "ctlReads") {
            value = ctlReads_;
        } else if (name == "enableReads") {
            value = enableReads_;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

    // fill (words written at RWP, wrapping).
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override
    {
        if (name != "fill") {
            return Model::WriteData(name, data);
        }
        Fill(EmuTgtLinkTesting::WordsOfBytes(data));
        return true;
    }

    // ram.
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override
    {
        if (name != "ram") {
            return Model::ReadData(name, data);
        }
        data = EmuTgtLinkTesting::BytesOfWords(ram_);
        return true;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset == kRrd) {
            const uint32_t pointer = Word(kRrp);
            value = ram_.empty() ? 0 : ram_[pointer % ram_.size()];
            SetWord(kRrp, ram_.empty() ? 0 : static_cast<uint32_t>((pointer + 1) % ram_.size()));
        } else if (offset == kCtl) {
            ++ctlReads_;
            if (readsUntilEnable_ != kNever && readsUntilEnable_ > 0 && --readsUntilEnable_ == 0) {
                SetWord(kCtl, (Word(kCtl) & ~kCaptureEnable) | pendingEnable_);
            }
            value = Word(kCtl);
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kRdp || offset == kDevType || offset == kPid0 || offset == kPid1) {
            value = Word(offset);
        } else if (offset == kCtl && enableReads_ != 0) {
            pendingEnable_ = value & kCaptureEnable;
            readsUntilEnable_ = enableReads_;
            value = (value & ~kCaptureEnable) | (Word(kCtl) & kCaptureEnable);
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kXetbWords); }

private:
    void Fill(const std::vector<uint32_t>& words)
    {
        if (ram_.empty()) {
            return;
        }
        uint32_t pointer = Word(kRwp) % ram_.size();
        for (const uint32_t word : words) {
            ram_[pointer] = word;
            if (++pointer == ram_.size()) {
                pointer = 0;
                SetWord(kSts, Word(kSts) | kRamFull);
            }
        }
        SetWord(kRwp, pointer);
    }

    std::vector<uint32_t> ram_;
    uint32_t enableReads_ = 0;
    uint32_t pendingEnable_ = 0;
    uint32_t readsUntilEnable_ = 0;
    uint32_t ctlReads_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakeEmbeddedTraceBuffer(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t depth = parameters.GetWord("depth", 4096);
    if (depth > kLargestDepth) {
        throw std::invalid_argument("an XETB's depth is at most 1M words");
    }
    return std::make_unique<EmbeddedTraceBuffer>(placement, depth, parameters.GetWord("pid0", 0),
                                                 parameters.GetWord("pid1", 0));
}

}  // namespace EmuTgtLinkSimulation
