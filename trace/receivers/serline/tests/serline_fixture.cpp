/*
 * Finds collector errors in captured log lines, turns a thrown lumenToolsError into its text and
 * measures a thread's processor time for the serline tests.
 */
#include "serline_fixture.h"

#include <time.h>

#include <algorithm>

#include "lumenToolsError.h"

namespace SerlineTesting {

bool HasCollectorError(const std::vector<std::string>& lines, const std::string& message)
{
    const std::string ending = " | SerlineRcvr_UARTCollector: " + message;
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // The size is checked first, as the subtraction below would wrap around for a line shorter
        // than the ending.
        return line.rfind("    E ", 0) == 0 && line.size() >= ending.size() &&
               line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    });
}

std::string ThrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        // A wrong severity fails the test, yet the text is still returned. Exceptions of other
        // types pass through.
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Error);
        return error.GetErrorText();
    }
    return "";
}

double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void CollectorTest::SetUp()
{
    ConfigManagerTesting::TestProfile();
    log = std::make_unique<ConfigManagerTesting::TraceLogCapture>();
}

}  // namespace SerlineTesting
