// TestIsaInfo: an ISA library whose objects are FakeIsaInfos that record
// "Delete" when the decoder deletes them, set up through its control
// (decoder_testing/test_modules.h).
#include <new>

#include "decoder_testing/fake_isa_info.h"
#include "decoder_testing/test_modules.h"
#include "platform/export.h"

namespace {

using DecoderTesting::TestIsaModule;

TestIsaModule& Module()
{
    static TestIsaModule module;
    return module;
}

class ModuleIsaInfo final : public DecoderTesting::FakeIsaInfo {
public:
    ModuleIsaInfo()
    {
        if (Module().journal != nullptr) {
            ShareJournal(*Module().journal);
        }
        ++Module().liveObjects;
    }

    ~ModuleIsaInfo() override
    {
        Record("Delete");
        --Module().liveObjects;
    }
};

}  // namespace

QX_EXPORT_C TestIsaModule* TestIsaInfo_Control()
{
    return &Module();
}

QX_EXPORT_C Qx::Kel::Trace::DecoderIsaInfo* CreateDecoderIsaInfo()
{
    if (Module().answerNull) {
        return nullptr;
    }
    return new (std::nothrow) ModuleIsaInfo();
}
