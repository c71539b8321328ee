// The test decode-unit libraries: each unit is a ScriptedDecodeUnit that
// the module's control (decoder_testing/test_modules.h) sets up. Built as
// TestDecodeUnit, TestPreprocessUnit and, with QX_TEST_UNIT_MAKES_NONE,
// TestNoUnitLibrary; QX_TEST_UNIT_LIBRARY is the library's name.
#include <algorithm>
#include <new>

#include "decoder_testing/test_modules.h"
#include "platform/export.h"

namespace {

using DecoderTesting::ScriptedDecodeUnit;
using DecoderTesting::TestUnitModule;

TestUnitModule& Module()
{
    // Not deleted at unload, so the control pointer and late destroy calls do not meet a destroyed
    // object.
    static TestUnitModule& module = *new TestUnitModule;
    return module;
}

// Units are numbered from 1 in order of creation, as in "create 1" behind the library's name.
void Record(const char* event, std::size_t unit)
{
    if (Module().journal != nullptr) {
        Module().journal->Add(std::string(QX_TEST_UNIT_LIBRARY) + " " + event + " " + std::to_string(unit));
    }
}

}  // namespace

QX_EXPORT_C TestUnitModule* TestUnitModule_Control()
{
    return &Module();
}

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
#ifdef QX_TEST_UNIT_MAKES_NONE
    return nullptr;
#else
    auto* unit = new (std::nothrow) ScriptedDecodeUnit();
    if (unit == nullptr) {
        return nullptr;
    }
    // The unit takes its settings at creation, so a test has to fill in the control before the
    // decoder asks for units.
    unit->SetColumns(Module().columns);
    unit->SetOutput(Module().output);
    unit->RecordStreamCalls(Module().recordStreamCalls);
    Module().units.push_back(unit);
    Record("create", Module().units.size());
    return unit;
#endif
}

QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    std::vector<ScriptedDecodeUnit*>& units = Module().units;
    const auto found = std::find(units.begin(), units.end(), unit);
    // A destroyed unit leaves a null slot, which a search for null would find, so null is ruled
    // out separately. Pointers this module did not create are ignored.
    if (unit == nullptr || found == units.end()) {
        return;
    }
    // The slot is cleared and not erased, so later units keep their numbers.
    Record("destroy", static_cast<std::size_t>(found - units.begin()) + 1);
    *found = nullptr;
    delete static_cast<ScriptedDecodeUnit*>(unit);
}
