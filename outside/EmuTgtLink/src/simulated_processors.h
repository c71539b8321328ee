// The simulated processors of the process, by global name, each with the
// adapter the library hands out for it. Safe to use from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

class SimulatedProcessors {
public:
    // The table, with the processors of the file that EMUTGTLINK_PROCESSORS
    // names when it is made (there from the start, they give no event).
    static SimulatedProcessors& Instance();

    // Null for a name that is not simulated.
    Qx::Kel::Lumen::TargetAdapter* Find(const std::string& globalName);
    std::shared_ptr<SimulatedTarget> FindTarget(const std::string& globalName);
    // The processor of an adapter handed out, also one since replaced; null
    // for a pointer the library never handed out.
    std::shared_ptr<SimulatedTarget> TargetOf(const Qx::Kel::Lumen::TargetAdapter* adapter);

    // True when the processor is new to the simulation. The callers tell the
    // consumers of adapter events (adapter_events.h) once they hold no lock.
    bool Simulate(const std::string& globalName, bool arm, bool state);
    // The processor is a board's TAP, which is no CPU of the session.
    void MarkAsTap(const std::string& globalName);
    // Takes the processor out of the simulation; its adapters stay valid
    // objects whose calls fail. False for a processor that is not simulated.
    bool Remove(const std::string& globalName);
    // The processors that are no TAP, in the order they came.
    std::vector<std::string> CpuNames();

    // Adds the processors of the file; malformed lines are reported on
    // standard error and skipped.
    void Load(const std::string& path);

private:
    struct Processor {
        std::shared_ptr<SimulatedTarget> target;
        // Made as its own kind, which deletes it.
        std::shared_ptr<Qx::Kel::Lumen::TargetAdapter> adapter;
        bool arm;
        bool tap = false;
    };

    std::mutex mutex_;
    std::map<std::string, Processor> processors_;
    // The names of processors_ in the order they came.
    std::vector<std::string> order_;
    // Adapters replaced by one of another kind or of a processor removed;
    // kept because callers may still hold them.
    std::vector<Processor> retired_;
};

}  // namespace EmuTgtLinkSimulation
