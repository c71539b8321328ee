// The TPIU transmitters on the simulated target, for the tests of this
// folder: the processor kTarget with a TPIU model, the pin multiplexer as
// plain memory, the device database data/tpiu_devices.txt (a device is chosen
// by the name the target reports), and the transmitters' trace log, open at
// level 1 for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_testing/tpiu_model.h"
#include "lumenToolsError.h"
#include "qx_testing/scoped_environment.h"
#include "xmtr_tpiu.h"

namespace TpiuTesting {

constexpr const char* kTarget = "TPIU_TARGET";
constexpr uint32_t kDefaultTpiuBase = 0xE0040000;
constexpr uint16_t kDefaultPage = 1;
// The pin multiplexer of the device DRM_DAP.
constexpr uint32_t kPinMuxBase = 0x4A002000;
constexpr int kChannel = 1;

// A transmitter whose members a test reads and sets.
template <typename Transmitter>
class Inspectable : public Transmitter {
public:
    using Transmitter::adapter_;
    using Transmitter::emu0Allocated_;
    using Transmitter::emu1Allocated_;
    using Transmitter::externalControl_;
    using Transmitter::formatterControl_;
    using Transmitter::page_;
    using Transmitter::patternControl_;
    using Transmitter::pinMuxBase_;
    using Transmitter::portSizeWord_;
    using Transmitter::prescaler_;
    using Transmitter::supportedPatterns_;
    using Transmitter::supportedPortSizes_;
    using Transmitter::supportedTriggerModes_;
    using Transmitter::syncCount_;
    using Transmitter::timestampPrescale_;
    using Transmitter::tpiuBase_;
};

using Full = Inspectable<Qx::Kel::Trace::XmtrTPIUTrace>;
using Light = Inspectable<Qx::Kel::Trace::XmtrTPIUTrace_light>;
class Swo : public Inspectable<Qx::Kel::Trace::XmtrTPIUTrace_swo> {
public:
    using XmtrTPIUTrace_swo::pinProtocol_;
};

// What a call gave: its result, or what it threw.
struct Outcome {
    int result = 0;
    std::string thrown;
    std::string title;
    int severity = -1;
};
Outcome Attempt(const std::function<int()>& call);
// "0", "9" or "throws <text>", for table rows.
std::string Describe(const Outcome& outcome);

// The number of records the transmitter log holds so far.
std::size_t LogMark();
// The records written since the mark: a register access as
// "R <log name> <address> <value>" (W for a write; numbers as logged), any
// other record as "M <text>" or "E <text>".
std::vector<std::string> LogSince(std::size_t mark);
// Only the register accesses among them.
std::vector<std::string> AccessesSince(std::size_t mark);

// The function register of a pin of the multiplexer at kPinMuxBase, and its
// control word.
uint32_t PinFunctionAddress(unsigned pin);
constexpr uint32_t kPinMuxControl = kPinMuxBase + Qx::Kel::Trace::PinMux::kControl;

class TpiuTest : public ::testing::Test {
protected:
    // The target connected and reset, reporting the name kTarget; the device
    // database in place.
    void SetUp() override;

    // The TPIU model at the base and page, on the target reset to its
    // defaults (memory, faults, name); one model at a time.
    IpTesting::TpiuModel& AttachModel(uint32_t base = kDefaultTpiuBase, uint16_t page = kDefaultPage);
    // The target reports this name to the transmitter, which looks it up in
    // the database.
    void NameTarget(const char* device);
    // A transmitter initialised on the target (Initialize must give 0); the
    // log mark is then set after it.
    template <typename Transmitter>
    std::unique_ptr<Transmitter> Initialized();
    // The records, or the accesses, since the mark.
    void Mark() { mark_ = LogMark(); }
    std::vector<std::string> Records() const { return LogSince(mark_); }
    std::vector<std::string> Accesses() const { return AccessesSince(mark_); }
    // A pin's function register, read past the transmitter.
    uint32_t PinFunction(unsigned pin) const;

    Qx::Kel::Lumen::TargetAdapter* adapter_ = nullptr;
    std::unique_ptr<IpTesting::TpiuModel> model_;
    QxTesting::ScopedEnvironment environment_;
    std::size_t mark_ = 0;
};

template <typename Transmitter>
std::unique_ptr<Transmitter> TpiuTest::Initialized()
{
    auto transmitter = std::make_unique<Transmitter>();
    EXPECT_EQ(transmitter->Initialize(adapter_), XMTR_OK);
    Mark();
    return transmitter;
}

}  // namespace TpiuTesting
