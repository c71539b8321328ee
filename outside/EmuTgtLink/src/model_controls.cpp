// The control functions of the models (EmuTgtLinkTesting.h). No exception
// leaves the library: every failure answers false or -1.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "models/model_registry.h"
#include "models/system_trace_modules.h"
#include "simulated_processors.h"

using EmuTgtLinkSimulation::IsSystraceModuleKind;
using EmuTgtLinkSimulation::Model;
using EmuTgtLinkSimulation::ModelPlacement;
using EmuTgtLinkSimulation::ModelRegistry;
using EmuTgtLinkSimulation::SimulatedProcessors;

namespace {

// The action's answer on the model, or failed for a model that is not placed
// or an action that throws.
template <typename Answer, typename Action>
Answer OnModel(int id, Answer failed, Action&& action)
{
    try {
        // Starts as the failure answer, since the action does not run for an id that is not placed
        // and nothing else would set it.
        Answer answer = failed;
        ModelRegistry::Instance().With(id, [&](Model& model) {
            // The model's answer leaves through `answer`, while the `true` below goes to With. A
            // model that refuses a request is thus reported by its own false, not by With's
            // result, which is ignored.
            answer = action(model);
            return true;
        });
        return answer;
    } catch (const std::exception&) {
        return failed;
    }
}

}  // namespace

int EmuTgtLinkTest_PlaceModel(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                              const char* parameters)
{
    if (globalName == nullptr || kind == nullptr) {
        return -1;
    }
    try {
        ModelPlacement placement;
        // The processor has to be simulated before a model can be placed on it. The placement
        // carries the target itself as well as the name.
        placement.target = SimulatedProcessors::Instance().FindTarget(globalName);
        if (placement.target == nullptr) {
            return -1;
        }
        placement.processor = globalName;
        placement.page = page;
        placement.base = base;
        return ModelRegistry::Instance().Place(placement, kind, parameters != nullptr ? parameters : "");
    } catch (const std::exception&) {
        return -1;
    }
}

int EmuTgtLinkTest_AddSystraceModule(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                                     uint32_t masterId)
{
    try {
        // The null test has to come before the kind is looked at. A master id has to fit in 8
        // bits, so 0xFF is the highest accepted.
        if (kind == nullptr || !IsSystraceModuleKind(kind) || masterId > 0xFF) {
            return -1;
        }
        // The id is written in decimal: 0x20 gives "masterId=32". The temporary string lives until
        // the call returns, so its c_str() stays valid throughout. A null processor name is left
        // to EmuTgtLinkTest_PlaceModel to refuse.
        return EmuTgtLinkTest_PlaceModel(globalName, kind, page, base,
                                         ("masterId=" + std::to_string(masterId)).c_str());
    } catch (const std::exception&) {
        return -1;
    }
}

bool EmuTgtLinkTest_RemoveModel(int model)
{
    try {
        return ModelRegistry::Instance().Remove(model);
    } catch (const std::exception&) {
        return false;
    }
}

int EmuTgtLinkTest_FindModel(const char* globalName, uint16_t page, uint64_t base)
{
    if (globalName == nullptr) {
        return -1;
    }
    try {
        return ModelRegistry::Instance().Find(globalName, page, base);
    } catch (const std::exception&) {
        return -1;
    }
}

bool EmuTgtLinkTest_SetModelValue(int model, const char* name, uint64_t value)
{
    // False covers an unknown model as well as a name or value the model refuses: an ETMv3 unit
    // takes 0 or 1 for "statusStuck" and answers false to 2.
    return name != nullptr && OnModel(model, false, [&](Model& found) { return found.SetValue(name, value); });
}

bool EmuTgtLinkTest_GetModelValue(int model, const char* name, uint64_t* value)
{
    return name != nullptr && value != nullptr &&
           OnModel(model, false, [&](Model& found) { return found.GetValue(name, *value); });
}

bool EmuTgtLinkTest_WriteModelData(int model, const char* name, const uint8_t* data, uint32_t size)
{
    // Null data is fine with a size of 0 and gives the model an empty vector.
    if (name == nullptr || (data == nullptr && size > 0)) {
        return false;
    }
    return OnModel(model, false, [&](Model& found) {
        // The model gets exactly `size` bytes. Where it reads them as text, as an ETMv3 unit does
        // for "attachByName", a terminating zero counted in the size would become part of the
        // name.
        return found.WriteData(name, std::vector<uint8_t>(data, data + size));
    });
}

int64_t EmuTgtLinkTest_ReadModelData(int model, const char* name, uint8_t* data, uint32_t capacity)
{
    if (name == nullptr || (data == nullptr && capacity > 0)) {
        return -1;
    }
    return OnModel(model, int64_t{-1}, [&](Model& found) {
        std::vector<uint8_t> read;
        if (!found.ReadData(name, read)) {
            return int64_t{-1};
        }
        // Copies what fits but answers the full size: 10 bytes read with a capacity of 4 copy 4
        // and answer 10, which tells the caller that data was cut. With a capacity of 0 the
        // pointer may be null, so the copy is skipped.
        if (capacity > 0) {
            std::memcpy(data, read.data(), std::min<std::size_t>(capacity, read.size()));
        }
        return static_cast<int64_t>(read.size());
    });
}

bool EmuTgtLinkTest_FailModelWord(int model, uint32_t offset, int kind, uint32_t value)
{
    return OnModel(model, false, [&](Model& found) { return found.FailWord(offset, kind, value); });
}

bool EmuTgtLinkTest_WatchModel(int model, EmuTgtLinkTest_ModelWatch_t read, EmuTgtLinkTest_ModelWatch_t write,
                               void* context)
{
    return OnModel(model, false, [&](Model& found) {
        // Watch gives no answer of its own, so true says only that the model was found and the
        // call did not throw.
        found.Watch(read, write, context);
        return true;
    });
}
