// The buffer modules on the simulated target: the CPU kCpu with the XETB
// model, whose registers follow the Arm ETB register set, at kEtbBase on page
// 0; the processor kNamedCpu, on which the same model answers by register
// name and as page-0 memory; an in-process device identifier for the
// definitions; and the trace log of the test program, open at level 1.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "etb_module.h"
#include "ip_testing/xetb_model.h"
#include "onchip_registers.h"
#include "trace_log_testing/trace_log_capture.h"

namespace OnchipTesting {

constexpr const char* kCpu = "Board/EtbCore_0";
constexpr const char* kNamedCpu = "Board/EtbCore_0 ETB";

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
    // The same with the registers of the table.
    template <std::size_t N>
    ChipIdLookupTesting::DatabaseEntry& AddBuffer(const EtbRegister (&registers)[N], const char* type, bool byName,
                                                  uint32_t unitSize, const char* connection)
    {
        return AddBufferWith(registers, N, type, byName, unitSize, connection);
    }
    ChipIdLookupTesting::DatabaseEntry& AddBufferWith(const EtbRegister* registers, std::size_t count,
                                                      const char* type, bool byName, uint32_t unitSize,
                                                      const char* connection);
    // The XETB model of that depth at kEtbBase on kCpu, also answering by
    // name on kNamedCpu.
    IpTesting::XetbModel& PlaceBuffer(uint32_t depth);
    // A module of the class initialised on the buffer module of the device.
    template <typename Module>
    std::unique_ptr<Module> Initialised(const char* processor = kCpu);

    // A module of the class on a buffer of that type and depth, enabled and
    // disabled once so that it knows the depth.
    template <typename Module = Qx::Kel::Trace::ETBModule>
    std::unique_ptr<Module> Ready(uint32_t depth, const char* type = "ETB11", bool byName = false,
                                  const char* processor = kCpu);
    // ReadBuffer into count words; the words returned.
    static std::vector<uint32_t> Read(Qx::Kel::Trace::ETBModule& module, uint32_t count);

    // The log records since the mark: "M <text>", "W <text>" or "E <text>".
    std::vector<std::string> Records() const;
    // The access log of the processor since its last reset, as lines.
    static std::vector<std::string> Accesses(const char* processor = kCpu);
    // Only the accesses naming that register ("name=<reg>" or its address).
    static std::vector<std::string> AccessesOf(const std::string& part, const char* processor = kCpu);
    // The values written to the memory-mapped register at kEtbBase + offset
    // on kCpu, in order.
    static std::vector<uint32_t> Written(uint32_t offset);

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

template <typename Module>
std::unique_ptr<Module> OnchipTest::Ready(uint32_t depth, const char* type, bool byName, const char* processor)
{
    AddBuffer(type, byName, 1, processor);
    PlaceBuffer(depth);
    auto module = Initialised<Module>(processor);
    module->Enable();
    module->Disable();
    return module;
}

}  // namespace OnchipTesting
