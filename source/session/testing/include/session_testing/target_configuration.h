// A debug session's target configuration for session tests: boards whose
// processors sit below TAPs, written in a temporary folder and named by
// WKB_CONNECTION_FILE, with the TAPs simulated by EmuTgtLink. Each TAP has a
// closed register set holding only the identification registers a test
// gives it, as a real TAP has.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace SessionTesting {

// Processor ids by kind, as the setup manager tells TAPs and routers apart.
constexpr uint32_t kTapProcessorId = 0x3C000000;
constexpr uint32_t kRouterProcessorId = 0x38000000;
constexpr uint32_t kCoreProcessorId = 0x04000000;

struct Processor {
    std::string name;
    uint32_t id;
    std::string parent;  // empty at the top of the board
};

struct Board {
    std::string name;
    std::vector<Processor> processors;
};

// A board whose TAPs, in this order, each carry one core ("<tap>_core").
inline Board BoardWithTaps(const std::string& name, const std::vector<std::string>& taps,
                           uint32_t tapId = kTapProcessorId)
{
    Board board{name, {}};
    for (const std::string& tap : taps) {
        board.processors.push_back({tap, tapId, ""});
        board.processors.push_back({tap + "_core", kCoreProcessorId, tap});
    }
    return board;
}

inline std::string ConfigurationXml(const std::vector<Board>& boards)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n";
    for (const Board& board : boards) {
        xml += "  <board name=\"" + board.name + "\">\n";
        for (const Processor& processor : board.processors) {
            char id[16];
            std::snprintf(id, sizeof(id), "0x%08X", processor.id);
            xml += "    <processor name=\"" + processor.name + "\" id=\"" + id + "\"" +
                   (processor.parent.empty() ? "" : " parent=\"" + processor.parent + "\"") +
                   ">\n      <property name=\"TraceDeviceId\" value=\"0\"/>\n"
                   "      <property name=\"Address\" value=\"0\"/>\n    </processor>\n";
        }
        xml += "  </board>\n";
    }
    return xml + "</configuration>\n";
}

// The configuration file and the folders the setup manager writes to, set
// for the test's scope.
class TargetConfiguration {
public:
    explicit TargetConfiguration(const std::vector<Board>& boards)
    {
        QxTesting::WriteFile(file_, ConfigurationXml(boards));
        environment_.Set("WKB_CONNECTION_FILE", file_);
        environment_.Set("QX_TRACE_DATA_DIR", folder_.Path().string());
        environment_.Set("HOME", folder_.Path().string());
    }

    const std::string& File() const { return file_; }
    QxTesting::ScopedEnvironment& Environment() { return environment_; }

private:
    QxTesting::TemporaryFolder folder_;
    const std::string file_ = folder_ / "target.xml";
    QxTesting::ScopedEnvironment environment_;
};

// Simulates the TAP "<board>/<tap>" afresh with only these registers.
inline bool SimulateTap(const std::string& globalName, const std::vector<std::pair<std::string, uint32_t>>& registers)
{
    const char* name = globalName.c_str();
    bool ok = EmuTgtLinkTesting::SimulateProcessor(name, false, true) && EmuTgtLinkTesting::Reset(name) &&
              EmuTgtLinkTesting::SetFeature(name, kEmuTgtLinkFeatureClosedRegisterSet, true);
    for (const auto& [reg, value] : registers) {
        ok = ok && EmuTgtLinkTesting::SetRegister(name, reg.c_str(), value);
    }
    return ok;
}

}  // namespace SessionTesting
