// Stand-in for the instruction-set information libraries of the low-power
// DSPs (q1xinstr, q1xpinstr): CreateDecoderIsaInfo makes an object that
// records its Initialize and renders data-access codes from a small table;
// the test controls of q1xinstr_testing.h drive it.
#include <atomic>
#include <cstdio>
#include <new>

#include "decoder_isa_info.h"
#include "platform/export.h"
#include "q1xinstr_testing.h"

namespace {

using Q1xInstrTesting::InitializeCall;

constexpr std::uint32_t kWriteBit = 0x100;

// Access types by their byte; a code is the type, plus kWriteBit for writes.
constexpr const char* kAccessTypes[] = {"Data", "Stack", "Peripheral"};

struct LibraryState {
    InitializeCall lastInitialize;
    std::atomic<bool> refuseCreate{false};
    std::atomic<int> liveObjects{0};
};

LibraryState& State()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

class IsaInfo final : public Qx::Kel::Trace::DecoderIsaInfo {
public:
    IsaInfo() { ++State().liveObjects; }
    ~IsaInfo() override { --State().liveObjects; }

    void Initialize(std::uint32_t familyId, std::uint32_t siliconRevision,
                    Qx::Kel::Trace::CProgramDataSource* programData) override
    {
        State().lastInitialize = {true, familyId, siliconRevision, programData};
    }
    void LibrarySlot2() override {}
    void LibrarySlot3() override {}
    void LibrarySlot4() override {}
    void LibrarySlot5() override {}

    void GetAccessTypeText(std::uint32_t accessCode, char* text, std::uint32_t* unrecognised) override
    {
        const std::uint32_t type = accessCode & ~kWriteBit;
        if (type >= sizeof(kAccessTypes) / sizeof(kAccessTypes[0])) {
            text[0] = '\0';
            *unrecognised = 1;
            return;
        }
        std::snprintf(text, Qx::Kel::Trace::kAccessTypeTextBytes, "%s %s", kAccessTypes[type],
                      (accessCode & kWriteBit) != 0 ? "write" : "read");
        *unrecognised = 0;
    }
};

}  // namespace

#ifndef Q1XINSTR_WITHOUT_FACTORY
QX_EXPORT_C Qx::Kel::Trace::DecoderIsaInfo* CreateDecoderIsaInfo()
{
    if (State().refuseCreate) {
        return nullptr;
    }
    return new (std::nothrow) IsaInfo();
}
#endif

QX_EXPORT_C InitializeCall* Q1xInstrTest_LastInitialize()
{
    return &State().lastInitialize;
}

QX_EXPORT_C void Q1xInstrTest_RefuseCreate(bool refuse)
{
    State().refuseCreate = refuse;
}

QX_EXPORT_C int Q1xInstrTest_LiveObjects()
{
    return State().liveObjects;
}
