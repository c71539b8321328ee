// The buffer modules on the simulated target: the CPU kCpu with the XETB
// model, whose registers follow the Arm ETB register set, at kEtbBase on page
// 0; the processor kNamedCpu, on which the same model answers by register
// name and as page-0 memory; an in-process device identifier for the
// definitions; and the trace log of the test program, open at level 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "etb_module.h"
#include "ip_testing/xetb_model.h"
#include "trace_log_testing/trace_log_capture.h"

namespace OnchipTesting {

constexpr const char* kCpu = "Board/EtbCore_0";
constexpr const char* kNamedCpu = "Board/EtbCore_0 ETB";
constexpr uint32_t kEtbBase = 0xE0001000;
constexpr uint32_t kPartNumber = 0x907;

// The buffer's registers in the definition, by address.
struct EtbRegister {
    const char* name;
    uint32_t offset;
    const char* debuggerName;
};
constexpr EtbRegister kEtbRegisters[] = {
    {"RDP", 0x004, "RDP"},   {"STS", 0x00C, "STS"},   {"RRD", 0x010, "RRD"},
    {"RRP", 0x014, "RRP"},   {"RWP", 0x018, "RWP"},   {"TRG", 0x01C, "TRG"},
    {"CTL", 0x020, "CTL"},   {"FFSR", 0x300, "FFSR"}, {"FFCR", 0x304, "FFCR"},
    {"LOCK", 0xFB0, "LAR"},  {"LOCK_STATUS", 0xFB4, "LSR"},
};

// What a call threw: its error text, or "" when it threw nothing.
std::string Thrown(const std::function<void()>& call);

class OnchipTest : public ::testing::Test {
protected:
    // Both processors connected and reset, the log mark set.
    void SetUp() override;

    // The device kCpu with a module "Buffer" of the type, connected through
    // connection, with the buffer's registers in target memory at kEtbBase
    // (unitSize bytes per address unit) or, byName, by their debugger names.
    ChipIdLookupTesting::DatabaseEntry& AddBuffer(const char* type, bool byName = false, uint32_t unitSize = 1,
                                                  const char* connection = kCpu);
    // The XETB model of that depth at kEtbBase on kCpu, also answering by
    // name on kNamedCpu.
    IpTesting::XetbModel& PlaceBuffer(uint32_t depth);
    // A module of the class initialised on the buffer module of the device.
    template <typename Module>
    std::unique_ptr<Module> Initialised(const char* processor = kCpu);

    // The log records since the mark: "M <text>", "W <text>" or "E <text>".
    std::vector<std::string> Records() const;
    // The access log of the processor since its last reset, as lines.
    static std::vector<std::string> Accesses(const char* processor = kCpu);
    // Only the accesses naming that register ("name=<reg>" or its address).
    static std::vector<std::string> AccessesOf(const std::string& part, const char* processor = kCpu);

    ChipIdLookupTesting::ChipIdDatabase database_;
    ChipIdLookupTesting::DatabaseEntry* buffer_ = nullptr;
    std::unique_ptr<IpTesting::XetbModel> model_;
    std::unique_ptr<QxTesting::TraceLogCapture> log_;
};

template <typename Module>
std::unique_ptr<Module> OnchipTest::Initialised(const char* processor)
{
    auto module = std::make_unique<Module>();
    module->Init(kCpu, buffer_, EmuTgtLinkTesting::Adapter(processor), &database_);
    return module;
}

}  // namespace OnchipTesting
