/*
 * Makes a one-word block of plain memory and presets it from the parameter cntcr, or to 0 without
 * one.
 */
#include "models/gtc.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kCntcr = 0x000;

}  // namespace

std::unique_ptr<Model> MakeGtc(const ModelPlacement& placement, const ModelParameters& parameters)
{
    auto counter = std::make_unique<Model>(placement, 4);
    counter->SetWord(kCntcr, parameters.GetWord("cntcr", 0));
    return counter;
}

}  // namespace EmuTgtLinkSimulation
