// A decode-unit library opened by base name, as the decoder's host opens it,
// and the units it makes, each given back to the library when its handle
// goes.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "decoder_unit.h"
#include "uDll.h"

namespace DecodeUnitTesting {

class UnitLibrary {
public:
    struct Destroy {
        Qx::Kel::Trace::DestroyDecoderUnitFunction destroy;
        void operator()(Qx::Kel::Trace::CDecoderUnitIF* unit) const { destroy(unit); }
    };
    using Unit = std::unique_ptr<Qx::Kel::Trace::CDecoderUnitIF, Destroy>;

    // Throws std::runtime_error when the library or one of its two exports
    // is missing.
    explicit UnitLibrary(const std::string& baseName)
    {
        if (!library_.FindAndLoad(baseName.c_str())) {
            throw std::runtime_error(baseName + " does not load: " + library_.GetErrorText());
        }
        create_ = library_.GetFunction<Qx::Kel::Trace::CreateDecoderUnitFunction>(Qx::Kel::Trace::kCreateDecoderUnit);
        destroy_ =
            library_.GetFunction<Qx::Kel::Trace::DestroyDecoderUnitFunction>(Qx::Kel::Trace::kDestroyDecoderUnit);
        if (create_ == nullptr || destroy_ == nullptr) {
            throw std::runtime_error(baseName + " lacks the decode-unit exports");
        }
    }

    // A new unit (null when the library makes none).
    Unit Create() const { return Unit(create_(), Destroy{destroy_}); }
    Qx::Kel::Trace::DestroyDecoderUnitFunction DestroyFunction() const { return destroy_; }
    // Another export of the library, or null.
    void* Symbol(const char* name) { return library_.GetSymbol(name); }

private:
    QX_KEL::uDll library_;
    Qx::Kel::Trace::CreateDecoderUnitFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyDecoderUnitFunction destroy_ = nullptr;
};

}  // namespace DecodeUnitTesting
