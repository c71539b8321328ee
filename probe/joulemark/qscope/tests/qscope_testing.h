// What the console's tests share: the console's state set back, lines
// processed with their output captured, and the library double's calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "library_double.h"
#include "platform/held_library.h"
#include "qx_testing/temporary_folder.h"

namespace QscopeTesting {

struct Output {
    std::string out;
    std::string errors;
};

// The console as at start: not connected, no quit asked, the queue empty.
inline void ResetConsole()
{
    qscope::ConsoleState& console = qscope::Console();
    console.connection = qscope::ConnectionState();
    console.quitRequested = false;
}

// Processes the lines in turn, as the prompt loop does.
inline Output Process(const std::vector<std::string>& lines)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const std::string& line : lines) {
        qscope::ProcessLine(line);
    }
    Output output;
    output.out = testing::internal::GetCapturedStdout();
    output.errors = testing::internal::GetCapturedStderr();
    return output;
}

// The joulemarkstandalone double, found first on the library path: what the
// console asked of it since the last Reset.
class LibraryDouble {
public:
    LibraryDouble() : library_("joulemarkstandalone", "the joulemarkstandalone double") { Reset(); }

    std::vector<std::string> Calls() const
    {
        return QxTesting::SplitLines(library_.Bind<decltype(&QscopeDouble_Calls)>("QscopeDouble_Calls")());
    }
    void Reset() const { library_.Bind<decltype(&QscopeDouble_Reset)>("QscopeDouble_Reset")(); }

private:
    Platform::HeldLibrary library_;
};

// The measurement's record with the defaults and the connection's values.
inline std::string JoulemarkCreated(const std::string& output, const std::string& config,
                                    const std::string& device = "unused")
{
    return "joulemark_create sampfreq=2000 output=" + output + " maxoutsize=1024 duration=0 format=csv device=" +
           device + " config=" + config + " range=lo mode=jm trig=0 saveall=0";
}

}  // namespace QscopeTesting
