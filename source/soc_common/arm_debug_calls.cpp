#include "arm_debug_calls.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

ArmDebugCalls_t& ActiveCalls()
{
    static ArmDebugCalls_t calls;
    return calls;
}

}  // namespace

const ArmDebugCalls_t& ArmDebug()
{
    return ActiveCalls();
}

ArmDebugCallsOverride_t::ArmDebugCallsOverride_t(const ArmDebugCalls_t& calls) : previous_(ActiveCalls())
{
    ActiveCalls() = calls;
}

ArmDebugCallsOverride_t::~ArmDebugCallsOverride_t()
{
    ActiveCalls() = previous_;
}

}  // namespace SocCommon
}  // namespace EvxTrace
