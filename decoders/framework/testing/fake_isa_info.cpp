/*
 * Stands in for instruction set information in tests, logging initialisation and answering access
 * type texts from a prepared map.
 */
#include "decoder_testing/fake_isa_info.h"

#include <cstdio>

namespace DecoderTesting {

void FakeIsaInfo::Initialize(std::uint32_t familyId, std::uint32_t siliconRevision,
                             Qx::Kel::Trace::CProgramDataSource* programData)
{
    Record("Initialize " + std::to_string(familyId) + " " + std::to_string(siliconRevision) +
           (programData != nullptr ? " program data" : " null"));
}

void FakeIsaInfo::GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unknown)
{
    const auto known = texts_.find(accessCode);
    *unknown = known == texts_.end() ? 1 : 0;
    // Cuts long texts and always terminates them; the caller's buffer must hold
    // kAccessTypeTextBytes.
    std::snprintf(text, Qx::Kel::Trace::kAccessTypeTextBytes, "%s",
                  known == texts_.end() ? "" : known->second.c_str());
}

}  // namespace DecoderTesting
