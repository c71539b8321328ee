// A recorder of the platform log lines that this test program's code
// writes. The binding of the platform log is per process and never undone
// by the code under test, so the recording runs in a child process:
//
//     const auto records = RecordPlatformLog(PLATFORM_LOG_TARGET_ACCESS, [&] { fpb.add_breakpoint(&config, &id); });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform_logger.h"

namespace ArmDebugTesting {

struct LogRecord {
    uint32_t level;
    std::string file;      // as the record names it
    std::string function;
    std::string message;   // "" for a record without message
};

// Keeps every record it is handed.
class RecordingLogger : public platform_logger_t {
public:
    void Log(uint32_t level, const char* file, int line, const char* function, const char* message) override;
    int32_t GetLevelMask() override { return 0; }

    std::vector<LogRecord> records;
};

// Runs the scenario in a forked child whose platform log is bound to a
// recorder with the given level mask, and answers what it recorded. The
// scenario sees the simulation as the parent left it; what it changes stays
// in the child.
std::vector<LogRecord> RecordPlatformLog(int32_t mask, const std::function<void()>& scenario);

// "<level> <message>" of each record, in order.
std::vector<std::string> LevelsAndMessages(const std::vector<LogRecord>& records);

// The messages of the records of one level, in order.
std::vector<std::string> MessagesAt(const std::vector<LogRecord>& records, uint32_t level);

}  // namespace ArmDebugTesting
