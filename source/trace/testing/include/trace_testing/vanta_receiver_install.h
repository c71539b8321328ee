// The external receiver's installation for tests: a receiver database in a
// folder (the test's LUMEN_BIN) that lists the plug-in stand-in as "Vanta
// Trace", beside the stand-in itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynamic_library.h"

namespace TraceTesting {

// A receiver database in the folder: "Vanta Trace" with the library name
// given (no entry for an empty name), and "None".
inline void WriteReceiverDatabase(const std::filesystem::path& folder, const std::string& libraryName)
{
    std::ofstream file(folder / "trace_server_config.xml");
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TRACE VERSION=\"1.0\">\n<RCVR-SETUP>\n";
    if (!libraryName.empty()) {
        file << "<RCVR><DISPLAY-NAME>Vanta Trace</DISPLAY-NAME><RCVRDLL-NAME>" << libraryName
             << "</RCVRDLL-NAME><RCVR-MULTICORE>true</RCVR-MULTICORE></RCVR>\n";
    }
    file << "<RCVR><DISPLAY-NAME>None</DISPLAY-NAME><RCVRDLL-NAME>None</RCVRDLL-NAME></RCVR>\n";
    file << "</RCVR-SETUP>\n</TRACE>\n";
}

// The stand-in in the folder as "VantaRcvr.so", a link to the library the
// loader finds by name: the process then holds one stand-in, which the test
// controls (bound by name) reach as well. False when it cannot be found.
inline bool InstallStandIn(const std::filesystem::path& folder)
{
    const std::string standIn = Platform::LibraryPath(Platform::OpenLibrary("VantaRcvr"));
    if (standIn.empty()) {
        return false;
    }
    std::filesystem::create_symlink(standIn, folder / "VantaRcvr.so");
    return true;
}

// Both, for a folder that holds neither yet.
inline bool InstallVantaReceiver(const std::filesystem::path& folder)
{
    WriteReceiverDatabase(folder, "VantaRcvr");
    return InstallStandIn(folder);
}

}  // namespace TraceTesting
