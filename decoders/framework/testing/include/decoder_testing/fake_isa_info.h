// An instruction-set information object that knows the access-type texts a
// test gives it and reports every other code as unknown. It records
// "Initialize <family id> <silicon revision> <program data or null>".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "decoder_isa_info.h"
#include "decoder_testing/call_journal.h"

namespace DecoderTesting {

class FakeIsaInfo : public Qx::Kel::Trace::DecoderIsaInfo, public JournalingFake {
public:
    void SetAccessTypeText(std::uint32_t accessCode, std::string text) { texts_[accessCode] = std::move(text); }

    void Initialize(std::uint32_t familyId, std::uint32_t siliconRevision,
                    Qx::Kel::Trace::CProgramDataSource* programData) override;
    void LibrarySlot2() override {}
    void LibrarySlot3() override {}
    void LibrarySlot4() override {}
    void LibrarySlot5() override {}
    void GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unknown) override;

private:
    std::map<std::uint32_t, std::string> texts_;
};

}  // namespace DecoderTesting
