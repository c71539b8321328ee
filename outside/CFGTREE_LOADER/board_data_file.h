// Writes a board's data file: the probe settings as "name=value" lines under
// the sections "$scanlib", "$brdk", "$dot7" and "$swd", with comment lines.
#pragma once

#include <string>

#include "configuration.h"

namespace CfgTree {

// Throws std::runtime_error, naming the reason, when the file cannot be
// written; a file of that name written before is then left as it was.
void WriteBoardDataFile(const Board& board, const std::string& path);

}  // namespace CfgTree
