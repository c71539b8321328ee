#include "models/debug_resource_manager.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kPid = 0x000;
constexpr uint32_t kDpmClaim = 0x050;
constexpr uint32_t kDpmDspDecode = 0x060;
constexpr uint32_t kFirstPin = 0x080;
constexpr uint32_t kLastPin = kFirstPin + 4 * 33;
constexpr uint32_t kSpan = kLastPin + 4;
constexpr WordRange kWords[] = {{kPid, kPid},
                                {kDpmClaim, kDpmClaim},
                                {kDpmDspDecode, kDpmDspDecode},
                                {kFirstPin, kLastPin}};

constexpr uint32_t kModuleIdShift = 16;
constexpr uint32_t kModuleIdBits = 0xFFF;
constexpr uint32_t kClaimedElsewhere = 0x10000000;

// PID holds the module id (parameter moduleId) in bits 27:16 and reads as
// such whatever is written. DPM_CLAIM reads bit 28 set while another owner
// holds the DPM (value heldElsewhere 1), whatever was written; the decode
// selection and the 34 pin registers are plain words.
class DebugResourceManager final : public Model {
public:
  DebugResourceManager(const ModelPlacement &placement, uint32_t moduleId)
      : Model(placement, kSpan),
        pid_((moduleId & kModuleIdBits) << kModuleIdShift) {
    SetWord(kPid, pid_);
  }

  bool SetValue(const std::string &name, uint64_t value) override {
    if (name == "heldElsewhere" && value <= 1) {
      heldElsewhere_ = value != 0;
      return true;
    }
    return Model::SetValue(name, value);
  }

protected:
  void OnRead(uint32_t offset, uint32_t &value) override {
    if (offset == kPid) {
      value = pid_;
    } else if (offset == kDpmClaim) {
      value = heldElsewhere_ ? value | kClaimedElsewhere
                             : value & ~kClaimedElsewhere;
    }
  }

  void OnWrite(uint32_t offset, uint32_t &value) override {
    if (offset == kPid) {
      value = pid_;
    }
  }

  bool HasWord(uint32_t offset) const override {
    return InRanges(offset, kWords);
  }

private:
  const uint32_t pid_;
  bool heldElsewhere_ = false;
};

} // namespace

std::unique_ptr<Model>
MakeDebugResourceManager(const ModelPlacement &placement,
                         const ModelParameters &parameters) {
  return std::make_unique<DebugResourceManager>(
      placement, parameters.GetWord("moduleId", 0));
}

} // namespace EmuTgtLinkSimulation
