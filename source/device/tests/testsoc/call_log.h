// The record of every call the test SoC's fakes receive, in order. Fakes
// record from any thread, also from their destructors, so the log is shared
// and outlives the device.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace EvxTrace {
namespace TestSoc {

class CallLog {
public:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    // How many calls were recorded exactly so.
    int Count(const std::string& call) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
    }

    // The calls, one a line.
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string& call : calls_) {
            text += call + "\n";
        }
        return text;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
