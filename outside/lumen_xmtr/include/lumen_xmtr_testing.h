// Seams of the target-transmitter stand-in lumen_xmtr for tests.
//
// CreateXmtr makes a scripted, recording transmitter
// (QxTesting::RecordingTransmitter) and DestroyXmtr takes it back; pointers
// the library did not make, and null, are ignored. The controls below act on
// the transmitter made last while it lives, and answer false when none does.
// The log is that transmitter's life: "CreateXmtr(<type>, <mode>)", its
// calls as RecordingTransmitter logs them ("SetPortWidth(0, 4)"), then
// "DestroyXmtr" once it is taken back; it stays readable until the next
// CreateXmtr. Everything is safe from any thread.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"
#include "xmtr_base.h"

// The log, one line per entry, each ended by a line feed; valid until the
// next call of a control. Empty before the first CreateXmtr.
QX_EXPORT_C const char* LumenXmtrTest_Log();
using LumenXmtrTest_Log_t = const char* (*)();
// Forgets the log so far (the creation line too).
QX_EXPORT_C void LumenXmtrTest_ClearLog();
using LumenXmtrTest_ClearLog_t = void (*)();

// The result of one operation, by its name ("ReleasePin"), from now on.
QX_EXPORT_C bool LumenXmtrTest_Script(const char* operation, int result);
using LumenXmtrTest_Script_t = bool (*)(const char*, int);

// The out values of GetTraceType, GetTraceStatus, GetXmtrCharacter,
// GetFrameSyncArray (count periods) and GetNumberOfFCKClockSteps.
QX_EXPORT_C bool LumenXmtrTest_SetTraceType(int type);
using LumenXmtrTest_SetTraceType_t = bool (*)(int);
QX_EXPORT_C bool LumenXmtrTest_SetTraceStatus(unsigned status);
using LumenXmtrTest_SetTraceStatus_t = bool (*)(unsigned);
QX_EXPORT_C bool LumenXmtrTest_SetXmtrCharacter(unsigned character);
using LumenXmtrTest_SetXmtrCharacter_t = bool (*)(unsigned);
QX_EXPORT_C bool LumenXmtrTest_SetFrameSync(const int* periods, int count);
using LumenXmtrTest_SetFrameSync_t = bool (*)(const int*, int);
QX_EXPORT_C bool LumenXmtrTest_SetClockSteps(int steps);
using LumenXmtrTest_SetClockSteps_t = bool (*)(int);

// While set, CreateXmtr makes nothing and answers null.
QX_EXPORT_C void LumenXmtrTest_RefuseCreate(bool refuse);
using LumenXmtrTest_RefuseCreate_t = void (*)(bool);

// The number of transmitters made and not yet taken back.
QX_EXPORT_C int LumenXmtrTest_Live();
using LumenXmtrTest_Live_t = int (*)();

namespace LumenXmtrTesting {

// The controls bound by name, with the library held open meanwhile (so that
// the log outlives a transmitter's unloading of it). Throws when the library
// or a control is missing.
class Controls {
public:
    Controls() : library_("lumen_xmtr", "lumen_xmtr") {}

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::istringstream text(library_.Bind<LumenXmtrTest_Log_t>("LumenXmtrTest_Log")());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void ClearLog() const { library_.Bind<LumenXmtrTest_ClearLog_t>("LumenXmtrTest_ClearLog")(); }
    bool Script(const char* operation, int result) const
    {
        return library_.Bind<LumenXmtrTest_Script_t>("LumenXmtrTest_Script")(operation, result);
    }
    bool SetTraceType(int type) const
    {
        return library_.Bind<LumenXmtrTest_SetTraceType_t>("LumenXmtrTest_SetTraceType")(type);
    }
    bool SetTraceStatus(unsigned status) const
    {
        return library_.Bind<LumenXmtrTest_SetTraceStatus_t>("LumenXmtrTest_SetTraceStatus")(status);
    }
    bool SetXmtrCharacter(unsigned character) const
    {
        return library_.Bind<LumenXmtrTest_SetXmtrCharacter_t>("LumenXmtrTest_SetXmtrCharacter")(character);
    }
    bool SetFrameSync(const std::vector<int>& periods) const
    {
        return library_.Bind<LumenXmtrTest_SetFrameSync_t>("LumenXmtrTest_SetFrameSync")(
            periods.data(), static_cast<int>(periods.size()));
    }
    bool SetClockSteps(int steps) const
    {
        return library_.Bind<LumenXmtrTest_SetClockSteps_t>("LumenXmtrTest_SetClockSteps")(steps);
    }
    void RefuseCreate(bool refuse) const
    {
        library_.Bind<LumenXmtrTest_RefuseCreate_t>("LumenXmtrTest_RefuseCreate")(refuse);
    }
    int Live() const { return library_.Bind<LumenXmtrTest_Live_t>("LumenXmtrTest_Live")(); }

private:
    Platform::HeldLibrary library_;
};

}  // namespace LumenXmtrTesting
