// The agent's message lines as a test sees them: a line sink that keeps
// every finished line, in the order shown.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "gdb_display.h"

namespace AgentTesting {

class CapturedLines {
public:
    CapturedLines()
    {
        Clear();
        PYL_GDB_AGENT::lineSink.store(&Keep);
    }
    ~CapturedLines() { PYL_GDB_AGENT::lineSink.store(nullptr); }
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    static std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(Lock());
        return Kept();
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> hold(Lock());
        Kept().clear();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Kept()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Keep(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(Lock());
        Kept().push_back(line);
    }
};

}  // namespace AgentTesting
