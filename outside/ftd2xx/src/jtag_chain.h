// The part's JTAG scan chain: a 16-state TAP controller that samples TMS and
// TDI at rising edges and changes TDO after falling edges, in front of which
// (by default) sits the maker's router, 6-bit IR: 4 IDCODE, 5 the type
// register, 7 CONNECT (8 bits; 0x89 connects), 2 ROUTER (32 bits: bit 31
// write, bits 30:24 the register, 23:0 the value; a write of scan-path
// register 0x20 + n with bit 13 set selects TAP n), else BYPASS. A selection
// takes effect after 10 Run-Test/Idle cycles: the chain is then the debug
// TAP alone, 4-bit IR (8 ABORT, 10 DPACC, 11 APACC, 14 IDCODE, else BYPASS),
// until Test-Logic-Reset brings the router back alone.
#pragma once

#include <cstdint>

#include "SimTarget.h"

namespace Ftd2xxSim {

// The supported router's identity and type registers.
constexpr uint32_t kRouterIdCode = 0x0B5C05A9;
constexpr uint32_t kRouterType = 0x00004C30;

class JtagChain {
public:
    explicit JtagChain(SimTarget* target) : target_(target) { Reset(); }

    // Test-Logic-Reset.
    void Reset();
    // Idcode 0: no router, the debug TAP is the chain; the chain is reset.
    void SetRouter(uint32_t idCode, uint32_t type);
    void Rising(bool tms, bool tdi);
    void Falling();
    bool Tdo() const { return tdo_; }

private:
    enum class State : uint8_t {
        kTestLogicReset,
        kRunTestIdle,
        kSelectDr,
        kCaptureDr,
        kShiftDr,
        kExit1Dr,
        kPauseDr,
        kExit2Dr,
        kUpdateDr,
        kSelectIr,
        kCaptureIr,
        kShiftIr,
        kExit1Ir,
        kPauseIr,
        kExit2Ir,
        kUpdateIr,
    };

    static State Next(State state, bool tms);
    bool RouterInFront() const { return routerIdCode_ != 0 && !debugTapSelected_; }
    void CaptureData();
    void UpdateData();
    void CountIdleCycle();

    SimTarget* const target_;
    uint32_t routerIdCode_ = kRouterIdCode;
    uint32_t routerType_ = kRouterType;
    State state_ = State::kTestLogicReset;
    bool debugTapSelected_ = false;
    bool connected_ = false;
    // The TAP a ROUTER write selected (-1: none) and the idle cycles since.
    int32_t selecting_ = -1;
    uint32_t idleCycles_ = 0;
    uint32_t routerInstruction_ = 0;
    uint32_t debugInstruction_ = 0;
    uint64_t shift_ = 0;
    uint32_t length_ = 1;
    bool tdo_ = true;
};

}  // namespace Ftd2xxSim
