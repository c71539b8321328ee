// The process environment the pipe factories and the libraries they load rely
// on, filled in from the installation: the folder of the loaded lumen library
// is the anchor; "pathinfo.ini" beside it names environment variables and
// their folders relative to the anchor.
#pragma once

namespace EvxTrace {

// The record written when the environment is set up already. The platform
// factory and the older factory each write their own.
using PipeEnvironmentReuseRecord = void (*)();

// Once LUMEN_BIN is set, the environment counts as set up: PATH is written
// back as it is and the reuse record written. Otherwise, with lumen found:
// - each variable of pathinfo.ini, in file order, is set to the anchor
//   folder + "/" + its value (a name in two sections twice, with its first
//   value);
// - PATH becomes <anchor>/../../../common/bin, <anchor>/../../../DbgCore/bin,
//   <anchor>/ofs, the old PATH, then the variables' folders in that order.
//   A PATH that starts with those three folders already was set up by an
//   earlier call and is left as it is.
// Nothing is normalised. An error derived from std::runtime_error (lumen
// not found, pathinfo.ini missing or unreadable) is logged and ends the
// set-up: variables set before it stay set, PATH is not written. Other
// exceptions reach the caller.
void SetUpPipeEnvironment(PipeEnvironmentReuseRecord writeReuseRecord);

}  // namespace EvxTrace
