// The session's side of route status, as a test plays it: records each
// status change with the thread it arrived on and the whole record.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "trace_status_listener.h"

namespace EvxTrace {
namespace TestSoc {

class RecordingListener_t : public TraceStatusListener_t {
public:
    struct Change {
        std::string cpuName;
        std::string receiverName;
        int32_t code;
        std::string text;
        std::thread::id thread;
        TraceStatus_t status;
    };

    void OnTraceStatusChange(const std::string& globalCpuName, const std::string& receiverName,
                             const TraceStatus_t& status) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changes_.push_back(
            {globalCpuName, receiverName, status.code, status.text, std::this_thread::get_id(), status});
    }

    std::vector<Change> Changes() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Change> changes_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
