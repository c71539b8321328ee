#include "simulated_processors.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "EmuTgtLinkTesting.h"
#include "simulated_adapter.h"
#include "platform/environment.h"

namespace EmuTgtLinkSimulation {

namespace {

std::shared_ptr<Qx::Kel::Lumen::TargetAdapter> MakeAdapter(bool arm, std::shared_ptr<SimulatedTarget> target)
{
    if (arm) {
        return std::make_shared<SimulatedArmAdapter>(std::move(target));
    }
    return std::make_shared<SimulatedOtherAdapter>(std::move(target));
}

// One line of a processors file; false when it is malformed.
bool ParseLine(const std::string& line, std::string& name, bool& arm, bool& state)
{
    std::istringstream fields(line);
    std::string kind;
    std::string stateText;
    if (!(fields >> kind >> stateText) || (kind != "arm" && kind != "other") ||
        (stateText != "0" && stateText != "1")) {
        return false;
    }
    std::getline(fields >> std::ws, name);
    name.erase(name.find_last_not_of(" \t\r") + 1);
    arm = kind == "arm";
    state = stateText == "1";
    return !name.empty();
}

}  // namespace

SimulatedProcessors& SimulatedProcessors::Instance()
{
    static SimulatedProcessors* const table = [] {
        auto* made = new SimulatedProcessors;
        if (const auto path = Platform::GetEnvironmentVariable(kEmuTgtLinkProcessorsVariable)) {
            made->Load(*path);
        }
        return made;
    }();
    return *table;
}

Qx::Kel::Lumen::TargetAdapter* SimulatedProcessors::Find(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    return found != processors_.end() ? found->second.adapter.get() : nullptr;
}

std::shared_ptr<SimulatedTarget> SimulatedProcessors::FindTarget(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    return found != processors_.end() ? found->second.target : nullptr;
}

std::shared_ptr<SimulatedTarget> SimulatedProcessors::TargetOf(const Qx::Kel::Lumen::TargetAdapter* adapter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, processor] : processors_) {
        if (processor.adapter.get() == adapter) {
            return processor.target;
        }
    }
    for (const Processor& processor : retired_) {
        if (processor.adapter.get() == adapter) {
            return processor.target;
        }
    }
    return nullptr;
}

bool SimulatedProcessors::Simulate(const std::string& globalName, bool arm, bool state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    if (found == processors_.end()) {
        auto target = std::make_shared<SimulatedTarget>(globalName, state);
        order_.reserve(order_.size() + 1);
        processors_.emplace(globalName, Processor{target, MakeAdapter(arm, target), arm});
        order_.push_back(globalName);
        return true;
    }
    Processor& processor = found->second;
    processor.target->SetState(state);
    if (processor.arm != arm) {
        retired_.push_back(processor);
        processor.adapter = MakeAdapter(arm, processor.target);
        processor.arm = arm;
    }
    return false;
}

void SimulatedProcessors::MarkAsTap(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    if (found != processors_.end()) {
        found->second.tap = true;
    }
}

bool SimulatedProcessors::Remove(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    if (found == processors_.end()) {
        return false;
    }
    retired_.push_back(found->second);
    found->second.target->Remove();
    processors_.erase(found);
    order_.erase(std::find(order_.begin(), order_.end(), globalName));
    return true;
}

std::vector<std::string> SimulatedProcessors::CpuNames()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const std::string& name : order_) {
        if (!processors_.at(name).tap) {
            names.push_back(name);
        }
    }
    return names;
}

void SimulatedProcessors::Load(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "EmuTgtLink: cannot read the processors file %s\n", path.c_str());
        return;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        std::string name;
        bool arm = false;
        bool state = false;
        if (!ParseLine(line, name, arm, state)) {
            std::fprintf(stderr, "EmuTgtLink: %s:%d: not \"<arm|other> <0|1> <name>\", skipped\n", path.c_str(),
                         lineNumber);
            continue;
        }
        Simulate(name, arm, state);
    }
}

}  // namespace EmuTgtLinkSimulation
