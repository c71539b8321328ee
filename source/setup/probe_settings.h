// The probe settings of a board, read from its board data file.
#pragma once

#include <string>

namespace EvxTrace {

// Reads the probe's driver, model, port and JTAG mode from the board data
// file. Never fails: what the file does not say (or a file that cannot be
// read) gives "pylh", "PYLH", "0" and "JTAG". The four targets are emptied
// first.
void read_probe_settings(const std::string& path, std::string& driver, std::string& probe, std::string& port,
                         std::string& jtag_mode);

}  // namespace EvxTrace
