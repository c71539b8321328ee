#include "soc/soc_boards.h"

#include <stdexcept>

#include "EmuTgtLinkModels.h"
#include "models/model_registry.h"
#include "simulated_processors.h"
#include "soc/soc_maps.h"

namespace EmuTgtLinkSimulation {

namespace {

std::string GlobalName(const std::string& board, const char* processor)
{
    return board + "/" + processor;
}

// True when the processor is new to the simulation.
bool SimulateProcessor(const std::string& board, const SocMap& map, const SocProcessor& processor)
{
    const std::string name = GlobalName(board, processor.name);
    SimulatedProcessors& processors = SimulatedProcessors::Instance();
    const bool added = processors.Simulate(name, processor.arm, true);
    const std::shared_ptr<SimulatedTarget> target = processors.FindTarget(name);
    target->Reset();
    ModelRegistry::Instance().RemoveAllOn(*target);
    target->SetDescription(processor.processorId, processor.number, processor.name);
    if (std::string(processor.name) != kSocDebugPort) {
        target->SetDebugPort(GlobalName(board, kSocDebugPort));
    }
    if (processor.closedRegisterSet) {
        target->SetFeature(kEmuTgtLinkFeatureClosedRegisterSet, true);
    }
    if (processor.processorId == kSocTapProcessorId) {
        // A TAP has only its identification registers.
        target->SetFeature(kEmuTgtLinkFeatureClosedRegisterSet, true);
        target->SetRegister(kSocTapIdRegister, map.deviceId);
        processors.MarkAsTap(name);
    }
    return added;
}

// The model of a cell or a trace unit at its place on a processor of the
// board.
int PlaceModel(const std::string& board, const char* name, const char* kind, const char* processor, uint16_t page,
               uint64_t base, const std::string& parameters)
{
    ModelPlacement placement;
    placement.processor = GlobalName(board, processor);
    placement.target = SimulatedProcessors::Instance().FindTarget(placement.processor);
    if (placement.target == nullptr) {
        throw std::runtime_error(std::string(name) + " sits on " + processor + ", which the SoC does not have");
    }
    placement.page = page;
    placement.base = base;
    try {
        return ModelRegistry::Instance().Place(placement, kind, parameters);
    } catch (const std::invalid_argument& failure) {
        throw std::runtime_error(std::string(name) + " cannot be placed: " + failure.what());
    }
}

}  // namespace

SocBoards& SocBoards::Instance()
{
    static SocBoards& boards = *new SocBoards;
    return boards;
}

std::vector<std::string> SocBoards::Simulate(const std::string& board, const std::string& soc)
{
    const SocMap* map = FindSocMap(soc);
    if (map == nullptr) {
        throw std::invalid_argument("no SoC is called \"" + soc + "\"");
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = boards_.find(board);
    if (found != boards_.end() && found->second == soc) {
        return {};
    }
    boards_.erase(board);
    std::vector<std::string> added;
    for (const SocProcessor& processor : map->processors) {
        if (SimulateProcessor(board, *map, processor)) {
            added.push_back(GlobalName(board, processor.name));
        }
    }
    // Models by the name of their cell, or of the core a trace unit traces.
    std::map<std::string, int> models;
    ModelRegistry& registry = ModelRegistry::Instance();
    // A register a cell or a trace unit does not have answers a bus error,
    // as on the SoC.
    for (const SocCell& cell : map->cells) {
        models[cell.name] = PlaceModel(board, cell.name, cell.kind, cell.processor, cell.page, cell.base,
                                       std::string(cell.parameters) + ";strict=1");
    }
    for (const SocTraceUnit& unit : map->traceUnits) {
        const int id = PlaceModel(board, unit.core, unit.kind, unit.processor, unit.page, unit.base, "strict=1");
        const std::string core = GlobalName(board, unit.core);
        registry.With(id, [&](Model& model) { return model.WriteData("core", {core.begin(), core.end()}); });
        models[unit.core] = id;
    }
    // Each trace source that has a model sends its trace to its router.
    for (const SocTraceLink& link : map->traceLinks) {
        const auto source = models.find(link.source);
        const auto router = models.find(link.router);
        if (source != models.end() && router != models.end()) {
            registry.With(source->second,
                          [&](Model& model) { return model.SetValue("traceSink", static_cast<uint64_t>(router->second)); });
        }
    }
    boards_[board] = soc;
    return added;
}

}  // namespace EmuTgtLinkSimulation
