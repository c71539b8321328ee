// TetherLib.so by name on board A's simulated part ("mcu0"): the part as at
// power-on, its access log taken line by line, and the four links (SWD and
// JTAG, each with access-check mode off and on) the tests run over, or the
// two (SWD and JTAG, unchecked) for a part of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimTarget.h"
#include "attached_interfaces.h"
#include "stand_in_support/call_log.h"
#include "tetherlib_exports.h"

namespace TetherLibTesting {

using Lines = std::vector<std::string>;

struct Link {
    uint32_t mode;
    uint32_t accessCheckMode;
};

inline std::string NameOf(const Link& link)
{
    return std::string(link.mode == TETHER_MODE_SWD ? "Swd" : "Jtag") + (link.accessCheckMode != 0 ? "Checked" : "");
}

inline const auto kEveryLink = ::testing::Values(Link{TETHER_MODE_SWD, 0}, Link{TETHER_MODE_SWD, 1},
                                                 Link{TETHER_MODE_JTAG, 0}, Link{TETHER_MODE_JTAG, 1});
inline const auto kBothLinks = ::testing::Values(Link{TETHER_MODE_SWD, 0}, Link{TETHER_MODE_JTAG, 0});

// A part option as a test sets it.
struct PartOption {
    const char* name;
    uint32_t value;
};

// Bytes that differ from their neighbours, the same for the same seed.
inline std::vector<uint8_t> Pattern(std::size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

inline std::size_t CountStarting(const Lines& log, const std::string& start)
{
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

class OnThePart {
protected:
    OnThePart() { SimTarget_Reset(target_); }

    // The access log since the last call.
    Lines TargetLog() const
    {
        const Lines log = StandInSupport::LogLines(
            [this](char* buffer, uint32_t capacity) { return SimTarget_AccessLog(target_, buffer, capacity); });
        SimTarget_ClearLog(target_);
        return log;
    }

    AttachedInterfaces attached_;
    const Exports tether_;
    SimTarget* const target_ = SimTarget_Get("mcu0");
};

// Open and initialised on the link of the test's parameter, both logs empty.
class OnEveryLink : public ::testing::TestWithParam<Link>, protected OnThePart {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam().mode, 0));
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(GetParam().accessCheckMode, 0));
        SimTarget_ClearLog(target_);
        attached_.chip.ClearCallLog();
    }
    void TearDown() override { tether_.DebugClose(); }

    bool Swd() const { return GetParam().mode == TETHER_MODE_SWD; }
    bool Checked() const { return GetParam().accessCheckMode != 0; }
};

// The part made with the test's options, then opened and initialised on the
// link of the test's parameter, both logs empty; closed at the end.
class OnAPartOfItsOwn : public ::testing::TestWithParam<Link>, protected OnThePart {
protected:
    void TearDown() override { tether_.DebugClose(); }

    void OpenPart(const std::vector<PartOption>& options = {})
    {
        for (const PartOption& option : options) {
            ASSERT_EQ(0, SimTarget_SetOption(target_, option.name, option.value)) << option.name;
        }
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam().mode, 0));
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(GetParam().accessCheckMode, 0));
        SimTarget_ClearLog(target_);
        attached_.chip.ClearCallLog();
        attached_.chip.ClearWireEvents();
    }

    bool Swd() const { return GetParam().mode == TETHER_MODE_SWD; }
};

}  // namespace TetherLibTesting
