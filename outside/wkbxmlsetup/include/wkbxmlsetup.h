// The connection-file converter wkbxmlsetup: turns an XML connection file of
// the IDE into a board file of the probe package, which the energy libraries
// read (outside/wkbxmlsetup/README.md). The two texts are the standard
// library's strings: the caller and the converter are built with the same
// tool chain.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

// The results of the conversion.
constexpr int32_t kWkbxmlConverted = 0;
constexpr int32_t kWkbxmlUnreadable = 1;  // cannot be read, is no XML or holds what a board cannot say
constexpr int32_t kWkbxmlOtherRoot = 2;   // its root is not <connection>
constexpr int32_t kWkbxmlUnwritable = 3;  // the board file cannot be written

// Writes the board file of the connection file, replacing what the board file
// held; the reason of a failure goes to standard error.
QX_EXPORT_C int32_t WKBXMLToBoardConfigFile(std::string connectionFile, std::string boardFile);

using WKBXMLToBoardConfigFileFunction = int32_t (*)(std::string, std::string);
