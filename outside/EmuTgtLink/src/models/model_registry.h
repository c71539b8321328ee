// Every model of the simulation by id (from 1), with the hooks that connect
// it to its processor. One recursive lock guards every model: the hooks and
// the control functions take it, so a model is called on one thread at a
// time and may call another model (its trace output's) while it runs.
//
// The lock order is registry, then a simulated target: hooks run without the
// target's lock, and a model reaches its words through the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

class ModelRegistry {
public:
    // Made on first use and never destroyed: a processor may be reset from a
    // static's destructor.
    static ModelRegistry& Instance();

    // Places a model of the kind (model_kinds.h) over the words of the
    // placement, the words it also answers and the registers it answers by
    // name (Model::RegistersByName), and answers its id; the
    // parameter strict=1 makes it strict (Model::SetStrict). Throws
    // std::invalid_argument for an unknown kind or malformed parameters.
    int Place(const ModelPlacement& placement, const std::string& kind, const std::string& parameters);
    // False for an id that is not placed.
    bool Remove(int id);
    // Removes every model placed on the target (its reset dropped the
    // hooks).
    void RemoveAllOn(const SimulatedTarget& target);
    // The id of the model at that place, or -1.
    int Find(const std::string& processor, uint16_t page, uint64_t base);
    // The kind a model was placed as; empty for an id that is not placed.
    std::string KindOf(int id);

    // Runs the action on the model under the lock; false when the id is not
    // placed, else what the action answers.
    template <typename Action>
    bool With(int id, Action&& action)
    {
        const std::lock_guard<std::recursive_mutex> hold(mutex_);
        Model* model = FindLocked(id);
        return model != nullptr && action(*model);
    }

    // For a model that reaches another while it runs (the lock is held).
    Model* FindLocked(int id);
    // The same for the model of the kind placed first of those that the
    // test (a function of the model) answers true for; null when none.
    template <typename Test>
    Model* FirstOfKindLocked(const std::string& kind, Test&& test)
    {
        for (const auto& [id, entry] : models_) {
            if (entry.kind == kind && test(*entry.model)) {
                return entry.model.get();
            }
        }
        return nullptr;
    }

    // Makes a register of another processor, by name, read and write the
    // word at the offset of the model: the model answers by name as well.
    // Removed with the model. False when the simulation refuses the hook.
    bool HookRegister(Model& model, const std::shared_ptr<SimulatedTarget>& target, const std::string& name,
                      uint32_t offset);
    // Makes reads of the words first to last of a page of another processor
    // the model's ReadAttached. Removed with the model.
    bool HookReads(Model& model, const std::shared_ptr<SimulatedTarget>& target, uint16_t page, uint64_t first,
                   uint64_t last);

    // A register of a model known by name.
    struct NamedRegister {
        uint32_t offset;
        const char* name;
    };
    // Makes the model answer on the simulated processor of that name too:
    // each of the registers by its name, and reads of page 0 from address 0
    // to last as its ReadAttached. False when the processor is not simulated
    // or a hook is refused.
    template <std::size_t Count>
    bool AttachByName(Model& model, const std::string& processor, const NamedRegister (&registers)[Count],
                      uint64_t last)
    {
        return AttachByName(model, processor, registers, Count, last);
    }
    bool AttachByName(Model& model, const std::string& processor, const NamedRegister* registers, std::size_t count,
                      uint64_t last);
    // The same for the registers alone.
    bool AttachRegistersByName(Model& model, const std::string& processor, const NamedRegister* registers,
                               std::size_t count);

private:
    struct Hook {
        std::shared_ptr<SimulatedTarget> target;
        int id;
    };
    struct Entry {
        std::unique_ptr<Model> model;
        std::string kind;
        std::vector<Hook> hooks;
    };
    // What a register hook's context points at: the model and the word.
    struct NamedWord {
        int model;
        uint32_t offset;
    };

    ModelRegistry() = default;

    int IdOf(const Model& model) const;
    void DropHooks(int id, Entry& entry);

    static int ReadHook(void* context, uint16_t page, uint64_t address, uint32_t* value);
    static int WriteHook(void* context, uint16_t page, uint64_t address, uint32_t* value);
    static int ReadAttachedHook(void* context, uint16_t page, uint64_t address, uint32_t* value);
    static int ReadRegisterHook(void* context, const char* reg, uint64_t* value);
    static int WriteRegisterHook(void* context, const char* reg, uint64_t* value);

    std::recursive_mutex mutex_;
    std::map<int, Entry> models_;
    // Stable addresses for the register hooks' contexts.
    std::map<std::pair<int, uint32_t>, std::unique_ptr<NamedWord>> namedWords_;
    int nextId_ = 1;
};

}  // namespace EmuTgtLinkSimulation
