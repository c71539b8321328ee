// What the debug probe's board data file tells the serial-wire receiver: the
// kind of the probe, and whether a setting of the probe's connection is
// there. Each query loads ProbeCaps4, has it name the board file of the CPU,
// searches the file from its start and unloads the library again; nothing is
// kept between queries.
//
// The file is read line by line as board_file.h reads it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "board_file.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

// The probe kinds.
constexpr uint32_t kProbeMidRange = 0;  // the board file's first section is "pylnxx"
constexpr uint32_t kProbeLowCost = 1;   // a "product" section named "PYLL"
constexpr uint32_t kProbeNeither = 2;

// The search of the probe kind while the kind is kProbeNeither: the kind it
// finds, or the kind given.
uint32_t SearchProbeKind(std::FILE* boardFile, uint32_t kind);

// Whether a section line ("$ " and a text that begins with the section) is
// followed, anywhere later in the file, by an indented line that reads
// key=value... after its leading blanks.
bool SearchBoardSetting(std::FILE* boardFile, const std::string& section, const std::string& key,
                        const std::string& value);

// One query: ProbeCaps4 loaded (its load failure thrown as "Failed to load
// ProbeCaps4"), a setup adapter made and initialised, the board file of the
// CPU opened and handed to the search, and the adapter destroyed and the
// library unloaded at the end. A missing export, a null adapter, a failed
// initialisation and an exception while the adapter is used or the file
// searched become error records; a board file that does not open ends the
// query. The search keeps what it finds so far.
void RunProbeQuery(const std::string& cpuName, const std::function<void(std::FILE*)>& search);

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
