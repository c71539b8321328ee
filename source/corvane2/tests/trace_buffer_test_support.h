// The second generation's trace buffers on the cell fixture, for the tests
// that run both kinds side by side: the trace buffer router DebugSSTbr on
// the simulated debug access port, and DSP core Q5_0's embedded trace buffer
// Q5_QXETB_0 on the simulated core "Cv2/Q5_0", which the device knows by its
// global name. Each kind says how a test captures words into its model and
// reads its target, whose members differ in form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "cell_targets.h"
#include "corvane2_ids.h"
#include "corvane2_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "ip_testing/xetb_model.h"
#include "target_xetb.h"

namespace EvxTrace {
namespace Corvane2 {
namespace Testing {

constexpr const char* kQ5Processor = "Cv2/Q5_0";
constexpr const char* kXetb = "Q5_QXETB_0";

// Simulates Q5_0's processor and gives the device its global name; false
// when the simulation could not.
inline bool SimulateQ5(CellFixture& cells)
{
    if (!EmuTgtLinkTesting::SimulateProcessor(kQ5Processor, false, true) || !EmuTgtLinkTesting::Reset(kQ5Processor)) {
        return false;
    }
    cells.Device().RegisterGlobalComponent(kQ5Processor, kQ5xProcessorId, 0, 0, 0);
    return true;
}

// The model of Q5_QXETB_0 where its table entry puts it on Q5_0.
inline std::unique_ptr<IpTesting::XetbModel> AttachXetb(CellFixture& cells, uint32_t depth = 4096)
{
    const auto& entry = cells.Device().GetComponentEntryByName(kXetb);
    return std::make_unique<IpTesting::XetbModel>(kQ5Processor, entry.page, entry.baseAddress, kXetbPartNumber,
                                                  depth);
}

// The value of a trace attribute the target must know, and its value kind
// into kind when given.
inline std::string AttributeOf(TraceConfig_t& target, const char* name, int32_t* kind = nullptr)
{
    std::string value;
    std::string error;
    int32_t type = -1;
    EXPECT_TRUE(target.GetTraceAttribute(name, value, type, error)) << name << ": " << error;
    if (kind != nullptr) {
        *kind = type;
    }
    return value;
}

// A unit that turns capture back on by itself once a disable took: the read
// of the control word that confirms the disable shows capture off, the next
// one on.
template <typename Model, uint32_t kControl>
class RestartingModel : public Model {
public:
    using Model::Model;

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kControl && (value & 1) == 0) {
            confirming_ = true;
        }
    }
    void OnRead(uint32_t offset, uint32_t&) override
    {
        if (offset == kControl && confirming_) {
            confirming_ = false;
            Model::SetWord(kControl, 1);
        }
    }

private:
    bool confirming_ = false;
};

struct RouterKind {
    using Target = TargetTbr_t;
    using Model = IpTesting::TbrModel;
    static constexpr const char* kName = "Router";
    static constexpr const char* kComponent = "DebugSSTbr";
    static constexpr const char* kProcessor = "Cv2/CSDAP";
    static constexpr uint32_t kBufferWords = 4096;

    static std::unique_ptr<Model> Attach(CellFixture& cells) { return cells.Attach<Model>(kComponent, kTbrPartNumber, 3u); }
    static void Capture(Model& model, const std::vector<uint32_t>& words) { model.Capture(words); }
    // Capture as the unit ends it by itself.
    static void EndCapture(Model& model) { model.SetWord(Model::kCtrl, 0); }
    static bool Read(Target& target, uint64_t first, uint64_t count, uint64_t* samples, uint64_t& read,
                     std::string& error)
    {
        return target.ReadData(first, count, samples, &read, error);
    }
};

struct XetbKind {
    using Target = TargetXetb_t;
    using Model = IpTesting::XetbModel;
    static constexpr const char* kName = "Xetb";
    static constexpr const char* kComponent = kXetb;
    static constexpr const char* kProcessor = kQ5Processor;
    static constexpr uint32_t kBufferWords = 4096;

    static std::unique_ptr<Model> Attach(CellFixture& cells)
    {
        return SimulateQ5(cells) ? AttachXetb(cells, kBufferWords) : nullptr;
    }
    static void Capture(Model& model, const std::vector<uint32_t>& words) { model.Fill(words); }
    static void EndCapture(Model& model) { model.SetWord(Model::kCtl, 0); }
    static bool Read(Target& target, uint64_t first, uint64_t count, uint64_t* samples, uint64_t& read,
                     std::string& error)
    {
        return target.ReadData(first, count, samples, read, error);
    }
};

}  // namespace Testing
}  // namespace Corvane2
}  // namespace EvxTrace
