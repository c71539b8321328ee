// Controls of the debug library's double (tetherlib_double.cpp), bound by
// name from the module the driver loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"
#include "stand_in_support/call_log.h"

// An empty journal, no scripted statuses, memory and registers zero.
QX_EXPORT_C void TetherDouble_Reset();
// The next `count` calls of the function answer the status.
QX_EXPORT_C void TetherDouble_Answer(const char* function, uint32_t status, uint32_t count);
QX_EXPORT_C void TetherDouble_SetWord(uint32_t address, uint32_t value);
QX_EXPORT_C uint32_t TetherDouble_Byte(uint32_t address);
QX_EXPORT_C void TetherDouble_SetRegister(int32_t selector, uint32_t value);
QX_EXPORT_C uint32_t TetherDouble_Journal(char* buffer, uint32_t capacity);
QX_EXPORT_C void TetherDouble_ClearJournal();

namespace RazorodiEmuTesting {

class TetherDouble {
public:
    // The module at that path (the drivers folder's link), which the
    // driver loaded too.
    explicit TetherDouble(const std::string& path) : library_(path, "the debug library's double") {}

    void Reset() const { library_.Bind<decltype(&TetherDouble_Reset)>("TetherDouble_Reset")(); }
    void Answer(const char* function, uint32_t status, uint32_t count = 1) const
    {
        library_.Bind<decltype(&TetherDouble_Answer)>("TetherDouble_Answer")(function, status, count);
    }
    void SetWord(uint32_t address, uint32_t value) const
    {
        library_.Bind<decltype(&TetherDouble_SetWord)>("TetherDouble_SetWord")(address, value);
    }
    uint32_t Byte(uint32_t address) const
    {
        return library_.Bind<decltype(&TetherDouble_Byte)>("TetherDouble_Byte")(address);
    }
    void SetRegister(int32_t selector, uint32_t value) const
    {
        library_.Bind<decltype(&TetherDouble_SetRegister)>("TetherDouble_SetRegister")(selector, value);
    }
    // The journal since the last call.
    std::vector<std::string> Journal() const
    {
        const auto lines = StandInSupport::LogLines(library_.Bind<decltype(&TetherDouble_Journal)>("TetherDouble_Journal"));
        library_.Bind<decltype(&TetherDouble_ClearJournal)>("TetherDouble_ClearJournal")();
        return lines;
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace RazorodiEmuTesting
