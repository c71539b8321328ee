// What the trace tests of the DSP core targets share: the DSP fixture with
// the DSP core's trace unit identified (the transmitter driver checks its
// module id at open), the vector-DSP core's transmitter modelled on the
// debug access port, and readers of the simulated cores' words, registers
// and access logs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "corvane3_testing/dsp_fixture.h"
#include "corvane3_testing/router_path.h"
#include "evx_property_kit_testing/kit_test.h"
#include "ip_testing/access_log.h"
#include "ip_testing/cell_model.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

// Registers of the DSP core's trace unit (kQ5TraceUnit).
constexpr std::uint32_t kQ5PinMgr[4] = {0x130, 0x134, 0x138, 0x164};
constexpr std::uint32_t kQ5TfCntl = 0x14C;
// The DSP core's ADTF block, on page 1 of the debug access port.
constexpr std::uint64_t kQ5Adtf = 0x1EE00000;
constexpr std::uint32_t kAdtfAtbId = 0x400;
// The vector-DSP core's transmitter, on page 1 of the debug access port.
constexpr std::uint64_t kQ9Transmitter = 0x91402000;
constexpr std::uint32_t kQ9PerCnt = 0x0C;
constexpr std::uint32_t kQ9Cntl = 0x08;

// A vector-DSP transmitter that identifies itself and reads a written 1 in
// its OWN word (the debugger's claim) as owned by the debugger.
class Q9TransmitterModel : public IpTesting::CellModel {
public:
    Q9TransmitterModel() : CellModel(DspFixture::kDapProcessor, 1, kQ9Transmitter, 0x30) { SetWord(0x00, 0x62010000); }

protected:
    void OnRead(std::uint32_t offset, std::uint32_t& value) override
    {
        if (offset == 0x04 && value == 1) {
            value = 0x2;
        }
    }
};

class DspTraceTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dsp.Ready());
        IdentifyQ5TraceUnit(true);
    }

    // The module id the DSP core's transmitter driver expects, or another.
    static void IdentifyQ5TraceUnit(bool expected)
    {
        ASSERT_TRUE(Testing::IdentifyQ5TraceUnit(DspFixture::kQ5Processor, expected));
    }

    static std::uint32_t Q5Word(std::uint32_t offset)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(DspFixture::kQ5Processor, 0, kQ5TraceUnit + offset, &value));
        return value;
    }
    static void SetQ5Word(std::uint32_t offset, std::uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(DspFixture::kQ5Processor, 0, kQ5TraceUnit + offset, value));
    }
    static std::uint32_t DapWord(std::uint64_t address)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(DspFixture::kDapProcessor, 1, address, &value));
        return value;
    }
    static std::uint32_t Q5Register(const char* name)
    {
        std::uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(DspFixture::kQ5Processor, name, &value));
        return static_cast<std::uint32_t>(value);
    }
    static void SetQ5Register(const char* name, std::uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(DspFixture::kQ5Processor, name, value));
    }

    static std::size_t Mark(const char* processor) { return EmuTgtLinkTesting::AccessLogLines(processor).size(); }
    // The writes (of memory and registers) of the processor since the mark.
    static std::vector<std::string> WritesSince(const char* processor, std::size_t mark)
    {
        std::vector<std::string> writes;
        for (const std::string& line : IpTesting::AccessLogSince(processor, mark)) {
            if (line.rfind("Write", 0) == 0) {
                writes.push_back(line);
            }
        }
        return writes;
    }
    // How often the DSP core's trace control unit was written 0 (a closed
    // transmitter handle) since the mark.
    static int TcuClearsSince(std::size_t mark)
    {
        int clears = 0;
        for (const std::string& line : WritesSince(DspFixture::kQ5Processor, mark)) {
            clears += line.find("name=TCU_CNTL ") != std::string::npos &&
                      line.find("value=0x0 ") != std::string::npos;
        }
        return clears;
    }

    DspFixture dsp;
    EvxCallLog log;
};

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
