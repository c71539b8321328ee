// The simulated processors of the process, by global name, each with the
// adapter the library hands out for it. Safe to use from any thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EmuTgtLink.h"

namespace EmuTgtLinkSimulation {

// The library's side of one processor's adapter.
class SimulatedProcessor {
public:
    virtual ~SimulatedProcessor() = default;
    virtual Qx::Kel::Lumen::TargetAdapter* Adapter() = 0;
    virtual bool IsArm() const = 0;
    void SetState(bool state) { state_ = state; }

protected:
    explicit SimulatedProcessor(bool state) : state_(state) {}
    std::atomic<bool> state_;
};

class SimulatedProcessors {
public:
    // The table, with the processors of the file that EMUTGTLINK_PROCESSORS
    // names when it is made.
    static SimulatedProcessors& Instance();

    // Null for a name that is not simulated.
    Qx::Kel::Lumen::TargetAdapter* Find(const std::string& globalName);

    void Simulate(const std::string& globalName, bool arm, bool state);

    // Adds the processors of the file; malformed lines are reported on
    // standard error and skipped.
    void Load(const std::string& path);

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<SimulatedProcessor>> processors_;
    // Replaced by a processor of another kind; kept because callers may
    // still hold their adapters.
    std::vector<std::unique_ptr<SimulatedProcessor>> retired_;
};

}  // namespace EmuTgtLinkSimulation
