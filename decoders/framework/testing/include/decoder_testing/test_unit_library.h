// A test decode-unit library (decoder_testing/test_modules.h), held loaded
// for the test so that its control outlives the decoder's own loads, and
// reset for the test: the given journal, no columns, the output 0xFD.
#pragma once

#include <stdexcept>
#include <string>

#include "decoder_testing/test_modules.h"
#include "uDll.h"

namespace DecoderTesting {

class TestUnitLibrary {
public:
    // Throws std::runtime_error when the library or its control is missing.
    TestUnitLibrary(const char* name, CallJournal& journal)
    {
        const auto control = library_.FindAndLoad(name)
                                 ? library_.GetFunction<TestUnitControlFunction>(kTestUnitControl)
                                 : nullptr;
        if (control == nullptr) {
            throw std::runtime_error(std::string("test unit library ") + name + " missing");
        }
        module_ = control();
        *module_ = TestUnitModule();
        module_->journal = &journal;
    }
    ~TestUnitLibrary() { *module_ = TestUnitModule(); }

    TestUnitLibrary(const TestUnitLibrary&) = delete;
    TestUnitLibrary& operator=(const TestUnitLibrary&) = delete;

    TestUnitModule& Control() { return *module_; }
    // The n-th unit the library made (from 0).
    ScriptedDecodeUnit& Unit(std::size_t n) { return *module_->units.at(n); }

private:
    QX_KEL::uDll library_;
    TestUnitModule* module_ = nullptr;
};

}  // namespace DecoderTesting
