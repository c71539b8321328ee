#include "simulated_processors.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "EmuTgtLinkTesting.h"
#include "platform/environment.h"

namespace EmuTgtLinkSimulation {

namespace {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::ArmTgtAccess;
using Qx::Kel::Lumen::TargetAdapter;

class OtherProcessor final : public SimulatedProcessor, public TargetAdapter {
public:
    explicit OtherProcessor(bool state) : SimulatedProcessor(state) {}
    TargetAdapter* Adapter() override { return this; }
    bool IsArm() const override { return false; }

    bool GetState() override { return state_; }
    void* GetInterface(int) override { return nullptr; }
};

class ArmProcessor final : public SimulatedProcessor, public ArmTgtAccess {
public:
    explicit ArmProcessor(bool state) : SimulatedProcessor(state) {}
    TargetAdapter* Adapter() override { return this; }
    bool IsArm() const override { return true; }

    bool GetState() override { return state_; }
    void* GetInterface(int number) override
    {
        return number == 0 ? static_cast<ArmTargetAdapter*>(this) : nullptr;
    }
};

std::unique_ptr<SimulatedProcessor> MakeProcessor(bool arm, bool state)
{
    if (arm) {
        return std::make_unique<ArmProcessor>(state);
    }
    return std::make_unique<OtherProcessor>(state);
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

TargetAdapter* SimulatedProcessors::Find(const std::string& globalName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processors_.find(globalName);
    return found != processors_.end() ? found->second->Adapter() : nullptr;
}

void SimulatedProcessors::Simulate(const std::string& globalName, bool arm, bool state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<SimulatedProcessor>& processor = processors_[globalName];
    if (processor != nullptr && processor->IsArm() == arm) {
        processor->SetState(state);
        return;
    }
    if (processor != nullptr) {
        retired_.push_back(std::move(processor));
    }
    processor = MakeProcessor(arm, state);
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
