// Writes a board's data file: the probe settings as "name=value" lines under
// the sections "$scanlib", "$brdk", "$dot7" and "$swd", with comment lines.
#pragma once

#include <string>

#include "configuration.h"

namespace CfgTree {

// Throws std::runtime_error when the file cannot be written.
void WriteBoardDataFile(const Board& board, const std::string& path);

}  // namespace CfgTree
