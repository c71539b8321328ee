// The agent's messages: one line of CLIENTOut each, built only when the
// display level is at least the message's level.
#pragma once

#include <ostream>
#include <string>

#include "gdb_display.h"

namespace PYL_GDB_AGENT {

// Errors; choices and warnings; progress; the steps of a set-up; what a
// target can do; loading traces.
constexpr int kErrorLevel = 0;
constexpr int kWarningLevel = 1;
constexpr int kProgressLevel = 2;
constexpr int kStepLevel = 3;
constexpr int kCapabilityLevel = 4;
constexpr int kLoadTraceLevel = 7;

inline bool Shown(int level)
{
    return CLIENTOut::OutputLevel() >= level;
}

inline void Show(int level, const std::string& text)
{
    if (Shown(level)) {
        CLIENTOut().Stream() << text;
    }
}

// A line streamed by the builder, which gets the line's stream.
template <typename Builder>
void ShowBuilt(int level, Builder&& build)
{
    if (Shown(level)) {
        CLIENTOut line;
        build(line.Stream());
    }
}

}  // namespace PYL_GDB_AGENT
