#include "joulemark_manager.h"

#include <utility>

namespace Joulemark {

namespace {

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
    // No manager kind is built into the library yet.
    return nullptr;
}

ManagerMaker ReplaceManagerMaker(ManagerMaker maker)
{
    return std::exchange(Replacement(), std::move(maker));
}

}  // namespace Joulemark
