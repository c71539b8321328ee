// A library loaded by name and held open while the object lives, its exports
// bound as their function types; a library that does not load, or an export
// it lacks, throws. Tests use it for the controls that a stand-in or a double
// exports beside its product entry points:
//
//     Platform::HeldLibrary library("EMUCD", "EMUCD");
//     library.Bind<void (*)()>("EMUCDTest_Reset")();
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/dynamic_library.h"

namespace Platform {

class HeldLibrary {
public:
    // `what` names the library in the errors ("EMUCD", "the session double").
    HeldLibrary(const std::string& name, std::string what) : what_(std::move(what)), handle_(OpenLibrary(name))
    {
        if (handle_ == nullptr) {
            throw std::runtime_error(what_ + " does not load: " + LastLibraryErrorText());
        }
    }
    ~HeldLibrary() { CloseLibrary(handle_); }
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;

    template <typename Function>
    Function Bind(const char* name) const
    {
        void* address = FindSymbol(handle_, name);
        if (address == nullptr) {
            throw std::runtime_error(what_ + " lacks " + name);
        }
        return reinterpret_cast<Function>(address);
    }

private:
    const std::string what_;
    const LibraryHandle handle_;
};

}  // namespace Platform
