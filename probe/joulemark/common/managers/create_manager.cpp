#include <utility>

#include "joulemark_fernhi.h"
#include "joulemark_manager.h"
#include "joulemark_nojm.h"
#include "joulemark_rflo.h"

namespace Joulemark {

namespace {

constexpr uint32_t kStateOnly = 1;

ManagerMaker& Replacement()
{
    static ManagerMaker& maker = *new ManagerMaker;
    return maker;
}

}  // namespace

IJoulemarkManager* CreateJoulemarkManager(const JoulemarkManagerParams* params, IEmulatorComm* probe)
{
    if (params == nullptr || probe == nullptr) {
        return nullptr;
    }
    if (const ManagerMaker& maker = Replacement()) {
        try {
            return maker(*params, *probe);
        } catch (...) {
            return nullptr;
        }
    }
    // A refusing constructor has set the last error; the choice adds
    // nothing, so that after a fall-back the low-power-radio manager's
    // refusal stays there.
    try {
        if (params->mode == kStateOnly) {
            return new Joulemark_NoJM(params, probe);
        }
        try {
            return new Joulemark_RFLO(params, probe);
        } catch (...) {
        }
        return new Joulemark_Fernhi(params, probe);
    } catch (...) {
        return nullptr;
    }
}

ManagerMaker ReplaceManagerMaker(ManagerMaker maker)
{
    return std::exchange(Replacement(), std::move(maker));
}

}  // namespace Joulemark
