/*
 * Connects models to simulated targets: a placement makes a model, stores it under a new id and
 * installs hooks, and the target's accesses come back through the static hook functions. Each hook
 * takes the registry lock, looks its model up by id and passes the access on, answering 0 when
 * that id is gone. An entry records every hook it was given, on whichever target, so removal can
 * undo them all. Hook contexts are either the id itself or a NamedWord owned by the registry, so
 * hooks must come off before those words are freed.
 */
#include "models/model_registry.h"

#include <cstdint>
#include <stdexcept>

#include "models/model_kinds.h"
#include "simulated_processors.h"
#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

void* ContextOf(int id)
{
    // The id itself travels as the pointer value (id 3 becomes address 3) and is never
    // dereferenced, so a late call for a removed model ends in a failed lookup.
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int IdOfContext(void* context)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(context));
}

}  // namespace

ModelRegistry& ModelRegistry::Instance()
{
    static ModelRegistry& registry = *new ModelRegistry;
    return registry;
}

int ModelRegistry::Place(const ModelPlacement& placement, const std::string& kind, const std::string& parameters)
{
    // Parsing and MakeModel may throw, so both come before an id is taken or an entry is made.
    const ModelParameters parsed = ModelParameters::Parse(parameters);
    // Held to the end, so a hook firing on another thread waits for the whole placement.
    // HookRegister locks again on this thread, which needs the recursive mutex.
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    std::unique_ptr<Model> model = MakeModel(kind, placement, parsed);
    if (!model) {
        throw std::invalid_argument("no model of the kind \"" + kind + "\"");
    }
    model->SetStrict(parsed.Get("strict", 0) != 0);
    const int id = nextId_++;
    // The entry must be in the map before HookRegister runs, because IdOf searches models_. Map
    // references stay valid on insertion, so this one sees the hooks added there.
    Entry& entry = models_[id];
    entry.model = std::move(model);
    entry.kind = kind;
    const auto hookWords = [&](uint64_t first, uint64_t last) {
        const int hook = placement.target->AddHook(placement.page, first, last, &ReadHook, &WriteHook, ContextOf(id));
        entry.hooks.push_back({placement.target, hook});
    };
    // Both bounds name words, the last included: a span of 8 at base 0x1000 hooks 0x1000 to
    // 0x1004.
    hookWords(placement.base, placement.base + entry.model->Span() - 4);
    for (const Model::WordRun& run : entry.model->OtherWords()) {
        hookWords(placement.base + run.first, placement.base + run.last);
    }
    for (const Model::RegisterWord& word : entry.model->RegistersByName()) {
        placement.target->SetRegister(word.name, 0);
        if (!HookRegister(*entry.model, placement.target, word.name, word.offset)) {
            // The word hooks and any earlier register hooks are already installed, so they are
            // undone here. The id is not used again, since nextId_ has moved on.
            DropHooks(id, entry);
            models_.erase(id);
            throw std::invalid_argument("the register " + word.name + " cannot be hooked");
        }
    }
    return id;
}

bool ModelRegistry::Remove(int id)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    const auto found = models_.find(id);
    if (found == models_.end()) {
        return false;
    }
    DropHooks(id, found->second);
    models_.erase(found);
    return true;
}

void ModelRegistry::RemoveAllOn(const SimulatedTarget& target)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    for (auto entry = models_.begin(); entry != models_.end();) {
        // Compares the target object, not the processor's name. Hooks that a matching model has on
        // other targets go too.
        if (&entry->second.model->Target() == &target) {
            DropHooks(entry->first, entry->second);
            entry = models_.erase(entry);
        } else {
            ++entry;
        }
    }
}

// Only the exact base matches, not an address inside the model. If several match, the lowest id
// wins, as the map is ordered.
int ModelRegistry::Find(const std::string& processor, uint16_t page, uint64_t base)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    for (const auto& [id, entry] : models_) {
        const Model& model = *entry.model;
        if (model.Processor() == processor && model.Page() == page && model.Base() == base) {
            return id;
        }
    }
    return -1;
}

std::string ModelRegistry::KindOf(int id)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    const auto found = models_.find(id);
    return found != models_.end() ? found->second.kind : std::string();
}

// Takes no lock itself; the pointer holds only until the model is removed, so keep the lock while
// using it.
Model* ModelRegistry::FindLocked(int id)
{
    const auto found = models_.find(id);
    return found != models_.end() ? found->second.model.get() : nullptr;
}

bool ModelRegistry::HookRegister(Model& model, const std::shared_ptr<SimulatedTarget>& target,
                                 const std::string& name, uint32_t offset)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    const int id = IdOf(model);
    // One NamedWord serves each model and offset, so two register names for the same word share a
    // context.
    std::unique_ptr<NamedWord>& word = namedWords_[{id, offset}];
    if (!word) {
        word = std::make_unique<NamedWord>(NamedWord{id, offset});
    }
    const int hook = target->AddRegisterHook(name, &ReadRegisterHook, &WriteRegisterHook, word.get());
    if (hook < 0) {
        return false;
    }
    models_.at(id).hooks.push_back({target, hook});
    return true;
}

bool ModelRegistry::HookReads(Model& model, const std::shared_ptr<SimulatedTarget>& target, uint16_t page,
                              uint64_t first, uint64_t last)
{
    const std::lock_guard<std::recursive_mutex> hold(mutex_);
    const int id = IdOf(model);
    // With no write callback, only reads of this range reach the model.
    const int hook = target->AddHook(page, first, last, &ReadAttachedHook, nullptr, ContextOf(id));
    if (hook < 0) {
        return false;
    }
    models_.at(id).hooks.push_back({target, hook});
    return true;
}

bool ModelRegistry::AttachByName(Model& model, const std::string& processor, const NamedRegister* registers,
                                 std::size_t count, uint64_t last)
{
    // For a processor that is not simulated the first call answers false, and HookReads, which
    // uses its target unchecked, is skipped.
    return AttachRegistersByName(model, processor, registers, count) &&
           HookReads(model, SimulatedProcessors::Instance().FindTarget(processor), 0, 0, last);
}

bool ModelRegistry::AttachRegistersByName(Model& model, const std::string& processor, const NamedRegister* registers,
                                          std::size_t count)
{
    const auto target = SimulatedProcessors::Instance().FindTarget(processor);
    if (target == nullptr) {
        return false;
    }
    for (std::size_t index = 0; index < count; ++index) {
        // Registers hooked before a refused one stay hooked until the model is removed.
        if (!HookRegister(model, target, registers[index].name, registers[index].offset)) {
            return false;
        }
    }
    return true;
}

// Finds the model by address, so a model cannot hook itself from its constructor: Place stores it
// only afterwards.
int ModelRegistry::IdOf(const Model& model) const
{
    for (const auto& [id, entry] : models_) {
        if (entry.model.get() == &model) {
            return id;
        }
    }
    throw std::logic_error("the model is not placed");
}

void ModelRegistry::DropHooks(int id, Entry& entry)
{
    for (const Hook& hook : entry.hooks) {
        hook.target->RemoveHook(hook.id);
    }
    entry.hooks.clear();
    // Comes after the hooks are removed, because register hooks point at these words. The entry
    // itself is left for the caller to erase.
    for (auto word = namedWords_.begin(); word != namedWords_.end();) {
        word = word->first.first == id ? namedWords_.erase(word) : std::next(word);
    }
}

int ModelRegistry::ReadHook(void* context, uint16_t, uint64_t address, uint32_t* value)
{
    ModelRegistry& registry = Instance();
    const std::lock_guard<std::recursive_mutex> hold(registry.mutex_);
    Model* model = registry.FindLocked(IdOfContext(context));
    // The model gets an offset: address 0x1008 with base 0x1000 reads offset 8.
    return model != nullptr ? model->Read(static_cast<uint32_t>(address - model->Base()), *value) : 0;
}

int ModelRegistry::WriteHook(void* context, uint16_t, uint64_t address, uint32_t* value)
{
    ModelRegistry& registry = Instance();
    const std::lock_guard<std::recursive_mutex> hold(registry.mutex_);
    Model* model = registry.FindLocked(IdOfContext(context));
    // The value goes by reference, so the model can change what the target sees as written.
    return model != nullptr ? model->Write(static_cast<uint32_t>(address - model->Base()), *value) : 0;
}

int ModelRegistry::ReadAttachedHook(void* context, uint16_t page, uint64_t address, uint32_t* value)
{
    ModelRegistry& registry = Instance();
    const std::lock_guard<std::recursive_mutex> hold(registry.mutex_);
    Model* model = registry.FindLocked(IdOfContext(context));
    // Page and address pass unchanged, since they belong to another processor and the model's base
    // means nothing there.
    return model != nullptr ? model->ReadAttached(page, address, *value) : 0;
}

int ModelRegistry::ReadRegisterHook(void* context, const char*, uint64_t* value)
{
    ModelRegistry& registry = Instance();
    const std::lock_guard<std::recursive_mutex> hold(registry.mutex_);
    const NamedWord& named = *static_cast<NamedWord*>(context);
    Model* model = registry.FindLocked(named.model);
    if (model == nullptr) {
        return 0;
    }
    // Starts from the stored word, so a model that leaves the value alone still answers its
    // current contents.
    uint32_t word = model->Word(named.offset);
    const int result = model->Read(named.offset, word);
    *value = word;
    return result;
}

int ModelRegistry::WriteRegisterHook(void* context, const char*, uint64_t* value)
{
    ModelRegistry& registry = Instance();
    const std::lock_guard<std::recursive_mutex> hold(registry.mutex_);
    const NamedWord& named = *static_cast<NamedWord*>(context);
    Model* model = registry.FindLocked(named.model);
    if (model == nullptr) {
        return 0;
    }
    // Only the low 32 bits count: 0x100000002 is written as 2.
    auto word = static_cast<uint32_t>(*value);
    const int result = model->Write(named.offset, word);
    // The access named a register, so the model's word is stored here, where ReadRegisterHook will
    // find it. On any other result neither the word nor the caller's value changes.
    if (result == 0) {
        model->SetWord(named.offset, word);
        *value = word;
    }
    return result;
}

}  // namespace EmuTgtLinkSimulation
