// An EmuTgtLink library that lacks NewTgtAccess, for the tests of callers
// that must refuse it.
#include "EmuTgtLink.h"

void FreeTgtAccess(Qx::Kel::Lumen::TargetAdapter* /*adapter*/) {}
