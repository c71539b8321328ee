// Seams of the file channel driver library's stand-in for tests.
//
// CreateChannelDriver makes a driver that records the text it was made with
// (null kept apart from empty) and answers GetAttribute("DUMMY") with the
// unsupported error of a driver over a saved file (title "Vedra file channel
// driver", text "Vedra file channel driver doesn't support", Information).
// LoadFile(path, _, type) reads a raw file whole, or the "BinTraceData"
// section of version 1 of a trace data file; GetNumSamples and
// SeekReadTraceData then serve its 8-byte samples, a partial last one padded
// with zeros. A missing file or section throws "Could not load <path>"
// (severity Error) and keeps the samples loaded before. Its other operations
// do nothing. DestroyChannelDriver deletes a driver of
// this library and ignores any other pointer.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/held_library.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

// Back to the defaults: drivers made, no failure asked for; live drivers are
// deleted.
QX_EXPORT_C void VedraFileChannelDriverTest_Reset();
using VedraFileChannelDriverTest_Reset_t = void (*)();
// From now on CreateChannelDriver answers null (null) or throws (throws),
// and DestroyChannelDriver throws (destroyThrows); a throw is a
// Qx::Kel::Lumen::lumenToolsError of severity Error.
QX_EXPORT_C void VedraFileChannelDriverTest_SetFailures(bool null, bool throws, bool destroyThrows);
using VedraFileChannelDriverTest_SetFailures_t = void (*)(bool, bool, bool);
// The text a live driver of this library was made with; "(null)" for a null
// text, and null for a pointer that is no live driver.
QX_EXPORT_C const char* VedraFileChannelDriverTest_CreatedWith(Qx::Kel::Trace::CChannelDriver* driver);
using VedraFileChannelDriverTest_CreatedWith_t = const char* (*)(Qx::Kel::Trace::CChannelDriver*);
// The drivers made and not yet destroyed.
QX_EXPORT_C int VedraFileChannelDriverTest_LiveDrivers();
using VedraFileChannelDriverTest_LiveDrivers_t = int (*)();

namespace VedraFileChannelDriverTesting {

// The stand-in as a test drives it: loaded by name as its users load it,
// reset when made.
class Controls {
public:
    Controls() : library_("VedraFileChannelDriver", "VedraFileChannelDriver")
    {
        library_.Bind<VedraFileChannelDriverTest_Reset_t>("VedraFileChannelDriverTest_Reset")();
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void SetFailures(bool null, bool throws, bool destroyThrows) const
    {
        library_.Bind<VedraFileChannelDriverTest_SetFailures_t>("VedraFileChannelDriverTest_SetFailures")(null, throws,
                                                                                               destroyThrows);
    }
    // "" stands for no live driver.
    std::string CreatedWith(Qx::Kel::Trace::CChannelDriver* driver) const
    {
        const char* text =
            library_.Bind<VedraFileChannelDriverTest_CreatedWith_t>("VedraFileChannelDriverTest_CreatedWith")(driver);
        return text != nullptr ? "\"" + std::string(text) + "\"" : "";
    }
    int LiveDrivers() const
    {
        return library_.Bind<VedraFileChannelDriverTest_LiveDrivers_t>("VedraFileChannelDriverTest_LiveDrivers")();
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace VedraFileChannelDriverTesting
